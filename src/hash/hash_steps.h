// The element steps of the three string hashes, shared by the base kernels'
// loops and the vector kernels' element loops: each element enters as its
// unsigned value widened to 32 bits, all arithmetic modulo 2^32, 31h formed
// as 32h - h and 33h as 32h + h.
#pragma once

#include <cstdint>

#include "nuq_variant.h"

namespace nuq::NUQ_VARIANT::hash {

inline constexpr int32_t kTimesShift = 5;  // 32h
inline constexpr uint32_t kTimes33Start = 5381;

template <class U>
[[gnu::always_inline]] constexpr uint32_t widen(U c) {
  return static_cast<uint32_t>(c);
}

// h = (h << 1) ^ c
template <class U>
[[gnu::always_inline]] constexpr uint32_t shiftXorStep(uint32_t h, U c) {
  return (h << 1) ^ widen(c);
}
// h = 31h + c
template <class U>
[[gnu::always_inline]] constexpr uint32_t times31Step(uint32_t h, U c) {
  return (h << kTimesShift) - h + widen(c);
}
// h = 33h ^ c
template <class U>
[[gnu::always_inline]] constexpr uint32_t times33Step(uint32_t h, U c) {
  return ((h << kTimesShift) + h) ^ widen(c);
}

}  // namespace nuq::NUQ_VARIANT::hash
