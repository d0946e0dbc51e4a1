// Element-set search kernels of the v2 variant, and the set scan that the
// set trims of this variant share.
//
// Assumptions: AVX2 (256-bit byte and 16-bit lane compares, vpshufb,
// vpackuswb/vpacksswb, vpermq, vpmovmskb) and BMI1 (tzcnt); the caller has
// tested the pointers and lengths of 0 or more. 16-bit strings may start at
// an odd address: every load is an unaligned one.
//
// Core algorithm: sources shorter than one block (32 elements of either
// width) are scanned inline in the exports (find_any_v2.h): overlapping
// loads that cover the source exactly, every entry compared with them. From
// one block on, a classifier turns a block into a 32-bit mask, bit k set
// when element k is a member; the search looks for the lowest or highest
// set bit, the trims for the lowest or highest clear one. The blocks are
// walked as in the single-element search: the block at the start (or end),
// aligned blocks two per pass, and one block that ends exactly at the far
// end of the string. Classifiers:
//   - sets of up to 16 entries: one broadcast compare per entry, OR-ed as a
//     tree (the set as 1, 2, 4, 8 or 16 entries, its first and last halves
//     overlapping); with more than 4 entries only up to a source length at
//     which the table below has paid for its setup (see direct());
//   - 8-bit sets otherwise: the set as a 16 x 16 bit table, looked up with
//     vpshufb by the low nibble (one table per half of the high nibbles),
//     the row bit picked by a second vpshufb on the high nibble; the table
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
#include "search/find_any_v2.h"

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "search/find_any.h"
#include "search/find_char.h"

namespace nuq::v2 {
namespace {

constexpr int32_t kBlock = 32;              // elements per block, either width
constexpr std::uintptr_t kAlignBytes = 32;  // one 256-bit register

// 16-bit entries from 256 on that the table classifier adds as compares;
// beyond that the box classifier runs.
constexpr int32_t kMaxLargeEntries16 = 8;

inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

inline uint32_t byteMask(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }

// 0xFF/0x00 per 16-bit lane of the blocks a and b (16 units each) to one
// byte per unit in element order: packing interleaves the 128-bit halves,
// vpermq puts the quarters back as a0-7, a8-15, b0-7, b8-15.
inline __m256i inOrder(__m256i packed) { return _mm256_permute4x64_epi64(packed, 0xD8); }

template <class U>
inline __m256i broadcast(U e) {
  if constexpr (sizeof(U) == 1)
    return _mm256_set1_epi8(static_cast<char>(e));
  else
    return _mm256_set1_epi16(static_cast<short>(e));
}

// Few entries: each compared with every element of the block. N is fixed,
// so the compares unroll and the broadcasts stay in registers: the first
// N / 2 entries and the last N / 2 (which overlap when the set has fewer
// than N entries; a repeated compare changes nothing).
template <class U, int32_t N>
struct FewEntries {
  __m256i entry[N];

  template <std::size_t... J>
  [[gnu::always_inline]] FewEntries(const U* set, int32_t setLen, std::index_sequence<J...>)
      : entry{broadcast(setscan::loadAs<U>(static_cast<int32_t>(J) < N / 2 ? set + J : set + setLen - N + static_cast<int32_t>(J)))...} {}
  [[gnu::always_inline]] FewEntries(const U* set, int32_t setLen) : FewEntries(set, setLen, std::make_index_sequence<N>()) {}

  static uint32_t order(uint32_t m) { return m; }

  // Lanes of v equal to entry[Lo..Hi): unrolled, the ORs as a tree.
  template <int32_t Lo, int32_t Hi>
  [[gnu::always_inline]] __m256i equalLanes(__m256i v) const {
    if constexpr (Hi - Lo == 1) {
      if constexpr (sizeof(U) == 1)
        return _mm256_cmpeq_epi8(v, entry[Lo]);
      else
        return _mm256_cmpeq_epi16(v, entry[Lo]);
    } else {
      constexpr int32_t mid = (Lo + Hi) / 2;
      return _mm256_or_si256(equalLanes<Lo, mid>(v), equalLanes<mid, Hi>(v));
    }
  }

