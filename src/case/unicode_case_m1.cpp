// Unicode case mapping kernel of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and a
// length of 0 or more. The destination may be the source itself or overlap
// it at any distance.
//
// Core algorithm: one unit per step, upwards from index 0: load source unit
// i, look up its property word (three dependent table reads), apply the
// mapping if the word carries its flag, store destination unit i. No
// unrolling and no read ahead: the load of unit i + 1 comes after the store
// of unit i, which is what makes the overlapping forms well defined. The
// compiler cannot move it either, since the two pointers may alias.
#include "case/unicode_case.h"

namespace nuq::NUQ_VARIANT {

template <UnicodeCase C>
void mapUnicodeCase(const uint16_t* src, uint16_t* dst, int32_t len) {
  for (int32_t i = 0; i < len; ++i) {
    const uint16_t unit = src[i];
    if constexpr (C == UnicodeCase::Lower)
      dst[i] = lowerUnit(unit);
    else
      dst[i] = upperUnit(unit);
  }
}

template void mapUnicodeCase<UnicodeCase::Lower>(const uint16_t*, uint16_t*, int32_t);
template void mapUnicodeCase<UnicodeCase::Upper>(const uint16_t*, uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
