// Character-set trim kernels of the vector classes.
//
// Assumptions: the lane vocabulary, through the set scan of the vector set
// search (search/find_any_vec.h); the caller has tested the pointers and
// lengths of 0 or more for the source and the set.
//
// Core algorithm: the leading scan is the set scan forwards for the first
// element that is not a member, the trailing scan the set scan backwards
// over [from, n) for the last such element. Short sources are scanned
// inline (overlapping loads compared with every entry); longer ones build a
// classifier of the set once per scan and then test one block of elements
// per step (see search/find_any_vec.cpp); no element outside the source
// and no entry outside the set is read.
#include "trim/trim_any.h"

#include "search/find_any_vec.h"

namespace nuq::NUQ_VARIANT {

// Inlined into the exports, as the set scan's short path is.
template <class U>
[[gnu::always_inline]] inline int32_t firstNonMember(const U* src, int32_t n, const U* set, int32_t setLen) {
  const int32_t i = scanSet<true, false>(src, n, set, setLen);
  return i < 0 ? n : i;
}

template <class U>
[[gnu::always_inline]] inline int32_t lastNonMember(const U* src, int32_t from, int32_t n, const U* set, int32_t setLen) {
  const int32_t i = scanSet<false, false>(src + from, n - from, set, setLen);
  return i < 0 ? from - 1 : from + i;
}

template int32_t firstNonMember<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t firstNonMember<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t lastNonMember<uint8_t>(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t);
template int32_t lastNonMember<uint16_t>(const uint16_t*, int32_t, int32_t, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
