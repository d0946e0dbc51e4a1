// Substring search: the frame, the documented cases, patterns of every size
// class (one element; 8-bit two and three bytes; first word plus 8-byte
// steps plus element tail) at the ends of the source and against guard
// pages, and a seeded differential sweep against the plain loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/arg_table.h"
#include "common/elements.h"
#include "common/guarded.h"
#include "search/find_substring.h"
#include "search/search_elements.h"
#include "search/search_oracles.h"

namespace {

using nuqtest::testSeed;

using nuqtest::Arg;
using nuqtest::distinctElements;
using nuqtest::elem;
using nuqtest::kFiller;
using nuqtest::oracle::findSubstringFirst;
using nuqtest::oracle::findSubstringLast;

template <class U>
using FindFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, int32_t*);

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static FindFn<uint8_t> first() { return NUQ(nuqsFind_8u); }
  static FindFn<uint8_t> last() { return NUQ(nuqsFindRev_8u); }
};
template <>
struct Exports<uint16_t> {
  static FindFn<uint16_t> first() { return NUQ(nuqsFind_16u); }
  static FindFn<uint16_t> last() { return NUQ(nuqsFindRev_16u); }
};

template <class U>
class FindSubstring : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(FindSubstring, Widths);

// Longest pattern of the placement tests: the 8-bit first word, one 8-byte
// step and a tail of one byte.
constexpr int32_t kMaxPattern = 13;

std::string describe(const std::string& what, int32_t n, int32_t m) {
  return what + " n=" + std::to_string(n) + " m=" + std::to_string(m);
}

// Both exports and both kernels on one call; `first` and `last` are the
// expected forward and backward results.
template <class U>
void expectResults(const U* s, int32_t n, const U* p, int32_t m, int32_t first, int32_t last,
                   const std::string& what) {
  int32_t pos = 1234;
  ASSERT_EQ(Exports<U>::first()(s, n, p, m, &pos), nuqStatusOk) << what;
  EXPECT_EQ(pos, first) << "forward, " << what;
  pos = 1234;
  ASSERT_EQ(Exports<U>::last()(s, n, p, m, &pos), nuqStatusOk) << what;
  EXPECT_EQ(pos, last) << "backward, " << what;
  EXPECT_EQ(nuq::kern::findSubstringForward(s, n, p, m), first) << "forward kernel, " << what;
  EXPECT_EQ(nuq::kern::findSubstringBackward(s, n, p, m), last) << "backward kernel, " << what;
  // The expected results are those of the plain loop over every candidate.
  EXPECT_EQ(findSubstringFirst(s, n, p, m), first) << "forward plain loop, " << what;
  EXPECT_EQ(findSubstringLast(s, n, p, m), last) << "backward plain loop, " << what;
}

TEST(FindSubstringArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsFind_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsFind_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsFindRev_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsFindRev_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Out)})
    nuqtest::checkArgumentTests(row);
}

// Strings written as letters; expected forward and backward results.
struct Case {
  const char* pattern;
  const char* source;
  int32_t first;
  int32_t last;
};

const Case kCases[] = {
    {"aa", "aaaa", 0, 2},                  // overlapping occurrences
    {"abcab", "abcabcab", 0, 3},           // overlapping, through the first word
    {"aaaa", "aaaaaaaaaaaa", 0, 8},        // every candidate's first word matches
    {"abcdefghijk", "abcdefghijk", 0, 0},  // pattern equal to the whole source
    {"a", "", -1, -1},                     // empty source
    {"abcd", "abc", -1, -1},               // pattern longer than the source
    {"abc", "ab", -1, -1},
    {"", "", -1, -1},                      // empty pattern, never found
    {"", "abc", -1, -1},
    {"ab", "xaxbab", 4, 4},
    {"abc", "abxabcabx", 3, 3},
};

TYPED_TEST(FindSubstring, DocumentedCases) {
  using U = TypeParam;
  for (const Case& c : kCases) {
    std::vector<U> p, s;
    for (const char* q = c.pattern; *q; ++q) p.push_back(elem<U>(static_cast<uint8_t>(*q)));
    for (const char* q = c.source; *q; ++q) s.push_back(elem<U>(static_cast<uint8_t>(*q)));
    p.push_back(0);  // keeps data() valid for the empty strings
    s.push_back(0);
    const std::string what = std::string("[") + c.pattern + "] in [" + c.source + "]";
    expectResults(s.data(), static_cast<int32_t>(s.size()) - 1, p.data(),
                  static_cast<int32_t>(p.size()) - 1, c.first, c.last, what);
  }
}

