// Element-set search kernels of the vector classes, and the set scan that
// their set trims share. Written once over the lane vocabulary
// (frame/lanes.h): a block of the walks is kBytes elements of either width
// (one register of bytes, or two registers of 16-bit units packed to one
// mask), 32 on the 256-bit classes, 16 on the 128-bit ones.
//
// Assumptions: the vocabulary's byte and 16-bit lane compares, lookup16
// (pshufb), the packs, movemask and ptest; the string compare instruction
// of SSE4.2 for small 8-bit sets on short sources (find_any_vec.h). The
// caller has tested the pointers and lengths of 0 or more. 16-bit strings
// may start at an odd address: every load is an unaligned one.
//
// Core algorithm: sources shorter than 32 bytes, or than one block where
// that is longer, are scanned inline in the exports (find_any_vec.h): overlapping loads that
// cover the source exactly, every entry compared with them. From there on,
// a classifier turns a block into a mask, bit k set when element k is a
// member; the search looks for the lowest or highest set bit, the trims for
// the lowest or highest clear one. The blocks are walked as in the
// single-element search: the block at the start (or end), aligned blocks
// two per pass, and one block that ends exactly at the far end of the
// string. Classifiers:
//   - sets of up to 16 entries: one broadcast compare per entry, OR-ed as a
//     tree (the set as 1, 2, 4, 8 or 16 entries, its first and last halves
//     overlapping); with more than 4 entries only up to a source length at
//     which the table below has paid for its setup (see direct());
//   - 8-bit sets otherwise: the set as a 16 x 16 bit table, looked up with
//     lookup16 (pshufb) by the low nibble (one table per half of the high
//     nibbles), the row bit picked by a second lookup on the high nibble; the table
//     is built in registers, 16 entries per step;
//   - 16-bit sets otherwise: units saturated to bytes (every unit from 256
//     on becomes 0xFF, which the byte table then does not hold), the entries
//     below 256 classified as 8-bit ones, the few entries from 256 on by
//     broadcast compares;
//   - 16-bit sets with more entries from 256 on: the entries below 256 in
//     the byte table, the others in eight boxes of nibble sets, exact per
//     high byte where they fit, a filter with exact checks for the rest
//     (see BoxClassifier).
// No load reaches outside the source or the set.
#include "search/find_any_vec.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "frame/lanes.h"
#include "search/find_any.h"
#include "search/find_char.h"

namespace nuq::NUQ_VARIANT {
namespace {

using lanes::Reg;
using setscan::kBlock;
using setscan::kBlockBits;

// 16-bit entries from 256 on that the table classifier adds as compares;
// beyond that the box classifier runs.
constexpr int32_t kMaxLargeEntries16 = 8;

// Units per register.
constexpr int32_t kUnits = lanes::kBlock<uint16_t>;

// The bits of a block's mask that are clear in v: one per byte (8-bit
// blocks, packed 16-bit ones).
[[gnu::always_inline]] inline uint32_t clearIn(Reg v) { return ~lanes::bits(v) & kBlockBits; }

// Few entries: each compared with every element of the block. N is fixed,
// so the compares unroll and the broadcasts stay in registers: the first
// N / 2 entries and the last N / 2 (which overlap when the set has fewer
// than N entries; a repeated compare changes nothing).
template <class U, int32_t N>
struct FewEntries {
  Reg entry[N];

  template <std::size_t... J>
  [[gnu::always_inline]] FewEntries(const U* set, int32_t setLen, std::index_sequence<J...>)
      : entry{lanes::splat<U>(lanes::loadUnit<U>(static_cast<int32_t>(J) < N / 2 ? set + J : set + setLen - N + static_cast<int32_t>(J)))...} {}
  [[gnu::always_inline]] FewEntries(const U* set, int32_t setLen) : FewEntries(set, setLen, std::make_index_sequence<N>()) {}

  static uint32_t order(uint32_t m) { return m; }

  // Lanes of v equal to entry[Lo..Hi): unrolled, the ORs as a tree.
  template <int32_t Lo, int32_t Hi>
  [[gnu::always_inline]] Reg equalLanes(Reg v) const {
    if constexpr (Hi - Lo == 1) {
      return lanes::eq<U>(v, entry[Lo]);
    } else {
      constexpr int32_t mid = (Lo + Hi) / 2;
      return lanes::or_(equalLanes<Lo, mid>(v), equalLanes<mid, Hi>(v));
    }
  }

  [[gnu::always_inline]] uint32_t members(const U* p) const {
    if constexpr (sizeof(U) == 1) {
      return lanes::bits(equalLanes<0, N>(lanes::load(p)));
    } else {
      const Reg ea = equalLanes<0, N>(lanes::load(p)), eb = equalLanes<0, N>(lanes::load(p + kUnits));
      return lanes::bits(lanes::inOrder(lanes::pack16(ea, eb)));
    }
  }
};

// The byte table: bit (h & 7) of row[h >> 3][l] set when the byte with high
// nibble h and low nibble l is a member.
struct ByteTable {
  alignas(16) uint8_t row[2][16] = {};

