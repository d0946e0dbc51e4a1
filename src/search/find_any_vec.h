// The set scan of the vector classes, shared by the set search and the set
// trims: one walk over the source that looks for the first or the last
// element that is (the search) or is not (the trims) a member of the set.
//
// Sources shorter than kShort<U> elements (32 bytes, and on the 256-bit
// classes 32 elements of either width) are scanned here, inline in the
// caller: the source is covered exactly by two loads of equal width that
// may overlap (two blocks of 16-bit units where they fit, two 16-byte
// loads for 16 to 31 bytes, two 8-byte ones for 8 to 15, two 4-byte ones
// for 4 to 7, two 2-byte ones for 2 and 3, one element for 1), every set
// entry is broadcast and compared with the whole window, and one mask of
// the matches gives the index. No table of the set is built for them: one
// compare per entry costs less than building one. Longer sources run the
// block walks of find_any_vec.cpp. No load reaches outside the source or
// the set.
#pragma once

#include <bit>
#include <cstdint>
#include <cstddef>

#include "frame/block_walk.h"
#include "frame/frame.h"
#include "frame/lanes.h"

namespace nuq::NUQ_VARIANT {
namespace setscan {

using lanes::Reg;
namespace x16 = lanes::x16;

// Elements per block of the walks, of either width: one register of bytes,
// or two registers of 16-bit units whose compare masks are packed to one
// byte per unit. A block's mask has kBlock bits.
inline constexpr int32_t kBlock = static_cast<int32_t>(lanes::kBytes);
inline constexpr uint32_t kBlockBits = 0xFFFFFFFFu >> (32 - kBlock);

// Sources below this many elements take the short path: below 32 bytes, and
// below one block.
template <class U>
inline constexpr int32_t kShort = kBlock > 32 / static_cast<int32_t>(sizeof(U)) ? kBlock : 32 / static_cast<int32_t>(sizeof(U));

// Sources of kShort<U> elements or more (out of line, find_any_vec.cpp).
template <bool Forward, bool Member, class U>
[[gnu::visibility("hidden")]] int32_t scanBlocks(const U* src, int32_t len, const U* set, int32_t setLen);

// Sources longer than the block walk's short paths with a set that the
// string compare walk below takes (out of line, find_any_walk_vec.cpp, a
// unit of its own so that the inlining in find_any_vec.cpp stays as it is).
template <bool Forward, bool Member, class U>
[[gnu::visibility("hidden")]] int32_t implicitBlocks(const U* src, int32_t len, const U* set, int32_t setLen);

// The windows: up to 16 bytes in one 16-byte register, 16 to 32 bytes as
// two 16-byte halves, two blocks (16-bit units, packed to one mask).
struct W16 {
  x16::R v;
};
using lanes::Halves;
struct Two {
  Reg a, b;
};

[[gnu::always_inline]] inline W16 orOf(W16 x, W16 y) { return {x16::or_(x.v, y.v)}; }
[[gnu::always_inline]] inline Halves orOf(Halves x, Halves y) { return lanes::orHalves(x, y); }
[[gnu::always_inline]] inline Reg orOf(Reg x, Reg y) { return lanes::or_(x, y); }
[[gnu::always_inline]] inline Two orOf(Two x, Two y) { return {lanes::or_(x.a, y.a), lanes::or_(x.b, y.b)}; }
[[gnu::always_inline]] inline uint32_t maskOf(W16 w) { return x16::bits(w.v); }
[[gnu::always_inline]] inline uint32_t maskOf(Halves w) { return lanes::bitsHalves(w); }

template <class U>
[[gnu::always_inline]] inline W16 equalTo(W16 w, const U* entry) {
  return {x16::eq<U>(w.v, x16::splat<U>(lanes::loadUnit<U>(entry)))};
}
template <class U>
[[gnu::always_inline]] inline Halves equalTo(Halves w, const U* entry) {
  const Reg e = lanes::splat<U>(lanes::loadUnit<U>(entry));
  if constexpr (sizeof(U) == 1)
    return lanes::eqHalves8(w, e);
  else
    return lanes::eqHalves16(w, e);
}
template <class U>
[[gnu::always_inline]] inline Reg equalTo(Reg v, const U* entry) {
  return lanes::eq<U>(v, lanes::splat<U>(lanes::loadUnit<U>(entry)));
}
template <class U>
[[gnu::always_inline]] inline Two equalTo(Two v, const U* entry) {
  const Reg e = lanes::splat<U>(lanes::loadUnit<U>(entry));
  return {lanes::eq<U>(v.a, e), lanes::eq<U>(v.b, e)};
}

// Lanes of v equal to set[0..4); to set[0..8). The ORs as trees, not one
// chain.
template <class U, class V>
[[gnu::always_inline]] inline V equal4(V v, const U* set) {
  return orOf(orOf(equalTo(v, set), equalTo(v, set + 1)), orOf(equalTo(v, set + 2), equalTo(v, set + 3)));
}
template <class U, class V>
[[gnu::always_inline]] inline V equal8(V v, const U* set) {
  return orOf(equal4(v, set), equal4(v, set + 4));
}

// Lanes of v equal to one of set[0..setLen), setLen >= 1. The entries are
// taken in groups that may overlap (a repeated compare changes nothing): 1
// and 2 entries as set[0] and set[k - 1], 3 and 4 as set[0], set[(k - 1) /
// 2], set[k / 2] and set[k - 1], 5 to 8 as two groups of 4, from 9 on
// groups of 8 with the last one ending at setLen.
template <class U, class V>
[[gnu::always_inline]] inline V equalToAny(V v, const U* set, int32_t setLen) {
  if (setLen <= 2) return orOf(equalTo(v, set), equalTo(v, set + setLen - 1));
  if (setLen <= 4)
    return orOf(orOf(equalTo(v, set), equalTo(v, set + ((setLen - 1) >> 1))),
                orOf(equalTo(v, set + (setLen >> 1)), equalTo(v, set + setLen - 1)));
  if (setLen <= 8) return orOf(equal4(v, set), equal4(v, set + setLen - 4));
  V eq = equal8(v, set + setLen - 8);
  for (int32_t j = 0; setLen - j > 8; j += 8) eq = orOf(eq, equal8(v, set + j));
  return eq;
}

// The mask of two blocks of 16-bit compares, one bit per unit in element
// order: a's units, then b's.
[[gnu::always_inline]] inline uint32_t unitMask(Two eq) { return lanes::bits(lanes::inOrder(lanes::pack16(eq.a, eq.b))); }

// The index that a window mask gives: bits [0, hb) stand for the elements
// from 0 on, bits [hb, 2 hb) for those from len - (hb >> S) on, 1 << S bits
// per element; m is not 0. Where the halves overlap, the lower one holds
// the first match and the upper one the last.
template <bool Forward, int S>
[[gnu::always_inline]] inline int32_t inWindow(uint32_t m, int32_t len, int32_t hb) {
  const uint32_t upper = m >> hb;
  if constexpr (Forward) {
    if (m & ((1u << hb) - 1)) return std::countr_zero(m) >> S;
    return len - (hb >> S) + (std::countr_zero(upper) >> S);
  } else {
    if (upper) return len - (hb >> S) + ((31 - std::countl_zero(upper)) >> S);
    return (31 - std::countl_zero(m)) >> S;
  }
}

// The window of a short source of less than 16 bytes: the loads that cover
// it, half width hb in mask bits, and the mask bits that stand for elements.
struct Window {
  W16 w;
  int32_t hb;
  uint32_t valid;
};

// 8-bit sources of 1 to 15 bytes.
[[gnu::always_inline]] inline Window windowOf(const uint8_t* src, int32_t len) {
  if (len >= 8) return {{x16::load8PairInt(src, src + len - 8)}, 8, 0xFFFFu};
  if (len >= 4) return {{x16::load4Pair(src, src + len - 4)}, 4, 0xFFu};
  if (len >= 2)
    return {{x16::fromLow32(lanes::loadUnit<uint16_t>(src) | uint32_t{lanes::loadUnit<uint16_t>(src + len - 2)} << 16)},
            2, 0xFu};
  return {{x16::fromLow32(src[0])}, 1, 1u};
}

// 16-bit sources of 1 to 7 units (two mask bits per unit).
[[gnu::always_inline]] inline Window windowOf(const uint16_t* src, int32_t len) {
  if (len >= 4) return {{x16::load8PairInt(src, src + len - 4)}, 8, 0xFFFFu};
  if (len >= 2) return {{x16::load4Pair(src, src + len - 2)}, 4, 0xFFu};
  return {{x16::fromLow32(lanes::loadUnit<uint16_t>(src))}, 2, 3u};
}

template <bool Member>
[[gnu::always_inline]] inline uint32_t wantedOf(uint32_t members) {
  if constexpr (Member)
    return members;
  else
    return ~members;
}

// 8-bit sets of up to 16 entries against windows of less than 16 bytes, of
// 9 to 16 against windows of 16 to 31 bytes (two halves): the string
// compare instruction tests every window byte against 16 set bytes at once
// (explicit lengths, so zero bytes count as bytes); for two halves and
// fewer entries the entry compares cost less (on the 128-bit classes,
// where the two halves are two registers, up to 4 entries). The set as 16 entries, repeats allowed: two
// overlapping 8-byte loads, two 4-byte loads twice, or 4 picked entries
// four times.
inline constexpr int32_t kStringCompareFrom = 1;
inline constexpr int32_t kStringCompareTwoHalvesFrom = lanes::kWide ? 9 : 5;
inline constexpr int32_t kStringCompareUpTo = 16;

[[gnu::always_inline]] inline x16::R setBytes(const uint8_t* set, int32_t setLen) {
  if (setLen >= 8) return x16::load8PairInt(set, set + setLen - 8);
  if (setLen > 4) return x16::repeatLow8(x16::load4Pair(set, set + setLen - 4));
  // 1 to 4 entries: set[0], set[(k - 1) / 2], set[k / 2], set[k - 1].
  const uint32_t four = set[0] | uint32_t{set[(setLen - 1) >> 1]} << 8 | uint32_t{set[setLen >> 1]} << 16 |
                        uint32_t{set[setLen - 1]} << 24;
  return x16::splat32(four);
}

// Bit i set when byte i of the window equals one of the 16 set bytes: the
// SSE4.2 string compare (pcmpestrm), a test of 16 bytes against 16 entries
// that the lane vocabulary has no generic form of.
[[gnu::always_inline]] inline uint32_t anyOf16(x16::R set, x16::R window) {
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_cmpestrm(set, 16, window, 16, _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_BIT_MASK)));
}

