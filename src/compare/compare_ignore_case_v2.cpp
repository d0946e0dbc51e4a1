// Case-insensitive comparison kernel of the v2 variant.
//
// Assumptions: AVX2 (256-bit lane compares, vpmovmskb), SSE4.1 (pinsrd)
// and BMI1 (tzcnt); the caller has tested the pointers and
// a length of 0 or more. 16-bit strings may start at odd addresses: every
// load is an unaligned one.
//
// Core algorithm: a unit pair is an event when its units differ after the
// Latin folding (u - 'A' <= 25, unsigned, the whole unit, gains 0x20),
// found lane-wise without folding: x and y fold equal exactly when x == y or
// they are one letter in its two cases. Every pair that differs under the
// table folding is an event too: the table agrees with the Latin folding on
// units below 0x80, leaves equal units equal, and a unit of 0x80 or more,
// which the Latin folding leaves as it is, can never meet a unit below 0x80
// or a different one of its own range without an event. Events are looked
// at in ascending order, each by the plain fold, fold(first[i]) -
// fold(second[i]): the first one that is not 0 is the result, computed
// exactly as the plain loop computes it; under the Latin folding that is the
// first event. The loads cover each string exactly:
//   - below 4 bytes, unit by unit;
//   - from 4 to 32 bytes, two loads per string of the widest width W of 4,
//     8 or 16 bytes that fits, one at the start and one ending at the end,
//     side by side in one register;
//   - from 33 bytes on, pairs of 32-byte blocks with one test per pair, the
//     last pair ending at the end.
// The short paths come first; everything inlines into the exports.
// A unit covered twice was looked at first from below, with the result 0,
// so looking at it again changes nothing and the order stays ascending.
// Event masks have one bit per byte (one or two per 16-bit unit). Nothing
// outside either string is read.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "case/case_lanes_v2.h"  // loadBlock, byteMask
#include "case/case_props.h"
#include "case/latin_letters.h"
#include "compare/compare_ignore_case.h"

