/*
 * A C program linked against the module the way an application is: through
 * the import library on Windows, against the shared object on Linux. It
 * proves that the names and the calling convention of the header match the
 * module's exports. On a processor that cannot run the module's class it
 * calls only the version query and exits with 77, which CTest counts as
 * skipped.
 */
#include <stdio.h>
#include <string.h>

#include "cpu_class.h"
#include "nuqch.h"

int main(void) {
  const NuqLibVersion* v = nuqchGetLibVersion();
  int32_t pos = 0;
  const uint8_t text[] = "key=value";
  char missing[128];
  NuqStatus st;
  if (v == NULL || v->versionMajor != 4 || strcmp(v->versionText, "v4.0") != 0) {
    fprintf(stderr, "link consumer: unexpected version record\n");
    return 1;
  }
  if (nuqProcessorRuns(v->cpuCode, missing, sizeof missing) == 0) {
    printf("link consumer: skipped, this processor lacks %s for %s\n", missing, v->moduleName);
    return 77;
  }
  st = nuqsFindC_8u(text, 9, '=', &pos);
  if (st != nuqStatusOk || pos != 3) {
    fprintf(stderr, "link consumer: nuqsFindC_8u gave status %d, position %d\n", (int)st, (int)pos);
    return 1;
  }
  printf("link consumer: %s answers, '=' at %d\n", v->moduleName, (int)pos);
  return 0;
}
