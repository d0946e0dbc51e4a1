// The vector substring search kernels (every vector class: v2, s4) against
// the plain loop. Random sources
// and patterns over small alphabets (for 16-bit strings letters that differ
// in the high byte only), so that the element filters pass often and the
// full compare decides; letters that ordinary text holds often and letters
// it seldom holds, so that both the rare-element scan and the three-element
// filter run; the pattern planted at every candidate, and across either end
// of the source; candidates whose elements match at the filter positions and
// differ at one other; every source length of the short path (fewer
// candidates than one block of the class) and the lengths around its block,
// window and stage boundaries, for patterns of every length from 1 to 64
// elements; at every source address modulo 32 (both classes' block
// residues; odd ones too for 16-bit strings), with
// source and pattern against inaccessible pages. Bytes between the source
// and its pages hold copies of the pattern, so a kernel that tried a
// candidate reaching outside the source and used what it read would report
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/guarded.h"
#include "common/module.h"
// For the class's block size only: the tests are built for the base class,
// where the 256-bit vocabulary's register type warns of its ABI.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/lanes.h"
#pragma GCC diagnostic pop
#include "search/find_substring.h"
#include "search/search_elements.h"
#include "search/search_oracles.h"

namespace {

using nuqtest::elem;
using nuqtest::oracle::findSubstringFirst;
using nuqtest::oracle::findSubstringLast;

constexpr std::size_t kAlignments = 32;  // the widest block (v2), two of s4
// The class's block: the short path, the few-block path and the windows
// scale with it.
template <class U>
constexpr int32_t kBlockOf = nuq::kern::lanes::kBlock<U>;
constexpr std::size_t kPageBytes = 4096;

// Pattern lengths: every one up to 40, then a few around and beyond the
// compare's block step (up to 32 bytes: 16 and 32 elements for 16-bit
// strings).
const int32_t kPatternLengths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                   16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                   31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 63, 64, 65, 100, 257};
// Every pattern length from 1 to 64 elements, for the short sources.
constexpr int32_t kMaxShortPattern = 64;

template <class U>
using FindFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, int32_t*);

template <class U>
FindFn<U> exportFirst() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsFind_8u);
  else return NUQ(nuqsFind_16u);
}
template <class U>
FindFn<U> exportLast() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsFindRev_8u);
  else return NUQ(nuqsFindRev_16u);
}

// Four letters; for 16-bit strings two pairs that differ in the high byte
// only, so that a byte-wise filter or compare would see false matches. The
// common letters are ones ordinary text holds often (lowercase; for 16-bit
// strings half of them above the byte range), the rare ones ones it seldom
// holds (capitals; characters above the byte range): the search scans for a
// rare end element alone and filters common ones on three elements.
template <class U>
std::vector<U> alphabet(std::size_t size, bool rare = true) {
  std::vector<U> a;
  if constexpr (sizeof(U) == 1)
    a = rare ? std::vector<U>{'A', 'B', 'C', 'D'} : std::vector<U>{'a', 'b', 'c', 'd'};
  else
    a = rare ? std::vector<U>{0x2361, 0x2461, 0x2362, 0x2462} : std::vector<U>{0x0061, 0x0161, 0x0062, 0x0162};
  a.resize(size);
  return a;
}

// The element that differs from u; for 16-bit strings in the high byte only.
template <class U>
U other(U u) {
  return static_cast<U>(sizeof(U) == 1 ? u ^ 0x01 : u ^ 0x0700);
}

uint32_t testSeed() {
  constexpr uint32_t kDefaultSeed = 20031013;
  const char* env = std::getenv("NUQ_TEST_SEED");
  return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 0)) : kDefaultSeed;
}

// Unaligned element access: a 16-bit string may start at an odd address.
template <class U>
void put(std::byte* s, int32_t i, U u) {
  std::memcpy(s + static_cast<std::ptrdiff_t>(i) * static_cast<std::ptrdiff_t>(sizeof(U)), &u, sizeof(U));
}

