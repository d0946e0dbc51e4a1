// Plain loops for the case-insensitive comparisons: fold each unit, compare
// the folded units as unsigned numbers, first difference wins.
#pragma once

#include <cstdint>

#include "case/case_props.h"

namespace nuqtest::oracle {

// 0x41..0x5A ('A'..'Z') go to 0x61..0x7A; the whole unit is tested.
template <class U>
uint32_t foldLatin(U c) {
  return (c >= 0x41 && c <= 0x5A) ? c + 0x20u : c;
}

inline uint32_t foldTable(uint16_t c) { return nuq::lowerUnit(c); }

template <class U, class Fold>
int32_t compareFolded(const U* a, const U* b, int32_t n, Fold fold) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t fa = fold(a[i]);
    const uint32_t fb = fold(b[i]);
    if (fa != fb) return fa < fb ? -static_cast<int32_t>(fb - fa) : static_cast<int32_t>(fa - fb);
  }
  return 0;
}

}  // namespace nuqtest::oracle