  [[gnu::always_inline]] uint32_t members(const U* p) const {
    if constexpr (sizeof(U) == 1) {
      return byteMask(equalLanes<0, N>(load(p)));
    } else {
      const __m256i ea = equalLanes<0, N>(load(p)), eb = equalLanes<0, N>(load(p + 16));
      return byteMask(inOrder(_mm256_packs_epi16(ea, eb)));
    }
  }
};

// The byte table: bit (h & 7) of row[h >> 3][l] set when the byte with high
// nibble h and low nibble l is a member.
struct ByteTable {
  alignas(32) uint8_t row[2][16] = {};

  void add(uint8_t b) { row[b >> 7][b & 15] |= static_cast<uint8_t>(1u << ((b >> 4) & 7)); }
  // Whether a byte from 0x80 on is a member.
  bool highRows() const {
    uint8_t any = 0;
    for (uint8_t r : row[1]) any |= r;
    return any != 0;
  }
};

// Looks bytes up in a ByteTable: a byte of the result is not 0 exactly when
// the byte of the input is a member.
struct NibbleLookup {
  __m256i low;   // row[0], in both 128-bit halves: high nibbles 0 to 7
  __m256i high;  // row[1]: high nibbles 8 to 15

  NibbleLookup() : low(_mm256_setzero_si256()), high(_mm256_setzero_si256()) {}  // no member
  explicit NibbleLookup(const ByteTable& t)
      : low(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.row[0])))),
        high(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t.row[1])))) {}

  // HighRows: some member is 0x80 or above; without, the high rows are 0.
  template <bool HighRows = true>
  __m256i hits(__m256i v) const {
    return _mm256_and_si256(rows<HighRows>(v), rowBits(v));
  }

  // The row of each byte of v: its low nibble's entry in the row of its
  // high nibble's half.
  template <bool HighRows = true>
  __m256i rows(__m256i v) const {
    // vpshufb gives 0 where bit 7 of the index is set, and otherwise takes
    // the low nibble: v picks from the low rows, v ^ 0x80 from the high ones.
    const __m256i bit7 = _mm256_set1_epi8(static_cast<char>(0x80));
    __m256i r = _mm256_shuffle_epi8(low, v);
    if constexpr (HighRows) r = _mm256_or_si256(r, _mm256_shuffle_epi8(high, _mm256_xor_si256(v, bit7)));
    return r;
  }

  // The bit of each byte of v in its row: 1 << (h & 7) for high nibble h.
  static __m256i rowBits(__m256i v) {
    return rowBitsOf(_mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F)));
  }
  // The same from the high nibbles (0 to 15 in each byte).
  static __m256i rowBitsOf(__m256i highNibble) {
    const __m256i rowBit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128,
                                            1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    return _mm256_shuffle_epi8(rowBit, highNibble);
  }
};

// The table of set[0..setLen) as rows 0 and 1 in the low and high 128
// bits, built in registers (byte stores into a table in memory would
// make its vector load wait for them): 16 entries at a time, their table
// byte indices and row bits computed in lanes, then each entry's index
// and bit broadcast with vpshufb and its bit ORed into the byte whose
// index compares equal. Entries may repeat: groups of 16 that overlap
// cover every set length.
inline __m256i tableRows16(__m128i entries) {
  const __m256i e = _mm256_broadcastsi128_si256(entries);
  const __m256i low4 = _mm256_set1_epi8(0x0F);
  // Table byte: (b >> 7) * 16 + (b & 15); row bit: 1 << ((b >> 4) & 7).
  const __m256i at = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(e, 3), _mm256_set1_epi8(0x10)),
                                     _mm256_and_si256(e, low4));
  const __m256i bit = NibbleLookup::rowBits(e);
  const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  // The lane of entry j: j in every byte, counted up from 0.
  const __m256i one = _mm256_set1_epi8(1);
  __m256i lane = _mm256_setzero_si256();
  const auto next = [&] {
    const __m256i r = _mm256_and_si256(_mm256_cmpeq_epi8(index, _mm256_shuffle_epi8(at, lane)), _mm256_shuffle_epi8(bit, lane));
    lane = _mm256_add_epi8(lane, one);
    return r;
  };
  // Unrolled, two chains of ORs.
  __m256i even = next();
  __m256i odd = next();
