// The short walks of the v2 single-value scans: the first or the last
// element of a string of at most two passes (256 bytes) that is equal to a
// value (the search) or differs from it (the trims), with loads that cover
// the string exactly and overlap only each other.
//
// Up to one block (32 bytes): two loads of the largest width that fits, one
// at the start and one ending at the string's end (16, 8 or 4 bytes; below
// 4 bytes the first, middle and last element), each compared in one
// register; the two lane masks merge into one mask of the string's bytes,
// whose lowest or highest bit is the answer. Up to two blocks: the block at
// the start and the one ending at the end; up to a pass (four blocks): two
// blocks at each end, one test for all four; up to two passes: the pass at
// the start, then the rest the same way. A byte checked twice gives the same bit twice,
// so the bit found is the element a plain element loop finds.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "frame/lanes_v2.h"

namespace nuq::v2 {

inline constexpr int32_t kWalkPassBlocks = 4;  // blocks of a pass

template <class U>
inline constexpr int32_t kWalkPass = kWalkPassBlocks * kBlock<U>;  // elements

// The longest string of the short walks: two passes.
template <class U>
inline constexpr int32_t kShortWalk = 2 * kWalkPass<U>;

// Element index of the lowest (highest) set bit of a byte mask that is not
// 0, as firstIn and lastIn give it, forced inline: the walks compile into
// large exports, where the inliner's growth limits would otherwise leave
// these one-instruction helpers as calls.
template <class U>
[[gnu::always_inline]] inline int32_t walkFirstIn(uint32_t mask) {
  return static_cast<int32_t>(std::countr_zero(mask) / sizeof(U));
}
template <class U>
[[gnu::always_inline]] inline int32_t walkLastIn(uint32_t mask) {
  return static_cast<int32_t>((31 - std::countl_zero(mask)) / sizeof(U));
}

// What a walk looks for: elements equal to the value (kEqual) or elements
// that differ from it. lanes() gives the equality lanes of a block; hits()
// turns their byte mask into one with a bit set for each byte of an element
// looked for; merge() combines the lanes of two blocks so that hits() of the
// result is non-zero when either block holds such an element.
template <class U, bool kEqual>
struct ValueWalk {
  U value;

  // The broadcasts are made where a path needs them, so that the paths of
  // 16-byte loads never touch a 256-bit register. Every member is forced
  // inline, as walkFirstIn is.
  [[gnu::always_inline]] __m256i wide() const {
    if constexpr (sizeof(U) == 1)
      return _mm256_set1_epi8(static_cast<char>(value));
    else
      return _mm256_set1_epi16(static_cast<short>(value));
  }
  [[gnu::always_inline]] __m128i narrow() const {
    if constexpr (sizeof(U) == 1)
      return _mm_set1_epi8(static_cast<char>(value));
    else
      return _mm_set1_epi16(static_cast<short>(value));
  }

  [[gnu::always_inline]] bool element(U u) const { return (u == value) == kEqual; }
  [[gnu::always_inline]] __m256i lanes(const U* p) const {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if constexpr (sizeof(U) == 1)
      return _mm256_cmpeq_epi8(x, wide());
    else
      return _mm256_cmpeq_epi16(x, wide());
  }
  [[gnu::always_inline]] __m128i lanes(__m128i x) const {
    if constexpr (sizeof(U) == 1)
      return _mm_cmpeq_epi8(x, narrow());
    else
      return _mm_cmpeq_epi16(x, narrow());
  }
  [[gnu::always_inline]] static uint32_t hits(uint32_t equalMask) { return kEqual ? equalMask : ~equalMask; }
  [[gnu::always_inline]] static __m256i merge(__m256i a, __m256i b) {
    return kEqual ? _mm256_or_si256(a, b) : _mm256_and_si256(a, b);
  }
  [[gnu::always_inline]] uint32_t blockHits(const U* p) const {
    return hits(static_cast<uint32_t>(_mm256_movemask_epi8(lanes(p))));
  }
  [[gnu::always_inline]] uint32_t halfHits(const unsigned char* p) const {
    return hits(static_cast<uint32_t>(_mm_movemask_epi8(lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))))));
  }
  [[gnu::always_inline]] uint32_t anyHits(__m256i merged) const {
    return hits(static_cast<uint32_t>(_mm256_movemask_epi8(merged)));
  }
};