// Patterns of 1 to kMaxPattern elements at the start of the source, at its
// end, at both and nowhere. Behind the source lies the pattern's last
// element, after the rest of the pattern at the source's end: a search that
// tried one candidate too many would find it there.
TYPED_TEST(FindSubstring, AtTheStartAtTheEndAndNowhere) {
  using U = TypeParam;
  for (int32_t m = 1; m <= kMaxPattern; ++m) {
    const std::vector<U> p = distinctElements<U>(m);
    for (int32_t n = m; n <= m + 20; ++n) {
      const std::size_t size = static_cast<std::size_t>(n);
      auto source = [&] { return std::vector<U>(size + static_cast<std::size_t>(m), kFiller<U>); };

      std::vector<U> s = source();
      std::copy(p.begin(), p.end(), s.begin());
      expectResults(s.data(), n, p.data(), m, 0, 0, describe("at the start", n, m));

      s = source();
      std::copy(p.begin(), p.end(), s.begin() + (n - m));
      expectResults(s.data(), n, p.data(), m, n - m, n - m, describe("at the end", n, m));

      if (n >= 2 * m) {
        std::copy(p.begin(), p.end(), s.begin());
        expectResults(s.data(), n, p.data(), m, 0, n - m, describe("at both ends", n, m));
      }

      s = source();
      std::copy(p.begin(), p.end(), s.begin() + (n - m + 1));  // straddles the end
      expectResults(s.data(), n, p.data(), m, -1, -1, describe("across the end", n, m));
    }
  }
}

// Many candidates whose first elements (and first word) match and that fail
// later, at each pattern index in turn: followed by one full match, preceded
// by one (which a search in the other direction meets last), or alone. The
// sources lie against guard pages, so a pass that miscounted the candidates
// it rejected would read outside them. Twelve near misses span more than one
// unrolled pass.
TYPED_TEST(FindSubstring, NearMissesAndOneMatch) {
  using U = TypeParam;
  constexpr int32_t kMisses = 12;
  nuqtest::GuardedPages pages(4096);
  for (int32_t m = 2; m <= kMaxPattern; ++m) {
    const std::vector<U> p = distinctElements<U>(m);
    for (int32_t j = 1; j < m; ++j) {
      std::vector<U> misses;
      for (int32_t r = 0; r < kMisses; ++r) {
        misses.insert(misses.end(), p.begin(), p.end());
        misses[r * m + j] = elem<U>('z');
      }
      std::vector<U> missesThenMatch(misses), matchThenMisses(p);
      missesThenMatch.insert(missesThenMatch.end(), p.begin(), p.end());
      matchThenMisses.insert(matchThenMisses.end(), misses.begin(), misses.end());
      const std::string what = "mismatch at " + std::to_string(j) + " m=" + std::to_string(m);
      struct Layout {
        const std::vector<U>& elems;
        int32_t expected;
        const char* name;
      };
      for (const Layout& l : {Layout{missesThenMatch, kMisses * m, "misses first"},
                              Layout{matchThenMisses, 0, "match first"},
                              Layout{misses, -1, "misses only"}}) {
        const std::size_t n = l.elems.size();
        for (U* s : {pages.endingAtGuard<U>(n), pages.startingAfterGuard<U>()}) {
          std::copy(l.elems.begin(), l.elems.end(), s);
          expectResults(s, static_cast<int32_t>(n), p.data(), m, l.expected, l.expected,
                        std::string(l.name) + ", " + what);
        }
      }
    }
  }
}

// 16-bit elements that equal the pattern's in the low byte only, at each
// pattern index in turn: no match.
TEST(FindSubstring16, HighByteDifferenceIsNoMatch) {
  for (int32_t m = 1; m <= kMaxPattern; ++m) {
    std::vector<uint16_t> p(static_cast<std::size_t>(m));
    for (int32_t k = 0; k < m; ++k) p[k] = static_cast<uint16_t>(0x0041 + k);
    for (int32_t j = 0; j < m; ++j) {
      std::vector<uint16_t> s = p;
      s[j] = static_cast<uint16_t>(s[j] + 0x0100);
      s.insert(s.begin(), 3, uint16_t{0x0141});  // a few more candidates
      const int32_t n = static_cast<int32_t>(s.size());
      expectResults(s.data(), n, p.data(), m, -1, -1, describe("high byte at " + std::to_string(j), n, m));
    }
  }
}

// The 3-byte pattern that matches only at the last candidate, with the
// source ending exactly at an inaccessible page: that candidate is read as
// 16 + 8 bits, never as a 32-bit word reaching past the source.
TEST(FindSubstring8, ThreeBytesAtTheLastCandidateBeforeAGuardPage) {
  nuqtest::GuardedPages pages(4096);
  const uint8_t p[3] = {'a', 'b', 'c'};
  for (int32_t n = 3; n <= 40; ++n) {
    uint8_t* s = pages.endingAtGuard<uint8_t>(static_cast<std::size_t>(n));
    std::memset(s, 'a', static_cast<std::size_t>(n));
    s[n - 2] = 'b';
    s[n - 1] = 'c';
    expectResults(s, n, p, 3, n - 3, n - 3, describe("abc at the end", n, 3));
  }
}

