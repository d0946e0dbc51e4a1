// Single-element search kernels of the v2 variant.
//
// Assumptions: AVX2 (256-bit byte and 16-bit lane compares, vpmovmskb) and
// BMI1 (tzcnt); the caller has tested the pointers and a length of 0 or
// more. 16-bit strings may start at an odd address: every load is an
// unaligned one, so any element address works.
//
// Core algorithm: a block is 32 bytes (32 or 16 elements). Compare a block
// with the broadcast value and turn the lanes into a 32-bit mask, one bit
// per byte (two per 16-bit element); the lowest set bit (tzcnt) is the
// first match of the block, the highest (bit scan reverse) the last.
//   Forward: check the block at the start, then continue at the first
//   32-byte aligned block behind it (when the element size allows it), two
//   blocks per pass, one more block, and for the rest one block that ends
//   exactly at the string's end. Blocks overlap only where the part checked
//   twice holds no match, so the first bit found is the lowest match.
//   Backward: the same from the end down, the last block starting at 0.
// Strings shorter than one block run the plain element loop. No load
// reaches outside [src, src + len).
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "search/find_char.h"

namespace nuq::v2 {
namespace {

constexpr std::uintptr_t kBlockBytes = 32;  // one 256-bit register

template <class U>
inline constexpr int32_t kBlock = kBlockBytes / sizeof(U);  // elements per block

// Bit 2k (and 2k+1 for 16-bit elements) of the mask is set when element k
// of the block at p equals the value.
template <class U>
inline uint32_t matchMask(const U* p, __m256i value) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i eq;
  if constexpr (sizeof(U) == 1)
    eq = _mm256_cmpeq_epi8(v, value);
  else
    eq = _mm256_cmpeq_epi16(v, value);
  return static_cast<uint32_t>(_mm256_movemask_epi8(eq));
}

template <class U>
inline __m256i broadcast(U value) {
  if constexpr (sizeof(U) == 1)
    return _mm256_set1_epi8(static_cast<char>(value));
  else
    return _mm256_set1_epi16(static_cast<short>(value));
}

// Element index of the lowest or highest match in a mask that is not 0.
template <class U>
inline int32_t firstIn(uint32_t mask) {
  return static_cast<int32_t>(std::countr_zero(mask) / sizeof(U));
}
template <class U>
inline int32_t lastIn(uint32_t mask) {
  return static_cast<int32_t>((31 - std::countl_zero(mask)) / sizeof(U));
}

// Elements from p to the next 32-byte boundary (p itself excluded), or a
// whole block where no element lies on such a boundary (a 16-bit string at
// an odd address).
template <class U>
inline int32_t elementsToBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0) return kBlock<U>;
  return static_cast<int32_t>((kBlockBytes - a % kBlockBytes) / sizeof(U));
}

// Elements from the last 32-byte boundary before p (p itself excluded) to p,
// or a whole block where no element lies on such a boundary.
template <class U>
inline int32_t elementsFromBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0 || a % kBlockBytes == 0) return kBlock<U>;
  return static_cast<int32_t>((a % kBlockBytes) / sizeof(U));
}

}  // namespace

template <class U>
int32_t findCharForward(const U* src, int32_t len, U value) {
  constexpr int32_t E = kBlock<U>;
  if (len < E) {
    for (int32_t i = 0; i < len; ++i)
      if (src[i] == value) return i;
    return -1;
  }
  const __m256i v = broadcast(value);
  if (uint32_t m = matchMask(src, v)) return firstIn<U>(m);
  // Elements [0, i) hold no match. i is at most one block, so the aligned
  // blocks that follow may overlap the first one, never skip past it.
  int32_t i = elementsToBoundary(src);
  for (; len - i >= 2 * E; i += 2 * E) {
    const uint32_t m0 = matchMask(src + i, v);
    const uint32_t m1 = matchMask(src + i + E, v);
    if (m0 | m1) return m0 ? i + firstIn<U>(m0) : i + E + firstIn<U>(m1);
  }
  if (len - i >= E) {
    if (uint32_t m = matchMask(src + i, v)) return i + firstIn<U>(m);
    i += E;
  }
  if (i < len) {
    // The last block ends at len and starts at or before i, inside the string.
    if (uint32_t m = matchMask(src + len - E, v)) return len - E + firstIn<U>(m);
  }
  return -1;
}

template <class U>
int32_t findCharBackward(const U* src, int32_t len, U value) {
  constexpr int32_t E = kBlock<U>;
  if (len < E) {
    for (int32_t i = len - 1; i >= 0; --i)
      if (src[i] == value) return i;
    return -1;
  }
  const __m256i v = broadcast(value);
  if (uint32_t m = matchMask(src + len - E, v)) return len - E + lastIn<U>(m);
  // Elements [j, len) hold no match. j is at most one block below len, so
  // the aligned blocks below may overlap the last one, never skip past it.
  int32_t j = len - elementsFromBoundary(src + len);
  for (; j >= 2 * E; j -= 2 * E) {
    const uint32_t m1 = matchMask(src + j - E, v);
    const uint32_t m0 = matchMask(src + j - 2 * E, v);
    if (m0 | m1) return m1 ? j - E + lastIn<U>(m1) : j - 2 * E + lastIn<U>(m0);
  }
  if (j >= E) {
    if (uint32_t m = matchMask(src + j - E, v)) return j - E + lastIn<U>(m);
    j -= E;
  }
  if (j > 0) {
    // The first block starts at 0 and ends at or behind j, inside the string.
    if (uint32_t m = matchMask(src, v)) return lastIn<U>(m);
  }
  return -1;
}

template int32_t findCharForward<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t findCharForward<uint16_t>(const uint16_t*, int32_t, uint16_t);
template int32_t findCharBackward<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t findCharBackward<uint16_t>(const uint16_t*, int32_t, uint16_t);

}  // namespace nuq::v2