  void add(uint8_t b) { row[b >> 7][b & 15] |= static_cast<uint8_t>(1u << ((b >> 4) & 7)); }
};

// Constants of the table classifiers, one block's worth read from them:
// the byte indices, and the row bit of each high nibble (repeated per
// 16-byte lane).
alignas(32) constexpr uint8_t kByteIndex[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
alignas(32) constexpr uint8_t kRowBit[32] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128,
                                             1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};

// Looks bytes up in a ByteTable: a byte of the result is not 0 exactly when
// the byte of the input is a member.
struct NibbleLookup {
  Reg low;   // row[0], in every 16-byte lane: high nibbles 0 to 7
  Reg high;  // row[1]: high nibbles 8 to 15

  NibbleLookup() : low(lanes::zero()), high(lanes::zero()) {}  // no member
  explicit NibbleLookup(const ByteTable& t)
      : low(lanes::repeat16(lanes::x16::load(t.row[0]))), high(lanes::repeat16(lanes::x16::load(t.row[1]))) {}

  // HighRows: some member is 0x80 or above; without, the high rows are 0.
  template <bool HighRows = true>
  Reg hits(Reg v) const {
    return lanes::and_(rows<HighRows>(v), rowBits(v));
  }

  // The row of each byte of v: its low nibble's entry in the row of its
  // high nibble's half.
  template <bool HighRows = true>
  Reg rows(Reg v) const {
    // lookup16 gives 0 where bit 7 of the index is set, and otherwise takes
    // the low nibble: v picks from the low rows, v ^ 0x80 from the high ones.
    Reg r = lanes::lookup16(low, v);
    if constexpr (HighRows) r = lanes::or_(r, lanes::lookup16(high, lanes::xor_(v, lanes::splat8(0x80))));
    return r;
  }

  // The bit of each byte of v in its row: 1 << (h & 7) for high nibble h.
  static Reg rowBits(Reg v) {
    return rowBitsOf(lanes::and_(lanes::shr16<4>(v), lanes::splat8(0x0F)));
  }
  // The same from the high nibbles (0 to 15 in each byte).
  static Reg rowBitsOf(Reg highNibble) { return lanes::lookup16(lanes::load(kRowBit), highNibble); }
};

// The table of set[0..setLen) as rows 0 and 1 (bytes 0-15 and 16-31 of the
// table, in lanes::kTableBlocks blocks), built in registers (byte stores
// into a table in memory would make its vector load wait for them): 16
// entries at a time, their table byte indices and row bits computed in
// lanes, then each entry's index and bit broadcast with lookup16 and its
// bit ORed into the byte whose index compares equal. Entries may repeat:
// groups of 16 that overlap cover every set length.
struct TableRows {
  Reg part[lanes::kTableBlocks];
};
[[gnu::always_inline]] inline TableRows orRows(TableRows x, TableRows y) {
  TableRows r;
  for (int32_t q = 0; q < lanes::kTableBlocks; ++q) r.part[q] = lanes::or_(x.part[q], y.part[q]);
  return r;
}

inline TableRows tableRows16(lanes::x16::R entries) {
  const Reg e = lanes::repeat16(entries);
  const Reg low4 = lanes::splat8(0x0F);
  // Table byte: (b >> 7) * 16 + (b & 15); row bit: 1 << ((b >> 4) & 7).
  const Reg at = lanes::or_(lanes::and_(lanes::shr16<3>(e), lanes::splat8(0x10)), lanes::and_(e, low4));
  const Reg bit = NibbleLookup::rowBits(e);
  // The lane of entry j: j in every byte, counted up from 0.
  const Reg one = lanes::splat8(1);
  Reg lane = lanes::zero();
  const auto next = [&] {
    const Reg sel = lanes::lookup16(at, lane), b = lanes::lookup16(bit, lane);
    TableRows r;
    for (int32_t q = 0; q < lanes::kTableBlocks; ++q)
      r.part[q] = lanes::and_(lanes::eq8(lanes::load(kByteIndex + q * lanes::kBytes), sel), b);
    lane = lanes::add8(lane, one);
    return r;
  };
  // Unrolled, two chains of ORs.
  TableRows even = next();
  TableRows odd = next();
#pragma GCC unroll 8
  for (int32_t j = 2; j < 16; j += 2) {
    even = orRows(even, next());
    odd = orRows(odd, next());
  }
  return orRows(even, odd);
}
inline TableRows tableRows(const uint8_t* set, int32_t setLen) {
  namespace x16 = lanes::x16;
  if (setLen >= 16) {
    TableRows rows{};
    for (int32_t j = 0; setLen - j > 16; j += 16) rows = orRows(rows, tableRows16(x16::load(set + j)));
    return orRows(rows, tableRows16(x16::load(set + setLen - 16)));
  }
  if (setLen >= 8) return tableRows16(x16::load8PairInt(set, set + setLen - 8));
  if (setLen >= 4) return tableRows16(x16::repeatLow8(x16::load4Pair(set, set + setLen - 4)));
  const uint32_t last = set[setLen - 1];
  return tableRows16(x16::splat32(set[0] | uint32_t{set[setLen >> 1]} << 8 | last << 16 | last << 24));
}

template <bool HighRows>
struct ByteClassifier {
  NibbleLookup lookup;