template <class U>
std::vector<U> elementsOf(const std::byte* s, int32_t n) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::vector<U> v(count + 1);  // + 1 keeps data() valid for n = 0
  std::memcpy(v.data(), s, count * sizeof(U));
  return v;
}

// Both kernels and both exports against the plain loop, which runs on
// aligned copies: compiled code may assume that a 16-bit pointer is even.
template <class U>
void expectAgrees(const std::byte* srcBytes, int32_t n, const std::byte* patBytes, int32_t m,
                  const std::string& what) {
  const std::vector<U> s = elementsOf<U>(srcBytes, n);
  const std::vector<U> p = elementsOf<U>(patBytes, m);
  const int32_t first = findSubstringFirst(s.data(), n, p.data(), m);
  const int32_t last = findSubstringLast(s.data(), n, p.data(), m);
  const U* src = reinterpret_cast<const U*>(srcBytes);
  const U* pat = reinterpret_cast<const U*>(patBytes);
  const auto context = [&] { return ::testing::Message() << what << " n=" << n << " m=" << m; };
  ASSERT_EQ(nuq::kern::findSubstringForward(src, n, pat, m), first) << "forward kernel, " << context();
  ASSERT_EQ(nuq::kern::findSubstringBackward(src, n, pat, m), last) << "backward kernel, " << context();
  int32_t pos = 1234;
  ASSERT_EQ(exportFirst<U>()(src, n, pat, m, &pos), nuqStatusOk);
  ASSERT_EQ(pos, first) << "forward export, " << context();
  pos = 1234;
  ASSERT_EQ(exportLast<U>()(src, n, pat, m, &pos), nuqStatusOk);
  ASSERT_EQ(pos, last) << "backward export, " << context();
}

// Source and pattern buffers between inaccessible pages. The source lies
// `offset` bytes behind the front page or ends `offset` bytes before the
// back page; the pattern ends at the back page, starts at the front page,
// or (for odd addresses) starts one byte behind the front page.
template <class U>
struct Layout {
  nuqtest::GuardedPages srcPages{2 * kPageBytes};
  nuqtest::GuardedPages patPages{kPageBytes};

  std::byte* source(bool atFront, std::size_t offset, int32_t n) const {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    return atFront ? srcPages.begin() + offset : srcPages.end() - offset - bytes;
  }
  std::byte* pattern(std::size_t variant, int32_t m) const {
    const std::size_t bytes = static_cast<std::size_t>(m) * sizeof(U);
    switch (variant % 3) {
      case 0: return patPages.end() - bytes;
      case 1: return patPages.begin();
      default: return patPages.begin() + 1;
    }
  }
  static const char* patternWhere(std::size_t variant) {
    const char* names[] = {"pattern at the back page", "pattern at the front page", "pattern at front + 1"};
    return names[variant % 3];
  }
  // The bytes around a source of n elements at s, as far as a candidate
  // tried outside it could reach: copies of the pattern, back to back.
  void fillAround(std::byte* s, int32_t n, const std::byte* pat, int32_t m) const {
    const std::ptrdiff_t reach = static_cast<std::ptrdiff_t>(m + kBlockElems) * static_cast<std::ptrdiff_t>(sizeof(U));
    std::byte* from = std::max(srcPages.begin(), s - reach);
    std::byte* to = std::min(srcPages.end(), s + static_cast<std::ptrdiff_t>(n) * static_cast<std::ptrdiff_t>(sizeof(U)) + reach);
    const std::size_t bytes = static_cast<std::size_t>(m) * sizeof(U);
    for (std::byte* b = from; b < to; ++b) *b = pat[static_cast<std::size_t>(b - from) % bytes];
  }
  static constexpr int32_t kBlockElems = 32 / sizeof(U);
};

