/*
 * Whether this processor can run the kernels of a processor class: the
 * needs of each class (src/frame/processor_classes.h, the description the
 * build and the dispatcher read), asked of the processor through cpuid, and
 * for the 256-bit registers also whether the operating system saves their
 * state (xgetbv). Used by the info program and by the test programs; a
 * variant module makes no such check, the user picks the module.
 *
 *   char missing[128];
 *   int r = nuqProcessorRuns("v2", missing, sizeof missing);
 *   // 1: runs; 0: cannot, `missing` lists what lacks ("AVX2 BMI2"); -1: unknown class
 *   const char* code = nuqBestClass();  // the class the dispatcher takes here
 */
#ifndef NUQ_CPU_CLASS_H
#define NUQ_CPU_CLASS_H

#include <stddef.h>
#include <string.h>

#include "../../src/frame/processor_classes.h"

static const struct {
  int flag;
  const char* name;
} nuqCpuFeatureNames[] = {
    {nuqCpuMmx, "MMX"},       {nuqCpuSse, "SSE"},     {nuqCpuSse2, "SSE2"},
    {nuqCpuSse3, "SSE3"},     {nuqCpuSsse3, "SSSE3"}, {nuqCpuSse41, "SSE4.1"},
    {nuqCpuSse42, "SSE4.2"},  {nuqCpuPopcnt, "POPCNT"}, {nuqCpuAvx2, "AVX2"},
    {nuqCpuBmi1, "BMI1"},     {nuqCpuBmi2, "BMI2"},   {nuqCpuYmmState, "OS-saved-YMM-state"},
};

/* What each processor class needs, the base first, the best last. */
#define NUQ_CPU_CLASS_ROW(code, kernels, lanes, flags, needs) {#code, (needs)},
static const struct {
  const char* code;
  int needs;
} nuqCpuClasses[] = {NUQ_PROCESSOR_CLASSES(NUQ_CPU_CLASS_ROW)};
#undef NUQ_CPU_CLASS_ROW

static inline int nuqCpuFeatures(void) { return nuqCpuFeaturesOf(nuqReadProcessor()); }

static inline int nuqProcessorRuns(const char* code, char* missing, size_t size) {
  size_t i;
  if (size) missing[0] = 0;
  for (i = 0; i < sizeof nuqCpuClasses / sizeof nuqCpuClasses[0]; ++i) {
    if (strcmp(nuqCpuClasses[i].code, code) == 0) {
      int lack = nuqCpuClasses[i].needs & ~nuqCpuFeatures();
      size_t k, used = 0;
      for (k = 0; k < sizeof nuqCpuFeatureNames / sizeof nuqCpuFeatureNames[0]; ++k) {
        const char* name = nuqCpuFeatureNames[k].name;
        size_t n = strlen(name);
        if (!(lack & nuqCpuFeatureNames[k].flag)) continue;
        if (used + (used ? 1 : 0) + n + 1 > size) break;
        if (used) missing[used++] = ' ';
        memcpy(missing + used, name, n + 1);
        used += n;
      }
      return lack ? 0 : 1;
    }
  }
  return -1;
}

/* The code of the class the dispatcher runs on this processor: the last
   class whose needs are met, the base class where none is. */
static inline const char* nuqBestClass(void) {
  size_t n = sizeof nuqCpuClasses / sizeof nuqCpuClasses[0];
  int have = nuqCpuFeatures();
  while (--n > 0)
    if ((nuqCpuClasses[n].needs & ~have) == 0) return nuqCpuClasses[n].code;
  return nuqCpuClasses[0].code;
}

#endif