#pragma GCC unroll 8
  for (int32_t j = 2; j < 16; j += 2) {
    even = _mm256_or_si256(even, next());
    odd = _mm256_or_si256(odd, next());
  }
  return _mm256_or_si256(even, odd);
}
inline __m256i tableRows(const uint8_t* set, int32_t setLen) {
  if (setLen >= 16) {
    __m256i rows = _mm256_setzero_si256();
    for (int32_t j = 0; setLen - j > 16; j += 16) rows = _mm256_or_si256(rows, tableRows16(setscan::load128(set + j)));
    return _mm256_or_si256(rows, tableRows16(setscan::load128(set + setLen - 16)));
  }
  if (setLen >= 8) return tableRows16(_mm_unpacklo_epi64(setscan::load64(set), setscan::load64(set + setLen - 8)));
  if (setLen >= 4) {
    const __m128i x = setscan::twoWords(setscan::loadAs<uint32_t>(set), setscan::loadAs<uint32_t>(set + setLen - 4));
    return tableRows16(_mm_unpacklo_epi64(x, x));
  }
  const uint32_t last = set[setLen - 1];
  return tableRows16(_mm_set1_epi32(static_cast<int>(set[0] | uint32_t{set[setLen >> 1]} << 8 | last << 16 | last << 24)));
}

template <bool HighRows>
struct ByteClassifier {
  NibbleLookup lookup;

  static uint32_t order(uint32_t m) { return m; }

  uint32_t members(const uint8_t* p) const {
    const __m256i none = _mm256_cmpeq_epi8(lookup.hits<HighRows>(load(p)), _mm256_setzero_si256());
    return ~byteMask(none);
  }
};

// 16-bit sets: every unit xor-ed with `flip` (a value below 256 chosen so
// that no member maps to 0xFF) and saturated to 0xFF, then looked up in the
// table of the entries below 256 (each xor-ed alike); the entries from 256
// on compared one by one.
struct UnitClassifier {
  NibbleLookup lookup;
  __m256i flip;
  __m256i large[kMaxLargeEntries16];
  int32_t largeCount;  // 0 to kMaxLargeEntries16

  static uint32_t order(uint32_t m) { return m; }

  uint32_t members(const uint16_t* p) const {
    const __m256i a = load(p), b = load(p + 16);
    const __m256i top = _mm256_set1_epi16(0xFF);
    // Unsigned min first: the pack saturates signed units.
    const __m256i bytes = _mm256_packus_epi16(_mm256_min_epu16(_mm256_xor_si256(a, flip), top),
                                              _mm256_min_epu16(_mm256_xor_si256(b, flip), top));
    __m256i hit = lookup.hits(bytes);
    if (largeCount > 0) {
      __m256i ea = _mm256_cmpeq_epi16(a, large[0]);
      __m256i eb = _mm256_cmpeq_epi16(b, large[0]);
      for (int32_t j = 1; j < largeCount; ++j) {
        ea = _mm256_or_si256(ea, _mm256_cmpeq_epi16(a, large[j]));
        eb = _mm256_or_si256(eb, _mm256_cmpeq_epi16(b, large[j]));
      }
      hit = _mm256_or_si256(hit, _mm256_packs_epi16(ea, eb));
    }
    return ~byteMask(inOrder(_mm256_cmpeq_epi8(hit, _mm256_setzero_si256())));
  }
};

// The elements looked for: the members, or the others.
template <bool Member>
inline uint32_t wanted(uint32_t members) {
  if constexpr (Member)
    return members;
  else
    return ~members;
}

inline int32_t lowestBit(uint32_t m) { return std::countr_zero(m); }
inline int32_t highestBit(uint32_t m) { return 31 - std::countl_zero(m); }

// Elements from p to the next 32-byte boundary (p itself excluded), or a
// whole block where no element lies on such a boundary. At most one block.
template <class U>
inline int32_t elementsToBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0) return kBlock;
  return static_cast<int32_t>((kAlignBytes - a % kAlignBytes) / sizeof(U));
}

// Elements from the last 32-byte boundary before p to p, or a whole block
// where no element lies on such a boundary or p is on one.
template <class U>
inline int32_t elementsFromBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0 || a % kAlignBytes == 0) return kBlock;
  return static_cast<int32_t>((a % kAlignBytes) / sizeof(U));
}