  static uint32_t order(uint32_t m) { return m; }

  uint32_t members(const uint8_t* p) const {
    return clearIn(lanes::eq8(lookup.hits<HighRows>(lanes::load(p)), lanes::zero()));
  }
};

// 16-bit sets: every unit xor-ed with `flip` (a value below 256 chosen so
// that no member maps to 0xFF) and saturated to 0xFF, then looked up in the
// table of the entries below 256 (each xor-ed alike); the entries from 256
// on compared one by one.
struct UnitClassifier {
  NibbleLookup lookup;
  Reg flip;
  Reg large[kMaxLargeEntries16];
  int32_t largeCount;  // 0 to kMaxLargeEntries16

  static uint32_t order(uint32_t m) { return m; }

  uint32_t members(const uint16_t* p) const {
    const Reg a = lanes::load(p), b = lanes::load(p + kUnits);
    const Reg top = lanes::splat16(0xFF);
    // Unsigned min first: the pack saturates signed units.
    const Reg bytes = lanes::packU16(lanes::min16(lanes::xor_(a, flip), top), lanes::min16(lanes::xor_(b, flip), top));
    Reg hit = lookup.hits(bytes);
    if (largeCount > 0) {
      Reg ea = lanes::eq16(a, large[0]);
      Reg eb = lanes::eq16(b, large[0]);
      for (int32_t j = 1; j < largeCount; ++j) {
        ea = lanes::or_(ea, lanes::eq16(a, large[j]));
        eb = lanes::or_(eb, lanes::eq16(b, large[j]));
      }
      hit = lanes::or_(hit, lanes::pack16(ea, eb));
    }
    return clearIn(lanes::inOrder(lanes::eq8(hit, lanes::zero())));
  }
};

// The elements looked for: the members, or the others (of a block's bits).
template <bool Member>
inline uint32_t wanted(uint32_t members) {
  if constexpr (Member)
    return members;
  else
    return ~members & kBlockBits;
}

inline int32_t lowestBit(uint32_t m) { return std::countr_zero(m); }
inline int32_t highestBit(uint32_t m) { return 31 - std::countl_zero(m); }

// Elements from p to the next register boundary, or a whole walk block
// where no element lies on such a boundary or p is on one: at most one
// block, the part of the first block that the aligned passes need not see
// again.
template <class U>
inline int32_t elementsToBoundary(const U* p) {
  const int32_t e = lanes::elementsToBoundary(p);
  return e == lanes::kBlock<U> ? kBlock : e;
}

// Elements from the last register boundary before p to p, or a whole walk
// block where no element lies on such a boundary or p is on one.
template <class U>
inline int32_t elementsFromBoundary(const U* p) {
  const int32_t e = lanes::elementsFromBoundary(p);
  return e == lanes::kBlock<U> ? kBlock : e;
}

// The block walks, len >= kBlock. C::order(m) puts the bits of a mask of
// c.members in element order (a permutation: the walks test masks for 0
// before they need it). Blocks overlap only where the part seen
// twice holds no wanted element, so the first bit found is the answer.
template <bool Member, class U, class C>
[[gnu::always_inline]] inline int32_t blocksForward(const U* src, int32_t len, const C& c) {
  if (uint32_t m = wanted<Member>(c.members(src))) return lowestBit(C::order(m));
  int32_t i = elementsToBoundary(src);
  for (; len - i >= 2 * kBlock; i += 2 * kBlock) {
    const uint32_t m0 = wanted<Member>(c.members(src + i));
    const uint32_t m1 = wanted<Member>(c.members(src + i + kBlock));
    if (m0 | m1) return m0 ? i + lowestBit(C::order(m0)) : i + kBlock + lowestBit(C::order(m1));
  }
  if (len - i >= kBlock) {
    if (uint32_t m = wanted<Member>(c.members(src + i))) return i + lowestBit(C::order(m));
    i += kBlock;
  }
  if (i < len) {
    // The last block ends at len and starts at or before i.
    if (uint32_t m = wanted<Member>(c.members(src + len - kBlock))) return len - kBlock + lowestBit(C::order(m));
  }
  return -1;
}

template <bool Member, class U, class C>
[[gnu::always_inline]] inline int32_t blocksBackward(const U* src, int32_t len, const C& c) {
  if (uint32_t m = wanted<Member>(c.members(src + len - kBlock))) return len - kBlock + highestBit(C::order(m));
  int32_t j = len - elementsFromBoundary(src + len);
  for (; j >= 2 * kBlock; j -= 2 * kBlock) {
    const uint32_t m1 = wanted<Member>(c.members(src + j - kBlock));
    const uint32_t m0 = wanted<Member>(c.members(src + j - 2 * kBlock));
    if (m0 | m1) return m1 ? j - kBlock + highestBit(C::order(m1)) : j - 2 * kBlock + highestBit(C::order(m0));
  }
  if (j >= kBlock) {
    if (uint32_t m = wanted<Member>(c.members(src + j - kBlock))) return j - kBlock + highestBit(C::order(m));
    j -= kBlock;
  }
  if (j > 0) {
    // The first block starts at 0 and ends at or behind j.
    if (uint32_t m = wanted<Member>(c.members(src))) return highestBit(C::order(m));
  }
  return -1;
}

template <bool Forward, bool Member, class U, class C>
[[gnu::always_inline]] inline int32_t blocks(const U* src, int32_t len, const C& c) {
  if constexpr (Forward)
    return blocksForward<Member>(src, len, c);
  else
    return blocksBackward<Member>(src, len, c);
}

// 256 bits, one per value below 256.
struct Bitmap256 {
  uint32_t word[8] = {};