// Sources of 1 to kShort<U> - 1 elements. kFew: a set of 1 to 4 entries,
// compared entry by entry at every length (no string compare).
template <bool Forward, bool Member, bool kFew = false, class U>
[[gnu::always_inline]] inline int32_t scanShort(const U* src, int32_t len, const U* set, int32_t setLen) {
  constexpr int S = sizeof(U) == 2 ? 1 : 0;  // mask bits per element, as a shift
  if constexpr (sizeof(U) == 1) {
    if (len >= 16) {
      if (!kFew &&
          static_cast<uint32_t>(setLen - kStringCompareTwoHalvesFrom) <= kStringCompareUpTo - kStringCompareTwoHalvesFrom) {
        const x16::R s = setBytes(set, setLen);
        const uint32_t m = wantedOf<Member>(anyOf16(s, x16::load(src)) | anyOf16(s, x16::load(src + len - 16)) << 16);
        if (m == 0) return -1;
        return inWindow<Forward, 0>(m, len, 16);
      }
    } else if (!kFew && static_cast<uint32_t>(setLen - kStringCompareFrom) <= kStringCompareUpTo - kStringCompareFrom) {
      const x16::R s = setBytes(set, setLen);
      const Window w = windowOf(src, len);
      const uint32_t m = wantedOf<Member>(anyOf16(s, w.w.v)) & w.valid;
      if (m == 0) return -1;
      return inWindow<Forward, 0>(m, len, w.hb);
    }
  }
  if constexpr (sizeof(U) == 2) {
    constexpr int32_t b = lanes::kBlock<uint16_t>;
    if (len >= b) {
      // Two blocks of units, the second ending at len.
      const uint32_t m =
          wantedOf<Member>(unitMask(equalToAny(Two{lanes::load(src), lanes::load(src + len - b)}, set, setLen))) & kBlockBits;
      if (m == 0) return -1;
      return inWindow<Forward, 0>(m, len, b);
    }
  }
  // Two halves of 16 bytes (for 16-bit units only where a block holds more
  // than 8 of them).
  if constexpr (sizeof(U) == 1 || lanes::kBlock<uint16_t> > 8) {
    if (len * static_cast<int32_t>(sizeof(U)) >= 16) {
      const uint32_t m = wantedOf<Member>(maskOf(equalToAny(lanes::loadHalves(src, src + len - 16 / sizeof(U)), set, setLen)));
      if (m == 0) return -1;
      return inWindow<Forward, S>(m, len, 16);
    }
  }
  const Window w = windowOf(src, len);
  const uint32_t m = wantedOf<Member>(maskOf(equalToAny(w.w, set, setLen))) & w.valid;
  if (m == 0) return -1;
  return inWindow<Forward, S>(m, len, w.hb);
}

