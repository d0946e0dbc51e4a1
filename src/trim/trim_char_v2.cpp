// Single-character trim kernels of the v2 variant: the leading and trailing
// scans, and the in-place trim's move of the kept part.
//
// Assumptions: AVX2 (256-bit compares of 8-bit and 16-bit lanes, vpmovmskb,
// unaligned 256-bit loads and stores), SSE2 for 16-byte moves, BMI1
// (tzcnt, lzcnt for the highest bit). The caller has tested the pointers
// and the length; the move gets dst <= src inside one buffer. 16-bit
// strings may start at an odd address: every vector access is unaligned.
//
// Core algorithm:
//  - Scans: a block is 32 bytes (32 or 16 elements). Compare a block with
//    the broadcast trim character; the inverted byte mask (two bits per
//    16-bit element) marks the elements that differ, its lowest bit is the
//    first kept element of the block, its highest the last. The leading
//    scan checks the block at the start, goes on from the next 32-byte
//    boundary four blocks per pass, then block by block, and ends with the
//    block that ends exactly at the string's end; the trailing scan does
//    the same from the end down. Blocks overlap only over elements already
//    found equal to the trim character, so the element found is the one a
//    plain element loop finds. Ranges of up to two passes take the short
//    walks of the single-element search (search/find_char_v2.h), which look
//    for the first or last element that differs from the character: inline,
//    so that they compile into the export, with the block loops out of line.
//  - Move: ascending steps of 128, 32, 16, 8, 4, 2 and 1 bytes, each step
//    loading all its bytes before storing them, and no step going back over
//    bytes already moved. With the destination at or below the source a
//    store then only reaches bytes that are already loaded, so the result
//    is that of an ascending element-by-element copy for any overlap, and
//    exactly the m kept elements at the destination are written, each once.
#include "trim/trim_char.h"

#include "frame/lanes_v2.h"
#include "search/find_char_v2.h"

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

namespace nuq::v2 {
namespace {

constexpr int32_t kBlocksPerPass = 4;

// Bit 2k (and 2k+1 for 16-bit elements) set where element k of the lanes
// differs from the trim character.
inline uint32_t differMask(__m256i eq) { return ~static_cast<uint32_t>(_mm256_movemask_epi8(eq)); }

template <class U>
inline uint32_t differMask(const U* p, __m256i c) {
  return differMask(equalLanes(p, c));
}

using Byte = unsigned char;

// One ascending step of T bytes: load, then store.
template <class T>
inline void moveStep(const Byte* s, Byte* d) {
  T v;
  __builtin_memcpy(&v, s, sizeof v);
  __builtin_memcpy(d, &v, sizeof v);
}

inline __m256i load32(const Byte* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store32(Byte* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

}  // namespace

namespace {

// The block loops, for ranges longer than two passes (and, as they are
// written, for any range of one block or more).
template <class U>
[[gnu::noinline]] int32_t leadingInBlocks(const U* src, int32_t n, U c) {
  constexpr int32_t E = kBlock<U>;
  const __m256i v = broadcast(c);
  if (uint32_t m = differMask(src, v)) return firstIn<U>(m);
  // Elements [0, i) equal c; i is at most one block, so the aligned blocks
  // behind may overlap the first one, never skip past it.
  int32_t i = elementsToBoundary(src);
  for (; n - i >= kBlocksPerPass * E; i += kBlocksPerPass * E) {
    const __m256i e0 = equalLanes(src + i, v);
    const __m256i e1 = equalLanes(src + i + E, v);
    const __m256i e2 = equalLanes(src + i + 2 * E, v);
    const __m256i e3 = equalLanes(src + i + 3 * E, v);
    const __m256i all = _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3));
    if (differMask(all) != 0) {
      if (uint32_t m = differMask(e0)) return i + firstIn<U>(m);
      if (uint32_t m = differMask(e1)) return i + E + firstIn<U>(m);
      if (uint32_t m = differMask(e2)) return i + 2 * E + firstIn<U>(m);
      return i + 3 * E + firstIn<U>(differMask(e3));
    }
  }
  for (; n - i >= E; i += E)
    if (uint32_t m = differMask(src + i, v)) return i + firstIn<U>(m);
  // The last block ends at n and starts at or before i, inside the string.
  if (i < n)
    if (uint32_t m = differMask(src + n - E, v)) return n - E + firstIn<U>(m);
  return n;
}

template <class U>
[[gnu::noinline]] int32_t keptInBlocks(const U* src, int32_t n, U c) {
  constexpr int32_t E = kBlock<U>;
  // Some element differs from c, so every path below finds one.
  const __m256i v = broadcast(c);
  if (uint32_t m = differMask(src + n - E, v)) return n - E + lastIn<U>(m) + 1;
  // Elements [j, n) equal c; j is at most one block below n, so the aligned
  // blocks below may overlap the last one, never skip past it.
  int32_t j = n - elementsFromBoundary(src + n);
  for (; j >= kBlocksPerPass * E; j -= kBlocksPerPass * E) {
    const __m256i e3 = equalLanes(src + j - E, v);
    const __m256i e2 = equalLanes(src + j - 2 * E, v);
    const __m256i e1 = equalLanes(src + j - 3 * E, v);
    const __m256i e0 = equalLanes(src + j - 4 * E, v);
    const __m256i all = _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3));
    if (differMask(all) != 0) {
      if (uint32_t m = differMask(e3)) return j - E + lastIn<U>(m) + 1;
      if (uint32_t m = differMask(e2)) return j - 2 * E + lastIn<U>(m) + 1;
      if (uint32_t m = differMask(e1)) return j - 3 * E + lastIn<U>(m) + 1;
      return j - 4 * E + lastIn<U>(differMask(e0)) + 1;
    }
  }
  for (; j >= E; j -= E)
    if (uint32_t m = differMask(src + j - E, v)) return j - E + lastIn<U>(m) + 1;
  // The first block starts at 0 and ends at or behind j; the element that
  // differs lies in it.
  return lastIn<U>(differMask(src, v)) + 1;
}

}  // namespace

