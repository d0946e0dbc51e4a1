// Character replacement kernel of the vector classes (v2 with 32-byte
// blocks, s4 with 16-byte ones), over the lane vocabulary.
//
// Assumptions:
//  - The class's unaligned block loads and stores, compares of 8-bit and
//    16-bit lanes, the byte blend (SSE4.1 on 16 bytes and below). The
//    compiler closes every function that uses 256-bit registers with
//    vzeroupper; below one block none is used.
//  - The caller has tested the pointers and passes a length of 0 or more.
//    A 16-bit string may start at an odd address.
//
// Core algorithm:
//  - A destination that starts above the source and inside its range goes
//    element by element, upwards, each source element read just before its
//    destination element is written: its result repeats the first elements
//    (an element is read after a lower one has overwritten it).
//  - Every other layout (apart, touching, the same range, or a destination
//    starting below the source) takes the step ladder of the moves
//    (frame/move_ladder.h): ascending steps of four blocks, then single
//    blocks, then 16 (where a block is wider), 8, 4, 2 and 1 bytes; each
//    step loads its whole source range, compares it lane by lane with the
//    old value and stores the blend of the new value (where equal) and the
//    loaded elements. No step goes back over elements already done, so
//    with the destination at or below the source a store reaches only
//    source bytes already loaded: the result is that of the ascending
//    element pass, and every destination element is written once.
//  - Below one block only the steps of 16 bytes and less run, inline in the
//    frame (the entry is an inline function; the block loops are out of
//    line).
//  - No byte outside the two ranges is read or written.
#include "edit/replace.h"

#include <cstddef>
#include <cstdint>

#include "frame/lanes.h"
#include "frame/move_ladder.h"

namespace nuq::NUQ_VARIANT {
namespace {

using Byte = unsigned char;

inline uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The ladder's map: the new value where a lane equals the old value, the
// lane otherwise; the last 0 to 3 bytes without a loop: a 16-bit element
// alone; for 8-bit elements the 2 bytes in lane 0 of the 16-byte values,
// then the last byte alone. ReplacedPart serves the short ranges, with
// 16-byte registers only; Replaced the long ones, whose 16-byte values are
// the low halves of its block values (no registers of their own, which the
// eight of the 32-bit targets could not spare in the loop).
template <class U, class Self>
struct ReplacedRest {
  NUQ_LANE void rest(const Byte* s, Byte* d, std::size_t n) const {
    namespace x = lanes::x16;
    const Self& self = static_cast<const Self&>(*this);
    if constexpr (sizeof(U) == 2) {
      if (n & 2)
        replaceElems(reinterpret_cast<const U*>(s), reinterpret_cast<U*>(d), 0, 1, self.oldValue, self.newValue);
    } else {
      if (n & 2) {
        const uint32_t pair = lanes::loadUnit<uint16_t>(s);
        lanes::storeUnit<uint16_t>(d, static_cast<uint16_t>(x::low32(self.part(x::fromLow32(pair)))));
        s += 2;
        d += 2;
      }
      if (n & 1) replaceElems(s, d, 0, 1, self.oldValue, self.newValue);
    }
  }
};

template <class U>
struct ReplacedPart : ReplacedRest<U, ReplacedPart<U>> {
  lanes::x16::R oldPart, newPart;
  U oldValue, newValue;
  ReplacedPart(U o, U n)
      : oldPart(lanes::x16::splat<U>(o)), newPart(lanes::x16::splat<U>(n)), oldValue(o), newValue(n) {}
  NUQ_LANE lanes::x16::R part(lanes::x16::R v) const {
    return lanes::x16::blend8(v, newPart, lanes::x16::eq<U>(v, oldPart));
  }
};

template <class U>
struct Replaced : ReplacedRest<U, Replaced<U>> {
  lanes::Reg oldBlock, newBlock;
  U oldValue, newValue;
  Replaced(U o, U n) : oldBlock(lanes::splat<U>(o)), newBlock(lanes::splat<U>(n)), oldValue(o), newValue(n) {}
  NUQ_LANE lanes::Reg block(lanes::Reg v) const { return lanes::blend8(v, newBlock, lanes::eq<U>(v, oldBlock)); }
  NUQ_LANE lanes::x16::R part(lanes::x16::R v) const {
    return lanes::x16::blend8(v, lanes::low16(newBlock), lanes::x16::eq<U>(v, lanes::low16(oldBlock)));
  }
};

// From one block on. Out of line, so that the short path inlines into the
// frame without it; aligned to 64 bytes, which puts the loop on the start
// of a line (straddling two more lines the 32-byte form ran about 15%
// slower at 4 KiB).
template <class U>
[[gnu::noinline, gnu::aligned(64)]] void replaceLong(const Byte* s, Byte* d, std::size_t n, U oldValue, U newValue) {
  ladder::move(s, d, n, Replaced<U>(oldValue, newValue));
}

}  // namespace

// Inline: the build compiles this file in one unit with the frame, which
// then runs the overlap test and the short path without a call.
template <class U>
[[gnu::always_inline]] inline void replaceChar(const U* src, U* dst, int32_t len, U oldValue, U newValue) {
  const uintptr_t sa = addressOf(src);
  const uintptr_t da = addressOf(dst);
  const std::size_t n = static_cast<std::size_t>(len) * sizeof(U);
  if (da > sa && da - sa < n) {
    replaceElems(src, dst, 0, len, oldValue, newValue);
    return;
  }
  const Byte* s = reinterpret_cast<const Byte*>(src);
  Byte* d = reinterpret_cast<Byte*>(dst);
  if (n >= lanes::kBytes) return replaceLong<U>(s, d, n, oldValue, newValue);
  // One to three 8-bit elements or one 16-bit one make no register values.
  if (n < 4) return replaceElems(src, dst, 0, len, oldValue, newValue);
  ladder::moveShort(s, d, n, ReplacedPart<U>(oldValue, newValue));
}

template void replaceChar<uint8_t>(const uint8_t*, uint8_t*, int32_t, uint8_t, uint8_t);
template void replaceChar<uint16_t>(const uint16_t*, uint16_t*, int32_t, uint16_t, uint16_t);

}  // namespace nuq::NUQ_VARIANT
