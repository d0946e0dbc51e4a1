/*
 * Whether this processor can run the kernels of a processor class: the
 * instructions each class is built with (cmake/NuqVariant.cmake), asked of
 * the processor through cpuid, and for the 256-bit registers also whether
 * the operating system saves their state (xgetbv). Used by the info program
 * and by the test programs; the library itself makes no such check, the
 * user picks the module.
 *
 *   char missing[128];
 *   int r = nuqProcessorRuns("v2", missing, sizeof missing);
 *   // 1: runs; 0: cannot, `missing` lists what lacks ("AVX2 BMI2"); -1: unknown class
 */
#ifndef NUQ_CPU_CLASS_H
#define NUQ_CPU_CLASS_H

#include <cpuid.h>
#include <stddef.h>
#include <string.h>

enum {
  nuqCpuMmx = 1 << 0,
  nuqCpuSse = 1 << 1,
  nuqCpuPopcnt = 1 << 2,
  nuqCpuAvx2 = 1 << 3,
  nuqCpuBmi1 = 1 << 4,
  nuqCpuBmi2 = 1 << 5,
  nuqCpuYmmState = 1 << 6 /* the operating system saves the 256-bit registers */
};

static const struct {
  int flag;
  const char* name;
} nuqCpuFeatureNames[] = {
    {nuqCpuMmx, "MMX"},   {nuqCpuSse, "SSE"},   {nuqCpuPopcnt, "POPCNT"},
    {nuqCpuAvx2, "AVX2"}, {nuqCpuBmi1, "BMI1"}, {nuqCpuBmi2, "BMI2"},
    {nuqCpuYmmState, "OS-saved-YMM-state"},
};

/* What each processor class needs. */
static const struct {
  const char* code;
  int needs;
} nuqCpuClasses[] = {
    {"m1", nuqCpuMmx | nuqCpuSse},
    {"v2", nuqCpuMmx | nuqCpuSse | nuqCpuPopcnt | nuqCpuAvx2 | nuqCpuBmi1 | nuqCpuBmi2 |
               nuqCpuYmmState},
};

static inline int nuqCpuFeatures(void) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  int have = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
  if (d & (1u << 23)) have |= nuqCpuMmx;
  if (d & (1u << 25)) have |= nuqCpuSse;
  if (c & (1u << 23)) have |= nuqCpuPopcnt;
  /* The 256-bit state: AVX present, xgetbv enabled by the system (OSXSAVE),
     and XCR0 with both the SSE (bit 1) and the AVX (bit 2) state. */
  if ((c & (1u << 27)) && (c & (1u << 28))) {
    unsigned lo, hi;
    __asm__ __volatile__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    (void)hi;
    if ((lo & 6u) == 6u) have |= nuqCpuYmmState;
  }
  if (__get_cpuid_max(0, 0) >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    if (b & (1u << 3)) have |= nuqCpuBmi1;
    if (b & (1u << 5)) have |= nuqCpuAvx2;
    if (b & (1u << 8)) have |= nuqCpuBmi2;
  }
  return have;
}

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

#endif
