// Substring search kernels of the m1 variant.
//
// Assumptions: scalar code with ordinary 16-bit and 32-bit loads at any
// byte address (x86 allows them unaligned); little-endian byte order, so the
// low three bytes of a 32-bit load are the three bytes at its address. The
// caller has tested the pointers and lengths of 0 or more.
//
// Core algorithm: try every start position c in the search's order (0 up to
// n - m forwards, n - m down to 0 backwards) and stop at the first that
// holds the pattern. There is no skip table: each candidate first meets a
// cheap test on the pattern's first bytes, by pattern size:
//   one element: compare it;
//   8-bit, two bytes: one 16-bit compare;
//   8-bit, three bytes: the low 24 bits of a 32-bit load, except at the
//     last candidate n - m, read as 16 + 8 bits so that nothing behind the
//     source is read;
//   four bytes or more: the first 32-bit word, for eight candidates per pass
//     while eight remain; a candidate whose first word matches has the rest
//     of the pattern compared, eight bytes per step as two 32-bit words
//     while eight remain, then element by element.
// Every load lies inside the source and the pattern.
#include <bit>

#include "frame/words.h"
#include "search/find_substring.h"

namespace nuq::NUQ_VARIANT {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the 3-byte test keeps the low three bytes of a 32-bit load");

// Candidates whose first word is tested in one pass.
inline constexpr int32_t kCandidatesPerPass = 8;
// Bytes per step of the comparison behind the first word: two 32-bit words.
inline constexpr int32_t kStepBytes = 8;
// The bytes at p, p + 1 and p + 2 of a 32-bit load at p (bits 0..23).
inline constexpr uint32_t kLowThreeBytes = 0x00FFFFFFu;

enum class Dir { Forward, Backward };

template <Dir D>
inline constexpr int32_t kStep = D == Dir::Forward ? 1 : -1;

template <Dir D>
constexpr int32_t firstCandidate(int32_t last) {
  return D == Dir::Forward ? 0 : last;
}

inline uint32_t loadHalf(const void* p) {
  uint16_t h;
  __builtin_memcpy(&h, p, sizeof h);
  return h;
}

// The three bytes at p as bits 0..23, from a 16-bit and an 8-bit load.
inline uint32_t loadThreeBytes(const uint8_t* p) {
  return loadHalf(p) | static_cast<uint32_t>(p[2]) << 16;
}

// Every candidate in order, one per pass; `holds(c)` is the whole test of
// candidate c. For patterns shorter than a word.
template <Dir D, class Test>
int32_t searchEach(int32_t last, Test holds) {
  int32_t c = firstCandidate<D>(last);
  for (int32_t left = last + 1; left > 0; --left, c += kStep<D>)
    if (holds(c)) return c;
  return -1;
}

// Pattern elements from `from` on, against the source at s.
template <class U>
bool restEqual(const U* s, const U* pat, int32_t from, int32_t m) {
  constexpr int32_t kStepElems = kStepBytes / sizeof(U);
  int32_t j = from;
  for (; m - j >= kStepElems; j += kStepElems) {
    if (loadWord(s + j) != loadWord(pat + j)) return false;
    if (loadWord(s + j + kPerWord<U>) != loadWord(pat + j + kPerWord<U>)) return false;
  }
  for (; j < m; ++j)
    if (s[j] != pat[j]) return false;
  return true;
}

// Patterns of at least one word: the first-word test for eight candidates
// per pass while eight remain, then one per pass. A candidate that passes it
// and fails behind it sends the search on to the next candidate, with the
// same unrolling. The word at c ends at element c + kPerWord - 1, inside
// the source since c <= n - m and m >= kPerWord.
template <Dir D, class U>
int32_t searchWords(const U* src, int32_t last, const U* pat, int32_t m) {
  const uint32_t first = loadWord(pat);
  int32_t c = firstCandidate<D>(last);
  int32_t left = last + 1;  // candidates not yet tried
  while (left > 0) {
    int32_t skipped = 0;  // candidates of this pass rejected by their first word
    if (left >= kCandidatesPerPass) {
#pragma GCC unroll 8
      for (; skipped < kCandidatesPerPass; ++skipped)
        if (loadWord(src + c + skipped * kStep<D>) == first) break;
      if (skipped == kCandidatesPerPass) {
        c += kCandidatesPerPass * kStep<D>;
        left -= kCandidatesPerPass;
        continue;
      }
    } else if (loadWord(src + c) != first) {
      c += kStep<D>;
      --left;
      continue;
    }
    c += skipped * kStep<D>;
    left -= skipped;
    if (restEqual(src + c, pat, kPerWord<U>, m)) return c;
    c += kStep<D>;
    --left;
  }
  return -1;
}

template <Dir D, class U>
int32_t search(const U* src, int32_t n, const U* pat, int32_t m) {
  if (m == 0 || m > n) return -1;
  const int32_t last = n - m;
  if (m == 1) {
    const U p = pat[0];
    return searchEach<D>(last, [&](int32_t c) { return src[c] == p; });
  }
  if constexpr (sizeof(U) == 1) {
    if (m == 2) {
      const uint32_t p = loadHalf(pat);
      return searchEach<D>(last, [&](int32_t c) { return loadHalf(src + c) == p; });
    }
    if (m == 3) {
      // The pattern has only three bytes; a 32-bit load at c reads c + 3,
      // which is inside the source at every candidate but the last.
      const uint32_t p = loadThreeBytes(pat);
      return searchEach<D>(last, [&](int32_t c) {
        const uint32_t s = c < last ? loadWord(src + c) & kLowThreeBytes : loadThreeBytes(src + c);
        return s == p;
      });
    }
  }
  return searchWords<D>(src, last, pat, m);
}

}  // namespace

template <class U>
int32_t findSubstringForward(const U* src, int32_t n, const U* pat, int32_t m) {
  return search<Dir::Forward>(src, n, pat, m);
}

template <class U>
int32_t findSubstringBackward(const U* src, int32_t n, const U* pat, int32_t m) {
  return search<Dir::Backward>(src, n, pat, m);
}

template int32_t findSubstringForward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findSubstringForward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t findSubstringBackward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findSubstringBackward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