// Source lengths for a pattern of m elements: no candidate, fewer than one
// block of candidates, one block, one more, and several blocks with a
// partial one at the end; then the candidate counts around two, three and
// four blocks (where the blocks of a short search stop overlapping), the
// windows of two and of four blocks, two windows of four (stage one's step)
// and several such with a partial one at the end.
template <class U>
std::vector<int32_t> blockLengths(int32_t m) {
  constexpr int32_t E = kBlockOf<U>;
  return {m - 1,         m,             m + E - 2,     m + E - 1,     m + E,         m + 2 * E + 3,
          m + 5 * E - 7, m + 2 * E - 2, m + 2 * E - 1, m + 2 * E,     m + 3 * E - 2, m + 3 * E - 1,
          m + 3 * E,     m + 4 * E - 2, m + 4 * E - 1, m + 4 * E,     m + 8 * E - 1, m + 8 * E + 1,
          m + 9 * E + 4};
}

// Every source length of the short path and the first block after it: 0 to
// one block and one more of candidates.
template <class U>
std::vector<int32_t> shortLengths(int32_t m) {
  constexpr int32_t E = kBlockOf<U>;
  std::vector<int32_t> v;
  for (int32_t n = m - 1; n <= m + E; ++n) v.push_back(n);
  return v;
}

// The pattern planted at every candidate of a random source in turn, and
// once across each end (its first element in front of the source, its last
// behind it), at every source alignment modulo 32.
template <class U>
void plantEverywhere(Layout<U>& layout, std::mt19937& rng, int32_t m, const std::vector<int32_t>& lengths,
                     std::size_t alignments = kAlignments) {
  for (std::size_t offset = 0; offset < alignments; ++offset) {
    // Two letters at even offsets, four at odd ones; rare letters at every
    // other pair of offsets, common ones between.
    const std::size_t letters = offset % 2 == 0 ? 2 : 4;
    const bool rare = offset / 2 % 2 == 0;
    const std::vector<U> a = alphabet<U>(letters, rare);
    auto pick = [&] { return a[rng() % a.size()]; };
    std::byte* pat = layout.pattern(offset, m);
    for (int32_t j = 0; j < m; ++j) put<U>(pat, j, pick());
    const std::vector<U> p = elementsOf<U>(pat, m);
    for (int32_t n : lengths) {
      if (n < 0) continue;
      for (bool atFront : {true, false}) {
        std::byte* s = layout.source(atFront, offset, n);
        layout.fillAround(s, n, pat, m);
        for (int32_t i = 0; i < n; ++i) put<U>(s, i, pick());
        const std::vector<U> saved = elementsOf<U>(s, n);
        const std::string what = std::string(atFront ? "after the front page" : "before the back page") +
                                 " offset=" + std::to_string(offset) + ", " + Layout<U>::patternWhere(offset) +
                                 ", " + std::to_string(letters) + (rare ? " rare" : " common") + " letters";
        expectAgrees<U>(s, n, pat, m, "random, " + what);
        // Planted at c, from across the front (c = -1) to across the back
        // (c = n - m + 1); parts outside the source go into the gap, which
        // already holds pattern copies and is refilled behind.
        for (int32_t c = -1; c <= n - m + 1; ++c) {
          if ((c < 0 && atFront && offset < sizeof(U)) || (c + m > n && !atFront && offset < sizeof(U)))
            continue;  // that element would lie in the inaccessible page
          for (int32_t j = 0; j < m; ++j) put<U>(s, c + j, p[j]);
          expectAgrees<U>(s, n, pat, m, "planted at " + std::to_string(c) + ", " + what);
          if (::testing::Test::HasFatalFailure()) return;
          layout.fillAround(s, n, pat, m);
          for (int32_t i = 0; i < n; ++i) put<U>(s, i, saved[i]);
        }
      }
    }
  }
}

template <class U>
class FindSubstringVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(FindSubstringVec, Widths);

