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
  /* The header's extras: a function-pointer type with the export's calling
   * convention (called twice: a wrong convention on 32-bit x86 would leave
   * the stack off by the arguments after the first call), the version
   * macros (against the version of the build, NUQ_PROJECT_VERSION_NUMBER), the
   * status names. */
  {
    nuqsFindC_8u_fn find = &nuqsFindC_8u;
    int32_t again = -2;
    if (find(text, 9, 'v', &pos) != nuqStatusOk || find(text, 9, '=', &again) != nuqStatusOk || pos != 4 ||
        again != 3) {
      fprintf(stderr, "link consumer: through nuqsFindC_8u_fn, positions %d and %d\n", (int)pos, (int)again);
      return 1;
    }
    if (NUQCH_VERSION_MAJOR != v->versionMajor || NUQCH_VERSION_MINOR != v->versionMinor ||
        NUQCH_VERSION_BUILD_HIGH != v->buildHigh || NUQCH_VERSION_BUILD_LOW != v->buildLow ||
        strcmp(NUQCH_VERSION_TEXT, v->versionText) != 0 || NUQCH_VERSION != NUQ_PROJECT_VERSION_NUMBER) {
      fprintf(stderr, "link consumer: the header's version macros differ from the record\n");
      return 1;
    }
    if (strcmp(nuqStatusName(nuqsFindC_8u(NULL, 1, 0, &pos)), "nuqStatusNullPointer") != 0) {
      fprintf(stderr, "link consumer: nuqStatusName of a null pointer's status\n");
      return 1;
    }
  }
  return 0;
}