// Sets that the string compare instruction takes whole, in the form that
// ends strings at a 0 unit (pcmpistrm: fewer micro-operations than the
// explicit-length form, and no length registers): 8-bit sets of 2 to 16
// entries, 16-bit ones of 2 to 8, as one 16-byte register of entries
// (repeats allowed), where no entry is 0 or 1. Each source unit is raised
// to 1 at least first, so a 0 in the source neither ends it nor matches;
// 1 is no member either. These sets walk the source with the shared block
// walk (frame/block_walk.h): no table, no broadcasts, one instruction for
// all entries.
//
// Whether a source of len elements and a set of setLen entries take that
// walk, as measured against the compares of each entry and the tables:
// from 16 bytes on (the short path's explicit-length compares cost less
// below), 8-bit sets of 5 to 16 entries up to 4 KiB on the 128-bit classes
// and below 512 bytes on the 256-bit ones (there sets of 9 to 16 from 32
// bytes on, and the table beyond), 8-bit sets of 2 to 4 only on the 128-bit
// classes below 256 bytes (the entry compares cost less on a 32-byte
// block); 16-bit sets of 5 to 8 up to 4096 units on the 128-bit classes,
// below 256 on the 256-bit ones, sets of 2 to 4 only on the 128-bit
// classes below 64 units.
template <class U>
[[gnu::always_inline]] inline bool implicitFor(int32_t len, int32_t setLen) {
  constexpr bool kWide = lanes::kWide;
  // The set size first: one test on the sets that never take the walk.
  constexpr int32_t kFrom = kWide ? 5 : 2;
  constexpr int32_t kUpTo = 16 / static_cast<int32_t>(sizeof(U));
  if (static_cast<uint32_t>(setLen - kFrom) > static_cast<uint32_t>(kUpTo - kFrom)) return false;
  if (len < static_cast<int32_t>(16 / sizeof(U))) return false;
  if constexpr (sizeof(U) == 1) {
    if (setLen <= 4) return len < 256;  // 128-bit classes only
    if (setLen <= 8) return len < (kWide ? 512 : 4096);
    return len >= (kWide ? 32 : 16) && len < (kWide ? 512 : 4096);
  } else {
    if (setLen <= 4) return len < 64;  // 128-bit classes only
    return len < (kWide ? 256 : 4096);
  }
}

