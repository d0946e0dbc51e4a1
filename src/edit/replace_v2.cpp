// Character replacement kernel of the v2 variant.
//
// Assumptions:
//  - AVX2: unaligned 256-bit loads and stores, compares of 8-bit and
//    16-bit lanes, the byte blend; SSE4.1 for the same on 16, 8 and 4
//    bytes. The compiler closes every function that uses 256-bit registers
//    with vzeroupper; below 32 bytes none is used.
//  - The caller has tested the pointers and passes a length of 0 or more.
//    A 16-bit string may start at an odd address.
//
// Core algorithm:
//  - A destination that starts above the source and inside its range goes
//    element by element, upwards, each source element read just before its
//    destination element is written: its result repeats the first elements
//    (an element is read after a lower one has overwritten it).
//  - Every other layout (apart, touching, the same range, or a destination
//    starting below the source) takes the vector path: ascending steps of
//    four 32-byte blocks, then single blocks, then 16, 8 and 4 bytes and
//    the last one to three elements; each step loads its whole source
//    range, compares it lane by lane with the old value and stores the
//    blend of the new value (where equal) and the loaded elements. No step
//    goes back over elements already done, so with the destination at or
//    below the source a store reaches only source bytes already loaded:
//    the result is that of the ascending element pass, and every
//    destination element is written once.
//  - Below 32 bytes only the 16, 8, 4-byte and element steps run, inline in
//    the frame (the entry is an inline function; the loops are out of line).
//  - No byte outside the two ranges is read or written.
#include "edit/replace.h"
#include "frame/lanes_v2.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace nuq::v2 {
namespace {

using Byte = unsigned char;

constexpr std::size_t kPassBytes = 4 * kBlockBytes;

inline uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The new value where a lane equals the old value, the lane otherwise.
template <class U>
inline __m256i replaced(__m256i v, __m256i oldLanes, __m256i newLanes) {
  const __m256i eq = sizeof(U) == 1 ? _mm256_cmpeq_epi8(v, oldLanes) : _mm256_cmpeq_epi16(v, oldLanes);
  return _mm256_blendv_epi8(v, newLanes, eq);
}
template <class U>
inline __m128i replaced(__m128i v, __m128i oldLanes, __m128i newLanes) {
  const __m128i eq = sizeof(U) == 1 ? _mm_cmpeq_epi8(v, oldLanes) : _mm_cmpeq_epi16(v, oldLanes);
  return _mm_blendv_epi8(v, newLanes, eq);
}

// The value in every lane of 16 bytes (no 256-bit register on the short
// path, so the upper state stays clean there).
template <class U>
inline __m128i broadcast16(U value) {
  if constexpr (sizeof(U) == 1)
    return _mm_set1_epi8(static_cast<char>(value));
  else
    return _mm_set1_epi16(static_cast<short>(value));
}

inline __m256i load32(const Byte* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store32(Byte* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The last 0 to 31 bytes: 16, 8 and 4 bytes by the bits of the count,
// then the one to three elements left; lanes of 16 bytes only.
template <class U>
inline void replaceTail(const Byte* s, Byte* d, std::size_t n, __m128i oldHalf, __m128i newHalf, U oldValue,
                        U newValue) {
  if (n & 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), replaced<U>(v, oldHalf, newHalf));
    s += 16;
    d += 16;
  }
  if (n & 8) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), replaced<U>(v, oldHalf, newHalf));
    s += 8;
    d += 8;
  }
  if (n & 4) {
    uint32_t w;
    __builtin_memcpy(&w, s, sizeof w);
    w = static_cast<uint32_t>(_mm_cvtsi128_si32(replaced<U>(_mm_cvtsi32_si128(static_cast<int>(w)), oldHalf, newHalf)));
    __builtin_memcpy(d, &w, sizeof w);
    s += 4;
    d += 4;
  }
  replaceElems(reinterpret_cast<const U*>(s), reinterpret_cast<U*>(d), 0, static_cast<int32_t>((n & 3) / sizeof(U)),
               oldValue, newValue);
}

// From 32 bytes on: ascending steps of four 32-byte blocks, then single
// blocks, then the tail. Out of line, so that the short path inlines into
// the frame without it; aligned to 64 bytes, which puts the loop on the
// start of a line (straddling two more lines it ran about 15% slower at
// 4 KiB).
template <class U>
[[gnu::noinline, gnu::aligned(64)]] void replaceLong(const Byte* s, Byte* d, std::size_t n, U oldValue, U newValue) {
  const __m256i oldLanes = broadcast(oldValue);
  const __m256i newLanes = broadcast(newValue);
  // Four loads before four stores: the stores reach at most the bytes just
  // loaded, never the ones the next step loads.
  for (; n >= kPassBytes; s += kPassBytes, d += kPassBytes, n -= kPassBytes) {
    const __m256i a = load32(s);
    const __m256i b = load32(s + kBlockBytes);
    const __m256i c = load32(s + 2 * kBlockBytes);
    const __m256i e = load32(s + 3 * kBlockBytes);
    store32(d, replaced<U>(a, oldLanes, newLanes));
    store32(d + kBlockBytes, replaced<U>(b, oldLanes, newLanes));
    store32(d + 2 * kBlockBytes, replaced<U>(c, oldLanes, newLanes));
    store32(d + 3 * kBlockBytes, replaced<U>(e, oldLanes, newLanes));
  }
  for (; n >= kBlockBytes; s += kBlockBytes, d += kBlockBytes, n -= kBlockBytes)
    store32(d, replaced<U>(load32(s), oldLanes, newLanes));
  replaceTail<U>(s, d, n, _mm256_castsi256_si128(oldLanes), _mm256_castsi256_si128(newLanes), oldValue, newValue);
}

}  // namespace

// Inline: the build compiles this file in one unit with the frame, which
// then runs the overlap test and the short path without a call.
template <class U>
[[gnu::always_inline]] inline void replaceChar(const U* src, U* dst, int32_t len, U oldValue, U newValue) {
  const uintptr_t sa = addressOf(src);
  const uintptr_t da = addressOf(dst);
  const std::size_t n = static_cast<std::size_t>(len) * sizeof(U);
  if (da > sa && da - sa < n) {
    replaceElems(src, dst, 0, len, oldValue, newValue);
    return;
  }
  const Byte* s = reinterpret_cast<const Byte*>(src);
  Byte* d = reinterpret_cast<Byte*>(dst);
  if (n >= kBlockBytes) return replaceLong<U>(s, d, n, oldValue, newValue);
  replaceTail<U>(s, d, n, broadcast16(oldValue), broadcast16(newValue), oldValue, newValue);
}

template void replaceChar<uint8_t>(const uint8_t*, uint8_t*, int32_t, uint8_t, uint8_t);
template void replaceChar<uint16_t>(const uint16_t*, uint16_t*, int32_t, uint16_t, uint16_t);

}  // namespace nuq::v2