namespace walk {

template <class U>
[[gnu::always_inline]] inline U loadElement(const U* p) {
  U u;
  std::memcpy(&u, p, sizeof u);
  return u;
}
[[gnu::always_inline]] inline uint32_t load4(const unsigned char* p) {
  uint32_t u;
  std::memcpy(&u, p, sizeof u);
  return u;
}

}  // namespace walk

// Hit mask of a string of 4 to 32 bytes: bit b stands for byte b of the
// string (both bytes of a 16-bit element carry the same bit).
template <class U, class W>
[[gnu::always_inline]] inline uint32_t blockWalkHits(const U* src, int32_t len, const W& w) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const uint32_t bytes = static_cast<uint32_t>(len) * sizeof(U);
  if (bytes >= 16) {
    const uint32_t lo = w.halfHits(p) & 0xFFFFu;
    const uint32_t hi = w.halfHits(p + bytes - 16) & 0xFFFFu;
    return lo | hi << (bytes - 16);
  }
  if (bytes >= 8) {
    __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    x = _mm_castps_si128(_mm_loadh_pi(_mm_castsi128_ps(x), reinterpret_cast<const __m64*>(p + bytes - 8)));
    const uint32_t m = w.hits(static_cast<uint32_t>(_mm_movemask_epi8(w.lanes(x))));
    return (m & 0xFFu) | ((m >> 8) & 0xFFu) << (bytes - 8);
  }
  const __m128i x = _mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(walk::load4(p))),
                                     static_cast<int>(walk::load4(p + bytes - 4)), 1);
  const uint32_t m = w.hits(static_cast<uint32_t>(_mm_movemask_epi8(w.lanes(x))));
  return (m & 0xFu) | ((m >> 4) & 0xFu) << (bytes - 4);
}

// Below 4 bytes (one to three 8-bit elements, or one 16-bit element): the
// first, middle and last element cover the string; -1 when none is looked
// for, or len is 0.
template <class U, class W>
[[gnu::always_inline]] inline int32_t firstInTinyWalk(const U* src, int32_t len, const W& w) {
  if constexpr (sizeof(U) == 1) {
    if (len == 0) return -1;
    const int32_t mid = len >> 1;
    const int32_t last = len - 1;
    return w.element(src[0]) ? 0 : w.element(src[mid]) ? mid : w.element(src[last]) ? last : -1;
  } else {
    return len != 0 && w.element(walk::loadElement(src)) ? 0 : -1;
  }
}
template <class U, class W>
[[gnu::always_inline]] inline int32_t lastInTinyWalk(const U* src, int32_t len, const W& w) {
  if constexpr (sizeof(U) == 1) {
    if (len == 0) return -1;
    const int32_t mid = len >> 1;
    const int32_t last = len - 1;
    return w.element(src[last]) ? last : w.element(src[mid]) ? mid : w.element(src[0]) ? 0 : -1;
  } else {
    return len != 0 && w.element(walk::loadElement(src)) ? 0 : -1;
  }
}