  void add(uint32_t v) { word[v >> 5] |= 1u << (v & 31); }
  bool has(uint32_t v) const { return (word[v >> 5] >> (v & 31)) & 1; }
};

// 16-bit sets with many entries from 256 on. The entries below 256 are
// looked up in a byte table as in the 8-bit sets, where the unit's high
// byte is 0. The others are covered by kBoxes boxes: box b holds the units
// whose four nibbles (the high byte's high and low nibble, the low byte's
// high and low nibble) each lie in a nibble set of its own, and the four
// lookups of a unit's nibbles (16-entry tables, byte n with bit b set when
// nibble n is in box b's set) AND-ed leave the bits of the boxes that hold
// it. The entries of one high byte are covered exactly by one box per
// distinct row of their low bytes (the low nibbles that occur with a high
// nibble): those high bytes that fit, the ones of most entries first, have
// exact boxes; the entries of all others share the boxes left, by ranges
// of high bytes, and a unit in such a box is a candidate, looked up in the
// set itself. Where such boxes hold few units of the text (other scripts
// than those of their entries) a block costs about what the table
// classifier costs plus four lookups.
constexpr int32_t kBoxes = 8;
// Entries in boxes that are not exact, up to which a block with candidates
// compares them all with the block; above it each candidate is looked up
// in the set.
constexpr int32_t kCheckedEntries = 64;

struct BoxClassifier {
  NibbleLookup small;  // the entries below 256
  Reg nibble[4];   // the box tables: high byte's high nibble, its low one, low byte's high nibble, its low one
  Reg exactBoxes;  // in every byte, the bits of the exact boxes
  Reg otherBoxes;  // the others
  bool filtered;       // some box is not exact
  const uint16_t* set;
  int32_t setLen;
  // The entries in boxes that are not exact, when there are at most
  // kCheckedEntries of them (checkedCount -1 otherwise): a block with
  // candidates compares them all with the block at once.
  int32_t checkedCount;
  uint16_t checked[kCheckedEntries];

  // The masks of members() keep the order of the packs (a the units of
  // the block's first register, b those of its second): bit k is element
  // elementOf(k).
  static uint32_t order(uint32_t m) { return lanes::packedOrder(m); }
  static int32_t elementOf(int32_t k) { return lanes::packedElementOf(k); }

  // Inlined into the block walks: a call per block would cost more than
  // the block (and clear the upper register state each time).
  [[gnu::always_inline]] uint32_t members(const uint16_t* p) const {
    using namespace lanes;
    const Reg a = load(p), b = load(p + kUnits);
    const Reg lowByte = splat16(0xFF);
    const Reg low4 = splat8(0x0F);
    // Both packs interleave alike (see order()).
    const Reg lo = packU16(and_(a, lowByte), and_(b, lowByte));
    const Reg hi = packU16(shr16<8>(a), shr16<8>(b));
    const Reg loHigh = and_(shr16<4>(lo), low4);
    const Reg hiHigh = and_(shr16<4>(hi), low4);
    const Reg hiZero = eq8(hi, zero());
    const Reg smallHit = and_(and_(small.rows(lo), NibbleLookup::rowBitsOf(loHigh)), hiZero);
    const Reg boxes = and_(and_(lookup16(nibble[0], hiHigh), lookup16(nibble[1], and_(hi, low4))),
                           and_(lookup16(nibble[2], loHigh), lookup16(nibble[3], and_(lo, low4))));
    const Reg hit = or_(smallHit, and_(boxes, exactBoxes));
    uint32_t m = clearIn(eq8(hit, zero()));
    if (filtered) {
      // Units below 256 are decided by the byte table alone, even where
      // the nibble sets of an inexact box also hold high byte 0.
      const Reg maybe = andNot(hiZero, and_(boxes, otherBoxes));
      uint32_t c = clearIn(eq8(maybe, zero())) & ~m;
      if (c == 0) return m;
      if (checkedCount >= 0) {
        Reg ea = zero(), eb = zero();
        for (int32_t q = 0; q < checkedCount; ++q) {
          const Reg e = splat16(checked[q]);
          ea = or_(ea, eq16(a, e));
          eb = or_(eb, eq16(b, e));
        }
        return m | (c & bits(pack16(ea, eb)));
      }
      for (; c != 0; c &= c - 1) {
        const int32_t k = std::countr_zero(c);
        uint16_t e;
        std::memcpy(&e, p + elementOf(k), sizeof e);  // p may be odd
        if (isMember(e, set, setLen)) m |= 1u << k;
      }
    }
    return m;
  }

