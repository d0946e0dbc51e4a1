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
//   - Below 16 bytes, compare element by element.
//   - From 16 to 31 bytes, two 128-bit blocks: one at the start, one that
//     ends exactly at the end.
//   - From 32 to 127 bytes, one 256-bit block after the other, the last
//     one ending exactly at the end.
//   - From 128 bytes on, passes of four blocks: one at the start, then
//     passes that start on a 32-byte boundary of the first string, the four
//     lane compares ANDed together so that one test and one branch serve
//     128 bytes, and last one pass that ends exactly at the end. Only the
//     pass that holds a difference is looked into, block by block, through
//     the lane compares already made.
// Blocks and passes overlap only over bytes already found equal, so the
// first differing byte found is the lowest one.
// A block's byte-equality mask has bit k set when byte k agrees; the lowest
// clear bit (tzcnt of the inverted mask) is the first difference. Nothing
// outside [a, a + len) and [b, b + len) is read.
#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compare/compare.h"
#include "frame/lanes_v2.h"

namespace nuq::v2 {
namespace {

constexpr std::size_t kHalfBlockBytes = 16;  // one 128-bit register
constexpr std::size_t kPassBlocks = 4;       // blocks per pass (written out below)
constexpr std::size_t kPassBytes = kPassBlocks * kBlockBytes;
constexpr uint32_t kAllEqual = 0xFFFFFFFFu;  // mask of a 256-bit block without difference
constexpr uint32_t kHalfAllEqual = 0xFFFFu;

// All ones in each byte lane where the 32-byte blocks at a and b agree.
inline __m256i equalLanes(const uint8_t* a, const uint8_t* b) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  return _mm256_cmpeq_epi8(x, y);
}

// Bit k set when byte k of the 32-byte blocks at a and b agrees.
inline uint32_t equalMask(const uint8_t* a, const uint8_t* b) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(equalLanes(a, b)));
}

inline uint32_t halfEqualMask(const uint8_t* a, const uint8_t* b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
}

// Offset of the lowest differing byte in a block whose mask is not all-equal.
inline std::size_t firstDifference(uint32_t mask) {
  return static_cast<std::size_t>(std::countr_zero(~mask));
}

// Offset of the lowest differing byte of the passes of four blocks at a
// and b, or kPassBytes when they agree in every byte. One test serves the
// whole pass; a pass that differs is looked into through the lane compares
// already made, without loading it again.
inline std::size_t passDifference(const uint8_t* a, const uint8_t* b) {
  const __m256i e0 = equalLanes(a, b);
  const __m256i e1 = equalLanes(a + kBlockBytes, b + kBlockBytes);
  const __m256i e2 = equalLanes(a + 2 * kBlockBytes, b + 2 * kBlockBytes);
  const __m256i e3 = equalLanes(a + 3 * kBlockBytes, b + 3 * kBlockBytes);
  const __m256i all = _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, e3));
  if (static_cast<uint32_t>(_mm256_movemask_epi8(all)) == kAllEqual) [[likely]]
    return kPassBytes;
  const auto maskOf = [](__m256i lanes) { return static_cast<uint32_t>(_mm256_movemask_epi8(lanes)); };
  if (const uint32_t m = maskOf(e0); m != kAllEqual) return firstDifference(m);
  if (const uint32_t m = maskOf(e1); m != kAllEqual) return kBlockBytes + firstDifference(m);
  if (const uint32_t m = maskOf(e2); m != kAllEqual) return 2 * kBlockBytes + firstDifference(m);
  return 3 * kBlockBytes + firstDifference(maskOf(e3));
}

// The scan of strings shorter than one pass (fewer than kPassBytes bytes).
template <class U>
inline int32_t shortDifference(const U* a, const U* b, int32_t len) {
  const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(U);
  if (bytes < kHalfBlockBytes) {
    for (int32_t i = 0; i < len; ++i)
      if (loadUnit(a + i) != loadUnit(b + i)) return i;
    return len;
  }
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  const auto unitAt = [](std::size_t byte) { return static_cast<int32_t>(byte / sizeof(U)); };

  if (bytes < kBlockBytes) {
    const uint32_t head = halfEqualMask(pa, pb);
    if (head != kHalfAllEqual) return unitAt(firstDifference(head | ~kHalfAllEqual));
    const std::size_t last = bytes - kHalfBlockBytes;
    const uint32_t tail = halfEqualMask(pa + last, pb + last);
    if (tail != kHalfAllEqual) return unitAt(last + firstDifference(tail | ~kHalfAllEqual));
    return len;
  }

  std::size_t i = 0;
  for (; bytes - i >= kBlockBytes; i += kBlockBytes)
    if (uint32_t m = equalMask(pa + i, pb + i); m != kAllEqual) return unitAt(i + firstDifference(m));
  if (i < bytes) {
    // The last block ends at the end and starts at or before i.
    const std::size_t last = bytes - kBlockBytes;
    if (uint32_t m = equalMask(pa + last, pb + last); m != kAllEqual) return unitAt(last + firstDifference(m));
  }
  return len;
}

}  // namespace

template <class U>
int32_t lowestDifference(const U* a, const U* b, int32_t len) {
  const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(U);
  // One test sends every string shorter than a pass out of the way of the
  // long path.
  if (bytes < kPassBytes) [[unlikely]]
    return shortDifference(a, b, len);
  const auto* pa = reinterpret_cast<const uint8_t*>(a);
  const auto* pb = reinterpret_cast<const uint8_t*>(b);
  const auto unitAt = [](std::size_t byte) { return static_cast<int32_t>(byte / sizeof(U)); };

  if (const std::size_t k = passDifference(pa, pb); k != kPassBytes) return unitAt(k);
  // Bytes [0, start) agree: start is the last 32-byte boundary of the first
  // string inside the first pass (or its end), so the passes that follow
  // may overlap the first one but never skip a byte.
  const std::size_t start = kPassBytes - reinterpret_cast<std::uintptr_t>(pa) % kBlockBytes;
  const std::size_t lastPass = bytes - kPassBytes;  // the last pass that fits starts here
  // The pass loop steps the two strings' pointers and nothing else; the
  // index is worked out only where a pass differs.
  const uint8_t* const lastA = pa + lastPass;
  const uint8_t* x = pa + start;
  const uint8_t* y = pb + start;
  for (; x <= lastA; x += kPassBytes, y += kPassBytes)
    if (const std::size_t k = passDifference(x, y); k != kPassBytes) [[unlikely]]
      return unitAt(static_cast<std::size_t>(x - pa) + k);
  if (const std::size_t i = static_cast<std::size_t>(x - pa); i < bytes) {
    // The last pass ends at the end and starts at or before i.
    if (const std::size_t k = passDifference(pa + lastPass, pb + lastPass); k != kPassBytes)
      return unitAt(lastPass + k);
  }
  return len;
}

template int32_t lowestDifference<uint8_t>(const uint8_t*, const uint8_t*, int32_t);
template int32_t lowestDifference<uint16_t>(const uint16_t*, const uint16_t*, int32_t);

}  // namespace nuq::v2