// Source and pattern each ending exactly at an inaccessible page or
// starting right after one, for every pattern length: nothing outside
// either string is read. Two pattern shapes: distinct elements (candidates
// fail at the first element or word) and kFiller repeated with a last
// element of its own (every candidate's first word matches and the
// comparison runs to the pattern's end).
TYPED_TEST(FindSubstring, NothingReadOutsideSourceOrPattern) {
  using U = TypeParam;
  nuqtest::GuardedPages srcPages(4096), patPages(4096);
  for (int32_t m = 1; m <= kMaxPattern; ++m) {
    std::vector<U> fillerThenZ(static_cast<std::size_t>(m), kFiller<U>);
    fillerThenZ.back() = elem<U>('Z');
    for (const std::vector<U>& shape : {distinctElements<U>(m), fillerThenZ}) {
      for (bool patAtEnd : {true, false}) {
        U* p = patAtEnd ? patPages.endingAtGuard<U>(static_cast<std::size_t>(m)) : patPages.startingAfterGuard<U>();
        std::copy(shape.begin(), shape.end(), p);
        for (int32_t n = 0; n <= m + 18; ++n) {
          for (bool srcAtEnd : {true, false}) {
            const std::size_t size = static_cast<std::size_t>(n);
            U* s = srcAtEnd ? srcPages.endingAtGuard<U>(size) : srcPages.startingAfterGuard<U>();
            const std::string what = describe(srcAtEnd ? "source at the guard behind" : "source after the guard in front", n, m) +
                                     (patAtEnd ? ", pattern at the guard behind" : ", pattern after the guard in front");
            std::fill(s, s + size, kFiller<U>);
            expectResults(s, n, p, m, -1, -1, "nowhere, " + what);
            if (n < m) continue;
            std::copy(p, p + m, s + (n - m));
            expectResults(s, n, p, m, n - m, n - m, "at the end, " + what);
            std::fill(s, s + size, kFiller<U>);
            std::copy(p, p + m, s);
            expectResults(s, n, p, m, 0, 0, "at the start, " + what);
          }
        }
      }
    }
  }
}

// Seeded random sources and patterns over two- and three-letter alphabets
// (for 16-bit strings one letter differs from another in the high byte
// only), so that first words match often and full matches are frequent; at
// byte offsets 0 to 7 from an aligned address. Set NUQ_TEST_SEED to replay
// another sweep.
TYPED_TEST(FindSubstring, AgreesWithPlainLoopOnRandomStrings) {
  using U = TypeParam;
  constexpr int kTrials = 4000;
  constexpr int32_t kMaxSource = 70;
  constexpr int32_t kOffsets = 8;
  const uint32_t seed = testSeed();
  std::mt19937 rng(seed);
  const std::vector<std::vector<U>> alphabets = {
      {elem<U>('a'), elem<U>('b')},
      {elem<U>('a'), elem<U>('b'), static_cast<U>(sizeof(U) == 1 ? 'c' : elem<U>('a') ^ 0x0100)}};
  for (const auto& alphabet : alphabets) {
    for (int trial = 0; trial < kTrials; ++trial) {
      const int32_t n = static_cast<int32_t>(rng() % (kMaxSource + 1));
      const int32_t m = static_cast<int32_t>(rng() % (kMaxPattern + 1));
      const std::size_t offset = rng() % kOffsets;
      auto pick = [&] { return alphabet[rng() % alphabet.size()]; };
      std::vector<unsigned char> srcBytes(static_cast<std::size_t>(n) * sizeof(U) + kOffsets + 4);
      std::vector<unsigned char> patBytes(static_cast<std::size_t>(m) * sizeof(U) + kOffsets + 4);
      U* s = reinterpret_cast<U*>(srcBytes.data() + offset);
      U* p = reinterpret_cast<U*>(patBytes.data() + (kOffsets - 1 - offset));
      for (int32_t i = 0; i < m; ++i) p[i] = pick();
      for (int32_t i = 0; i < n; ++i) s[i] = pick();
      if (m <= n && rng() % 2) std::copy(p, p + m, s + rng() % (n - m + 1));  // plant one occurrence
      const std::string what = describe("random", n, m) + " offset=" + std::to_string(offset) +
                               " trial=" + std::to_string(trial) + " seed=" + std::to_string(seed);
      expectResults(s, n, p, m, findSubstringFirst(s, n, p, m), findSubstringLast(s, n, p, m), what);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
