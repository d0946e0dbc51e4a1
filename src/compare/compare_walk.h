// The pairwise walk of the comparisons: two strings of one length, looked at
// upwards to the lowest unit at which a classifier sees them differ. Written
// once over the lane vocabulary for the plain compare and the
// case-insensitive ones, and compiled for every vector class (v2: blocks of
// 32 bytes, s4: of 16).
//
// A classifier tells the lanes that differ by marking the others:
// agree(x, y) is all ones in each lane where the blocks (or the 16-byte
// registers of the short paths) x and y agree, so that one AND per block
// gathers a whole group of blocks under one test. A lane left clear is an
// event. Events are looked at in ascending order
// through the classifier's event(unit), which gives the answer, or kGoOn
// where the event turns out to be no difference; look(unit) does the same
// for a unit no vector path has seen. A classifier C for units U has
//   kLaneBytes          the width of the lanes agree() works on (1 for
//                       bytes, or sizeof(U)): every block starts at a
//                       multiple of it from the string's start;
//   kFirstEventSettles  whether every event is a difference (the answer is
//                       the first event's);
//   kAnyEvent           whether the answer is the same for every event (only
//                       whether there is one counts: no position to find);
//   kJoinHalves         whether 16 to 32 bytes go as one block of two
//                       16-byte halves where a block is 32 bytes (a
//                       classifier of many operations), not as two
//                       16-byte registers;
//   kTinyFirst          whether the lengths below 4 bytes are told apart
//                       first (where looking at a unit is cheap), or last;
//   kWords              whether differWord(x, y) exists: for words of 4 and
//                       8 bytes of both strings, a word whose lowest set bit
//                       lies in the lowest byte that differs, 0 when none
//                       does; the 4 to 15 bytes then go through general
//                       registers (shorter latency than a vector compare and
//                       its mask; 8-byte words only where general registers
//                       hold 64 bits);
//   kGoOn, end()        "not settled here", and the answer when nothing is;
//   of(a, b, len)       the classifier of the strings a and b (built where
//                       the walk needs it, out of line too).
//
// The load classes, in bytes (B is the block, lanes::kBytes; a pass P is
// kPassBlocks blocks). Each covers the strings exactly with loads at the
// start and loads that end at the end:
//   0 to 3          unit by unit;
//   4 to 7, 8 to 15 two words of 4 or 8 bytes per string, side by side in
//                   one 16-byte register where they go through the lanes;
//   16 to 32        two 16-byte loads;
//   33 to 2B        two blocks (no such length where B is 16);
//   2B + 1 to P     four blocks, two at the start and two ending at the end;
//   P + 1 to 2P     one pass at the start and one ending at the end;
//   beyond          one pass at the start, then passes from the first block
//                   boundary of the first string on (aligned loads there),
//                   and what is left in the fewest blocks (one, two or
//                   four) that end at the end.
// A group of loads (a pair of loads, two blocks where general registers
// hold both masks, four blocks, a pass) has one test; of two blocks
// elsewhere, the one at the start is tested first; four blocks that end
// the walk, where the answer needs a position, are tested by pairs (or
// block by block) in that order. Loads overlap
// only over units of the same group looked at first from below, or of
// earlier groups that had no answer there: looking at such a unit again
// changes nothing, so the events are looked at in ascending order and the
// first answer is the lowest one. Nothing outside [a, a + len) and
// [b, b + len) is read, not even within the same page.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "frame/lanes.h"