namespace nuq::v2 {
namespace {

constexpr uint32_t kAllKept = 0xFFFFFFFFu;  // a 256-bit block without events
constexpr std::size_t kPairMaxBytes = 2 * 16;  // the widest pair in one 128-bit register
constexpr std::size_t kWordBytes = 4;          // the narrowest pair: two 32-bit words

// The folded unit, widened so that two of them subtract without wrapping.
template <CaseFold F, class U>
inline int32_t foldUnit(U unit) {
  if constexpr (F == CaseFold::Latin) {
    return latinToLower(unit);
  } else {
    static_assert(sizeof(U) == 2, "the case table folds 16-bit units only");
    return lowerUnit(unit);
  }
}

template <CaseFold F, class U>
[[gnu::always_inline]] inline int32_t foldedDifference(const U* first, const U* second, std::size_t i) {
  return foldUnit<F>(loadUnit(first + i)) - foldUnit<F>(loadUnit(second + i));
}

// ---- Lanes that fold equal -------------------------------------------------------
//
// fold(x) == fold(y) exactly when x == y, or when x and y are one letter in
// its two cases: x ^ y is the case distance and x with that bit set is a
// small letter (the whole unit tested). The letter test adds 0x80 - 'a'
// (0x8000 - 'a' for 16-bit lanes) so that the small letters land on the 26
// lowest signed values, where one signed compare finds them.

template <class U>
struct FoldLanes {
  static constexpr U kSignBit = static_cast<U>(U(1) << (8 * sizeof(U) - 1));
  static constexpr U kCaseBit = static_cast<U>(kLatinCaseDistance);
  static constexpr U kToLowest = static_cast<U>(kSignBit - 'a');                 // 'a' + this: the lowest value
  static constexpr U kLettersEnd = static_cast<U>(kSignBit + kLatinLetters);  // signed: below it, a letter
};

// A unit value in every lane, built from a general register: loaded as a
// constant it would need the module's data address, which 32-bit code sets
// up by a call on every entry to an export.
template <class U>
inline uint32_t splatWord(U value) {
  uint32_t word = static_cast<uint32_t>(value) * (sizeof(U) == 1 ? 0x01010101u : 0x00010001u);
  asm("" : "+r"(word));  // keeps the compiler from turning it into a constant again
  return word;
}

template <class U>
inline __m256i splat256(U value) {
  return _mm256_set1_epi32(static_cast<int>(splatWord(value)));
}

template <class U>
inline __m128i splat128(U value) {
  return _mm_set1_epi32(static_cast<int>(splatWord(value)));
}

template <class U>
inline __m256i foldEqual(__m256i x, __m256i y) {
  using L = FoldLanes<U>;
  const __m256i caseBit = splat256(L::kCaseBit);
  const __m256i small = _mm256_or_si256(x, caseBit);
  if constexpr (sizeof(U) == 1) {
    const __m256i letter = _mm256_cmpgt_epi8(splat256(L::kLettersEnd), _mm256_add_epi8(small, splat256(L::kToLowest)));
    const __m256i partner = _mm256_cmpeq_epi8(_mm256_xor_si256(x, y), caseBit);
    return _mm256_or_si256(_mm256_cmpeq_epi8(x, y), _mm256_and_si256(letter, partner));
  } else {
    const __m256i letter = _mm256_cmpgt_epi16(splat256(L::kLettersEnd), _mm256_add_epi16(small, splat256(L::kToLowest)));
    const __m256i partner = _mm256_cmpeq_epi16(_mm256_xor_si256(x, y), caseBit);
    return _mm256_or_si256(_mm256_cmpeq_epi16(x, y), _mm256_and_si256(letter, partner));
  }
}

template <class U>
inline __m128i foldEqual(__m128i x, __m128i y) {
  using L = FoldLanes<U>;
  const __m128i caseBit = splat128(L::kCaseBit);
  const __m128i small = _mm_or_si128(x, caseBit);
  if constexpr (sizeof(U) == 1) {
    const __m128i letter = _mm_cmpgt_epi8(splat128(L::kLettersEnd), _mm_add_epi8(small, splat128(L::kToLowest)));
    const __m128i partner = _mm_cmpeq_epi8(_mm_xor_si128(x, y), caseBit);
    return _mm_or_si128(_mm_cmpeq_epi8(x, y), _mm_and_si128(letter, partner));
  } else {
    const __m128i letter = _mm_cmpgt_epi16(splat128(L::kLettersEnd), _mm_add_epi16(small, splat128(L::kToLowest)));
    const __m128i partner = _mm_cmpeq_epi16(_mm_xor_si128(x, y), caseBit);
    return _mm_or_si128(_mm_cmpeq_epi16(x, y), _mm_and_si128(letter, partner));
  }
}

// All ones in the lanes of the 32-byte blocks at a and b that are no event.
template <class U>
inline __m256i keptLanes(const U* a, const U* b) {
  return foldEqual<U>(loadBlock(a), loadBlock(b));
}

// Event mask (16 bits) of two 128-bit registers of units.
template <class U>
inline uint32_t events128(__m128i x, __m128i y) {
  return ~static_cast<uint32_t>(_mm_movemask_epi8(foldEqual<U>(x, y))) & 0xFFFFu;
}

inline uint32_t load32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The W bytes at p and the W bytes that end at p + bytes, side by side in
// the low 2W bytes of a register (W = 4 or 8; bytes from W to 2W).
template <std::size_t W>
inline __m128i pairOf(const uint8_t* p, std::size_t bytes) {
  static_assert(W == 4 || W == 8, "a pair of 16-byte loads takes two registers");
  const uint8_t* q = p + bytes - W;
  if constexpr (W == 8) {
    const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double*>(q)));
  } else {
    return _mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(load32(p))), static_cast<int>(load32(q)), 1);
  }
}

// ---- Events to the result ------------------------------------------------------

// Everything a case-insensitive export runs is inlined into it: a call
// from inside the vector code could leave the upper halves of the 256-bit
// registers in use on return (the compiler keeps a register live across a
// call it knows, and then omits vzeroupper), which slows down SSE code of
// the caller.

// The result from an event mask over two ranges of the strings: bits
// [0, W) stand for bytes [lo, lo + W), bits [W, 2W) for bytes [hi, hi + W),
// lo <= hi. 0 when no event holds a difference.
template <class U, CaseFold F>
[[gnu::always_inline]] inline int32_t resolve(const U* first, const U* second, uint32_t events, std::size_t w, std::size_t lo, std::size_t hi) {
  while (events != 0) {
    const std::size_t k = static_cast<std::size_t>(std::countr_zero(events));
    const std::size_t byte = k < w ? lo + k : hi + (k - w);
    const int32_t diff = foldedDifference<F>(first, second, byte / sizeof(U));
    if constexpr (F == CaseFold::Latin) return diff;  // an event is a difference
    if (diff != 0) return diff;
    // Both bits of the unit: it is done.
    events &= ~(((1u << sizeof(U)) - 1) << (k & ~(sizeof(U) - 1)));
  }
  return 0;
}

