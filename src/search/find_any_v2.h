// The set scan of the v2 variant, shared by the set search and the set
// trims: one walk over the source that looks for the first or the last
// element that is (the search) or is not (the trims) a member of the set.
//
// Sources shorter than one block (32 elements) are scanned here, inline in
// the caller: the source is covered exactly by two loads of equal width
// that may overlap (two 16-byte ones for 16 to 31 bytes, two 8-byte ones
// for 8 to 15, two 4-byte ones for 4 to 7, two 2-byte ones for 2 and 3, one
// element for 1), every set entry is broadcast and compared with the
// whole window, and one mask of the matches gives the index. No table of
// the set is built for them: one compare per entry costs less than
// building one. Longer sources run the block walks of find_any_v2.cpp. No
// load reaches outside the source or the set.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>

namespace nuq::v2 {
namespace setscan {

inline constexpr int32_t kBlock = 32;  // elements per block of the walks, either width

// Sources of kBlock elements or more (out of line, find_any_v2.cpp).
template <bool Forward, bool Member, class U>
int32_t scanBlocks(const U* src, int32_t len, const U* set, int32_t setLen);

// Unaligned access: a 16-bit string or set may start at an odd address.
template <class T>
inline T loadAs(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Windows of 16 bytes or less run on 128-bit registers (no upper state to
// clear), longer ones on 256-bit ones.
inline __m128i orOf(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m256i orOf(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
inline uint32_t maskOf(__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
inline uint32_t maskOf(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }

template <class U>
[[gnu::always_inline]] inline __m128i equalTo(__m128i v, const U* entry) {
  if constexpr (sizeof(U) == 1)
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(*entry)));
  else
    return _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(loadAs<uint16_t>(entry))));
}
template <class U>
[[gnu::always_inline]] inline __m256i equalTo(__m256i v, const U* entry) {
  if constexpr (sizeof(U) == 1)
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(*entry)));
  else
    return _mm256_cmpeq_epi16(v, _mm256_set1_epi16(static_cast<short>(loadAs<uint16_t>(entry))));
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
// to 4 entries as set[0], set[(k - 1) / 2], set[k / 2] and set[k - 1], 5 to
// 8 as two groups of 4, from 9 on groups of 8 with the last one ending at
// setLen.
template <class U, class V>
[[gnu::always_inline]] inline V equalToAny(V v, const U* set, int32_t setLen) {
  if (setLen <= 4)
    return orOf(orOf(equalTo(v, set), equalTo(v, set + ((setLen - 1) >> 1))),
                orOf(equalTo(v, set + (setLen >> 1)), equalTo(v, set + setLen - 1)));
  if (setLen <= 8) return orOf(equal4(v, set), equal4(v, set + setLen - 4));
  V eq = equal8(v, set + setLen - 8);
  for (int32_t j = 0; setLen - j > 8; j += 8) eq = orOf(eq, equal8(v, set + j));
  return eq;
}

// The same for two windows at once: each entry broadcast once.
struct Pair {
  __m256i a, b;
};
[[gnu::always_inline]] inline Pair orOf(Pair x, Pair y) { return {orOf(x.a, y.a), orOf(x.b, y.b)}; }
template <class U>
[[gnu::always_inline]] inline Pair equalTo(Pair v, const U* entry) {
  return {equalTo(v.a, entry), equalTo(v.b, entry)};
}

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

// The window of a short source of at most 16 bytes: the loads that cover
// it, half width hb in mask bits, and the mask bits that stand for elements.
struct Window {
  __m128i v;
  int32_t hb;
  uint32_t valid;
};

inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline __m128i load64(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
inline __m128i twoWords(uint32_t lo, uint32_t hi) { return _mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(lo)), static_cast<int>(hi), 1); }
inline __m256i twoHalves(const void* lo, const void* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(load128(lo)), load128(hi), 1);
}

// 8-bit sources of 1 to 15 bytes.
[[gnu::always_inline]] inline Window windowOf(const uint8_t* src, int32_t len) {
  if (len >= 8) return {_mm_unpacklo_epi64(load64(src), load64(src + len - 8)), 8, 0xFFFFu};
  if (len >= 4) return {twoWords(loadAs<uint32_t>(src), loadAs<uint32_t>(src + len - 4)), 4, 0xFFu};
  if (len >= 2)
    return {_mm_cvtsi32_si128(static_cast<int>(loadAs<uint16_t>(src) | uint32_t{loadAs<uint16_t>(src + len - 2)} << 16)), 2, 0xFu};
  return {_mm_cvtsi32_si128(src[0]), 1, 1u};
}

