// Single-element search kernels of the v2 variant.
//
// Assumptions: AVX2 (256-bit byte and 16-bit lane compares, vpmovmskb) and
// BMI1 (tzcnt); the caller has tested the pointers and a length of 0 or
// more. 16-bit strings may start at an odd address: every load is an
// unaligned one, so any element address works.
//
// Core algorithm: a block is 32 bytes (32 or 16 elements), a pass four
// blocks (128 bytes). Compare a block with the broadcast value and turn the
// lanes into a 32-bit mask, one bit per byte (two per 16-bit element); the
// lowest set bit (tzcnt) is the first match of the block, the highest (bit
// scan reverse) the last.
//   Forward, from four blocks on: one pass at the start; then passes that
//   start on a 32-byte boundary (when the element size allows one), two
//   per step, their eight compares ORed together so that one test and one
//   branch serve 256 bytes; then the one pass that may still fit, and last
//   one pass that ends exactly at the string's end. Only the pass that
//   holds a match is looked into: one test picks its half, another the
//   block.
//   Backward: the same from the end down, the last pass starting at 0.
//   From one to four blocks, the same one block at a time.
// Passes and blocks overlap only where the part checked twice holds no
// match, so the first bit found is the lowest match (the last, the highest).
// Strings of up to two passes take the short walks (find_char_v2.h): inline,
// so that they compile into the export, with the pass loops out of line.
// No load reaches outside [src, src + len).
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "frame/lanes_v2.h"
#include "search/find_char.h"
#include "search/find_char_v2.h"

namespace nuq::v2 {
namespace {

inline constexpr int32_t kPassBlocks = 4;  // blocks per pass (written out below)

template <class U>
inline constexpr int32_t kPass = kPassBlocks * kBlock<U>;  // elements per pass

// Bit 2k (and 2k+1 for 16-bit elements) of the mask is set when element k
// of the block at p equals the value.
template <class U>
inline uint32_t matchMask(const U* p, __m256i value) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(equalLanes(p, value)));
}

// Elements from p up to the next 32-byte boundary: 0 when p lies on one, or
// when no element can (a 16-bit string at an odd address).
template <class U>
inline int32_t elementsUpToBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0) return 0;
  return static_cast<int32_t>((0 - a) % kBlockBytes / sizeof(U));
}

// True when any element of the pass at p equals the value.
template <class U>
inline bool passMatches(const U* p, __m256i value) {
  constexpr int32_t E = kBlock<U>;
  const __m256i e01 = _mm256_or_si256(equalLanes(p, value), equalLanes(p + E, value));
  const __m256i e23 = _mm256_or_si256(equalLanes(p + 2 * E, value), equalLanes(p + 3 * E, value));
  return _mm256_movemask_epi8(_mm256_or_si256(e01, e23)) != 0;
}

// True when any element of the two passes from p on equals the value.
template <class U>
inline bool twoPassesMatch(const U* p, __m256i value) {
  constexpr int32_t E = kBlock<U>;
  const __m256i e01 = _mm256_or_si256(equalLanes(p, value), equalLanes(p + E, value));
  const __m256i e23 = _mm256_or_si256(equalLanes(p + 2 * E, value), equalLanes(p + 3 * E, value));
  const __m256i e45 = _mm256_or_si256(equalLanes(p + 4 * E, value), equalLanes(p + 5 * E, value));
  const __m256i e67 = _mm256_or_si256(equalLanes(p + 6 * E, value), equalLanes(p + 7 * E, value));
  const __m256i any = _mm256_or_si256(_mm256_or_si256(e01, e23), _mm256_or_si256(e45, e67));
  return _mm256_movemask_epi8(any) != 0;
}

// Index in the pass at p of its first (last) match; the pass holds one.
// One test on two blocks picks the half that holds it, a second the block.
template <class U>
inline int32_t firstInPass(const U* p, __m256i value) {
  constexpr int32_t E = kBlock<U>;
  if (_mm256_movemask_epi8(_mm256_or_si256(equalLanes(p, value), equalLanes(p + E, value)))) {
    if (uint32_t m = matchMask(p, value)) return firstIn<U>(m);
    return E + firstIn<U>(matchMask(p + E, value));
  }
  if (uint32_t m = matchMask(p + 2 * E, value)) return 2 * E + firstIn<U>(m);
  return 3 * E + firstIn<U>(matchMask(p + 3 * E, value));
}
template <class U>
inline int32_t lastInPass(const U* p, __m256i value) {
  constexpr int32_t E = kBlock<U>;
  if (_mm256_movemask_epi8(_mm256_or_si256(equalLanes(p + 2 * E, value), equalLanes(p + 3 * E, value)))) {
    if (uint32_t m = matchMask(p + 3 * E, value)) return 3 * E + lastIn<U>(m);
    return 2 * E + lastIn<U>(matchMask(p + 2 * E, value));
  }
  if (uint32_t m = matchMask(p + E, value)) return E + lastIn<U>(m);
  return lastIn<U>(matchMask(p, value));
}

