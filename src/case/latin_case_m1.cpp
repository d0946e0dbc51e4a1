// Latin case mapping kernels of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and a
// length of 0 or more.
//
// Core algorithm: one forward pass, one unit per step. A unit changes when
// the whole unit (all 16 bits of a 16-bit one) is one of the 26 letters of
// the other case; it then moves by the case distance 0x20 (latin_letters.h).
// In place, a unit that does not change is read but not written, so a string
// with nothing to map is never stored to. The copy writes every destination
// unit exactly once, reading source unit i just before writing destination
// unit i, strictly upwards: a destination equal to the source gives the
// in-place result, one below the source the separate-buffer result, and one
// k units above the source repeats the mapped first k source units.
//
// These are plain loops of one unit per step. The kernels, definitions and
// instantiations alike, are compiled without the loop vectoriser and without
// unrolling, so that a higher optimisation level cannot turn them into wide
// loads and stores.
#include "case/latin_case.h"

#include "case/latin_letters.h"

namespace nuq::NUQ_VARIANT {
namespace {

template <LatinCase C, class U>
inline bool changes(U u) {
  if constexpr (C == LatinCase::Upper)
    return isLatinLower(u);
  else
    return isLatinUpper(u);
}

// Only called for a unit that changes.
template <LatinCase C, class U>
inline U mapped(U u) {
  if constexpr (C == LatinCase::Upper)
    return static_cast<U>(u - kLatinCaseDistance);
  else
    return static_cast<U>(u + kLatinCaseDistance);
}

}  // namespace

#pragma GCC push_options
#pragma GCC optimize("no-tree-vectorize", "no-unroll-loops")

template <LatinCase C, class U>
void mapLatinInPlace(U* str, int32_t len) {
  for (int32_t i = 0; i < len; ++i) {
    const U u = str[i];
    if (changes<C>(u)) str[i] = mapped<C>(u);
  }
}

template <LatinCase C, class U>
void mapLatinCopy(const U* src, U* dst, int32_t len) {
  for (int32_t i = 0; i < len; ++i) {
    const U u = src[i];
    dst[i] = changes<C>(u) ? mapped<C>(u) : u;
  }
}

template void mapLatinInPlace<LatinCase::Upper, uint8_t>(uint8_t*, int32_t);
template void mapLatinInPlace<LatinCase::Lower, uint8_t>(uint8_t*, int32_t);
template void mapLatinInPlace<LatinCase::Upper, uint16_t>(uint16_t*, int32_t);
template void mapLatinInPlace<LatinCase::Lower, uint16_t>(uint16_t*, int32_t);
template void mapLatinCopy<LatinCase::Upper, uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void mapLatinCopy<LatinCase::Lower, uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void mapLatinCopy<LatinCase::Upper, uint16_t>(const uint16_t*, uint16_t*, int32_t);
template void mapLatinCopy<LatinCase::Lower, uint16_t>(const uint16_t*, uint16_t*, int32_t);

#pragma GCC pop_options

}  // namespace nuq::NUQ_VARIANT