// The block walks, len >= kBlock. C::order(m) puts the bits of a mask of
// c.members in element order (a permutation: the walks test masks for 0
// before they need it). Blocks overlap only where the part seen
// twice holds no wanted element, so the first bit found is the answer.
template <bool Member, class U, class C>
int32_t blocksForward(const U* src, int32_t len, const C& c) {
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
int32_t blocksBackward(const U* src, int32_t len, const C& c) {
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
inline int32_t blocks(const U* src, int32_t len, const C& c) {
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
  __m256i nibble[4];   // the box tables: high byte's high nibble, its low one, low byte's high nibble, its low one
  __m256i exactBoxes;  // in every byte, the bits of the exact boxes
  __m256i otherBoxes;  // the others
  bool filtered;       // some box is not exact
  const uint16_t* set;
  int32_t setLen;
  // The entries in boxes that are not exact, when there are at most
  // kCheckedEntries of them (checkedCount -1 otherwise): a block with
  // candidates compares them all with the block at once.
  int32_t checkedCount;
  uint16_t checked[kCheckedEntries];

  // The masks of members() keep the order of the packs: bytes of a0-7,
  // b0-7, a8-15, b8-15 (a the units p to p + 15, b the next 16); bit k is
  // element elementOf(k), bits 3 and 4 of k swapped.
  static uint32_t order(uint32_t m) {
    return (m & 0xFF0000FFu) | ((m >> 8) & 0x0000FF00u) | ((m << 8) & 0x00FF0000u);
  }
  static int32_t elementOf(int32_t k) { return (k & ~0x18) | ((k & 0x08) << 1) | ((k & 0x10) >> 1); }

  // Inlined into the block walks: a call per block would cost more than
  // the block (and clear the upper register state each time).
  [[gnu::always_inline]] uint32_t members(const uint16_t* p) const {
    const __m256i a = load(p), b = load(p + 16);
    const __m256i lowByte = _mm256_set1_epi16(0xFF);
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    // Both packs interleave the 128-bit halves alike (see order()).
    const __m256i lo = _mm256_packus_epi16(_mm256_and_si256(a, lowByte), _mm256_and_si256(b, lowByte));
    const __m256i hi = _mm256_packus_epi16(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(b, 8));
    const __m256i loHigh = _mm256_and_si256(_mm256_srli_epi16(lo, 4), low4);
    const __m256i hiHigh = _mm256_and_si256(_mm256_srli_epi16(hi, 4), low4);
    const __m256i hiZero = _mm256_cmpeq_epi8(hi, zero);
    const __m256i smallHit = _mm256_and_si256(_mm256_and_si256(small.rows(lo), NibbleLookup::rowBitsOf(loHigh)), hiZero);
    const __m256i boxes =
        _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(nibble[0], hiHigh),
                                          _mm256_shuffle_epi8(nibble[1], _mm256_and_si256(hi, low4))),
                         _mm256_and_si256(_mm256_shuffle_epi8(nibble[2], loHigh),
                                          _mm256_shuffle_epi8(nibble[3], _mm256_and_si256(lo, low4))));
    const __m256i hit = _mm256_or_si256(smallHit, _mm256_and_si256(boxes, exactBoxes));
    uint32_t m = ~byteMask(_mm256_cmpeq_epi8(hit, zero));
    if (filtered) {
      // Units below 256 are decided by the byte table alone, even where
      // the nibble sets of an inexact box also hold high byte 0.
      const __m256i maybe = _mm256_andnot_si256(hiZero, _mm256_and_si256(boxes, otherBoxes));
      uint32_t c = ~byteMask(_mm256_cmpeq_epi8(maybe, zero)) & ~m;
      if (c == 0) return m;
      if (checkedCount >= 0) {
        __m256i ea = zero, eb = zero;
        for (int32_t q = 0; q < checkedCount; ++q) {
          const __m256i e = _mm256_set1_epi16(static_cast<short>(checked[q]));
          ea = _mm256_or_si256(ea, _mm256_cmpeq_epi16(a, e));
          eb = _mm256_or_si256(eb, _mm256_cmpeq_epi16(b, e));
        }
        return m | (c & byteMask(_mm256_packs_epi16(ea, eb)));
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
    BoxClassifier c{NibbleLookup(smallTable), {}, _mm256_set1_epi8(static_cast<char>(exactBits)),
                    _mm256_set1_epi8(static_cast<char>(~exactBits & 0xFF)), remaining > 0, set, setLen, 0, {}};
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
      c.nibble[t] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table[t])));
    return c;
  }
};

