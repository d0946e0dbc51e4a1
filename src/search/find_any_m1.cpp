// Element-set search kernels of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and
// lengths of 0 or more.
//
// Core algorithm: take the source elements one at a time in the search's
// order (upwards from 0 or downwards from len - 1) and scan the set for
// each, from its first entry on: five entries per pass while at least six
// remain from the current one, then one per pass. The first element that
// equals an entry ends the search. Work is up to len x setLen compares; no
// table or bitmap of the set is prepared, so any set length costs nothing
// up front. Nothing outside the source or the set is read.
#include "search/find_any.h"

namespace nuq::NUQ_VARIANT {
namespace {

// Set entries compared per pass, and how many must remain for one.
inline constexpr int32_t kSetPass = 5;
inline constexpr int32_t kSetPassFrom = 6;

}  // namespace

template <class U>
bool isMember(U e, const U* set, int32_t setLen) {
  int32_t j = 0;
  for (; setLen - j >= kSetPassFrom; j += kSetPass) {
    for (int32_t k = 0; k < kSetPass; ++k)
      if (set[j + k] == e) return true;
  }
  for (; j < setLen; ++j)
    if (set[j] == e) return true;
  return false;
}

template <class U>
int32_t findAnyForward(const U* src, int32_t len, const U* set, int32_t setLen) {
  for (int32_t i = 0; i < len; ++i)
    if (isMember(src[i], set, setLen)) return i;
  return -1;
}

template <class U>
int32_t findAnyBackward(const U* src, int32_t len, const U* set, int32_t setLen) {
  for (int32_t i = len - 1; i >= 0; --i)
    if (isMember(src[i], set, setLen)) return i;
  return -1;
}

template <class U>
NuqStatus findAnyForwardTo(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  const int32_t i = findAnyForward(src, len, set, setLen);
  if (i >= 0) *pos = i;
  return nuqStatusOk;
}

template <class U>
NuqStatus findAnyBackwardTo(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  const int32_t i = findAnyBackward(src, len, set, setLen);
  if (i >= 0) *pos = i;
  return nuqStatusOk;
}

template bool isMember<uint8_t>(uint8_t, const uint8_t*, int32_t);
template bool isMember<uint16_t>(uint16_t, const uint16_t*, int32_t);
template int32_t findAnyForward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findAnyForward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t findAnyBackward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findAnyBackward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template NuqStatus findAnyForwardTo<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t*);
template NuqStatus findAnyForwardTo<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t*);
template NuqStatus findAnyBackwardTo<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t*);
template NuqStatus findAnyBackwardTo<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t*);

}  // namespace nuq::NUQ_VARIANT
