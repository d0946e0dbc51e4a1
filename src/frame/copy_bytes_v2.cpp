// Forward byte copy and overlap-safe move kernels for the v2 processor
// class: 32-byte moves with aligned destination stores, in either
// direction, and a streamed form with non-temporal stores for the largest
// copies.
//
// Assumptions:
//  - AVX (unaligned 256-bit loads and stores, vmovntdq, which needs a
//    32-byte aligned destination), SSE2 for the 16-byte moves, sfence. The
//    compiler closes every function that uses 256-bit registers with
//    vzeroupper.
//  - The caller has checked the pointers; both ranges hold `bytes` valid
//    bytes. For the copy they either do not overlap or are exactly the same
//    range; the move takes any overlap.
//
// Core algorithm:
//  - Up to 256 bytes: two (four, eight) moves of the widest size that fits,
//    the first ones from the start, the last ones ending exactly at the
//    end, so that they overlap in the middle instead of looping over a
//    tail: 1, 2+2, 4+4, 8+8, 16+16, 32+32, 4 x 32 or 8 x 32 bytes. All
//    loads come before the first store, so this also moves overlapping
//    ranges.
//  - Longer ranges, ascending: the first 32 bytes are loaded and kept in a
//    register; the destination goes on from its next 32-byte boundary, four
//    aligned 32-byte stores per pass while more than 128 bytes remain; the
//    rest (1 to 128 bytes) goes as a short copy from exactly where the loop
//    stopped, and the kept first 32 bytes are stored last.
//  - Descending, the mirror image: the last 32 bytes kept, the loop from
//    the destination's last 32-byte boundary down, the short copy of what
//    is left at the start, the kept bytes stored last.
//  - Why that is overlap-safe: every pass loads before it stores, and in
//    the direction chosen the stores stay behind the loads (ascending when
//    the destination lies below the source, descending when above), so no
//    load sees a byte that this call has already overwritten; the bytes
//    kept in registers and the exact rest are never read after a store
//    could have reached them.
//  - The copy runs ascending, except when the destination lies a little
//    above the source modulo 4096: there each load would wait on a store
//    just made to an address with the same low 12 bits, and the descending
//    loop, whose stores lie on the other side of its loads, avoids that.
//  - The streamed copy runs the ascending shape with non-temporal stores in
//    the loop and a store fence behind it.
//  - No software prefetch and no string-move instruction: on the processors
//    this class was measured on, the hardware prefetchers keep both streams
//    ahead (reading the source or claiming the destination 512 to 2048
//    bytes ahead gained nothing from 256 KiB to 4 MiB), and `rep movsb` was
//    no faster than the loop at any size from 2 KiB to 16 MiB and slower
//    below 4 KiB.
#include "frame/copy_bytes_v2.h"

#include <immintrin.h>

#include <cstdint>

