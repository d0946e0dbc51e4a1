// Character-set trim kernels of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and
// lengths of 0 or more for the source and the set.
//
// Core algorithm: each element examined is compared with the set's entries
// from the first on, five entries per pass while at least six remain, then
// one per pass, stopping at the first equal entry. The leading scan walks up
// from element 0 while elements are members; the trailing scan walks down
// from the last element while elements are members and its index is not
// below the lower bound it is given. Both go one source element per step,
// read no element outside the source and no entry outside the set.
#include "trim/trim_any.h"

namespace nuq::m1 {
namespace {

// Entries compared per pass of the membership loop, and how many must
// remain for a pass.
constexpr int32_t kEntriesPerPass = 5;
constexpr int32_t kEntryPassFrom = 6;

}  // namespace

template <class U>
bool inTrimSet(const U* set, int32_t setLen, U e) {
  int32_t i = 0;
  for (; setLen - i >= kEntryPassFrom; i += kEntriesPerPass) {
    for (int32_t u = 0; u < kEntriesPerPass; ++u)
      if (set[i + u] == e) return true;
  }
  for (; i < setLen; ++i)
    if (set[i] == e) return true;
  return false;
}

template <class U>
int32_t firstNonMember(const U* src, int32_t n, const U* set, int32_t setLen) {
  int32_t f = 0;
  while (f < n && inTrimSet(set, setLen, src[f])) ++f;
  return f;
}

template <class U>
int32_t lastNonMember(const U* src, int32_t from, int32_t n, const U* set, int32_t setLen) {
  int32_t l = n - 1;
  while (l >= from && inTrimSet(set, setLen, src[l])) --l;
  return l;
}

template bool inTrimSet<uint8_t>(const uint8_t*, int32_t, uint8_t);
template bool inTrimSet<uint16_t>(const uint16_t*, int32_t, uint16_t);
template int32_t firstNonMember<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t firstNonMember<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t lastNonMember<uint8_t>(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t);
template int32_t lastNonMember<uint16_t>(const uint16_t*, int32_t, int32_t, const uint16_t*, int32_t);

}  // namespace nuq::m1
