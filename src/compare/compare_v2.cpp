// Lowest differing index of two strings, the scan behind Compare and Equal,
// v2 variant.
//
// Assumptions: AVX2 (256-bit byte compares, vpmovmskb) and BMI1 (tzcnt);
// the caller has tested the pointers and a length of 0 or more. 16-bit
// strings may start at odd addresses: every load is an unaligned one.
//
// Core algorithm: both strings are seen as bytes. Two elements differ
// exactly when one of their bytes does, and the lowest differing byte lies
// in the lowest differing element, so the answer is the offset of the first
// differing byte divided by the element size.
//   - Below 4 bytes (8-bit strings of 1 to 3 elements, a 16-bit one of 1),
//     element by element.
//   - From 4 to 32 bytes, two loads per string of the largest width W of 4,
//     8 or 16 bytes that fits, one at the start and one that ends at the
//     end, one branch on whether any byte differs. Words of 4 (and of 8 in
//     64-bit code) are XORed in general registers, the first differing
//     byte found from the lowest set bit; otherwise a byte compare gives a
//     mask whose bits [0, W) stand for bytes [0, W) and bits [W, 2W) for
//     bytes [bytes - W, bytes).
//   - From 33 to 64 bytes, two 256-bit blocks, at the start and ending at
//     the end.
//   - From 65 to 127 bytes four blocks, the first two at the start and the
//     last two ending at the end, ANDed together so that one test serves
//     all four; from 128 bytes on, passes of four blocks: one at the start,
//     then passes that start on a 32-byte boundary of the first string, and
//     last one pass that ends exactly at the end. Only the blocks that hold
//     a difference are looked into, block by block, through the lane
//     compares already made.
// The short paths come first; everything inlines into the exports.
// Loads overlap only over bytes already found equal (or looked at in the
// same compare, where the lower mask bits come first), so the first
// differing byte found is the lowest one. A mask has bit k set when byte k
// agrees; the lowest clear bit is the first difference. Nothing outside
// [a, a + len) and [b, b + len) is read, not even within the same page.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compare/compare.h"
#include "frame/lanes_v2.h"

namespace nuq::v2 {
namespace {

constexpr std::size_t kPassBlocks = 4;  // blocks per pass (written out below)
constexpr std::size_t kPassBytes = kPassBlocks * kBlockBytes;
constexpr uint32_t kAllEqual = 0xFFFFFFFFu;  // mask of a 256-bit block without difference
// The widest pair of overlapping loads: two 128-bit ones.
constexpr std::size_t kPairMaxBytes = 2 * 16;
constexpr std::size_t kWordBytes = 4;  // the narrowest pair: two 32-bit words

// All ones in each byte lane where the 32-byte blocks at a and b agree.
inline __m256i equalLanes(const uint8_t* a, const uint8_t* b) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  return _mm256_cmpeq_epi8(x, y);
}

inline uint32_t maskOf(__m256i lanes) { return static_cast<uint32_t>(_mm256_movemask_epi8(lanes)); }

// Offset of the lowest differing byte in a block whose mask is not all-equal.
inline std::size_t firstDifference(uint32_t mask) { return static_cast<std::size_t>(std::countr_zero(~mask)); }

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The 8 bytes at p and the 8 bytes that end at p + bytes, side by side in
// one register (8 <= bytes <= 16).
template <std::size_t W>
inline __m128i pairOf(const uint8_t* p, std::size_t bytes) {
  static_assert(W == 8, "pairs of 4 bytes go through general registers");
  const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double*>(p + bytes - W)));
}

inline uint32_t equalMask128(__m128i x, __m128i y) {
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}

inline __m128i load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Offset of the lowest differing byte of a pair of words whose XORs are x
// (at 0) and y (at bytes - W), one of them not 0. x86 is little-endian:
// the lowest set bit of x lies in its lowest differing byte.
template <class Word>
inline std::size_t wordPairDifference(Word x, Word y, std::size_t bytes) {
  constexpr std::size_t w = sizeof(Word);
  return x != 0 ? static_cast<std::size_t>(std::countr_zero(x)) / 8
                : bytes - w + static_cast<std::size_t>(std::countr_zero(y)) / 8;
}