// The 32-byte blocks at byte offsets lo and hi (lo <= hi <= lo + 32), in
// that order, with one test for both; 0 when no event holds a difference.
template <class U, CaseFold F>
[[gnu::always_inline]] inline int32_t blockPair(const U* first, const U* second, std::size_t lo, std::size_t hi) {
  const auto at = [](const U* p, std::size_t byte) {
    return reinterpret_cast<const U*>(reinterpret_cast<const uint8_t*>(p) + byte);
  };
  const __m256i k0 = keptLanes<U>(at(first, lo), at(second, lo));
  const __m256i k1 = keptLanes<U>(at(first, hi), at(second, hi));
  if (byteMask(_mm256_and_si256(k0, k1)) == kAllKept) [[likely]]
    return 0;
  // Both masks before any look-up: no vector stays live from here on.
  const uint32_t e0 = ~byteMask(k0), e1 = ~byteMask(k1);
  if (const int32_t d = resolve<U, F>(first, second, e0, kBlockBytes, lo, lo); d != 0) return d;
  return resolve<U, F>(first, second, e1, kBlockBytes, hi, hi);
}

// Strings of more than 64 bytes: pairs of blocks going up, then one pair
// that ends at the end. Inline too: a call would make every export save
// registers and align its stack for it, on the short paths as well.
template <class U, CaseFold F>
[[gnu::always_inline]] inline int32_t longCompare(const U* first, const U* second, std::size_t bytes) {
  constexpr std::size_t kPair = 2 * kBlockBytes;
  std::size_t i = 0;
  for (; bytes - i >= kPair; i += kPair)
    if (const int32_t d = blockPair<U, F>(first, second, i, i + kBlockBytes); d != 0) [[unlikely]]
      return d;
  if (i < bytes) return blockPair<U, F>(first, second, bytes - kPair, bytes - kBlockBytes);
  return 0;
}

template <class U, CaseFold F>
[[gnu::always_inline]] inline int32_t caselessOf(const U* first, const U* second, int32_t len) {
  const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(U);
  const auto* a = reinterpret_cast<const uint8_t*>(first);
  const auto* b = reinterpret_cast<const uint8_t*>(second);
  if (bytes <= kPairMaxBytes) [[likely]] {
    if (bytes >= 16) {
      // Both halves in one 256-bit register: one fold test for the pair.
      const std::size_t last = bytes - 16;
      const auto pair = [last](const uint8_t* p) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + last)), 1);
      };
      const uint32_t events = ~byteMask(foldEqual<U>(pair(a), pair(b)));
      return events ? resolve<U, F>(first, second, events, 16, 0, last) : 0;
    }
    if (bytes >= 8) {
      const uint32_t events = events128<U>(pairOf<8>(a, bytes), pairOf<8>(b, bytes));
      return events ? resolve<U, F>(first, second, events, 8, 0, bytes - 8) : 0;
    }
    if (bytes >= kWordBytes) {
      const uint32_t events = events128<U>(pairOf<4>(a, bytes), pairOf<4>(b, bytes)) & 0xFFu;
      return events ? resolve<U, F>(first, second, events, 4, 0, bytes - 4) : 0;
    }
    for (int32_t i = 0; i < len; ++i)
      if (const int32_t d = foldedDifference<F>(first, second, static_cast<std::size_t>(i)); d != 0) return d;
    return 0;
  }
  if (bytes <= 2 * kBlockBytes) return blockPair<U, F>(first, second, 0, bytes - kBlockBytes);
  return longCompare<U, F>(first, second, bytes);
}

}  // namespace

// The entry is the kernel that the family header declares: defined without
// `inline`, since other units call it through that declaration (an explicit
// instantiation below), and inlined into the frame, which the build compiles
// after this file in one unit. GCC warns that a function not declared inline
// might not be inlinable; here its body is always visible.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

template <class U, CaseFold F>
[[gnu::always_inline]] int32_t compareIgnoreCase(const U* first, const U* second, int32_t len) {
  return caselessOf<U, F>(first, second, len);
}

#pragma GCC diagnostic pop

template int32_t compareIgnoreCase<uint8_t, CaseFold::Latin>(const uint8_t*, const uint8_t*, int32_t);
template int32_t compareIgnoreCase<uint16_t, CaseFold::Latin>(const uint16_t*, const uint16_t*, int32_t);
template int32_t compareIgnoreCase<uint16_t, CaseFold::Table>(const uint16_t*, const uint16_t*, int32_t);

}  // namespace nuq::v2
