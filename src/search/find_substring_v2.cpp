// Substring search kernels of the v2 variant.
//
// Assumptions: AVX2 (256-bit byte and 16-bit lane compares, vpmovmskb,
// vptest), BMI1 (tzcnt) and BMI2 (bzhi); the caller has tested the pointers
// and lengths of 0 or more. 16-bit strings may start at an odd address:
// every load is an unaligned one, so any element address works.
//
// Core algorithm: with n source and m pattern elements the candidates are
// 0 to n - m. A block is the 32 bytes (32 or 16 candidates) starting at
// candidate c. Compare the block at c with the broadcast first pattern
// element and the block at c + m - 1 with the broadcast last one; the AND
// of both, as a mask (one bit per candidate), marks the candidates whose
// first and last elements match. Those are then compared in full, lowest
// first forwards and highest first backwards, 32 bytes per step with an
// overlapping last step, or with two overlapping loads of 16, 8, 4 or 2
// bytes for shorter patterns. Forwards the blocks go up from 0 and the last
// one ends at the last candidate, its part already tried masked off;
// backwards they go down from the last candidate and the last one starts at
// 0. Fewer candidates than one block go through the plain candidate loop.
// No load reaches outside [src, src + n) or [pat, pat + m).
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "search/find_substring.h"

namespace nuq::v2 {
namespace {

constexpr int32_t kBlockBytes = 32;  // one 256-bit register

template <class U>
inline constexpr int32_t kBlock = kBlockBytes / sizeof(U);  // candidates per block

// One mask bit per candidate: bit sizeof(U) * k for candidate k of a block.
// The compare sets both bits of a 16-bit lane; keeping the low one lets the
// candidates be taken one at a time.
template <class U>
inline constexpr uint32_t kCandidateBits = sizeof(U) == 1 ? 0xFFFFFFFFu : 0x55555555u;

template <class U>
inline __m256i broadcast(U value) {
  if constexpr (sizeof(U) == 1)
    return _mm256_set1_epi8(static_cast<char>(value));
  else
    return _mm256_set1_epi16(static_cast<short>(value));
}

template <class U>
inline __m256i equalLanes(__m256i a, __m256i b) {
  if constexpr (sizeof(U) == 1)
    return _mm256_cmpeq_epi8(a, b);
  else
    return _mm256_cmpeq_epi16(a, b);
}

inline __m256i load32(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
inline __m128i load16(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// The first-and-last-element filter of the pattern.
template <class U>
struct Filter {
  __m256i first;
  __m256i last;
  int32_t lastAt;  // m - 1

  // Mask of the candidates c .. c + kBlock - 1 whose first and last
  // elements match; all of them must be candidates (c + kBlock - 1 <= n - m),
  // so both loads end inside the source.
  uint32_t candidates(const U* src, int32_t c) const {
    const __m256i f = equalLanes<U>(load32(src + c), first);
    const __m256i l = equalLanes<U>(load32(src + c + lastAt), last);
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(f, l))) & kCandidateBits<U>;
  }
};

template <class T>
inline T loadAs(const uint8_t* p) {
  T v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// Two overlapping loads of T from each side cover 1 to 2 * sizeof(T) bytes
// from a and b, the second ending at a + bytes.
template <class T>
inline bool equalEnds(const uint8_t* a, const uint8_t* b, int32_t bytes) {
  return loadAs<T>(a) == loadAs<T>(b) && loadAs<T>(a + bytes - sizeof(T)) == loadAs<T>(b + bytes - sizeof(T));
}

// a[0..bytes) == b[0..bytes), reading only inside both ranges.
inline bool bytesEqual(const uint8_t* a, const uint8_t* b, int32_t bytes) {
  if (bytes >= kBlockBytes) {
    // Whole blocks while more than one remains, then the block ending at
    // `bytes`, which overlaps the one before unless bytes is a multiple of 32.
    int32_t i = 0;
    for (; bytes - i > kBlockBytes; i += kBlockBytes) {
      const __m256i x = _mm256_xor_si256(load32(a + i), load32(b + i));
      if (!_mm256_testz_si256(x, x)) return false;
    }
    const __m256i x = _mm256_xor_si256(load32(a + bytes - kBlockBytes), load32(b + bytes - kBlockBytes));
    return _mm256_testz_si256(x, x);
  }
  if (bytes >= 16) {
    const __m128i x = _mm_xor_si128(load16(a), load16(b));
    const __m128i y = _mm_xor_si128(load16(a + bytes - 16), load16(b + bytes - 16));
    const __m128i z = _mm_or_si128(x, y);
    return _mm_testz_si128(z, z);
  }
  if (bytes >= 8) return equalEnds<uint64_t>(a, b, bytes);
  if (bytes >= 4) return equalEnds<uint32_t>(a, b, bytes);
  if (bytes >= 2) return equalEnds<uint16_t>(a, b, bytes);
  return bytes == 0 || a[0] == b[0];
}

// Candidate c holds the whole pattern. Its first and last elements are
// known equal already; the full compare is simply the cheapest form.
template <class U>
inline bool holds(const U* src, int32_t c, const U* pat, int32_t m) {
  return bytesEqual(reinterpret_cast<const uint8_t*>(src + c), reinterpret_cast<const uint8_t*>(pat),
                    m * static_cast<int32_t>(sizeof(U)));
}

// Fewer candidates than one block: each in order, first and last element,
// then the rest.
template <class U>
inline bool holdsPlain(const U* src, int32_t c, const U* pat, int32_t m) {
  return src[c] == pat[0] && src[c + m - 1] == pat[m - 1] && holds(src, c, pat, m);
}

// Lowest candidate of the mask taken from block c that holds the pattern,
// or -1.
template <class U>
inline int32_t lowestHolding(uint32_t mask, const U* src, int32_t c, const U* pat, int32_t m) {
  for (; mask != 0; mask = _blsr_u32(mask)) {
    const int32_t k = c + static_cast<int32_t>(std::countr_zero(mask) / sizeof(U));
    if (holds(src, k, pat, m)) return k;
  }
  return -1;
}

// Highest candidate of the mask taken from block c that holds the pattern,
// or -1.
template <class U>
inline int32_t highestHolding(uint32_t mask, const U* src, int32_t c, const U* pat, int32_t m) {
  while (mask != 0) {
    const uint32_t bit = 31u - static_cast<uint32_t>(std::countl_zero(mask));
    const int32_t k = c + static_cast<int32_t>(bit / sizeof(U));
    if (holds(src, k, pat, m)) return k;
    mask = _bzhi_u32(mask, bit);  // the bits below this candidate's
  }
  return -1;
}

}  // namespace

template <class U>
int32_t findSubstringForward(const U* src, int32_t n, const U* pat, int32_t m) {
  constexpr int32_t E = kBlock<U>;
  if (m == 0 || m > n) return -1;
  const int32_t count = n - m + 1;  // candidates
  if (count < E) {
    for (int32_t c = 0; c < count; ++c)
      if (holdsPlain(src, c, pat, m)) return c;
    return -1;
  }
  const Filter<U> filter{broadcast(pat[0]), broadcast(pat[m - 1]), m - 1};
  int32_t c = 0;
  // Two blocks per pass, with one branch while neither holds a candidate.
  for (; count - c >= 2 * E; c += 2 * E) {
    const uint32_t mask0 = filter.candidates(src, c);
    const uint32_t mask1 = filter.candidates(src, c + E);
    if ((mask0 | mask1) != 0) {
      int32_t k = lowestHolding(mask0, src, c, pat, m);
      if (k < 0) k = lowestHolding(mask1, src, c + E, pat, m);
      if (k >= 0) return k;
    }
  }
  if (count - c >= E) {
    if (const uint32_t mask = filter.candidates(src, c)) {
      const int32_t k = lowestHolding(mask, src, c, pat, m);
      if (k >= 0) return k;
    }
    c += E;
  }
  if (c < count) {
    // The block ending at the last candidate starts 1 to E - 1 candidates
    // below c; those have been tried and are masked off.
    const int32_t base = count - E;
    const uint32_t tried = (1u << ((c - base) * sizeof(U))) - 1;
    if (const uint32_t mask = filter.candidates(src, base) & ~tried) return lowestHolding(mask, src, base, pat, m);
  }
  return -1;
}

template <class U>
int32_t findSubstringBackward(const U* src, int32_t n, const U* pat, int32_t m) {
  constexpr int32_t E = kBlock<U>;
  if (m == 0 || m > n) return -1;
  int32_t top = n - m + 1;  // candidates [0, top) not yet tried
  if (top < E) {
    for (int32_t c = top - 1; c >= 0; --c)
      if (holdsPlain(src, c, pat, m)) return c;
    return -1;
  }
  const Filter<U> filter{broadcast(pat[0]), broadcast(pat[m - 1]), m - 1};
  // Two blocks per pass, with one branch while neither holds a candidate.
  for (; top >= 2 * E; top -= 2 * E) {
    const uint32_t mask1 = filter.candidates(src, top - E);
    const uint32_t mask0 = filter.candidates(src, top - 2 * E);
    if ((mask0 | mask1) != 0) {
      int32_t k = highestHolding(mask1, src, top - E, pat, m);
      if (k < 0) k = highestHolding(mask0, src, top - 2 * E, pat, m);
      if (k >= 0) return k;
    }
  }
  if (top >= E) {
    if (const uint32_t mask = filter.candidates(src, top - E)) {
      const int32_t k = highestHolding(mask, src, top - E, pat, m);
      if (k >= 0) return k;
    }
    top -= E;
  }
  if (top > 0) {
    // The block starting at 0 reaches 1 to E - 1 candidates above top;
    // those have been tried and are masked off.
    if (const uint32_t mask = _bzhi_u32(filter.candidates(src, 0), static_cast<uint32_t>(top * sizeof(U))))
      return highestHolding(mask, src, 0, pat, m);
  }
  return -1;
}

template int32_t findSubstringForward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findSubstringForward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t findSubstringBackward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findSubstringBackward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);

}  // namespace nuq::v2