// Byte offset of the lowest difference for 4 <= bytes <= 32, or bytes.
// Pairs of 4 bytes, and of 8 where general registers hold 64 bits, go
// through general registers (shorter latency than a vector compare and its
// mask); 32-bit code compares pairs of 8 in one 128-bit register.
inline std::size_t pairDifference(const uint8_t* a, const uint8_t* b, std::size_t bytes) {
  if (bytes >= 16) {
    const std::size_t last = bytes - 16;
    const uint32_t head = equalMask128(load128(a), load128(b));
    const uint32_t tail = equalMask128(load128(a + last), load128(b + last));
    const uint32_t differ = ~(head | tail << 16);  // bits [16, 32): bytes from bytes - 16
    if (differ == 0) return bytes;
    const std::size_t k = static_cast<std::size_t>(std::countr_zero(differ));
    return k < 16 ? k : k + bytes - 32;
  }
  if (bytes >= 8) {
    if constexpr (sizeof(std::uintptr_t) == 8) {
      const uint64_t x = load64(a) ^ load64(b);
      const uint64_t y = load64(a + bytes - 8) ^ load64(b + bytes - 8);
      return (x | y) == 0 ? bytes : wordPairDifference(x, y, bytes);
    } else {
      const uint32_t differ = ~equalMask128(pairOf<8>(a, bytes), pairOf<8>(b, bytes)) & 0xFFFFu;
      if (differ == 0) return bytes;
      const std::size_t k = static_cast<std::size_t>(std::countr_zero(differ));
      return k < 8 ? k : k + bytes - 16;
    }
  }
  const uint32_t x = load32(a) ^ load32(b);
  const uint32_t y = load32(a + bytes - 4) ^ load32(b + bytes - 4);
  return (x | y) == 0 ? bytes : wordPairDifference(x, y, bytes);
}

// Lowest differing index of strings of 1 to 3 elements (fewer than 4 bytes),
// element by element: fixed indices, so the export's reading of the
// differing pair reuses the loads.
template <class U>
inline int32_t tinyDifference(const U* a, const U* b, int32_t len) {
  if (loadUnit(a) != loadUnit(b)) return 0;
  if constexpr (sizeof(U) == 1) {
    if (len > 1 && a[1] != b[1]) return 1;
    if (len > 2 && a[2] != b[2]) return 2;
  }
  return len;
}

// Offset of the lowest differing byte of the four blocks at a, a + 32,
// a + second and a + second + 32 (second <= 64, the later two never
// skipping a byte after the first two), or kPassBytes when they agree in
// every byte. One test serves all four; a difference is looked into through
// the lane compares already made, without loading again.
inline std::size_t fourBlockDifference(const uint8_t* a, const uint8_t* b, std::size_t second) {
  const __m256i e0 = equalLanes(a, b);
  const __m256i e1 = equalLanes(a + kBlockBytes, b + kBlockBytes);
  const __m256i e2 = equalLanes(a + second, b + second);
  const __m256i e3 = equalLanes(a + second + kBlockBytes, b + second + kBlockBytes);
  const __m256i all = _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3));
  if (maskOf(all) == kAllEqual) [[likely]]
    return kPassBytes;
  if constexpr (sizeof(std::uintptr_t) == 8) {
    // Two blocks side by side in one 64-bit mask of differing bytes.
    const auto differ = [](__m256i lo, __m256i hi) { return ~(maskOf(lo) | uint64_t{maskOf(hi)} << 32); };
    if (const uint64_t d = differ(e0, e1); d != 0) return static_cast<std::size_t>(std::countr_zero(d));
    return second + static_cast<std::size_t>(std::countr_zero(differ(e2, e3)));
  } else {
    if (const uint32_t m = maskOf(e0); m != kAllEqual) return firstDifference(m);
    if (const uint32_t m = maskOf(e1); m != kAllEqual) return kBlockBytes + firstDifference(m);
    if (const uint32_t m = maskOf(e2); m != kAllEqual) return second + firstDifference(m);
    return second + kBlockBytes + firstDifference(maskOf(e3));
  }
}