// The entry compares with the set padded to N entries.
template <bool Forward, bool Member, int32_t N, class U>
int32_t fewEntries(const U* src, int32_t len, const U* set, int32_t setLen) {
  return blocks<Forward, Member>(src, len, FewEntries<U, N>(set, setLen));
}

// Sets of up to 16 entries compared entry by entry (as 1, 2, 4, 8 or 16
// of them).
template <bool Forward, bool Member, class U>
int32_t directBlocks(const U* src, int32_t len, const U* set, int32_t setLen) {
  if (setLen <= 2)
    return setLen == 1 ? fewEntries<Forward, Member, 1>(src, len, set, setLen)
                       : fewEntries<Forward, Member, 2>(src, len, set, setLen);
  if (setLen <= 4) return fewEntries<Forward, Member, 4>(src, len, set, setLen);
  if (setLen <= 8) return fewEntries<Forward, Member, 8>(src, len, set, setLen);
  return fewEntries<Forward, Member, 16>(src, len, set, setLen);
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
      for (int32_t j = 0; j < setLen; ++j) small += setscan::loadAs<uint16_t>(set + j) < 256;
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
    const setscan::Pair eq = setscan::equalToAny(setscan::Pair{load(p), load(p + 16)}, set, setLen);
    return byteMask(inOrder(_mm256_packs_epi16(eq.a, eq.b)));
  }
};

template <bool Forward, bool Member>
int32_t tableBytes(const uint8_t* src, int32_t len, const uint8_t* set, int32_t setLen) {
  const __m256i rows = tableRows(set, setLen);
  const __m256i high = _mm256_permute2x128_si256(rows, rows, 0x11);
  NibbleLookup lookup;
  lookup.low = _mm256_permute2x128_si256(rows, rows, 0x00);
  lookup.high = high;
  if (!_mm256_testz_si256(high, high)) return blocks<Forward, Member>(src, len, ByteClassifier<true>{lookup});
  return blocks<Forward, Member>(src, len, ByteClassifier<false>{lookup});
}

template <bool Forward, bool Member>
int32_t tableUnits(const uint16_t* src, int32_t len, const uint16_t* set, int32_t setLen) {
  // The entries below 256 as a bitmap, those from 256 on without repeats.
  Bitmap256 small;
  uint16_t large[kMaxLargeEntries16];
  int32_t largeCount = 0;
  for (int32_t j = 0; j < setLen; ++j) {
    const uint16_t e = setscan::loadAs<uint16_t>(set + j);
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
  UnitClassifier c{NibbleLookup(t), _mm256_set1_epi16(static_cast<short>(flip)), {}, largeCount};
  for (int32_t j = 0; j < largeCount; ++j) c.large[j] = broadcast(large[j]);
  return blocks<Forward, Member>(src, len, c);
}

}  // namespace

namespace setscan {

template <bool Forward, bool Member, class U>
int32_t scanBlocks(const U* src, int32_t len, const U* set, int32_t setLen) {
  if (setLen == 0) {
    // Nothing is a member.
    if constexpr (Member) return -1;
    return Forward ? 0 : len - 1;
  }
  if (direct(set, len, setLen)) return directBlocks<Forward, Member>(src, len, set, setLen);
  if constexpr (sizeof(U) == 1) {
    return tableBytes<Forward, Member>(src, len, set, setLen);
  } else {
    // Larger 16-bit sets: the classifiers' setup costs about as much per
    // entry as 40 blocks of entry compares.
    if (len < kAllEntriesBelow16) return blocks<Forward, Member>(src, len, AllEntries{set, setLen});
    return tableUnits<Forward, Member>(src, len, set, setLen);
  }
}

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

template bool isMember<uint8_t>(uint8_t, const uint8_t*, int32_t);
template bool isMember<uint16_t>(uint16_t, const uint16_t*, int32_t);
template int32_t findAnyForward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findAnyForward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t findAnyBackward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findAnyBackward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);

}  // namespace nuq::v2
