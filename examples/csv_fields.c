/*
 * Splits lines of comma-separated values into fields, trims the blanks
 * around each field, folds it to lower case, hashes the folded text and
 * finds the fields that repeat an earlier one regardless of case.
 *
 * Every string is a pointer and a length; the library writes no
 * terminator, so the program prints with "%.*s". Every call returns a
 * status: negative is an error (nothing written), 0 success, and the split
 * may warn that the destinations ran out (more source remains) or that a
 * field was cut to its destination's capacity.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "nuqch.h"

enum { kMaxFields = 6, kFieldCapacity = 16 };

/* Stops the program on an error status. */
static void check(NuqStatus st, const char* call) {
  if (st < 0) {
    fprintf(stderr, "csv_fields: %s failed with status %d\n", call, (int)st);
    exit(1);
  }
}

static const char* splitOutcome(NuqStatus st) {
  switch (st) {
    case nuqStatusOk: return "complete";
    case nuqStatusSplitIncomplete: return "more fields than destinations, the rest is left";
    case nuqStatusSplitTruncated: return "a field was cut to its capacity";
    default: return "unexpected status";
  }
}

static void processLine(const char* line) {
  uint8_t storage[kMaxFields][kFieldCapacity];
  uint8_t* fields[kMaxFields];
  int32_t lens[kMaxFields];
  int32_t count = kMaxFields;
  int32_t i, j;
  NuqStatus st;

  for (i = 0; i < kMaxFields; ++i) {
    fields[i] = storage[i];
    lens[i] = kFieldCapacity; /* capacity in; the length written comes back */
  }
  printf("line \"%s\"\n", line);
  st = nuqsSplitC_8u_D2L((const uint8_t*)line, (int32_t)strlen(line), ',', fields, lens, &count);
  check(st, "nuqsSplitC_8u_D2L");
  printf("  %d fields, %s\n", (int)count, splitOutcome(st));

  for (i = 0; i < count; ++i) {
    uint8_t folded[kFieldCapacity];
    uint32_t hash = 0;
    int32_t duplicateOf = -1;

    /* Blanks around the field go; the kept part moves to its start. */
    check(nuqsTrimC_8u_I(fields[i], &lens[i], ' '), "nuqsTrimC_8u_I");
    check(nuqsLowercaseLatin_8u(fields[i], folded, lens[i]), "nuqsLowercaseLatin_8u");
    check(nuqsHashSJ2_8u32u(folded, lens[i], &hash), "nuqsHashSJ2_8u32u");

    for (j = 0; j < i && duplicateOf < 0; ++j) {
      int32_t order = 0;
      if (lens[j] != lens[i]) continue;
      check(nuqsCompareIgnoreCaseLatin_8u(fields[i], fields[j], lens[i], &order),
            "nuqsCompareIgnoreCaseLatin_8u");
      if (order == 0) duplicateOf = j;
    }

    printf("  [%d] \"%.*s\" folded \"%.*s\" hash %08lx", (int)i, (int)lens[i], (const char*)fields[i],
           (int)lens[i], (const char*)folded, (unsigned long)hash);
    if (duplicateOf >= 0) printf(", repeats [%d]", (int)duplicateOf);
    printf("\n");
  }
}

int main(void) {
  static const char* const lines[] = {
      "  Apple , banana,APPLE ,  Cherry,,banana  ",
      "id,Name,NAME,name,Id,x,y,z",
      "short, a field longer than sixteen ,end",
  };
  const NuqLibVersion* version = nuqchGetLibVersion();
  size_t k;

  printf("nuqch %s, build %d.%d\n", version->versionText, (int)version->buildHigh,
         (int)version->buildLow);
  /* The module differs with the processor class that the build picked. */
  fprintf(stderr, "csv_fields: module %s (class %.4s)\n", version->moduleName, version->cpuCode);
  for (k = 0; k < sizeof lines / sizeof lines[0]; ++k) processLine(lines[k]);
  return 0;
}
