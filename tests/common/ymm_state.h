// Whether the upper halves of the 256-bit registers are in use: code that
// used them must clear them (vzeroupper) before it returns, or every later
// 128-bit SIMD instruction of the caller may pay for a state transition.
// The processor reports the state through xgetbv with ecx = 1 (bit 2 of
// the in-use mask), where it supports that form; ymmStateVisible() tells
// whether the check can be made here.
#pragma once

#include <cpuid.h>

#include <cstdint>

namespace nuqtest {

#if defined(__i386__) || defined(__x86_64__)
inline bool xgetbv1Supported() {
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 0xD) return false;
  __cpuid_count(0xD, 1, a, b, c, d);
  return (a & (1u << 2)) != 0;
}

inline bool ymmUpperInUse() {
  uint32_t lo, hi;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (lo & (1u << 2)) != 0;
}

// The probe: dirty the upper halves on purpose and see the bit; clean them
// and see it clear.
inline bool ymmStateVisible() {
  static const bool visible = [] {
    if (!xgetbv1Supported()) return false;
    asm volatile("vpcmpeqd %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
    const bool dirty = ymmUpperInUse();
    asm volatile("vzeroupper" ::: "xmm0");
    return dirty && !ymmUpperInUse();
  }();
  return visible;
}
#else
inline bool ymmStateVisible() { return false; }
inline bool ymmUpperInUse() { return false; }
#endif

}  // namespace nuqtest
