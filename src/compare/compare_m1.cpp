// Lowest differing index of two strings, the scan behind Compare and Equal,
// m1 variant.
//
// Assumptions: scalar code with ordinary 32-bit loads (unaligned for 16-bit
// strings at odd addresses, which x86 allows); the caller has tested the
// pointers and a length of 0 or more.
//
// Core algorithm:
//   - below kWordScanFrom elements, or when the two start addresses differ
//     modulo 4, compare element by element from index 0;
//   - otherwise compare a head of single elements that brings the first
//     string to a 4-byte boundary (headCount), then whole 32-bit words of
//     both strings at equal offsets, stopping at the first word that
//     differs;
//   - then rescan element by element from the first element of that word
//     (or from behind the last whole word) to the end: the first differing
//     pair lies inside the word, so the rescan finds the lowest index.
// Every loop takes five units per pass while at least six remain, then one.
// Words only tell where to look; the result is always an element index.
#include "compare/compare.h"

#include "frame/words.h"

namespace nuq::NUQ_VARIANT {
namespace {

// Unrolling of every loop: units per pass, and how many must remain for one.
inline constexpr int32_t kPass = 5;
inline constexpr int32_t kPassFrom = 6;

// Lowest index i in [from, to) with a[i] != b[i], or to.
template <class U>
inline int32_t firstDifferingElement(const U* a, const U* b, int32_t from, int32_t to) {
  int32_t i = from;
  for (; to - i >= kPassFrom; i += kPass) {
    for (int32_t k = 0; k < kPass; ++k)
      if (a[i + k] != b[i + k]) return i + k;
  }
  for (; i < to; ++i)
    if (a[i] != b[i]) return i;
  return to;
}

// Lowest w < words whose 32-bit words a[w * kPerWord ...] and
// b[w * kPerWord ...] differ, or words.
template <class U>
inline int32_t firstDifferingWord(const U* a, const U* b, int32_t words) {
  auto differ = [a, b](int32_t w) {
    return loadWord(a + w * kPerWord<U>) != loadWord(b + w * kPerWord<U>);
  };
  int32_t w = 0;
  for (; words - w >= kPassFrom; w += kPass) {
    for (int32_t k = 0; k < kPass; ++k)
      if (differ(w + k)) return w + k;
  }
  for (; w < words; ++w)
    if (differ(w)) return w;
  return words;
}

// Words line up in both strings only when their addresses agree modulo 4.
inline bool samePhase(const void* a, const void* b) {
  return ((reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b)) & 3) == 0;
}

}  // namespace

template <class U>
int32_t lowestDifference(const U* a, const U* b, int32_t len) {
  if (len < kWordScanFrom || !samePhase(a, b)) return firstDifferingElement(a, b, 0, len);

  const int32_t head = headCount(a);
  const int32_t inHead = firstDifferingElement(a, b, 0, head);
  if (inHead < head) return inHead;

  // Whole words only: the last partial group is left to the rescan, so no
  // load reaches index len.
  const int32_t words = (len - head) / kPerWord<U>;
  const int32_t w = firstDifferingWord(a + head, b + head, words);
  return firstDifferingElement(a, b, head + w * kPerWord<U>, len);
}

template <class U, class Finish>
[[gnu::always_inline]] inline NuqStatus orderThen(const U* a, const U* b, int32_t len, Finish finish) {
  const int32_t i = lowestDifference(a, b, len);
  return finish(i == len ? 0 : int32_t{a[i]} - int32_t{b[i]});
}

template <class U, class Finish>
[[gnu::always_inline]] inline NuqStatus equalThen(const U* a, const U* b, int32_t len, Finish finish) {
  return finish(lowestDifference(a, b, len) == len ? 1 : 0);
}

template int32_t lowestDifference<uint8_t>(const uint8_t*, const uint8_t*, int32_t);
template int32_t lowestDifference<uint16_t>(const uint16_t*, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