// Byte offset of the lowest difference, or bytes; bytes > 64. Inline too:
// a call would make every export save registers and align its stack for
// it, on the short paths as well.
[[gnu::always_inline]] inline std::size_t longDifference(const uint8_t* pa, const uint8_t* pb, std::size_t bytes) {
  if (bytes < kPassBytes) {
    // Four blocks, the last two ending at the end.
    const std::size_t k = fourBlockDifference(pa, pb, bytes - 2 * kBlockBytes);
    return k == kPassBytes ? bytes : k;
  }
  if (const std::size_t k = fourBlockDifference(pa, pb, 2 * kBlockBytes); k != kPassBytes) return k;
  if (bytes <= 2 * kPassBytes) {
    // One more pass, ending at the end.
    const std::size_t last = bytes - kPassBytes;
    const std::size_t k = fourBlockDifference(pa + last, pb + last, 2 * kBlockBytes);
    return k == kPassBytes ? bytes : last + k;
  }
  // Bytes [0, start) agree: start is the last 32-byte boundary of the first
  // string inside the first pass (or its end), so the passes that follow
  // may overlap the first one but never skip a byte.
  const std::size_t start = kPassBytes - reinterpret_cast<std::uintptr_t>(pa) % kBlockBytes;
  const std::size_t lastPass = bytes - kPassBytes;  // the last pass that fits starts here
  // The pass loop steps the two strings' pointers and nothing else; the
  // offset is worked out only where a pass differs.
  const uint8_t* const lastA = pa + lastPass;
  const uint8_t* x = pa + start;
  const uint8_t* y = pb + start;
  for (; x <= lastA; x += kPassBytes, y += kPassBytes)
    if (const std::size_t k = fourBlockDifference(x, y, 2 * kBlockBytes); k != kPassBytes) [[unlikely]]
      return static_cast<std::size_t>(x - pa) + k;
  if (const std::size_t i = static_cast<std::size_t>(x - pa); i < bytes) {
    // The last pass ends at the end and starts at or before i.
    if (const std::size_t k = fourBlockDifference(pa + lastPass, pb + lastPass, 2 * kBlockBytes); k != kPassBytes)
      return lastPass + k;
  }
  return bytes;
}

// The whole scan; the exports inline all of it but the long passes.
template <class U>
[[gnu::always_inline]] inline int32_t differenceOf(const U* a, const U* b, int32_t len) {
  const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(U);
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  const auto unitAt = [](std::size_t byte) { return static_cast<int32_t>(byte / sizeof(U)); };
  if (bytes <= kPairMaxBytes) [[likely]] {
    if (bytes >= kWordBytes) return unitAt(pairDifference(pa, pb, bytes));
    if (len == 0) return 0;
    return tinyDifference(a, b, len);
  }
  if (bytes <= 2 * kBlockBytes) {
    // Two blocks, the second ending at the end.
    const std::size_t last = bytes - kBlockBytes;
    if (const uint32_t m = maskOf(equalLanes(pa, pb)); m != kAllEqual) return unitAt(firstDifference(m));
    if (const uint32_t m = maskOf(equalLanes(pa + last, pb + last)); m != kAllEqual)
      return unitAt(last + firstDifference(m));
    return len;
  }
  return unitAt(longDifference(pa, pb, bytes));
}

}  // namespace

// The entry is the kernel that the family header declares: defined without
// `inline`, since other units call it through that declaration (an explicit
// instantiation below), and inlined into the frame, which the build compiles
// after this file in one unit. GCC warns that a function not declared inline
// might not be inlinable; here its body is always visible.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

template <class U>
[[gnu::always_inline]] int32_t lowestDifference(const U* a, const U* b, int32_t len) {
  return differenceOf(a, b, len);
}

#pragma GCC diagnostic pop

template int32_t lowestDifference<uint8_t>(const uint8_t*, const uint8_t*, int32_t);
template int32_t lowestDifference<uint16_t>(const uint16_t*, const uint16_t*, int32_t);

}  // namespace nuq::v2