// 16-bit sources of 1 to 7 units (two mask bits per unit).
[[gnu::always_inline]] inline Window windowOf(const uint16_t* src, int32_t len) {
  if (len >= 4) return {_mm_unpacklo_epi64(load64(src), load64(src + len - 4)), 8, 0xFFFFu};
  if (len >= 2) return {twoWords(loadAs<uint32_t>(src), loadAs<uint32_t>(src + len - 2)), 4, 0xFFu};
  return {_mm_cvtsi32_si128(loadAs<uint16_t>(src)), 2, 3u};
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
// fewer entries the entry compares cost less. The set as 16 entries,
// repeats allowed: two overlapping 8-byte loads, two 4-byte loads twice,
// or 4 picked entries four times.
inline constexpr int32_t kStringCompareFrom = 1;
inline constexpr int32_t kStringCompareTwoHalvesFrom = 9;
inline constexpr int32_t kStringCompareUpTo = 16;

[[gnu::always_inline]] inline __m128i setBytes(const uint8_t* set, int32_t setLen) {
  if (setLen >= 8) return _mm_unpacklo_epi64(load64(set), load64(set + setLen - 8));
  if (setLen > 4) {
    const __m128i x = twoWords(loadAs<uint32_t>(set), loadAs<uint32_t>(set + setLen - 4));
    return _mm_unpacklo_epi64(x, x);
  }
  // 1 to 4 entries: set[0], set[(k - 1) / 2], set[k / 2], set[k - 1].
  const uint32_t four = set[0] | uint32_t{set[(setLen - 1) >> 1]} << 8 | uint32_t{set[setLen >> 1]} << 16 |
                        uint32_t{set[setLen - 1]} << 24;
  return _mm_set1_epi32(static_cast<int>(four));
}

// Bit i set when byte i of the window equals one of the 16 set bytes.
[[gnu::always_inline]] inline uint32_t anyOf16(__m128i set, __m128i window) {
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_cmpestrm(set, 16, window, 16, _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_BIT_MASK)));
}

// Sources of 1 to kBlock - 1 elements.
template <bool Forward, bool Member, class U>
[[gnu::always_inline]] inline int32_t scanShort(const U* src, int32_t len, const U* set, int32_t setLen) {
  if constexpr (sizeof(U) == 1) {
    if (len >= 16) {
      if (static_cast<uint32_t>(setLen - kStringCompareTwoHalvesFrom) <= kStringCompareUpTo - kStringCompareTwoHalvesFrom) {
        const __m128i s = setBytes(set, setLen);
        const uint32_t m = wantedOf<Member>(anyOf16(s, load128(src)) | anyOf16(s, load128(src + len - 16)) << 16);
        if (m == 0) return -1;
        return inWindow<Forward, 0>(m, len, 16);
      }
    } else if (static_cast<uint32_t>(setLen - kStringCompareFrom) <= kStringCompareUpTo - kStringCompareFrom) {
      const __m128i s = setBytes(set, setLen);
      const Window w = windowOf(src, len);
      const uint32_t m = wantedOf<Member>(anyOf16(s, w.v)) & w.valid;
      if (m == 0) return -1;
      return inWindow<Forward, 0>(m, len, w.hb);
    }
  }
  if constexpr (sizeof(U) == 2) {
    if (len >= 16) {
      // Two blocks of 16 units; the pack puts them as a0-7, b0-7, a8-15,
      // b8-15, vpermq back in element order.
      const Pair v{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + len - 16))};
      const Pair eq = equalToAny(v, set, setLen);
      const uint32_t m = wantedOf<Member>(maskOf(_mm256_permute4x64_epi64(_mm256_packs_epi16(eq.a, eq.b), 0xD8)));
      if (m == 0) return -1;
      return inWindow<Forward, 0>(m, len, 16);
    }
  }
  if (len * static_cast<int32_t>(sizeof(U)) >= 16) {
    // Two halves of 16 bytes.
    const uint32_t m = wantedOf<Member>(maskOf(equalToAny(twoHalves(src, src + len - 16 / sizeof(U)), set, setLen)));
    if (m == 0) return -1;
    return inWindow<Forward, sizeof(U) == 2 ? 1 : 0>(m, len, 16);
  }
  const Window w = windowOf(src, len);
  const uint32_t m = wantedOf<Member>(maskOf(equalToAny(w.v, set, setLen))) & w.valid;
  if (m == 0) return -1;
  return inWindow<Forward, sizeof(U) == 2 ? 1 : 0>(m, len, w.hb);
}

}  // namespace setscan

// Forward: the lowest index i < len; backward: the highest. Member: src[i]
// equals an entry of set[0..setLen); otherwise it equals none. -1 when no
// element qualifies. len, setLen >= 0; a set of length 0 has no members.
template <bool Forward, bool Member, class U>
[[gnu::always_inline]] inline int32_t scanSet(const U* src, int32_t len, const U* set, int32_t setLen) {
  if (len < setscan::kBlock) {
    if (len == 0) return -1;
    if (setLen == 0) return Member ? -1 : Forward ? 0 : len - 1;  // nothing is a member
    return setscan::scanShort<Forward, Member>(src, len, set, setLen);
  }
  return setscan::scanBlocks<Forward, Member>(src, len, set, setLen);
}

}  // namespace nuq::v2
