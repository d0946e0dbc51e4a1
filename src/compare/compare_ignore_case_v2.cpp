// Case-insensitive comparison kernel of the v2 variant.
//
// Assumptions: AVX2 (256-bit lane compares, unsigned minimum, vpmovmskb) and
// BMI1 (tzcnt); the caller has tested the pointers and a length of 0 or more.
// 16-bit strings may start at odd addresses: every load is an unaligned one.
//
// Core algorithm: a block is 32 bytes (32 or 16 units). Both blocks are
// folded in registers, Latin-wise: a unit u with u - 'A' <= 25 (unsigned,
// the whole unit) gains the case distance 0x20. The table folding agrees
// with that on units below 0x80 and there only, so for it a unit pair where
// either unit is 0x80 or more also counts as an event. The block's event
// mask has two bits per 16-bit unit, one per 8-bit unit; from its lowest
// event the plain fold loop takes over up to the block's end, so the result
// is always fold(first[i]) - fold(second[i]) computed exactly as the plain
// loop computes it. The last block ends at the string's end; its events
// below the units already done are masked off. Strings shorter than one
// block run the plain loop. Nothing outside either string is read.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "case/case_lanes_v2.h"
#include "case/case_props.h"
#include "case/latin_letters.h"
#include "compare/compare_ignore_case.h"

namespace nuq::v2 {
namespace {

// Below this every unit folds Latin-wise under the table as well.
constexpr uint16_t kAsciiEnd = 0x80;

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

// The first non-zero folded difference at an index in [from, to), or 0.
template <CaseFold F, class U>
inline int32_t plainFrom(const U* first, const U* second, int32_t from, int32_t to, bool* found) {
  for (int32_t i = from; i < to; ++i) {
    const int32_t diff = foldUnit<F>(loadUnit(first + i)) - foldUnit<F>(loadUnit(second + i));
    if (diff != 0) {
      *found = true;
      return diff;
    }
  }
  return 0;
}

// Latin folding of every lane: the capital letters' lanes gain the case
// distance (their case-distance bit is clear).
template <class U>
inline __m256i foldLatin(__m256i v) {
  return _mm256_or_si256(v, _mm256_and_si256(letterLanes<U>(v, 'A'), broadcast(static_cast<U>(kLatinCaseDistance))));
}

// Event mask of the blocks at a and b: the bits of every unit whose folded
// values may differ (for the table folding, also of every unit pair that
// leaves the range where the Latin folding is the table's).
template <class U, CaseFold F>
inline uint32_t eventMask(const U* a, const U* b) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i eq = _mm256_cmpeq_epi8(foldLatin<U>(x), foldLatin<U>(y));
  uint32_t events = ~static_cast<uint32_t>(_mm256_movemask_epi8(eq));
  if constexpr (F == CaseFold::Table) {
    const __m256i high = _mm256_and_si256(_mm256_or_si256(x, y), broadcast(static_cast<U>(~(kAsciiEnd - 1))));
    const __m256i ascii = _mm256_cmpeq_epi16(high, _mm256_setzero_si256());
    events |= ~static_cast<uint32_t>(_mm256_movemask_epi8(ascii));
  }
  return events;
}

}  // namespace

template <class U, CaseFold F>
int32_t compareIgnoreCase(const U* first, const U* second, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  bool found = false;
  if (len < E) return plainFrom<F>(first, second, 0, len, &found);

  int32_t i = 0;
  for (; len - i >= E; i += E) {
    if (uint32_t m = eventMask<U, F>(first + i, second + i)) {
      const int32_t diff = plainFrom<F>(first, second, i + std::countr_zero(m) / int32_t{sizeof(U)}, i + E, &found);
      if (found) return diff;
    }
  }
  if (i < len) {
    // The last block ends at len; its units below i are done already.
    const int32_t last = len - E;
    const uint32_t m = eventMask<U, F>(first + last, second + last) & (~0u << ((i - last) * sizeof(U)));
    if (m) return plainFrom<F>(first, second, last + std::countr_zero(m) / int32_t{sizeof(U)}, len, &found);
  }
  return 0;
}

template int32_t compareIgnoreCase<uint8_t, CaseFold::Latin>(const uint8_t*, const uint8_t*, int32_t);
template int32_t compareIgnoreCase<uint16_t, CaseFold::Latin>(const uint16_t*, const uint16_t*, int32_t);
template int32_t compareIgnoreCase<uint16_t, CaseFold::Table>(const uint16_t*, const uint16_t*, int32_t);

}  // namespace nuq::v2
