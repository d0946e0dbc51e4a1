// Latin case mapping kernels of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and a
// length of 0 or more.
//
// Core algorithm: one forward pass, one unit per step. A unit changes when
// the whole unit (all 16 bits of a 16-bit one) lies in the 26 letters of
// the other case; it then moves by the case distance 0x20. In place, a unit
// that does not change is not written, so a string with nothing to map is
// never stored to. The copy writes every destination unit exactly once,
// reading source unit i just before writing destination unit i, strictly
// upwards: a destination equal to the source gives the in-place result, one
// below the source the separate-buffer result, and one k units above the
// source repeats the mapped first k source units.
//
// The loops must stay one unit per step: a vectorised or unrolled copy
// would read source units ahead of the writes that an overlapping
// destination makes to them (the vectoriser's runtime overlap check is not
// the order asked for). The kernels, definitions and instantiations alike,
// are therefore compiled without the loop vectoriser and without unrolling:
// GCC applies these options where a template is instantiated, and ignores
// an optimize attribute on a template that the header declared before.
#include "case/latin_case.h"

namespace nuq::m1 {
namespace {

inline constexpr uint32_t kLetters = 26;
// Upper- and lower-case basic Latin letters lie this far apart.
inline constexpr uint32_t kCaseDistance = 'a' - 'A';

// First unit of the letters that the mapping changes.
template <LatinCase C>
inline constexpr uint32_t kFrom = C == LatinCase::upper ? 'a' : 'A';

// True when the whole unit is one of the letters that the mapping changes;
// the unsigned subtraction folds both bounds into one test.
template <LatinCase C, class U>
inline bool changes(U u) {
  return static_cast<uint32_t>(u) - kFrom<C> < kLetters;
}

template <LatinCase C, class U>
inline U mapped(U u) {
  if constexpr (C == LatinCase::upper)
    return static_cast<U>(u - kCaseDistance);
  else
    return static_cast<U>(u + kCaseDistance);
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

template void mapLatinInPlace<LatinCase::upper, uint8_t>(uint8_t*, int32_t);
template void mapLatinInPlace<LatinCase::lower, uint8_t>(uint8_t*, int32_t);
template void mapLatinInPlace<LatinCase::upper, uint16_t>(uint16_t*, int32_t);
template void mapLatinInPlace<LatinCase::lower, uint16_t>(uint16_t*, int32_t);
template void mapLatinCopy<LatinCase::upper, uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void mapLatinCopy<LatinCase::lower, uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void mapLatinCopy<LatinCase::upper, uint16_t>(const uint16_t*, uint16_t*, int32_t);
template void mapLatinCopy<LatinCase::lower, uint16_t>(const uint16_t*, uint16_t*, int32_t);

#pragma GCC pop_options

}  // namespace nuq::m1