namespace nuq::v2 {
namespace {

using Byte = std::uint8_t;

constexpr std::size_t kVectorBytes = 32;  // one 256-bit register
// Ranges up to this size are a fixed set of moves from both ends.
constexpr std::size_t kShortBytes = 8 * kVectorBytes;
// One pass of the loops: four 32-byte moves, two cache lines.
constexpr std::size_t kLoopBytes = 4 * kVectorBytes;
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

// 0 to 32 bytes: two moves of the widest size that fits.
inline void copyUpTo32(const Byte* s, Byte* d, std::size_t n) {
  if (n >= 16) return moveEnds16(s, d, n);
  if (n >= 8) return moveEnds<std::uint64_t>(s, d, n);
  if (n >= 4) return moveEnds<std::uint32_t>(s, d, n);
  if (n >= 2) return moveEnds<std::uint16_t>(s, d, n);
  if (n == 1) *d = *s;
}

// 0 to kShortBytes bytes; every load before the first store. The engine
// copies up to 32 bytes inline and sends only longer ranges here, so those
// are tested first.
inline void copyShort(const Byte* s, Byte* d, std::size_t n) {
  if (n <= kVectorBytes) return copyUpTo32(s, d, n);
  if (n <= 2 * kVectorBytes) {
    const __m256i a = load32(s);
    const __m256i b = load32(s + n - kVectorBytes);
    store32(d, a);
    store32(d + n - kVectorBytes, b);
    return;
  }
  if (n <= 4 * kVectorBytes) {
    const __m256i a = load32(s);
    const __m256i b = load32(s + kVectorBytes);
    const __m256i c = load32(s + n - 2 * kVectorBytes);
    const __m256i e = load32(s + n - kVectorBytes);
    store32(d, a);
    store32(d + kVectorBytes, b);
    store32(d + n - 2 * kVectorBytes, c);
    store32(d + n - kVectorBytes, e);
    return;
  }
  // 129 to 256 bytes: four moves from the start, four ending at the end;
  // eight registers, which the 32-bit targets have.
  const __m256i a0 = load32(s);
  const __m256i a1 = load32(s + kVectorBytes);
  const __m256i a2 = load32(s + 2 * kVectorBytes);
  const __m256i a3 = load32(s + 3 * kVectorBytes);
  const __m256i b0 = load32(s + n - 4 * kVectorBytes);
  const __m256i b1 = load32(s + n - 3 * kVectorBytes);
  const __m256i b2 = load32(s + n - 2 * kVectorBytes);
  const __m256i b3 = load32(s + n - kVectorBytes);
  store32(d, a0);
  store32(d + kVectorBytes, a1);
  store32(d + 2 * kVectorBytes, a2);
  store32(d + 3 * kVectorBytes, a3);
  store32(d + n - 4 * kVectorBytes, b0);
  store32(d + n - 3 * kVectorBytes, b1);
  store32(d + n - 2 * kVectorBytes, b2);
  store32(d + n - kVectorBytes, b3);
}

// Four 32-byte moves to a 32-byte aligned destination, all loads first.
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

// More than kShortBytes bytes, ascending; the destination may also lie
// below an overlapping source. The destination steps to its next 32-byte
// boundary (0 to 31 bytes on, which leaves more than 224 bytes), the loop
// runs while more than kLoopBytes remain, copyShort moves the exact rest,
// and the first 32 bytes, loaded before anything was stored, go last.
template <bool kStream>
inline void copyAscending(const Byte* s, Byte* d, std::size_t n) {
  const __m256i first = load32(s);
  Byte* const start = d;
  const std::size_t skip = (kVectorBytes - addressOf(d) % kVectorBytes) % kVectorBytes;
  s += skip;
  d += skip;
  n -= skip;
  for (; n > kLoopBytes; s += kLoopBytes, d += kLoopBytes, n -= kLoopBytes) move128<kStream>(s, d);
  // Order the non-temporal stores before whatever the caller does next.
  if constexpr (kStream) _mm_sfence();
  copyShort(s, d, n);
  store32(start, first);
}

// More than kShortBytes bytes, descending; the destination may also lie
// above an overlapping source. The mirror image of copyAscending: the last
// 32 bytes are kept, the loop stores below the destination's last 32-byte
// boundary, copyShort moves the exact rest at the start.
inline void copyDescending(const Byte* s, Byte* d, std::size_t n) {
  const __m256i last = load32(s + n - kVectorBytes);
  Byte* const end = d + n;
  n -= addressOf(end) % kVectorBytes;
  for (; n > kLoopBytes; n -= kLoopBytes) move128<false>(s + n - kLoopBytes, d + n - kLoopBytes);
  copyShort(s, d, n);
  store32(end - kVectorBytes, last);
}

// True when an ascending copy from s to d would make its loads wait on its
// own recent stores (see kAliasWindow).
inline bool storesAliasLoads(const Byte* s, Byte* d) {
  const std::size_t above = (addressOf(d) - addressOf(s)) % kAliasPeriod;
  return above != 0 && above < kAliasWindow;
}

// The cached copy, inlined into both of its callers.
inline void copyCached(const Byte* s, Byte* d, std::size_t n) {
  if (n <= kShortBytes)
    copyShort(s, d, n);
  else if (storesAliasLoads(s, d))
    copyDescending(s, d, n);
  else
    copyAscending<false>(s, d, n);
}

}  // namespace

void* copyBytesCached(const void* src, void* dst, std::size_t bytes) {
  copyCached(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
  return dst;
}

void* copyBytesStreamed(const void* src, void* dst, std::size_t bytes) {
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dst);
  if (bytes <= kShortBytes)
    copyShort(s, d, bytes);
  else
    copyAscending<true>(s, d, bytes);
  return dst;
}

void copyBytes(const void* src, void* dst, std::size_t bytes) {
  if (bytes < kStreamedFromBytes)
    copyCached(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
  else
    (void)copyBytesStreamed(src, dst, bytes);
}

void moveBytes(const void* src, void* dst, std::size_t bytes) {
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dst);
  // Unsigned distances: each is below `bytes` only when the destination
  // starts inside the source range (above) or the source inside the
  // destination range (below).
  const std::uintptr_t above = addressOf(d) - addressOf(s);
  const std::uintptr_t below = addressOf(s) - addressOf(d);
  if (bytes <= kShortBytes)
    copyShort(s, d, bytes);
  else if (above == 0)
    return;
  else if (above < bytes)
    copyDescending(s, d, bytes);
  else if (below < bytes)
    copyAscending<false>(s, d, bytes);
  else
    copyBytes(src, dst, bytes);
}

}  // namespace nuq::v2