// The entries (the short walks inline, the loops called) are the kernels
// that the family header declares: defined without `inline`, since other
// units call them through that declaration (an explicit instantiation
// below), and inlined into the frame, which the build compiles after this
// file in one unit. GCC warns that a function not declared inline might not
// be inlinable; here its body is always visible.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

template <class U>
[[gnu::always_inline]] int32_t leadingCount(const U* src, int32_t n, U c) {
  const ValueWalk<U, false> w{c};
  // Beyond the short walks the first block, inline: the leading part of a
  // long string is seldom longer.
  const int32_t i = firstInWalk(src, n, w, [=] {
    if (const uint32_t m = w.blockHits(src)) return firstIn<U>(m);
    return leadingInBlocks(src, n, c);
  });
  return i < 0 ? n : i;
}

template <class U>
[[gnu::always_inline]] int32_t keptLength(const U* src, int32_t n, U c) {
  // Some element differs from c: the walk always finds one.
  return lastInWalk(src, n, ValueWalk<U, false>{c}, [=] {
           // Beyond the short walks the last block, inline. The character
           // passes through an empty asm, so that its broadcast is made here
           // and not kept from the leading scan across that scan's call (in
           // memory, on a stack the export would then have to realign).
           constexpr int32_t E = kBlock<U>;
           uint32_t opaque = c;
           asm("" : "+r"(opaque));
           const ValueWalk<U, false> w{static_cast<U>(opaque)};
           if (const uint32_t m = w.blockHits(src + n - E)) return n - E + lastIn<U>(m);
           return keptInBlocks(src, n, c) - 1;
         }) + 1;
}

#pragma GCC diagnostic pop

template <class U>
void moveKept(const U* src, U* dst, int32_t m) {
  const Byte* s = reinterpret_cast<const Byte*>(src);
  Byte* d = reinterpret_cast<Byte*>(dst);
  // In size_t: 2^30 16-bit elements already have more bytes than int32_t holds.
  std::size_t n = static_cast<std::size_t>(m) * sizeof(U);
  // Four loads before four stores: the stores reach at most the bytes just
  // loaded, never the ones the next pass loads.
  for (; n >= 4 * kBlockBytes; s += 4 * kBlockBytes, d += 4 * kBlockBytes, n -= 4 * kBlockBytes) {
    const __m256i a = load32(s);
    const __m256i b = load32(s + kBlockBytes);
    const __m256i e = load32(s + 2 * kBlockBytes);
    const __m256i f = load32(s + 3 * kBlockBytes);
    store32(d, a);
    store32(d + kBlockBytes, b);
    store32(d + 2 * kBlockBytes, e);
    store32(d + 3 * kBlockBytes, f);
  }
  for (; n >= kBlockBytes; s += kBlockBytes, d += kBlockBytes, n -= kBlockBytes) store32(d, load32(s));
  // The last 0 to 31 bytes by the bits of the count, largest first.
  if (n & 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    s += 16;
    d += 16;
  }
  if (n & 8) {
    moveStep<uint64_t>(s, d);
    s += 8;
    d += 8;
  }
  if (n & 4) {
    moveStep<uint32_t>(s, d);
    s += 4;
    d += 4;
  }
  if (n & 2) {
    moveStep<uint16_t>(s, d);
    s += 2;
    d += 2;
  }
  if (n & 1) *d = *s;
}

template int32_t leadingCount<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t leadingCount<uint16_t>(const uint16_t*, int32_t, uint16_t);
template int32_t keptLength<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t keptLength<uint16_t>(const uint16_t*, int32_t, uint16_t);
template void moveKept<uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void moveKept<uint16_t>(const uint16_t*, uint16_t*, int32_t);

}  // namespace nuq::v2