  static BoxClassifier of(const uint16_t* set, int32_t setLen) {
    // The entries below 256 to the byte table; the distinct high bytes of
    // the others, and how many entries each has.
    // (Only what is read is cleared: no table of 256 counts is zeroed.)
    ByteTable smallTable;
    Bitmap256 seen;
    uint8_t highs[256];
    int32_t tally[256];  // for the high bytes in highs, by their place there
    uint8_t slot[256];   // for the high bytes seen: their place in highs
    int32_t highCount = 0;
    for (int32_t j = 0; j < setLen; ++j) {
      const uint16_t e = set[j];
      const uint32_t h = e >> 8;
      if (h == 0) {
        smallTable.add(static_cast<uint8_t>(e));
        continue;
      }
      if (!seen.has(h)) {
        seen.add(h);
        slot[h] = static_cast<uint8_t>(highCount);
        highs[highCount] = static_cast<uint8_t>(h);
        tally[highCount++] = 0;
      }
      ++tally[slot[h]];
    }
    // The candidates for exact boxes (each takes one at least): the
    // kBoxes high bytes of most entries, in that order, moved to the front.
    const int32_t tried = highCount < kBoxes ? highCount : kBoxes;
    for (int32_t q = 0; q < tried; ++q) {
      int32_t best = q;
      for (int32_t r = q + 1; r < highCount; ++r)
        if (tally[r] > tally[best]) best = r;
      std::swap(highs[q], highs[best]);
      std::swap(tally[q], tally[best]);
    }
    // slot[h] now: the place of high byte h among the tried ones, or kBoxes.
    for (int32_t q = 0; q < highCount; ++q) slot[highs[q]] = static_cast<uint8_t>(q < tried ? q : kBoxes);
    // Row r of a tried high byte: the low nibbles of its entries whose low
    // byte has high nibble r.
    uint16_t row[kBoxes + 1][16];  // the last for the others, written but never read
    for (int32_t r = 0; r < 16; ++r) {
      for (int32_t q = 0; q < tried; ++q) row[q][r] = 0;
      row[kBoxes][r] = 0;
    }
    for (int32_t j = 0; j < setLen; ++j) {
      const uint16_t e = set[j];
      if (e >= 256) row[slot[e >> 8]][(e >> 4) & 15] |= static_cast<uint16_t>(1u << (e & 15));
    }
    // Exact boxes, one per distinct row, for the tried high bytes in order
    // while they fit (keeping one box for the rest while some remain).
    uint8_t boxOfRow[kBoxes][16];
    int32_t used = 0, exactCount = 0;
    for (; exactCount < tried; ++exactCount) {
      uint16_t distinct[16];
      int32_t rows = 0;
      for (int32_t r = 0; r < 16; ++r) {
        const uint16_t bits = row[exactCount][r];
        if (bits == 0) continue;
        int32_t d = 0;
        while (d < rows && distinct[d] != bits) ++d;
        if (d == rows) distinct[rows++] = bits;
        boxOfRow[exactCount][r] = static_cast<uint8_t>(used + d);
      }
      if (used + rows + (exactCount + 1 < highCount ? 1 : 0) > kBoxes) break;
      used += rows;
    }
    const int32_t remaining = highCount - exactCount;
    const uint32_t exactBits = (1u << used) - 1;
    // The other high bytes in ascending order, cut into as many ranges as
    // boxes are left (at least one when some remain); each range one box.
    uint8_t boxOf[256];  // for the high bytes of the others
    if (remaining > 0) {
      Bitmap256 left;
      for (int32_t q = exactCount; q < highCount; ++q) left.add(highs[q]);
      const int32_t free = kBoxes - used;
      int32_t rank = 0;
      for (uint32_t w = 0; w < 8; ++w)
        for (uint32_t bits = left.word[w]; bits != 0; bits &= bits - 1, ++rank)
          boxOf[w * 32 + static_cast<uint32_t>(std::countr_zero(bits))] =
              static_cast<uint8_t>(used + rank * free / remaining);
    }
    alignas(16) uint8_t table[4][16] = {};
    BoxClassifier c{NibbleLookup(smallTable), {}, lanes::splat8(static_cast<uint8_t>(exactBits)),
                    lanes::splat8(static_cast<uint8_t>(~exactBits & 0xFF)), remaining > 0, set, setLen, 0, {}};
    for (int32_t j = 0; j < setLen; ++j) {
      const uint16_t e = set[j];
      if (e < 256) continue;
      const int32_t q = slot[e >> 8];
      if (q >= exactCount && c.checkedCount >= 0)
        c.checkedCount = c.checkedCount < kCheckedEntries ? (c.checked[c.checkedCount] = e, c.checkedCount + 1) : -1;
      const uint8_t bit = static_cast<uint8_t>(1u << (q < exactCount ? boxOfRow[q][(e >> 4) & 15] : boxOf[e >> 8]));
      table[0][e >> 12] |= bit;
      table[1][(e >> 8) & 15] |= bit;
      table[2][(e >> 4) & 15] |= bit;
      table[3][e & 15] |= bit;
    }
    for (int32_t t = 0; t < 4; ++t)
      c.nibble[t] = lanes::repeat16(lanes::x16::load(table[t]));
    return c;
  }
};

// 8-bit sets of up to 16 entries on the 128-bit classes, where a block is
// 16 bytes: the string compare instruction tests the block against all of
// them at once (see setscan::anyOf16), where the entry compares take two
// instructions per entry. Implicit: no entry is 0, and blocks without a 0
// byte take the form that ends strings at a 0 byte (pcmpistrm, a third of
// the micro-operations of the explicit-length form; with no 0 in either
// operand both read all 16 bytes).
// Blocks with a 0 byte (rare in text) out of line: inline, the compiler
// would run both forms on every block and select one.
[[gnu::noinline]] inline uint32_t explicitMembers(lanes::x16::R set, lanes::x16::R v) { return setscan::anyOf16(set, v); }

template <bool Implicit>
struct StringCompare {
  lanes::x16::R set;