template <class U>
[[gnu::always_inline]] inline x16::R implicitEntries(const U* set, int32_t setLen) {
  if constexpr (sizeof(U) == 1) {
    return setBytes(set, setLen);
  } else {
    if (setLen >= 4) return x16::load8PairInt(set, set + setLen - 4);
    return x16::repeatLow8(x16::load4Pair(set, set + setLen - 2));  // 2 or 3 entries
  }
}

template <class U>
[[gnu::always_inline]] inline x16::R atLeastOne(x16::R v) {
  if constexpr (sizeof(U) == 1)
    return lanes::atLeastOne8(v);
  else
    return lanes::atLeastOne16(v);
}

// Whether no entry of the register is 0 or 1.
template <class U>
[[gnu::always_inline]] inline bool implicitUsable(x16::R entries) {
  return x16::none(x16::eq<U>(atLeastOne<U>(entries), x16::splat<U>(1)));
}

// The classifier of the block walk: lanes of the members (kComplement: the
// trims look for the others). The string compare instruction (pcmpistrm,
// unit mask) has no generic form in the lane vocabulary.
template <class U, bool Member>
struct ImplicitSet {
  using Unit = U;
  static constexpr int32_t kStep = lanes::kBlock<U>;
  static constexpr bool kComplement = !Member;
  static constexpr int kMode = (sizeof(U) == 1 ? _SIDD_UBYTE_OPS : _SIDD_UWORD_OPS) | _SIDD_CMP_EQUAL_ANY | _SIDD_UNIT_MASK;
  x16::R entries;

