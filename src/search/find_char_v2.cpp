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

#include "frame/lanes_v2.h"
#include "search/find_char.h"

namespace nuq::v2 {
namespace {

// Bit 2k (and 2k+1 for 16-bit elements) of the mask is set when element k
// of the block at p equals the value.
template <class U>
inline uint32_t matchMask(const U* p, __m256i value) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(equalLanes(p, value)));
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