  static uint32_t order(uint32_t m) { return m; }

  [[gnu::always_inline]] uint32_t members(const uint8_t* p) const {
    const lanes::x16::R v = lanes::x16::load(p);
    if constexpr (Implicit) {
      if (!lanes::x16::none(lanes::x16::eq<uint8_t>(v, lanes::x16::splat<uint8_t>(0)))) [[unlikely]]
        return explicitMembers(set, v);
      return static_cast<uint32_t>(
          _mm_cvtsi128_si32(_mm_cmpistrm(set, v, _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_BIT_MASK)));
    } else {
      return setscan::anyOf16(set, v);
    }
  }
};

template <bool Forward, bool Member>
[[gnu::noinline]] int32_t stringCompareBlocks(const uint8_t* src, int32_t len, const uint8_t* set, int32_t setLen) {
  const lanes::x16::R s = setscan::setBytes(set, setLen);
  if (lanes::x16::none(lanes::x16::eq<uint8_t>(s, lanes::x16::splat<uint8_t>(0)))) return blocks<Forward, Member>(src, len, StringCompare<true>{s});
  return blocks<Forward, Member>(src, len, StringCompare<false>{s});
}
inline constexpr int32_t kStringCompareBlocksFrom = 5;
inline constexpr int32_t kStringCompareBlocksBelow = 4096;

// The entry compares with the set padded to N entries.
template <bool Forward, bool Member, int32_t N, class U>
[[gnu::always_inline]] inline int32_t fewEntries(const U* src, int32_t len, const U* set, int32_t setLen) {
  return blocks<Forward, Member>(src, len, FewEntries<U, N>(set, setLen));
}

// Out of line for 8 and 16 entries, whose broadcasts may not all stay in
// registers: the smaller sets then run without a frame.
template <bool Forward, bool Member, int32_t N, class U>
[[gnu::noinline]] int32_t manyEntries(const U* src, int32_t len, const U* set, int32_t setLen) {
  return fewEntries<Forward, Member, N>(src, len, set, setLen);
}

// Sets of up to 16 entries compared entry by entry (as 1, 2, 4, 8 or 16
// of them).
template <bool Forward, bool Member, class U>
[[gnu::always_inline]] inline int32_t directBlocks(const U* src, int32_t len, const U* set, int32_t setLen) {
  if (setLen <= 2)
    return setLen == 1 ? fewEntries<Forward, Member, 1>(src, len, set, setLen)
                       : fewEntries<Forward, Member, 2>(src, len, set, setLen);
  if (setLen <= 4) return fewEntries<Forward, Member, 4>(src, len, set, setLen);
  if (setLen <= 8) return manyEntries<Forward, Member, 8>(src, len, set, setLen);
  return manyEntries<Forward, Member, 16>(src, len, set, setLen);
}

// Whether the entry compares cost less over len elements than building
// the table classifier and running it: up to 2 entries they cost less per
// block than the table lookups; 3 and 4 about as much, so that the table
// pays off only on long sources; with more, as soon as its setup has paid
// off (in source elements, for sets of 5 to 8 and of 9 to 16 entries). The
// 16-bit table classifier costs more to build, and its entries from 256 on
// are compares as well: there sets of up to 4 entries, and of up to 8 of
// which at most 4 are below 256, are compared always.
template <class U>
inline bool direct(const U* set, int32_t len, int32_t setLen) {
  constexpr int32_t kDirectAlways = 2;
  constexpr int32_t kDirectMax = 16;
  constexpr int32_t kUpTo4 = sizeof(U) == 1 ? 16384 : 1 << 30;
  constexpr int32_t kUpTo8 = sizeof(U) == 1 ? 1024 : 2048;
  constexpr int32_t kUpTo16 = sizeof(U) == 1 ? 256 : 1024;
  if (setLen <= kDirectAlways) return true;
  if (setLen <= 4) return len < kUpTo4;
  if (setLen > kDirectMax) return false;
  if (setLen <= 8) {
    if (len < kUpTo8) return true;
    if constexpr (sizeof(U) == 2) {
      int32_t small = 0;
      for (int32_t j = 0; j < setLen; ++j) small += lanes::loadUnit<uint16_t>(set + j) < 256;
      return small <= 4;
    }
    return false;
  }
  return len < kUpTo16;
}

// 16-bit sets of any length compared entry by entry, broadcast from the set
// for every block (in groups of 8 that may overlap), below this source
// length.
constexpr int32_t kAllEntriesBelow16 = 1024;

struct AllEntries {
  const uint16_t* set;
  int32_t setLen;

