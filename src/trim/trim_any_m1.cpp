// Character-set trim kernels of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and
// lengths of 0 or more for the source and the set.
//
// Core algorithm: each element examined goes through the set search's
// membership test (the set's entries from the first on, stopping at the
// first equal entry). The leading scan walks up
// from element 0 while elements are members; the trailing scan walks down
// from the last element while elements are members and its index is not
// below the lower bound it is given. Both go one source element per step,
// read no element outside the source and no entry outside the set.
#include "trim/trim_any.h"

#include "search/find_any.h"

namespace nuq::NUQ_VARIANT {

template <class U>
int32_t firstNonMember(const U* src, int32_t n, const U* set, int32_t setLen) {
  int32_t f = 0;
  while (f < n && isMember(src[f], set, setLen)) ++f;
  return f;
}

template <class U>
int32_t lastNonMember(const U* src, int32_t from, int32_t n, const U* set, int32_t setLen) {
  int32_t l = n - 1;
  while (l >= from && isMember(src[l], set, setLen)) --l;
  return l;
}

template int32_t firstNonMember<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t firstNonMember<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t lastNonMember<uint8_t>(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t);
template int32_t lastNonMember<uint16_t>(const uint16_t*, int32_t, int32_t, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
