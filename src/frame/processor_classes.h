/*
 * The processor classes: the one description of what each class is built
 * with and what it needs, read by the build (cmake/NuqVariant.cmake parses
 * the NUQ_CLASS lines below), by the dispatcher's choice
 * (src/dispatch/choice.h) and by the info program and the tests
 * (tools/common/cpu_class.h). C, so that C programs can read it too.
 *
 * NUQ_CLASS(code, kernels, lanes, flags, needs)
 *   code     two characters: the module nuqch<code>, the namespace
 *            nuq::<code>, the record's cpuCode
 *   kernels  the kernel files the class compiles where it has none of its
 *            own (<stem>_<kernels>.cpp): m1 for the base design, vec for
 *            the vector kernels written once over a lane vocabulary
 *   lanes    that vocabulary's header ("" where the class has none)
 *   flags    the compiler's instruction-set options
 *   needs    what the processor and the system must offer (nuqCpu* bits)
 *
 * In order of preference, the best last: the dispatcher takes the last
 * class whose needs are met, the first (the base) where none is. Adding a
 * class is a line here and its lane vocabulary.
 */
#ifndef NUQ_PROCESSOR_CLASSES_H
#define NUQ_PROCESSOR_CLASSES_H

#include <stdint.h>

/* One bit per instruction set, or for the system's saving of a register
   state, that a class may need. */
enum {
  nuqCpuMmx = 1 << 0,
  nuqCpuSse = 1 << 1,
  nuqCpuPopcnt = 1 << 2,
  nuqCpuAvx2 = 1 << 3,
  nuqCpuBmi1 = 1 << 4,
  nuqCpuBmi2 = 1 << 5,
  nuqCpuYmmState = 1 << 6, /* the operating system saves the 256-bit registers */
  nuqCpuSse2 = 1 << 7,
  nuqCpuSse3 = 1 << 8,
  nuqCpuSsse3 = 1 << 9,
  nuqCpuSse41 = 1 << 10,
  nuqCpuSse42 = 1 << 11
};

/* The 128-bit integer instructions up to SSE4.2. */
#define NUQ_CPU_SSE42_ALL \
  (nuqCpuSse | nuqCpuSse2 | nuqCpuSse3 | nuqCpuSsse3 | nuqCpuSse41 | nuqCpuSse42)

/* clang-format off */
#define NUQ_PROCESSOR_CLASSES(NUQ_CLASS) \
  NUQ_CLASS(m1, m1, "", "-mmmx -msse", nuqCpuMmx | nuqCpuSse) \
  NUQ_CLASS(s4, vec, "frame/lanes_128.h", "-mmmx -msse -msse4.2 -mpopcnt", nuqCpuMmx | NUQ_CPU_SSE42_ALL | nuqCpuPopcnt) \
  NUQ_CLASS(v2, vec, "frame/lanes_256.h", "-mmmx -msse -mavx2 -mbmi -mbmi2 -mpopcnt", nuqCpuMmx | nuqCpuSse | nuqCpuPopcnt | nuqCpuAvx2 | nuqCpuBmi1 | nuqCpuBmi2 | nuqCpuYmmState)
/* clang-format on */

/* The processor's answers that the features depend on. */
typedef struct NuqProcessorBits {
  uint32_t maxLeaf;  /* cpuid leaf 0, eax: the highest basic leaf */
  uint32_t leaf1Ecx; /* cpuid leaf 1, ecx */
  uint32_t leaf7Ebx; /* cpuid leaf 7 subleaf 0, ebx (0 where maxLeaf < 7) */
  uint32_t xcr0;     /* xgetbv(0), low half (0 where OSXSAVE is clear) */
  uint32_t leaf1Edx; /* cpuid leaf 1, edx */
} NuqProcessorBits;

/* The nuqCpu* bits that a processor's answers give. A pure function, so
   that a table of answers can test it (a constant expression in C++). */
#ifdef __cplusplus
#  define NUQ_CPU_CONSTEXPR constexpr
#else
#  define NUQ_CPU_CONSTEXPR
#endif
static NUQ_CPU_CONSTEXPR inline int nuqCpuFeaturesOf(NuqProcessorBits p) {
  int have = 0;
  if (p.maxLeaf < 1) return 0;
  if (p.leaf1Edx & (1u << 23)) have |= nuqCpuMmx;
  if (p.leaf1Edx & (1u << 25)) have |= nuqCpuSse;
  if (p.leaf1Edx & (1u << 26)) have |= nuqCpuSse2;
  if (p.leaf1Ecx & (1u << 0)) have |= nuqCpuSse3;
  if (p.leaf1Ecx & (1u << 9)) have |= nuqCpuSsse3;
  if (p.leaf1Ecx & (1u << 19)) have |= nuqCpuSse41;
  if (p.leaf1Ecx & (1u << 20)) have |= nuqCpuSse42;
  if (p.leaf1Ecx & (1u << 23)) have |= nuqCpuPopcnt;
  /* The 256-bit registers are usable only when the system saves them
     across context switches: AVX, xgetbv enabled (OSXSAVE), and XCR0 with
     both the SSE (bit 1) and the upper AVX (bit 2) state. */
  if ((p.leaf1Ecx & (3u << 27)) == (3u << 27) && (p.xcr0 & 6u) == 6u) have |= nuqCpuYmmState;
  if (p.maxLeaf >= 7) {
    if (p.leaf7Ebx & (1u << 3)) have |= nuqCpuBmi1;
    if (p.leaf7Ebx & (1u << 5)) have |= nuqCpuAvx2;
    if (p.leaf7Ebx & (1u << 8)) have |= nuqCpuBmi2;
  }
  return have;
}

/* The processor's own answers (instructions only, no system call). */
static inline NuqProcessorBits nuqReadProcessor(void) {
  NuqProcessorBits p = {0, 0, 0, 0, 0};
  uint32_t a, b, c, d;
  __asm__ __volatile__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(0u), "c"(0u));
  p.maxLeaf = a;
  if (p.maxLeaf < 1) return p;
  __asm__ __volatile__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(1u), "c"(0u));
  p.leaf1Ecx = c;
  p.leaf1Edx = d;
  if (p.maxLeaf >= 7) {
    __asm__ __volatile__("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(7u), "c"(0u));
    p.leaf7Ebx = b;
  }
  /* xgetbv faults unless the system enabled it (OSXSAVE). */
  if (p.leaf1Ecx & (1u << 27)) {
    uint32_t lo, hi;
    __asm__ __volatile__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0u));
    (void)hi;
    p.xcr0 = lo;
  }
  return p;
}

#endif
