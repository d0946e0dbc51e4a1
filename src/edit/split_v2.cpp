// Split kernel of the v2 variant: where the next piece ends.
//
// Assumptions: AVX2 (256-bit byte and 16-bit lane compares, vpmovmskb),
// SSE2 for the same on 16, 8 and 4 bytes, BMI1 (tzcnt). The caller passes
// 0 <= at < len. A 16-bit string may start at an odd address: every load
// is unaligned and starts on an element.
//
// Core algorithm: most pieces are short, so the next 32 bytes decide
// nearly every call with one compare and one bit scan:
//  - 32 bytes or more left: the block at the read position; the lowest set
//    bit of its mask is the piece's end. A block without a delimiter hands
//    the rest to the single-element search.
//  - Fewer left, but a source of 32 bytes or more: the source's last block,
//    which ends exactly at the end, its mask shifted down past the bytes in
//    front of the read position.
//  - A source shorter than 32 bytes: two loads of 16, 8 or 4 bytes that
//    cover the rest exactly, the first from the read position, the second
//    ending at the end, their masks combined; one to three bytes one
//    element at a time.
// No load reaches outside [src, src + len).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "edit/split.h"
#include "frame/lanes_v2.h"
#include "search/find_char.h"

namespace nuq::v2 {
namespace {

using Byte = unsigned char;

// Lanes of the n-byte load at p (n = 16, 8 or 4) equal to the value, one
// mask bit per byte, the bits beyond n clear.
template <class U, std::size_t N>
inline uint32_t equalBytes(const Byte* p, __m128i value) {
  __m128i v;
  if constexpr (N == 16) {
    v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  } else if constexpr (N == 8) {
    v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  } else {
    uint32_t w;
    __builtin_memcpy(&w, p, sizeof w);
    v = _mm_cvtsi32_si128(static_cast<int>(w));
  }
  const __m128i eq = sizeof(U) == 1 ? _mm_cmpeq_epi8(v, value) : _mm_cmpeq_epi16(v, value);
  const uint32_t m = static_cast<uint32_t>(_mm_movemask_epi8(eq));
  return N == 16 ? m : m & ((1u << N) - 1);
}

// Mask of the n bytes at p (N <= n <= 2N): the load from p and the one
// ending at p + n, the second's bits moved up to where its bytes lie.
template <class U, std::size_t N>
inline uint32_t coveringMask(const Byte* p, std::size_t n, __m128i value) {
  return equalBytes<U, N>(p, value) | equalBytes<U, N>(p + n - N, value) << (n - N);
}

}  // namespace

template <class U>
int32_t pieceEnd(const U* src, int32_t len, int32_t at, U delimiter) {
  const Byte* const base = reinterpret_cast<const Byte*>(src);
  const std::size_t total = static_cast<std::size_t>(len) * sizeof(U);
  const Byte* const p = base + static_cast<std::size_t>(at) * sizeof(U);
  const std::size_t rest = total - static_cast<std::size_t>(at) * sizeof(U);
  const __m256i value = broadcast(delimiter);
  uint32_t m;
  if (rest >= kBlockBytes) {
    m = static_cast<uint32_t>(_mm256_movemask_epi8(equalLanes(reinterpret_cast<const U*>(p), value)));
    if (m == 0) {
      const int32_t from = at + kBlock<U>;
      const int32_t i = findCharForward(src + from, len - from, delimiter);
      return i < 0 ? len : from + i;
    }
  } else if (total >= kBlockBytes) {
    const U* last = reinterpret_cast<const U*>(base + total - kBlockBytes);
    m = static_cast<uint32_t>(_mm256_movemask_epi8(equalLanes(last, value))) >> (kBlockBytes - rest);
  } else {
    const __m128i half = _mm256_castsi256_si128(value);
    if (rest >= 16)
      m = coveringMask<U, 16>(p, rest, half);
    else if (rest >= 8)
      m = coveringMask<U, 8>(p, rest, half);
    else if (rest >= 4)
      m = coveringMask<U, 4>(p, rest, half);
    else {
      for (int32_t i = at; i < len; ++i)
        if (loadUnit(src + i) == delimiter) return i;
      return len;
    }
  }
  return m != 0 ? at + firstIn<U>(m) : len;
}

template int32_t pieceEnd<uint8_t>(const uint8_t*, int32_t, int32_t, uint8_t);
template int32_t pieceEnd<uint16_t>(const uint16_t*, int32_t, int32_t, uint16_t);

}  // namespace nuq::v2