// Index of the first (last) element looked for in four blocks of lanes at
// 0, E, at2 and at2 + E (at2 >= E), of which one holds one. Each adjacent
// pair is one 64-bit mask on 64-bit targets, so that one select picks the
// answer; on 32-bit targets one test on a pair picks it, a second the block.
template <class U, class W>
[[gnu::always_inline]] inline int32_t firstOfFour(const W& w, __m256i l0, __m256i l1, __m256i l2, __m256i l3, int32_t at2) {
  constexpr int32_t E = kBlock<U>;
  const auto hits = [&](__m256i l) { return w.hits(static_cast<uint32_t>(_mm256_movemask_epi8(l))); };
  if constexpr (sizeof(void*) == 8) {
    const uint64_t lo = hits(l0) | static_cast<uint64_t>(hits(l1)) << 32;
    const uint64_t hi = hits(l2) | static_cast<uint64_t>(hits(l3)) << 32;
    return lo ? static_cast<int32_t>(std::countr_zero(lo) / sizeof(U))
              : at2 + static_cast<int32_t>(std::countr_zero(hi) / sizeof(U));
  } else {
    if (w.anyHits(W::merge(l0, l1))) {
      const uint32_t m = hits(l0);
      return m ? walkFirstIn<U>(m) : E + walkFirstIn<U>(hits(l1));
    }
    const uint32_t m = hits(l2);
    return m ? at2 + walkFirstIn<U>(m) : at2 + E + walkFirstIn<U>(hits(l3));
  }
}
// Backward, the pair test on both targets: the highest bit takes a bit scan
// (no leading-zero count in this class), which the 64-bit select does not
// hide.
template <class U, class W>
[[gnu::always_inline]] inline int32_t lastOfFour(const W& w, __m256i l0, __m256i l1, __m256i l2, __m256i l3, int32_t at2) {
  constexpr int32_t E = kBlock<U>;
  const auto hits = [&](__m256i l) { return w.hits(static_cast<uint32_t>(_mm256_movemask_epi8(l))); };
  if (w.anyHits(W::merge(l2, l3))) {
    const uint32_t m = hits(l3);
    return m ? at2 + E + walkLastIn<U>(m) : at2 + walkLastIn<U>(hits(l2));
  }
  const uint32_t m = hits(l1);
  return m ? E + walkLastIn<U>(m) : walkLastIn<U>(hits(l0));
}

// Index of the first (last) element looked for in a string of one block to
// one pass, kBlock < len <= kWalkPass, or -1.
template <class U, class W>
[[gnu::always_inline]] inline int32_t firstInPassWalk(const U* src, int32_t len, const W& w) {
  constexpr int32_t E = kBlock<U>;
  const U* end = src + len;
  if (len <= 2 * E) {
    const uint32_t a = w.blockHits(src);
    const uint32_t b = w.blockHits(end - E);
    if ((a | b) == 0) return -1;
    return a ? walkFirstIn<U>(a) : len - E + walkFirstIn<U>(b);
  }
  // Blocks at 0, E, len - 2E and len - E: the third may overlap the first
  // two, but is looked into only when they hold nothing.
  const __m256i l0 = w.lanes(src);
  const __m256i l1 = w.lanes(src + E);
  const __m256i l2 = w.lanes(end - 2 * E);
  const __m256i l3 = w.lanes(end - E);
  if (w.anyHits(W::merge(W::merge(l0, l1), W::merge(l2, l3))) == 0) return -1;
  return firstOfFour<U>(w, l0, l1, l2, l3, len - 2 * E);
}
template <class U, class W>
[[gnu::always_inline]] inline int32_t lastInPassWalk(const U* src, int32_t len, const W& w) {
  constexpr int32_t E = kBlock<U>;
  const U* end = src + len;
  if (len <= 2 * E) {
    const uint32_t a = w.blockHits(src);
    const uint32_t b = w.blockHits(end - E);
    if ((a | b) == 0) return -1;
    return b ? len - E + walkLastIn<U>(b) : walkLastIn<U>(a);
  }
  // The mirror image: the second block may overlap the last two.
  const __m256i l0 = w.lanes(src);
  const __m256i l1 = w.lanes(src + E);
  const __m256i l2 = w.lanes(end - 2 * E);
  const __m256i l3 = w.lanes(end - E);
  if (w.anyHits(W::merge(W::merge(l0, l1), W::merge(l2, l3))) == 0) return -1;
  return lastOfFour<U>(w, l0, l1, l2, l3, len - 2 * E);
}

