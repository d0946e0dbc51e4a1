// Forward byte copy kernels for the v2 processor class: a cached copy with
// 32-byte moves and a streamed copy with non-temporal 32-byte stores.
//
// Assumptions:
//  - AVX (unaligned 256-bit loads and stores, vmovntdq, which needs a
//    32-byte aligned destination), SSE2 for the 16-byte moves, sfence and
//    prefetcht0. The
//    compiler closes every function that uses 256-bit registers with
//    vzeroupper.
//  - The caller has checked the pointers; both ranges hold `bytes` valid
//    bytes and either do not overlap or are exactly the same range.
//
// Core algorithm:
//  - Up to 128 bytes: two (or four) moves of the widest size that fits, the
//    first ones from the start, the last ones ending exactly at the end, so
//    that they overlap in the middle instead of looping over a tail: 1,
//    2+2, 4+4, 8+8, 16+16, 32+32 or 4 x 32 bytes. Every load of a step comes
//    before its stores.
//  - Longer copies: one unaligned 32-byte move at the start, then the
//    destination goes on from its next 32-byte boundary, eight aligned
//    32-byte stores per pass, with the source asked for 1 KiB ahead (never
//    beyond its end); what is left (1 to 256 bytes) goes as 32-byte moves,
//    the last one ending at the end.
//  - The streamed copy runs the same shape with non-temporal stores in the
//    main loop and a store fence behind it.
//  - Bytes copied twice get the same value twice, which is why the ranges
//    may be the same but not otherwise overlap. No step reaches outside
//    either range.
#include "frame/copy_bytes_v2.h"

#include <immintrin.h>

#include <cstdint>

namespace nuq::v2 {
namespace {

using Byte = std::uint8_t;

constexpr std::size_t kVectorBytes = 32;  // one 256-bit register
// Copies up to this size are a fixed set of moves from both ends.
constexpr std::size_t kShortBytes = 4 * kVectorBytes;
// One pass of the main loop: eight 32-byte moves, four cache lines.
constexpr std::size_t kLoopBytes = 8 * kVectorBytes;
constexpr std::size_t kLineBytes = 64;
// The main loop asks for the source lines this far ahead of its loads
// (measured best between 512 and 4096 bytes for copies of about 1 MiB,
// which come from the last-level cache); it never asks for a line behind
// the source's end.
constexpr std::size_t kPrefetchAhead = 1024;

inline std::uintptr_t addressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

inline __m256i load32(const Byte* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store32(Byte* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline void storeAligned32(Byte* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
inline void stream32(Byte* p, __m256i v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }

// Two moves of T bytes, one from the start and one ending at the end of n
// bytes (sizeof(T) <= n <= 2 sizeof(T)); both loads come first.
template <class T>
inline void moveEnds(const Byte* s, Byte* d, std::size_t n) {
  T a, b;
  __builtin_memcpy(&a, s, sizeof a);
  __builtin_memcpy(&b, s + n - sizeof b, sizeof b);
  __builtin_memcpy(d, &a, sizeof a);
  __builtin_memcpy(d + n - sizeof b, &b, sizeof b);
}

inline void moveEnds16(const Byte* s, Byte* d, std::size_t n) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), b);
}

// 0 to kShortBytes bytes.
inline void copyShort(const Byte* s, Byte* d, std::size_t n) {
  if (n <= 16) {
    if (n >= 8) return moveEnds<std::uint64_t>(s, d, n);
    if (n >= 4) return moveEnds<std::uint32_t>(s, d, n);
    if (n >= 2) return moveEnds<std::uint16_t>(s, d, n);
    if (n == 1) *d = *s;
    return;
  }
  if (n <= 32) return moveEnds16(s, d, n);
  if (n <= 2 * kVectorBytes) {
    const __m256i a = load32(s);
    const __m256i b = load32(s + n - kVectorBytes);
    store32(d, a);
    store32(d + n - kVectorBytes, b);
    return;
  }
  const __m256i a = load32(s);
  const __m256i b = load32(s + kVectorBytes);
  const __m256i c = load32(s + n - 2 * kVectorBytes);
  const __m256i e = load32(s + n - kVectorBytes);
  store32(d, a);
  store32(d + kVectorBytes, b);
  store32(d + n - 2 * kVectorBytes, c);
  store32(d + n - kVectorBytes, e);
}

// The last 1 to kLoopBytes bytes [0, n) of a copy of more than
// kShortBytes: 32-byte moves, the last one ending at n (it may start before
// 0, inside what the copy has already done).
inline void copyRest(const Byte* s, Byte* d, std::size_t n) {
  std::size_t i = 0;
  for (; n - i > kVectorBytes; i += kVectorBytes) store32(d + i, load32(s + i));
  store32(d + n - kVectorBytes, load32(s + n - kVectorBytes));
}

// Four 32-byte moves to a 32-byte aligned destination.
template <bool kStream>
inline void move128(const Byte* s, Byte* d) {
  const __m256i a = load32(s);
  const __m256i b = load32(s + kVectorBytes);
  const __m256i c = load32(s + 2 * kVectorBytes);
  const __m256i e = load32(s + 3 * kVectorBytes);
  if constexpr (kStream) {
    stream32(d, a);
    stream32(d + kVectorBytes, b);
    stream32(d + 2 * kVectorBytes, c);
    stream32(d + 3 * kVectorBytes, e);
  } else {
    storeAligned32(d, a);
    storeAligned32(d + kVectorBytes, b);
    storeAligned32(d + 2 * kVectorBytes, c);
    storeAligned32(d + 3 * kVectorBytes, e);
  }
}

// More than kShortBytes bytes. The first 32 bytes go unaligned; the
// destination then steps to its next 32-byte boundary (1 to 32 bytes on),
// which leaves more than 96 bytes, the main loop runs while more than
// kLoopBytes remain, and copyRest finishes.
template <bool kStream>
inline void copyLong(const Byte* s, Byte* d, std::size_t n) {
  store32(d, load32(s));
  const std::size_t skip = kVectorBytes - addressOf(d) % kVectorBytes;
  s += skip;
  d += skip;
  n -= skip;
  for (; n > kLoopBytes; s += kLoopBytes, d += kLoopBytes, n -= kLoopBytes) {
    if (n >= kPrefetchAhead + kLoopBytes) {
      for (std::size_t line = 0; line < kLoopBytes; line += kLineBytes)
        _mm_prefetch(reinterpret_cast<const char*>(s + kPrefetchAhead + line), _MM_HINT_T0);
    }
    move128<kStream>(s, d);
    move128<kStream>(s + kLoopBytes / 2, d + kLoopBytes / 2);
  }
  // Order the non-temporal stores before whatever the caller does next.
  if constexpr (kStream) _mm_sfence();
  copyRest(s, d, n);
}

}  // namespace

void* copyBytesCached(const void* src, void* dst, std::size_t bytes) {
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dst);
  if (bytes <= kShortBytes)
    copyShort(s, d, bytes);
  else
    copyLong<false>(s, d, bytes);
  return dst;
}

void* copyBytesStreamed(const void* src, void* dst, std::size_t bytes) {
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dst);
  if (bytes <= kShortBytes)
    copyShort(s, d, bytes);
  else
    copyLong<true>(s, d, bytes);
  return dst;
}

void copyBytes(const void* src, void* dst, std::size_t bytes) {
  if (bytes < kStreamedFromBytes)
    (void)copyBytesCached(src, dst, bytes);
  else
    (void)copyBytesStreamed(src, dst, bytes);
}

}  // namespace nuq::v2