  static uint32_t order(uint32_t m) { return m; }

  [[gnu::always_inline]] uint32_t members(const uint16_t* p) const {
    return setscan::unitMask(setscan::equalToAny(setscan::Two{lanes::load(p), lanes::load(p + kUnits)}, set, setLen));
  }
};

// The table classifiers out of line: their setup needs a frame that the
// entry compares do not.
template <bool Forward, bool Member>
[[gnu::noinline]] int32_t tableBytes(const uint8_t* src, int32_t len, const uint8_t* set, int32_t setLen) {
  const TableRows rows = tableRows(set, setLen);
  NibbleLookup lookup;
  lanes::tableHalves(rows.part, lookup.low, lookup.high);
  if (!lanes::none(lookup.high)) return blocks<Forward, Member>(src, len, ByteClassifier<true>{lookup});
  return blocks<Forward, Member>(src, len, ByteClassifier<false>{lookup});
}

template <bool Forward, bool Member>
[[gnu::noinline]] int32_t tableUnits(const uint16_t* src, int32_t len, const uint16_t* set, int32_t setLen) {
  // The entries below 256 as a bitmap, those from 256 on without repeats.
  Bitmap256 small;
  uint16_t large[kMaxLargeEntries16];
  int32_t largeCount = 0;
  for (int32_t j = 0; j < setLen; ++j) {
    const uint16_t e = lanes::loadUnit<uint16_t>(set + j);
    if (e < 256) {
      small.add(e);
      continue;
    }
    bool seen = false;
    for (int32_t q = 0; q < largeCount; ++q) seen |= large[q] == e;
    if (seen) continue;
    if (largeCount == kMaxLargeEntries16)
      return blocks<Forward, Member>(src, len, BoxClassifier::of(set, setLen));
    large[largeCount++] = static_cast<uint16_t>(e);
  }
  // flip maps 0xFF, the byte of every unit from 256 on, onto a value that is
  // no entry below 256: 0 unless 0xFF is such an entry.
  uint32_t flip = 0;
  if (small.has(0xFF)) {
    uint32_t free = 0;
    while (free < 0xFF && small.has(free)) ++free;
    if (free == 0xFF)  // every value below 256 is an entry: nothing is left free
      return blocks<Forward, Member>(src, len, BoxClassifier::of(set, setLen));
    flip = free ^ 0xFF;
  }
  ByteTable t;
  for (uint32_t w = 0; w < 8; ++w)
    for (uint32_t bits = small.word[w]; bits != 0; bits &= bits - 1)
      t.add(static_cast<uint8_t>((w * 32 + static_cast<uint32_t>(std::countr_zero(bits))) ^ flip));
  UnitClassifier c{NibbleLookup(t), lanes::splat16(static_cast<uint16_t>(flip)), {}, largeCount};
  for (int32_t j = 0; j < largeCount; ++j) c.large[j] = lanes::splat16(large[j]);
  return blocks<Forward, Member>(src, len, c);
}

template <bool Forward, bool Member>
[[gnu::noinline]] int32_t allEntries(const uint16_t* src, int32_t len, const uint16_t* set, int32_t setLen) {
  return blocks<Forward, Member>(src, len, AllEntries{set, setLen});
}

// The block walks with their classifier chosen, inline in scanBlocks and in
// the search's out-of-line entry.
template <bool Forward, bool Member, class U>
[[gnu::always_inline]] inline int32_t blocksOf(const U* src, int32_t len, const U* set, int32_t setLen) {
  if (setLen == 0) {
    // Nothing is a member.
    if constexpr (Member) return -1;
    return Forward ? 0 : len - 1;
  }
  if constexpr (sizeof(U) == 1 && !lanes::kWide) {
    if (static_cast<uint32_t>(setLen - kStringCompareBlocksFrom) <= setscan::kStringCompareUpTo - kStringCompareBlocksFrom &&
        len < kStringCompareBlocksBelow)
      return stringCompareBlocks<Forward, Member>(src, len, set, setLen);
  }
  if (direct(set, len, setLen)) return directBlocks<Forward, Member>(src, len, set, setLen);
  if constexpr (sizeof(U) == 1) {
    return tableBytes<Forward, Member>(src, len, set, setLen);
  } else {
    // Larger 16-bit sets: the classifiers' setup costs about as much per
    // entry as 40 blocks of entry compares.
    if (len < kAllEntriesBelow16) return allEntries<Forward, Member>(src, len, set, setLen);
    return tableUnits<Forward, Member>(src, len, set, setLen);
  }
}

}  // namespace

namespace setscan {

template <bool Forward, bool Member, class U>
int32_t scanBlocks(const U* src, int32_t len, const U* set, int32_t setLen) {
  return blocksOf<Forward, Member>(src, len, set, setLen);
}

template <bool Forward, class U>
NuqStatus NUQ_CALL searchBlocks(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  const int32_t i = blocksOf<Forward, true>(src, len, set, setLen);
  if (i >= 0) *pos = i;
  return nuqStatusOk;
}

template <bool Forward, class U>
NuqStatus NUQ_CALL searchShort(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  // Sets beyond what the string compare walk takes.
  if (len < 1 || len >= kShort<U> || setLen <= kInlineEntries<U>) __builtin_unreachable();
  const int32_t i = scanShort<Forward, true>(src, len, set, setLen);
  if (i >= 0) *pos = i;
  return nuqStatusOk;
}

template NuqStatus NUQ_CALL searchShort<true, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchShort<false, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchShort<true, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchShort<false, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchBlocks<true, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchBlocks<false, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchBlocks<true, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t*);
template NuqStatus NUQ_CALL searchBlocks<false, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t, int32_t*);
template int32_t scanBlocks<true, true, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t scanBlocks<true, false, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t scanBlocks<false, true, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t scanBlocks<false, false, uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t scanBlocks<true, true, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t scanBlocks<true, false, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t scanBlocks<false, true, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t scanBlocks<false, false, uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);

}  // namespace setscan