// One to two passes, kWalkPass < len <= kShortWalk: the pass at the start,
// then the rest (one to four blocks) as a walk of its own; backward, the
// pass at the end, then the rest at the start.
template <class U, class W>
[[gnu::always_inline]] inline int32_t firstInTwoPassWalk(const U* src, int32_t len, const W& w) {
  constexpr int32_t E = kBlock<U>;
  constexpr int32_t P = kWalkPass<U>;
  const __m256i l0 = w.lanes(src);
  const __m256i l1 = w.lanes(src + E);
  const __m256i l2 = w.lanes(src + 2 * E);
  const __m256i l3 = w.lanes(src + 3 * E);
  if (w.anyHits(W::merge(W::merge(l0, l1), W::merge(l2, l3)))) return firstOfFour<U>(w, l0, l1, l2, l3, 2 * E);
  const int32_t rest = len - P;
  if (rest <= E) {
    // One block, ending at len, reaching back into the pass.
    const uint32_t m = w.blockHits(src + len - E);
    return m ? len - E + walkFirstIn<U>(m) : -1;
  }
  const int32_t i = firstInPassWalk(src + P, rest, w);
  return i < 0 ? -1 : P + i;
}
template <class U, class W>
[[gnu::always_inline]] inline int32_t lastInTwoPassWalk(const U* src, int32_t len, const W& w) {
  constexpr int32_t E = kBlock<U>;
  constexpr int32_t P = kWalkPass<U>;
  const U* end = src + len;
  const __m256i l0 = w.lanes(end - 4 * E);
  const __m256i l1 = w.lanes(end - 3 * E);
  const __m256i l2 = w.lanes(end - 2 * E);
  const __m256i l3 = w.lanes(end - E);
  if (w.anyHits(W::merge(W::merge(l0, l1), W::merge(l2, l3)))) {
    const int32_t i = lastOfFour<U>(w, l0, l1, l2, l3, 2 * E);
    return len - 4 * E + i;
  }
  const int32_t rest = len - P;
  if (rest <= E) {
    // One block, starting at 0, reaching up into the pass.
    const uint32_t m = w.blockHits(src);
    return m ? walkLastIn<U>(m) : -1;
  }
  return lastInPassWalk(src, rest, w);
}

// The first (last) element looked for, or -1: the short walks up to two
// passes, tested from the shortest strings up, and longer() (the caller's
// pass loops, out of line) beyond.
template <class U, class W, class Longer>
[[gnu::always_inline]] inline int32_t firstInWalk(const U* src, int32_t len, const W& w, Longer longer) {
  constexpr int32_t kTiny = 4 / sizeof(U);
  if (len <= kBlock<U>) [[likely]] {
    if (len < kTiny) return firstInTinyWalk(src, len, w);
    const uint32_t m = blockWalkHits(src, len, w);
    return m ? walkFirstIn<U>(m) : -1;
  }
  if (len <= kWalkPass<U>) return firstInPassWalk(src, len, w);
  if (len <= kShortWalk<U>) return firstInTwoPassWalk(src, len, w);
  return longer();
}
template <class U, class W, class Longer>
[[gnu::always_inline]] inline int32_t lastInWalk(const U* src, int32_t len, const W& w, Longer longer) {
  constexpr int32_t kTiny = 4 / sizeof(U);
  if (len <= kBlock<U>) [[likely]] {
    if (len < kTiny) return lastInTinyWalk(src, len, w);
    const uint32_t m = blockWalkHits(src, len, w);
    return m ? walkLastIn<U>(m) : -1;
  }
  if (len <= kWalkPass<U>) return lastInPassWalk(src, len, w);
  if (len <= kShortWalk<U>) return lastInTwoPassWalk(src, len, w);
  return longer();
}

}  // namespace nuq::v2