static_assert(kPass<uint8_t> == kWalkPass<uint8_t> && kPass<uint16_t> == kWalkPass<uint16_t>);

// The pass loops, for strings longer than two passes (and, as they are
// written, for any string of one pass or more).
template <class U>
[[gnu::noinline]] int32_t forwardInPasses(const U* src, int32_t len, U value) {
  constexpr int32_t E = kBlock<U>;
  constexpr int32_t P = kPass<U>;
  const __m256i v = broadcast(value);
  if (passMatches(src, v)) return firstInPass(src, v);
  const U* const lastPass = src + (len - P);
  // Up to two passes: the one that ends at len is the rest.
  if (len <= 2 * P) return passMatches(lastPass, v) ? len - P + firstInPass(lastPass, v) : -1;
  // Elements [0, i) hold no match: i is the last block boundary inside the
  // first pass (or the pass's end), so the passes that follow may overlap
  // the first one, never skip past it.
  const U* p = src + (P - E + elementsToBoundary(src));
  // The loop steps a pointer: the last pass that fits starts at lastPass.
  // Two passes per step, one test for both; then the one pass that may
  // still fit. A step that finds a match ends the loop, and the pass that
  // holds it is looked into.
  for (; lastPass - p >= P; p += 2 * P) {
    if (twoPassesMatch(p, v)) {
      const int32_t i = static_cast<int32_t>(p - src);
      if (passMatches(p, v)) return i + firstInPass(p, v);
      return i + P + firstInPass(p + P, v);
    }
  }
  if (p <= lastPass) {
    if (passMatches(p, v)) return static_cast<int32_t>(p - src) + firstInPass(p, v);
    p += P;
  }
  if (p < lastPass + P) {
    // The last pass ends at len and starts at or before p, inside the string.
    if (passMatches(lastPass, v)) return len - P + firstInPass(lastPass, v);
  }
  return -1;
}

template <class U>
[[gnu::noinline]] int32_t backwardInPasses(const U* src, int32_t len, U value) {
  constexpr int32_t P = kPass<U>;
  const __m256i v = broadcast(value);
  if (passMatches(src + len - P, v)) return len - P + lastInPass(src + len - P, v);
  // Up to two passes: the one that starts at 0 is the rest.
  if (len <= 2 * P) return passMatches(src, v) ? lastInPass(src, v) : -1;
  // Elements [j, len) hold no match: j is the first block boundary at or
  // above the last pass's start (the start itself when no element lies on
  // one), so the passes below may overlap the last one, never skip past
  // it. The pass is a whole number of blocks long, so its start lies as far
  // below a boundary as the string's end.
  // The loop steps a pointer q, the end of the part still to search.
  const U* q = src + (len - P + elementsUpToBoundary(src + len));
  const U* const firstPassEnd = src + P;
  // Two passes per step, one test for both, then the one pass that may
  // still fit; the step that finds a match picks its pass.
  for (; q - firstPassEnd >= P; q -= 2 * P) {
    if (twoPassesMatch(q - 2 * P, v)) {
      const int32_t j = static_cast<int32_t>(q - src);
      if (passMatches(q - P, v)) return j - P + lastInPass(q - P, v);
      return j - 2 * P + lastInPass(q - 2 * P, v);
    }
  }
  if (q >= firstPassEnd) {
    if (passMatches(q - P, v)) return static_cast<int32_t>(q - src) - P + lastInPass(q - P, v);
    q -= P;
  }
  if (q > src) {
    // The first pass starts at 0 and ends at or behind j, inside the string.
    if (passMatches(src, v)) return lastInPass(src, v);
  }
  return -1;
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
[[gnu::always_inline]] int32_t findCharForward(const U* src, int32_t len, U value) {
  return firstInWalk(src, len, ValueWalk<U, true>{value}, [=] { return forwardInPasses(src, len, value); });
}

template <class U>
[[gnu::always_inline]] int32_t findCharBackward(const U* src, int32_t len, U value) {
  return lastInWalk(src, len, ValueWalk<U, true>{value}, [=] { return backwardInPasses(src, len, value); });
}

#pragma GCC diagnostic pop

template int32_t findCharForward<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t findCharForward<uint16_t>(const uint16_t*, int32_t, uint16_t);
template int32_t findCharBackward<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t findCharBackward<uint16_t>(const uint16_t*, int32_t, uint16_t);

}  // namespace nuq::v2
