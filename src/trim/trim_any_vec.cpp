// Character-set trim kernels of the vector classes.
//
// Assumptions: the lane vocabulary, through the set scan of the vector set
// search (search/find_any_vec.h); the caller has tested the pointers and
// lengths of 0 or more for the source and the set.
//
// Core algorithm: the leading scan is the set scan forwards for the first
// element that is not a member, the trailing scan the set scan backwards
// over [from, n) for the last such element. Short sources are scanned
// inline (overlapping loads compared with every entry); longer ones first
// test the 16 bytes where the scan starts, inline, and then build a
// classifier of the set once per scan and test one block of elements per
// step (see search/find_any_vec.cpp); no element outside the source and no
// entry outside the set is read.
#include "trim/trim_any.h"

#include <bit>

#include "search/find_any_vec.h"

namespace nuq::NUQ_VARIANT {

namespace {

// The scan of a trim: on sources of the block walks' lengths with sets of
// the short path's sizes, the 16 bytes at the start (forward) or the end
// (backward) first, inline, every entry compared with them: a trim stops
// near its start as a rule, and then makes no call. Otherwise, and when
// those 16 bytes hold only members, the set scan (which looks at them
// again: nothing found there changes nothing).
template <bool Forward, class U>
[[gnu::always_inline]] inline int32_t trimScan(const U* src, int32_t n, const U* set, int32_t setLen) {
  namespace x16 = lanes::x16;
  constexpr int32_t kHead = 16 / static_cast<int32_t>(sizeof(U));
  constexpr int32_t S = sizeof(U) == 2 ? 1 : 0;  // mask bits per element, as a shift
  if (n >= setscan::kShort<U> && static_cast<uint32_t>(setLen - 1) < static_cast<uint32_t>(setscan::kInlineEntries<U>)) {
    const U* p = Forward ? src : src + n - kHead;
    const uint32_t m = ~setscan::maskOf(setscan::equalToAny(setscan::W16{x16::load(p)}, set, setLen)) & 0xFFFFu;
    if (m != 0) {
      if constexpr (Forward)
        return std::countr_zero(m) >> S;
      else
        return n - kHead + ((31 - std::countl_zero(m)) >> S);
    }
  }
  return scanSet<Forward, false>(src, n, set, setLen);
}

}  // namespace

// Inlined into the exports, as the set scan's short path is.
template <class U>
[[gnu::always_inline]] inline int32_t firstNonMember(const U* src, int32_t n, const U* set, int32_t setLen) {
  const int32_t i = trimScan<true>(src, n, set, setLen);
  return i < 0 ? n : i;
}

template <class U>
[[gnu::always_inline]] inline int32_t lastNonMember(const U* src, int32_t from, int32_t n, const U* set, int32_t setLen) {
  const int32_t i = trimScan<false>(src + from, n - from, set, setLen);
  return i < 0 ? from - 1 : from + i;
}

template int32_t firstNonMember<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t firstNonMember<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t lastNonMember<uint8_t>(const uint8_t*, int32_t, int32_t, const uint8_t*, int32_t);
template int32_t lastNonMember<uint16_t>(const uint16_t*, int32_t, int32_t, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