TYPED_TEST(FindSubstringVec, PlantedAtEveryCandidateOfRandomSources) {
  using U = TypeParam;
  const uint32_t seed = testSeed();
  SCOPED_TRACE(::testing::Message() << "seed=" << seed << " (NUQ_TEST_SEED replays)");
  std::mt19937 rng(seed);
  Layout<U> layout;
  for (int32_t m : kPatternLengths) {
    plantEverywhere<U>(layout, rng, m, blockLengths<U>(m));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Every source length of the short path, for every pattern length from 1
// to 64 elements.
TYPED_TEST(FindSubstringVec, PlantedInEveryShortSource) {
  using U = TypeParam;
  const uint32_t seed = testSeed();
  SCOPED_TRACE(::testing::Message() << "seed=" << seed << " (NUQ_TEST_SEED replays)");
  std::mt19937 rng(seed ^ 0x5A17u);
  Layout<U> layout;
  for (int32_t m = 1; m <= kMaxShortPattern; ++m) {
    plantEverywhere<U>(layout, rng, m, shortLengths<U>(m));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The lengths where the search changes its way, planted everywhere at every
// source address modulo 64 (a cache line, so both ends of the loads cross
// one at every place): a source as long as the pattern (one compare), one
// more, and the candidate counts around two blocks (where the first and
// last block alone give way to four), for patterns of 1 to 64 elements
// around the compare's steps.
TYPED_TEST(FindSubstringVec, PlantedAroundEveryWayChangeAtEveryLineOffset) {
  using U = TypeParam;
  constexpr int32_t E = kBlockOf<U>;
  const uint32_t seed = testSeed();
  SCOPED_TRACE(::testing::Message() << "seed=" << seed << " (NUQ_TEST_SEED replays)");
  std::mt19937 rng(seed ^ 0x2B10u);
  Layout<U> layout;
  for (int32_t m : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64}) {
    plantEverywhere<U>(layout, rng, m, {m, m + 1, m + E - 1, m + 2 * E - 2, m + 2 * E - 1, m + 2 * E}, 64);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Repeats of the pattern with element j changed (for 16-bit strings in the
// high byte only), so that for every j off the filter positions each repeat
// passes the filter and fails the full compare, and for j on one of them
// the filter must reject; alone, followed by one full match and preceded by
// one. Patterns of rare letters (capitals, scanned for a rare end alone) and
// of common ones (filtered on three elements); one to three repeats for the
// short paths, 40 (more than one block of candidates) for the block search.
template <class U>
void nearMisses(Layout<U>& layout, int32_t m, int32_t repeats, bool rare) {
  std::vector<U> p(static_cast<std::size_t>(m));
  for (int32_t j = 0; j < m; ++j) p[j] = elem<U>((rare ? 'A' : 'a') + j % 26);
  for (int32_t j = 0; j < m; ++j) {
    std::vector<U> misses;
    for (int32_t r = 0; r < repeats; ++r) {
      misses.insert(misses.end(), p.begin(), p.end());
      misses[r * m + j] = other(p[j]);
    }
    std::vector<U> missesThenMatch(misses), matchThenMisses(p);
    missesThenMatch.insert(missesThenMatch.end(), p.begin(), p.end());
    matchThenMisses.insert(matchThenMisses.end(), misses.begin(), misses.end());
    for (const std::vector<U>* elems : {&misses, &missesThenMatch, &matchThenMisses}) {
      const int32_t n = static_cast<int32_t>(elems->size());
      for (std::size_t offset = 0; offset < kAlignments; ++offset) {
        std::byte* pat = layout.pattern(offset, m);
        std::memcpy(pat, p.data(), p.size() * sizeof(U));
        for (bool atFront : {true, false}) {
          std::byte* s = layout.source(atFront, offset, n);
          layout.fillAround(s, n, pat, m);
          std::memcpy(s, elems->data(), elems->size() * sizeof(U));
          const std::string what = "changed at " + std::to_string(j) + " of " + std::to_string(repeats) +
                                   (rare ? " rare" : " common") + " repeats, offset=" + std::to_string(offset) +
                                   ", " + Layout<U>::patternWhere(offset) +
                                   (atFront ? ", after the front page" : ", before the back page");
          expectAgrees<U>(s, n, pat, m, what);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TYPED_TEST(FindSubstringVec, NearMissesAroundOneMatch) {
  using U = TypeParam;
  struct Shape {
    int32_t repeats;
    int32_t maxPattern;
  };
  const Shape shapes[] = {{1, kMaxShortPattern}, {2, kMaxShortPattern}, {3, kMaxShortPattern}, {40, 40}};
  Layout<U> layout;
  for (const Shape& shape : shapes) {
    for (bool rare : {true, false}) {
      for (int32_t m = 1; m <= shape.maxPattern; ++m) {
        nearMisses<U>(layout, m, shape.repeats, rare);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Sources in which the pattern's end elements occur in every block, so
// that the search's first stage sees a hit in every window and gives way to
// the second: repeats of the pattern with an inner element changed (or, for
// patterns of one or two elements, repeats of a near miss beside them), one
// full match planted at every candidate in turn (before, at and after the
// change of stage, which depends on the alignment), or nowhere, at every
// source alignment modulo 4, against either page.
TYPED_TEST(FindSubstringVec, EndElementsInEveryWindow) {
  using U = TypeParam;
  constexpr int32_t E = kBlockOf<U>;
  constexpr int32_t kCandidates = 12 * 4 * E;  // twelve windows of four blocks
  const int32_t patternLengths[] = {1, 2, 3, 8, 31, 32, 33, 100};
  nuqtest::GuardedPages pages((kCandidates + 200) * sizeof(U) + 8);
  nuqtest::GuardedPages patPages(kPageBytes);
  for (int32_t m : patternLengths) {
    std::vector<U> p(static_cast<std::size_t>(m));
    for (int32_t j = 0; j < m; ++j) p[j] = elem<U>('A' + j % 26);
    // The near miss: the pattern with its middle element changed, or for
    // short patterns both end values with a stranger between them.
    std::vector<U> miss = p;
    if (m >= 3)
      miss[m / 2] = other(p[m / 2]);
    else
      miss = {p[0], other(p[m - 1]), p[m - 1]};
    const int32_t n = kCandidates + m - 1;
    std::vector<U> text(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) text[i] = miss[static_cast<std::size_t>(i) % miss.size()];
    std::byte* pat = patPages.end() - static_cast<std::ptrdiff_t>(m * sizeof(U));
    std::memcpy(pat, p.data(), p.size() * sizeof(U));
    for (std::size_t offset = 0; offset < 4; ++offset)
      for (bool atFront : {true, false}) {
        const std::size_t bytes = text.size() * sizeof(U);
        std::byte* s = atFront ? pages.begin() + offset : pages.end() - offset - bytes;
        const std::string where = " offset=" + std::to_string(offset) +
                                  (atFront ? " after the front page" : " before the back page");
        for (int32_t c = -1; c < kCandidates; ++c) {
          std::memcpy(s, text.data(), bytes);
          if (c >= 0) std::memcpy(s + static_cast<std::size_t>(c) * sizeof(U), p.data(), p.size() * sizeof(U));
          expectAgrees<U>(s, n, pat, m, "planted at " + std::to_string(c) + where);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
  }
}

// A pattern with one rare end element (a capital, or a character above the
// byte range) in a source of common letters that holds that element only
// at a few decoys: the search scans for the rare element alone, window by
// window and two windows per step, and the decoys hit without a match. The
// pattern planted at every candidate in turn, with the rare element first
// or last; candidate counts around one, two, three and five steps of two
// windows, at several source alignments, against either page.
TYPED_TEST(FindSubstringVec, RareEndScannedAlone) {
  using U = TypeParam;
  constexpr int32_t W = 4 * kBlockOf<U>;  // a window of four blocks
  const uint32_t seed = testSeed();
  SCOPED_TRACE(::testing::Message() << "seed=" << seed << " (NUQ_TEST_SEED replays)");
  std::mt19937 rng(seed ^ 0x7A3Eu);
  const std::vector<U> common = alphabet<U>(4, false);
  const U rareValue = static_cast<U>(sizeof(U) == 1 ? 0x51 : 0x4E51);  // Q, or a CJK character
  const int32_t counts[] = {W, W + 1, 2 * W - 1, 2 * W, 2 * W + 1, 3 * W + 5, 5 * W + 7, 6 * W - 3};
  Layout<U> layout;
  for (int32_t m : {1, 2, 5, 16, 33, 64}) {
    for (bool rareFirst : {true, false}) {
      for (std::size_t offset : {std::size_t{0}, std::size_t{3}, std::size_t{17}, std::size_t{31}}) {
        std::byte* pat = layout.pattern(offset, m);
        for (int32_t j = 0; j < m; ++j) put<U>(pat, j, common[rng() % common.size()]);
        put<U>(pat, rareFirst ? 0 : m - 1, rareValue);
        const std::vector<U> p = elementsOf<U>(pat, m);
        for (int32_t count : counts) {
          const int32_t n = count + m - 1;
          for (bool atFront : {true, false}) {
            std::byte* s = layout.source(atFront, offset, n);
            layout.fillAround(s, n, pat, m);
            std::vector<U> text(static_cast<std::size_t>(n));
            for (U& u : text) u = common[rng() % common.size()];
            for (int32_t d = 0; d < n / 300 + 1; ++d) text[rng() % text.size()] = rareValue;  // decoys
            const std::string what = std::string(rareFirst ? "rare first" : "rare last") + " offset=" +
                                     std::to_string(offset) + ", " + Layout<U>::patternWhere(offset) +
                                     (atFront ? ", after the front page" : ", before the back page");
            for (int32_t c = -1; c <= n - m; ++c) {
              std::vector<U> planted = text;
              if (c >= 0) std::copy(p.begin(), p.begin() + m, planted.begin() + c);
              std::memcpy(s, planted.data(), planted.size() * sizeof(U));
              expectAgrees<U>(s, n, pat, m, (c < 0 ? std::string("nowhere, ") : "planted at " + std::to_string(c) + ", ") + what);
              if (::testing::Test::HasFatalFailure()) return;
            }
          }
        }
      }
    }
  }
}

// Long sources: random text over four letters with a pattern of 8 or 32
// bytes planted near either end, in the middle, and nowhere.
TYPED_TEST(FindSubstringVec, LongSources) {
  using U = TypeParam;
  constexpr int32_t kLength = 1 << 16;
  std::mt19937 rng(testSeed());
  const std::vector<U> a = alphabet<U>(4);
  std::vector<std::byte> buffer(kLength * sizeof(U) + 1);
  for (int32_t bytes : {8, 32}) {
    const int32_t m = bytes / static_cast<int32_t>(sizeof(U));
    std::vector<U> p(static_cast<std::size_t>(m));
    for (U& u : p) u = a[rng() % a.size()];
    for (std::size_t offset : {std::size_t{0}, std::size_t{1}}) {
      std::byte* s = buffer.data() + offset;
      for (int32_t i = 0; i < kLength; ++i) put<U>(s, i, a[rng() % a.size()]);
      // Break the occurrences there are with a letter the pattern does not
      // hold, then plant.
      std::vector<U> text = elementsOf<U>(s, kLength);
      const U outside = static_cast<U>(a[0] + 0x10);
      for (int32_t c; (c = findSubstringFirst(text.data(), kLength, p.data(), m)) >= 0;) text[c] = outside;
      std::memcpy(s, text.data(), kLength * sizeof(U));
      const auto patBytes = reinterpret_cast<const std::byte*>(p.data());
      expectAgrees<U>(s, kLength, patBytes, m, "long, nowhere");
      for (int32_t c : {0, 5, kLength / 2 + 3, kLength - m - 9, kLength - m}) {
        std::vector<U> planted = text;
        std::copy(p.begin(), p.end(), planted.begin() + c);
        std::memcpy(s, planted.data(), kLength * sizeof(U));
        expectAgrees<U>(s, kLength, patBytes, m, "long, planted at " + std::to_string(c));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