  NUQ_LANE x16::R lanes16(x16::R x) const { return _mm_cmpistrm(entries, atLeastOne<U>(x), kMode); }
  // 8-bit units: the bit mask form, one bit per byte (no movemask).
  NUQ_LANE uint32_t bits16(x16::R x) const
    requires(sizeof(U) == 1)
  {
    constexpr int kBitMode = (kMode & ~_SIDD_UNIT_MASK) | _SIDD_BIT_MASK;
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_cmpistrm(entries, atLeastOne<U>(x), kBitMode)));
  }
  NUQ_LANE Reg lanes(const U* p) const {
    if constexpr (lanes::kWide)
      return lanes::joinHalves(lanes16(x16::load(p)), lanes16(x16::load(p + 16 / sizeof(U))));
    else
      return lanes::fromHalf(lanes16(x16::load(p)));
  }
  NUQ_LANE bool element(U u) const { return !x16::none(x16::eq<U>(entries, x16::splat<U>(u))) == Member; }
};

}  // namespace setscan

// Forward: the lowest index i < len; backward: the highest. Member: src[i]
// equals an entry of set[0..setLen); otherwise it equals none. -1 when no
// element qualifies. len, setLen >= 0; a set of length 0 has no members.
//
// scanSetShort: 1 <= len < setscan::kShort<U>, setLen >= 1, inline in the
// caller (the searches on 64-bit targets; longer sources go to
// setscan::searchLong or searchBlocks below).
template <bool Forward, bool Member, class U>
[[gnu::always_inline]] inline int32_t scanSetShort(const U* src, int32_t len, const U* set, int32_t setLen) {
  if (len >= setscan::kShort<U>) __builtin_unreachable();
  if (setscan::implicitFor<U>(len, setLen)) {
    const lanes::x16::R entries = setscan::implicitEntries(set, setLen);
    if (setscan::implicitUsable<U>(entries)) {
      const setscan::ImplicitSet<U, Member> c{entries};
      // Below kShort<U> the walk's own short paths take every length.
      return walk::scan<Forward>(src, len, c, [] { __builtin_unreachable(); return -1; });
    }
  }
  return setscan::scanShort<Forward, Member>(src, len, set, setLen);
}

// The whole scan inline, one walk of the string compare instruction for
// every length it takes (the set trims, and the searches on 32-bit
// targets).
template <bool Forward, bool Member, class U>
[[gnu::always_inline]] inline int32_t scanSet(const U* src, int32_t len, const U* set, int32_t setLen) {
  if (setscan::implicitFor<U>(len, setLen)) {
    const lanes::x16::R entries = setscan::implicitEntries(set, setLen);
    if (setscan::implicitUsable<U>(entries)) {
      const setscan::ImplicitSet<U, Member> c{entries};
      return walk::scan<Forward>(src, len, c, [=] { return setscan::implicitBlocks<Forward, Member>(src, len, set, setLen); });
    }
  }
  if (len < setscan::kShort<U>) {
    if (len == 0) return -1;
    if (setLen == 0) return Member ? -1 : Forward ? 0 : len - 1;  // nothing is a member
    return setscan::scanShort<Forward, Member>(src, len, set, setLen);
  }
  return setscan::scanBlocks<Forward, Member>(src, len, set, setLen);
}

namespace setscan {

// The search over len >= kShort<U> elements with its result stored to *pos
// when there is one, the exports' jump targets: searchLong for the sets
// that implicitFor(len, setLen) picks (find_any_walk_vec.cpp), searchBlocks for the
// others (the block walks, find_any_vec.cpp). Two functions, so that the
// entry compares of small sets run without the frame of the other walks.
// They take the exports' calling convention, so that a jump to them stays
// possible on 32-bit targets (where the callee pops the arguments); there
// the exports keep the whole scan inline for now (see find_any_vec.cpp).
template <bool Forward, class U>
[[gnu::visibility("hidden")]] NuqStatus NUQ_CALL searchLong(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos);
template <bool Forward, class U>
[[gnu::visibility("hidden")]] NuqStatus NUQ_CALL searchBlocks(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos);

// Short sources with sets of more than kInlineEntries<U> entries (more
// than the string compare walk takes), whose compares would not fit the
// registers of an export: out of line, so that the exports' own short
// paths need no stack frame.
template <class U>
inline constexpr int32_t kInlineEntries = sizeof(U) == 1 ? 16 : 8;
template <bool Forward, class U>
[[gnu::visibility("hidden")]] NuqStatus NUQ_CALL searchShort(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos);

}  // namespace setscan

}  // namespace nuq::NUQ_VARIANT