namespace nuq::NUQ_VARIANT::compare_walk {

using lanes::Bits;
using lanes::Reg;
namespace x16 = lanes::x16;

inline constexpr std::size_t kBlockBytes = lanes::kBytes;
inline constexpr std::size_t kPassBlocks = 4;  // blocks per pass (written out in fourBlocks)
inline constexpr std::size_t kPassBytes = kPassBlocks * kBlockBytes;
inline constexpr std::size_t kHalfBytes = 16;  // the widest load of the short paths
inline constexpr std::size_t kWordBytes = 4;   // the narrowest pair: two 32-bit words
// The mask of a block without events: one bit per byte.
inline constexpr Bits kAllAgree = static_cast<Bits>((uint64_t{1} << kBlockBytes) - 1);
// Whether the masks of two blocks fit one general register side by side.
inline constexpr bool kPairInWord = 2 * kBlockBytes <= 8 * sizeof(std::uintptr_t);
using PairBits = std::conditional_t<(2 * kBlockBytes > 32), uint64_t, uint32_t>;

// The answer from an event mask: bit k stands for byte lo + k below w and
// for byte hi + (k - w) from w on (lo <= hi); kGoOn when no event settles.
// The mask is not 0.
template <class U, class C, class M>
NUQ_LANE int32_t settle(const C& c, M events, std::size_t w, std::size_t lo, std::size_t hi) {
  do {
    const std::size_t k = static_cast<std::size_t>(std::countr_zero(events));
    const std::size_t byte = k < w ? lo + k : hi + (k - w);
    const int32_t r = c.event(byte / sizeof(U));
    if constexpr (C::kFirstEventSettles) {
      return r;
    } else {
      if (r != C::kGoOn) return r;
      // Every bit of that unit: it is done.
      events &= ~(static_cast<M>((1u << sizeof(U)) - 1) << (k & ~(sizeof(U) - 1)));
    }
  } while (events != 0);
  return C::kGoOn;
}

// The answer r, or the end's where r is kGoOn.
template <class C>
NUQ_LANE int32_t settledOr(const C& c, int32_t r) {
  return r != C::kGoOn ? r : c.end();
}

// The events of one block's agreeing lanes: bit k for byte k.
NUQ_LANE Bits blockEvents(Reg e) { return ~lanes::bits(e) & kAllAgree; }

// The events of two blocks side by side (where a general register holds
// both): bits [0, B) for the block e0, bits [B, 2B) for e1.
NUQ_LANE PairBits pairEvents(Reg e0, Reg e1) {
  return static_cast<PairBits>(~(static_cast<PairBits>(lanes::bits(e0)) | static_cast<PairBits>(lanes::bits(e1)) << kBlockBytes));
}

// The answer from the agreeing lanes of two blocks, e0 at byte lo and e1 at
// byte hi (lo <= hi <= lo + B); kGoOn when none settles.
template <class U, class C>
NUQ_LANE int32_t settlePair(const C& c, Reg e0, Reg e1, std::size_t lo, std::size_t hi) {
  if constexpr (kPairInWord) {
    const PairBits events = pairEvents(e0, e1);
    return events != 0 ? settle<U>(c, events, kBlockBytes, lo, hi) : C::kGoOn;
  } else {
    if (const Bits events = blockEvents(e0); events != 0)
      if (const int32_t r = settle<U>(c, events, kBlockBytes, lo, lo); r != C::kGoOn) return r;
    const Bits events = blockEvents(e1);
    return events != 0 ? settle<U>(c, events, kBlockBytes, hi, hi) : C::kGoOn;
  }
}

// Four blocks at byte offsets o, o + B, o + second and o + second + B of
// both strings (0 < second <= 2B: the later two skip no byte after the
// first two). x and y point at offset o; the first string's loads are
// aligned ones where `aligned`. Where the group is likely to have no event
// (`quiet`: a pass that more passes follow, or an answer that needs no
// position) the four go under one test; elsewhere each pair of blocks (or
// each block, where general registers cannot hold two masks) has its own
// test, which the answer's path falls through: a taken branch costs more
// than the test.
template <class U, bool aligned, bool quiet, class C>
NUQ_LANE int32_t fourBlocks(const C& c, const U* a, const uint8_t* x, const uint8_t* y, std::size_t second) {
  // Aligned loads only in the pass loop, where second is 2B: on a 16-byte
  // class they let the compare take its operand from memory.
  const auto loadA = [x](std::size_t o) { return aligned ? lanes::loadAligned(x + o) : lanes::load(x + o); };
  const Reg e0 = c.agree(loadA(0), lanes::load(y));
  const Reg e1 = c.agree(loadA(kBlockBytes), lanes::load(y + kBlockBytes));
  const Reg e2 = c.agree(loadA(second), lanes::load(y + second));
  const Reg e3 = c.agree(loadA(second + kBlockBytes), lanes::load(y + second + kBlockBytes));
  const std::size_t o = static_cast<std::size_t>(x - reinterpret_cast<const uint8_t*>(a));
  const std::size_t p = o + second;
  if constexpr (C::kFirstEventSettles && !C::kAnyEvent && !quiet) {
    if constexpr (kPairInWord) {
      if (const PairBits events = pairEvents(e0, e1); events != 0) [[unlikely]]
        return settle<U>(c, events, kBlockBytes, o, o + kBlockBytes);
      const PairBits events = pairEvents(e2, e3);
      return events != 0 ? settle<U>(c, events, kBlockBytes, p, p + kBlockBytes) : C::kGoOn;
    } else {
      if (const Bits events = blockEvents(e0); events != 0) [[unlikely]]
        return settle<U>(c, events, kBlockBytes, o, o);
      if (const Bits events = blockEvents(e1); events != 0) [[unlikely]]
        return settle<U>(c, events, kBlockBytes, o + kBlockBytes, o + kBlockBytes);
      if (const Bits events = blockEvents(e2); events != 0) [[unlikely]]
        return settle<U>(c, events, kBlockBytes, p, p);
      const Bits events = blockEvents(e3);
      return events != 0 ? settle<U>(c, events, kBlockBytes, p + kBlockBytes, p + kBlockBytes) : C::kGoOn;
    }
  }
  const Reg all = lanes::and_(lanes::and_(e0, e1), lanes::and_(e2, e3));
  if (lanes::bits(all) == kAllAgree) [[likely]]
    return C::kGoOn;
  if constexpr (C::kAnyEvent) {
    return c.event(0);
  } else if constexpr (C::kFirstEventSettles) {
    // The first block (or pair of blocks) with an event holds the answer,
    // and there is one.
    if constexpr (kPairInWord) {
      if (const PairBits events = pairEvents(e0, e1); events != 0)
        return settle<U>(c, events, kBlockBytes, o, o + kBlockBytes);
      return settle<U>(c, pairEvents(e2, e3), kBlockBytes, p, p + kBlockBytes);
    } else {
      if (const Bits events = blockEvents(e0); events != 0) return settle<U>(c, events, kBlockBytes, o, o);
      if (const Bits events = blockEvents(e1); events != 0)
        return settle<U>(c, events, kBlockBytes, o + kBlockBytes, o + kBlockBytes);
      if (const Bits events = blockEvents(e2); events != 0) return settle<U>(c, events, kBlockBytes, p, p);
      return settle<U>(c, blockEvents(e3), kBlockBytes, p + kBlockBytes, p + kBlockBytes);
    }
  } else {
    if (const int32_t r = settlePair<U>(c, e0, e1, o, o + kBlockBytes); r != C::kGoOn) return r;
    return settlePair<U>(c, e2, e3, p, p + kBlockBytes);
  }
}

// Passes of four blocks from x and y while one fits before lastA, the
// start of the last pass: the first answer, or kGoOn with x and y at the
// first byte not looked at.
template <class U, bool aligned, class C>
NUQ_LANE int32_t passLoop(const C& c, const U* a, const uint8_t*& x, const uint8_t*& y, const uint8_t* lastA) {
  for (; x <= lastA; x += kPassBytes, y += kPassBytes)
    if (const int32_t r = fourBlocks<U, aligned, true>(c, a, x, y, 2 * kBlockBytes); r != C::kGoOn) [[unlikely]]
      return r;
  return C::kGoOn;
}

// P + 1 to 2P bytes: a pass at the start and one that ends at the end.
template <class U, class C>
NUQ_LANE int32_t twoPasses(const C& c, const U* a, const uint8_t* pa, const uint8_t* pb, std::size_t bytes) {
  if (const int32_t r = fourBlocks<U, false, true>(c, a, pa, pb, 2 * kBlockBytes); r != C::kGoOn) return r;
  const std::size_t lastPass = bytes - kPassBytes;
  const int32_t r = fourBlocks<U, false, false>(c, a, pa + lastPass, pb + lastPass, 2 * kBlockBytes);
  return r != C::kGoOn ? r : c.end();
}

// More than 2P bytes: a pass at the start, aligned passes, and a last one
// that ends at the end.
template <class U, class C>
NUQ_LANE int32_t passes(const C& c, const U* a, const U* b, std::size_t bytes) {
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  const std::size_t lastPass = bytes - kPassBytes;  // the last pass that fits starts here
  if (const int32_t r = fourBlocks<U, false, true>(c, a, pa, pb, 2 * kBlockBytes); r != C::kGoOn) return r;
  // Bytes [0, start) are done: start is the last block boundary of the
  // first string inside the first pass (or its end where blocks of whole
  // lanes cannot start on a boundary), so the passes that follow may
  // overlap the first one but never skip a byte. The loop steps the two
  // pointers and nothing else; offsets are worked out where a pass stops.
  const std::size_t misalign = reinterpret_cast<std::uintptr_t>(pa) % kBlockBytes;
  const bool aligned = misalign % C::kLaneBytes == 0;
  const std::size_t start = kPassBytes - (aligned ? misalign : 0);
  const uint8_t* x = pa + start;
  const uint8_t* y = pb + start;
  int32_t r;
  if constexpr (C::kLaneBytes == 1)
    r = passLoop<U, true>(c, a, x, y, pa + lastPass);
  else
    r = aligned ? passLoop<U, true>(c, a, x, y, pa + lastPass) : passLoop<U, false>(c, a, x, y, pa + lastPass);
  if (r != C::kGoOn) return r;
  // What is left, 0 to P bytes, goes in the fewest blocks that end at the
  // end and start at or before the first byte not yet looked at.
  const std::size_t left = static_cast<std::size_t>(pa + bytes - x);
  if (left <= 2 * kBlockBytes) {
    if (left == 0) return c.end();
    const std::size_t o = bytes - kBlockBytes;
    if (left > kBlockBytes) {
      const Reg e0 = c.agree(lanes::load(pa + o - kBlockBytes), lanes::load(pb + o - kBlockBytes));
      const Reg e1 = c.agree(lanes::load(pa + o), lanes::load(pb + o));
      if (lanes::bits(lanes::and_(e0, e1)) == kAllAgree) return c.end();
      return settledOr(c, settlePair<U>(c, e0, e1, o - kBlockBytes, o));
    }
    const Bits events = blockEvents(c.agree(lanes::load(pa + o), lanes::load(pb + o)));
    return events != 0 ? settledOr(c, settle<U>(c, events, kBlockBytes, o, o)) : c.end();
  }
  r = fourBlocks<U, false, false>(c, a, pa + lastPass, pb + lastPass, 2 * kBlockBytes);
  return r != C::kGoOn ? r : c.end();
}

// 4 to 15 bytes in general registers: two words of W bytes per string, at
// the start and ending at the end.
template <class U, class W, class C>
NUQ_LANE int32_t wordPair(const C& c, const uint8_t* pa, const uint8_t* pb, std::size_t bytes) {
  constexpr std::size_t w = sizeof(W);
  // x86 is little-endian: the lowest set bit lies in the lowest differing
  // byte. One word after the other: few registers, no frame.
  if (const W lo = c.differWord(lanes::loadUnit<W>(pa), lanes::loadUnit<W>(pb)); lo != 0)
    return c.event(static_cast<std::size_t>(std::countr_zero(lo)) / 8 / sizeof(U));
  const W hi = c.differWord(lanes::loadUnit<W>(pa + bytes - w), lanes::loadUnit<W>(pb + bytes - w));
  if (hi == 0) return c.end();
  return c.event((bytes - w + static_cast<std::size_t>(std::countr_zero(hi)) / 8) / sizeof(U));
}

// 4 to 15 bytes through the lanes: two words of w bytes (8, or 4 below 8
// bytes) per string side by side in the low lanes of a 16-byte register.
template <class U, std::size_t w, class C>
NUQ_LANE int32_t lanePair(const C& c, const uint8_t* pa, const uint8_t* pb, std::size_t bytes) {
  const auto load = [bytes](const uint8_t* p) {
    if constexpr (w == 8)
      return x16::load8Pair(p, p + bytes - 8);
    else
      return x16::load4Pair(p, p + bytes - 4);
  };
  const uint32_t events = ~x16::bits(c.agree(load(pa), load(pb))) & ((uint32_t{1} << (2 * w)) - 1);
  return events != 0 ? settledOr(c, settle<U>(c, events, w, 0, bytes - w)) : c.end();
}

// 16 to 32 bytes: two 16-byte loads per string, at the start and ending at
// the end, one mask of both (bits [16, 32) for the bytes from last on).
template <class U, class C>
NUQ_LANE int32_t halfPair(const C& c, const uint8_t* pa, const uint8_t* pb, std::size_t bytes) {
  const std::size_t last = bytes - kHalfBytes;
  if constexpr (lanes::kWide && C::kJoinHalves) {
    const Reg x = lanes::joinHalves(x16::load(pa), x16::load(pa + last));
    const Reg y = lanes::joinHalves(x16::load(pb), x16::load(pb + last));
    const uint32_t events = ~lanes::bits(c.agree(x, y));
    return events != 0 ? settledOr(c, settle<U>(c, events, kHalfBytes, 0, last)) : c.end();
  }
  const x16::R e0 = c.agree(x16::load(pa), x16::load(pb));
  const x16::R e1 = c.agree(x16::load(pa + last), x16::load(pb + last));
  if constexpr (C::kFirstEventSettles) {
    // Bit b for byte b: the second load's events shifted to where it
    // starts, so that the lowest bit is the answer's byte (last <= 16).
    // Strings that agree take one AND and one branch.
    constexpr uint32_t kAll = (1u << kHalfBytes) - 1;
    const uint32_t m0 = x16::bits(e0), m1 = x16::bits(e1);
    if ((m0 & m1) == kAll) return c.end();
    const uint32_t events = (m0 ^ kAll) | (m1 ^ kAll) << last;
    return c.event(static_cast<std::size_t>(std::countr_zero(events)) / sizeof(U));
  }
  const uint32_t events = ~(x16::bits(e0) | x16::bits(e1) << kHalfBytes);
  return events != 0 ? settledOr(c, settle<U>(c, events, kHalfBytes, 0, last)) : c.end();
}

// Two blocks at byte offsets 0 and last (last <= B), one after the other:
// where the first has an event, the second is often not needed.
template <class U, class C>
NUQ_LANE int32_t twoBlocks(const C& c, const uint8_t* pa, const uint8_t* pb, std::size_t last) {
  if (const Bits events = blockEvents(c.agree(lanes::load(pa), lanes::load(pb))); events != 0) {
    const int32_t r = settle<U>(c, events, kBlockBytes, 0, 0);
    if (C::kFirstEventSettles || r != C::kGoOn) return r;
  }
  const Bits events = blockEvents(c.agree(lanes::load(pa + last), lanes::load(pb + last)));
  return events != 0 ? settledOr(c, settle<U>(c, events, kBlockBytes, last, last)) : c.end();
}

// Below 4 bytes: 1 to 3 units of 8 bits, or one of 16. The units 0, len / 2
// and len - 1 cover 1 to 3 units in ascending order (looking at one again
// changes nothing), with no test of the length between them.
template <class U, class C>
NUQ_LANE int32_t tiny(const C& c, int32_t len) {
  if (len == 0) return c.end();
  if (const int32_t r = c.look(0); r != C::kGoOn) return r;
  if constexpr (sizeof(U) == 1) {
    if (const int32_t r = c.look(len >> 1); r != C::kGoOn) return r;
    if (const int32_t r = c.look(len - 1); r != C::kGoOn) return r;
  }
  return c.end();
}

// Up to 32 bytes (len units, `bytes` bytes).
template <class U, class C>
NUQ_LANE int32_t shortClasses(const C& c, const U* a, const U* b, int32_t len, std::size_t bytes) {
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  if constexpr (C::kTinyFirst)
    if (bytes < kWordBytes) return tiny<U>(c, len);
  if (bytes >= kHalfBytes) return halfPair<U>(c, pa, pb, bytes);
  if (bytes >= 8) {
    if constexpr (C::kWords && sizeof(std::uintptr_t) == 8)
      return wordPair<U, uint64_t>(c, pa, pb, bytes);
    else
      return lanePair<U, 8>(c, pa, pb, bytes);
  }
  if (C::kTinyFirst || bytes >= kWordBytes) {
    if constexpr (C::kWords)
      return wordPair<U, uint32_t>(c, pa, pb, bytes);
    else
      return lanePair<U, 4>(c, pa, pb, bytes);
  }
  return tiny<U>(c, len);
}

// What the exports do with the walk's answer: finish(answer), whose result
// the export returns (its status, having written its output).
// Up to 2P bytes the walk runs inline in the export. Where general
// registers are 64 bits wide, the pass loop runs out of line, entered by a
// jump (a sibling call: the same arguments), and reaches finish there: the
// short paths then run without a frame and without saving registers, which
// the loop's registers would make every path do. On 32-bit targets the
// loop stays inline: there a call, a jump too, makes the export realign its
// stack through a second register on every path (the caller promises only
// 4 bytes), dearer than the plain realignment the inline loop needs.
template <class C, class U, class Finish>
NUQ_LANE auto passesInline(const U* a, const U* b, int32_t len, Finish finish) {
  const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(U);
  return finish(passes<U>(C::of(a, b, len), a, b, bytes));
}
template <class C, class U, class Finish>
[[gnu::noinline]] auto passesOutOfLine(const U* a, const U* b, int32_t len, Finish finish) {
  return passesInline<C>(a, b, len, finish);
}
template <class C, class U, class Finish>
NUQ_LANE auto passesThen(const U* a, const U* b, int32_t len, Finish finish) {
  if constexpr (sizeof(std::uintptr_t) == 8)
    return passesOutOfLine<C>(a, b, len, finish);
  else
    return passesInline<C>(a, b, len, finish);
}

// 33 bytes and more.
template <class C, class U, class Finish>
NUQ_LANE auto middleThen(const U* a, const U* b, int32_t len, Finish finish) {
  const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(U);
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  const C c = C::of(a, b, len);
  // The pass loop first: few jumps get there.
  if (bytes > 2 * kPassBytes) return passesThen<C>(a, b, len, finish);
  // Two blocks, the second ending at the end (lengths that exist only where
  // a block is wider than 16 bytes).
  if (bytes <= 2 * kBlockBytes) return finish(twoBlocks<U>(c, pa, pb, bytes - kBlockBytes));
  // Four blocks, the last two ending at the end (one pass at P bytes).
  if (bytes <= kPassBytes) [[likely]]
    return finish(settledOr(c, fourBlocks<U, false, false>(c, a, pa, pb, bytes - 2 * kBlockBytes)));
  return finish(twoPasses<U>(c, a, pa, pb, bytes));
}

// finish(the answer for the strings a and b of len units under the
// classifier C::of(a, b, len)).
template <class C, class U, class Finish>
NUQ_LANE auto walkThen(const U* a, const U* b, int32_t len, Finish finish) {
  const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(U);
  if (bytes <= 2 * kHalfBytes) [[likely]]
    return finish(shortClasses<U>(C::of(a, b, len), a, b, len, bytes));
  return middleThen<C>(a, b, len, finish);
}

// The answer alone (for the kernel entries that return it).
struct Answer {
  NUQ_LANE int32_t operator()(int32_t answer) const { return answer; }
};

}  // namespace nuq::NUQ_VARIANT::compare_walk
