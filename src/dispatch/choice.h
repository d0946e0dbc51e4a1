// Which variant the dispatcher runs: the v2 kernels where both the
// processor and the operating system support them, the m1 kernels
// elsewhere. The decision is a pure function of the processor's answers to
// cpuid and xgetbv, so that a table of answers can test it; readProcessor()
// asks the processor itself (instructions only, no system call).
#pragma once

#include <cpuid.h>

#include <cstdint>

namespace nuq::dispatch {

enum class Variant { m1, v2 };

// The processor's answers that the choice depends on.
struct ProcessorBits {
  uint32_t maxLeaf;   // cpuid leaf 0, eax: the highest basic leaf
  uint32_t leaf1Ecx;  // cpuid leaf 1, ecx
  uint32_t leaf7Ebx;  // cpuid leaf 7 subleaf 0, ebx (0 where maxLeaf < 7)
  uint32_t xcr0;      // xgetbv(0), low half (0 where OSXSAVE is clear)
};

// cpuid leaf 1, ecx.
inline constexpr uint32_t kPopcnt = 1u << 23;
inline constexpr uint32_t kOsxsave = 1u << 27;  // the system enabled xgetbv
inline constexpr uint32_t kAvx = 1u << 28;
// cpuid leaf 7, ebx.
inline constexpr uint32_t kBmi1 = 1u << 3;
inline constexpr uint32_t kAvx2 = 1u << 5;
inline constexpr uint32_t kBmi2 = 1u << 8;
// XCR0: the system saves the SSE (bit 1) and the upper AVX (bit 2) state.
inline constexpr uint32_t kXcr0SseAvx = (1u << 1) | (1u << 2);

constexpr Variant chooseVariant(const ProcessorBits& p) {
  // The 256-bit registers are usable only when the system saves them across
  // context switches: xgetbv enabled and both states in XCR0.
  const bool ymmState = (p.leaf1Ecx & (kOsxsave | kAvx)) == (kOsxsave | kAvx) &&
                        (p.xcr0 & kXcr0SseAvx) == kXcr0SseAvx;
  const bool v2Instructions = (p.leaf1Ecx & kPopcnt) != 0 && p.maxLeaf >= 7 &&
                              (p.leaf7Ebx & (kAvx2 | kBmi1 | kBmi2)) == (kAvx2 | kBmi1 | kBmi2);
  return ymmState && v2Instructions ? Variant::v2 : Variant::m1;
}

inline ProcessorBits readProcessor() {
  ProcessorBits p{};
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(0, a, b, c, d);
  p.maxLeaf = a;
  if (p.maxLeaf < 1) return p;
  __cpuid(1, a, b, c, d);
  p.leaf1Ecx = c;
  if (p.maxLeaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    p.leaf7Ebx = b;
  }
  // xgetbv faults unless the system enabled it (OSXSAVE).
  if (p.leaf1Ecx & kOsxsave) {
    unsigned lo = 0, hi = 0;
    __asm__ __volatile__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    p.xcr0 = lo;
  }
  return p;
}

}  // namespace nuq::dispatch
