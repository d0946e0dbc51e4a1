// Case-insensitive comparison kernel of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and a
// length of 0 or more.
//
// Core algorithm: one pair of units per step, upwards from index 0: fold
// the unit of each string to lower case (a range test for the Latin letters,
// three dependent table reads for the table), subtract, and stop at the
// first difference that is not 0. There is no word-wise path: folding works
// on single units, and equal words say nothing about folded equality.
#include "compare/compare_ignore_case.h"

namespace nuq::NUQ_VARIANT {

template <class U, CaseFold F>
int32_t compareIgnoreCase(const U* first, const U* second, int32_t len) {
  for (int32_t i = 0; i < len; ++i) {
    const int32_t diff = foldUnit<F>(first[i]) - foldUnit<F>(second[i]);
    if (diff != 0) return diff;
  }
  return 0;
}

template <class U, CaseFold F, class Finish>
[[gnu::always_inline]] inline NuqStatus compareIgnoreCaseThen(const U* first, const U* second, int32_t len,
                                                             Finish finish) {
  return finish(compareIgnoreCase<U, F>(first, second, len));
}

template int32_t compareIgnoreCase<uint8_t, CaseFold::Latin>(const uint8_t*, const uint8_t*, int32_t);
template int32_t compareIgnoreCase<uint16_t, CaseFold::Latin>(const uint16_t*, const uint16_t*, int32_t);
template int32_t compareIgnoreCase<uint16_t, CaseFold::Table>(const uint16_t*, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
