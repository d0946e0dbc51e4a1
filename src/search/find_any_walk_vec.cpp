// The string compare walk of the set scan (find_any_vec.h): sources longer
// than the block walk's short paths, with a set that the string compare
// instruction takes whole (setscan::ImplicitSet). For the search below the
// length where the table classifiers cost less per block, the shared block
// walk's pass loops (frame/block_walk.h); otherwise, and for the trims, the
// block walks of find_any_vec.cpp. A translation unit of its own: inlined
// there, these loops would change what the compiler inlines in the other
// set scans.
#include <cstdint>

#include "frame/block_walk.h"
#include "search/find_any_vec.h"

namespace nuq::NUQ_VARIANT::setscan {

template <bool Forward, bool Member, class U>
[[gnu::noinline]] int32_t implicitBlocks(const U* src, int32_t len, const U* set, int32_t setLen) {
  // The trims' scans stop near their start as a rule: there the passes
  // (four blocks before the first test) cost more than the block walks'
  // single first block.
  if (!Member || !implicitFor<U>(len, setLen)) return scanBlocks<Forward, Member>(src, len, set, setLen);
  const ImplicitSet<U, Member> c{implicitEntries(set, setLen)};
  if constexpr (Forward)
    return walk::forwardLong(src, len, c);
  else
    return walk::backwardLong(src, len, c);
}

template int32_t implicitBlocks<true, true, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t implicitBlocks<true, false, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t implicitBlocks<false, true, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t implicitBlocks<false, false, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t implicitBlocks<true, true, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t implicitBlocks<true, false, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t implicitBlocks<false, true, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t implicitBlocks<false, false, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);

// The pass loops with the store, for searchLong's jump.
template <bool Forward, class U>
[[gnu::noinline]] NuqStatus NUQ_CALL implicitBlocksTo(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  const int32_t i = implicitBlocks<Forward, true>(src, len, set, setLen);
  if (i >= 0) *pos = i;
  return nuqStatusOk;
}

// Every way on is a jump (the block walks, the pass loops) or inline code
// without a call: no frame.
template <bool Forward, class U>
NuqStatus NUQ_CALL searchLong(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  if (len < kShort<U> || setLen < 2) __builtin_unreachable();  // what implicitFor passes
  const x16::R entries = implicitEntries(set, setLen);
  if (!implicitUsable<U>(entries)) return searchBlocks<Forward>(src, len, set, setLen, pos);
  const ImplicitSet<U, true> c{entries};
  if (len > walk::kShort<ImplicitSet<U, true>>) return implicitBlocksTo<Forward>(src, len, set, setLen, pos);
  const int32_t i = walk::scan<Forward>(src, len, c, [] {
    __builtin_unreachable();
    return -1;
  });
  if (i >= 0) *pos = i;
  return nuqStatusOk;
}

template NuqStatus NUQ_CALL searchLong<true, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchLong<false, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchLong<true, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchLong<false, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t*);

}  // namespace nuq::NUQ_VARIANT::setscan
