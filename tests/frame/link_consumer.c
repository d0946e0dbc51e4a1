/*
 * A C program linked against the module the way an application is: through
 * the import library on Windows, against the shared object on Linux. It
 * proves that the names and the calling convention of the header match the
 * module's exports.
 */
#include <stdio.h>
#include <string.h>

#include "nuqch.h"

int main(void) {
  const NuqLibVersion* v = nuqchGetLibVersion();
  int32_t pos = 0;
  const uint8_t text[] = "key=value";
  NuqStatus st = nuqsFindC_8u(text, 9, '=', &pos);
  if (v == NULL || v->versionMajor != 4 || strcmp(v->versionText, "v4.0") != 0) {
    fprintf(stderr, "link consumer: unexpected version record\n");
    return 1;
  }
  if (st != nuqStatusOk || pos != 3) {
    fprintf(stderr, "link consumer: nuqsFindC_8u gave status %d, position %d\n", (int)st, (int)pos);
    return 1;
  }
  printf("link consumer: %s answers, '=' at %d\n", v->moduleName, (int)pos);
  return 0;
}
