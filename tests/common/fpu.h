// The x87 state after a call: code that used the 64-bit SIMD registers must
// have cleared their state (emms), or the caller's floating-point code
// computes garbage. The tag word reads all ones (every register empty) only
// when the state was cleared.
#pragma once

#include <cstdint>

namespace nuqtest {

#if defined(__i386__) || defined(__x86_64__)
inline uint16_t x87TagWord() {
  struct {
    uint16_t control, r0, status, r1, tag, r2;
    uint32_t rest[4];
  } env;
  // fnstenv masks all exceptions afterwards; fldenv restores what it saved.
  asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(env));
  return env.tag;
}
inline bool x87StackEmpty() { return x87TagWord() == 0xFFFF; }
#else
inline bool x87StackEmpty() { return true; }
#endif

// An x87 computation whose result is exact; wrong when the SIMD state is
// still set.
inline bool x87Works() {
  volatile long double a = 1.5L;
  volatile long double b = 2.25L;
  volatile long double c = a * b + 0.625L;
  return c == 4.0L;
}

}  // namespace nuqtest