template <class U>
bool isMember(U e, const U* set, int32_t setLen) {
  return findCharForward(set, setLen, e) >= 0;
}

// Inlined into the exports: the short path then runs without a call.
template <class U>
[[gnu::always_inline]] inline int32_t findAnyForward(const U* src, int32_t len, const U* set, int32_t setLen) {
  return scanSet<true, true>(src, len, set, setLen);
}

template <class U>
[[gnu::always_inline]] inline int32_t findAnyBackward(const U* src, int32_t len, const U* set, int32_t setLen) {
  return scanSet<false, true>(src, len, set, setLen);
}

// The exports' form: short sources inline, longer ones by a jump to the
// out-of-line search that stores the index itself.
template <bool Forward, class U>
[[gnu::always_inline]] inline NuqStatus searchTo(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  if constexpr (sizeof(void*) == 4) {
    // 32-bit targets: the arguments of a jump are stored again to the stack
    // and loaded from there by the callee (a store forwarding on each), and
    // the out-of-line paths need frames of their own: one export with one
    // frame costs less.
    const int32_t i = scanSet<Forward, true>(src, len, set, setLen);
    if (i >= 0) *pos = i;
    return nuqStatusOk;
  }
  if (len < setscan::kShort<U>) [[likely]] {
    if constexpr (lanes::kWide) {
      // 1 to 4 entries first, the sets that the string compare walk never
      // takes here: no other test on their way.
      if (static_cast<uint32_t>(setLen - 1) < 4) {
        const int32_t i = setscan::scanShort<Forward, true, true>(src, len, set, setLen);
        if (i >= 0) *pos = i;
        return nuqStatusOk;
      }
    }
    if (setLen > setscan::kInlineEntries<U>) return setscan::searchShort<Forward>(src, len, set, setLen, pos);
    if (setLen == 0) return nuqStatusOk;
    const int32_t i = scanSetShort<Forward, true>(src, len, set, setLen);
    if (i >= 0) *pos = i;
    return nuqStatusOk;
  }
  if (setscan::implicitFor<U>(len, setLen)) {
    // Up to two of the walk's steps inline (64 bytes on the 256-bit
    // classes), the rest by a jump.
    constexpr int32_t kInlineUpTo = 2 * lanes::kBlock<U>;
    if (len > kInlineUpTo) return setscan::searchLong<Forward>(src, len, set, setLen, pos);
    const lanes::x16::R entries = setscan::implicitEntries(set, setLen);
    if (!setscan::implicitUsable<U>(entries)) return setscan::searchBlocks<Forward>(src, len, set, setLen, pos);
    const setscan::ImplicitSet<U, true> c{entries};
    const int32_t i = walk::scan<Forward>(src, len, c, [] {
      __builtin_unreachable();
      return -1;
    });
    if (i >= 0) *pos = i;
    return nuqStatusOk;
  }
  return setscan::searchBlocks<Forward>(src, len, set, setLen, pos);
}

template <class U>
[[gnu::always_inline]] inline NuqStatus findAnyForwardTo(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  return searchTo<true>(src, len, set, setLen, pos);
}

template <class U>
[[gnu::always_inline]] inline NuqStatus findAnyBackwardTo(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  return searchTo<false>(src, len, set, setLen, pos);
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
