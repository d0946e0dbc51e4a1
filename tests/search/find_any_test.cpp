// Element-set search: the frame, the documented cases, sets of every length
// around the unrolled membership scan with the only member present at the
// set's end, guard pages around source and set, the -1 written first, and
// a seeded differential sweep against the plain loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/arg_table.h"
#include "common/elements.h"
#include "common/guarded.h"
#include "search/find_any.h"
#include "search/search_elements.h"
#include "search/search_oracles.h"

namespace {

using nuqtest::testSeed;

using nuqtest::Arg;
using nuqtest::distinctElements;
using nuqtest::elem;
using nuqtest::kFiller;
using nuqtest::oracle::findAnyFirst;
using nuqtest::oracle::findAnyLast;

template <class U>
using FindFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, int32_t*);

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static FindFn<uint8_t> first() { return NUQ(nuqsFindCAny_8u); }
  static FindFn<uint8_t> last() { return NUQ(nuqsFindRevCAny_8u); }
};
template <>
struct Exports<uint16_t> {
  static FindFn<uint16_t> first() { return NUQ(nuqsFindCAny_16u); }
  static FindFn<uint16_t> last() { return NUQ(nuqsFindRevCAny_16u); }
};

template <class U>
class FindAny : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(FindAny, Widths);

// Longest set of the placement tests: two unrolled passes and a tail.
constexpr int32_t kMaxSet = 12;

// Both exports and both kernels on one call.
template <class U>
void expectResults(const U* s, int32_t n, const U* set, int32_t k, int32_t first, int32_t last,
                   const std::string& what) {
  int32_t pos = 1234;
  ASSERT_EQ(Exports<U>::first()(s, n, set, k, &pos), nuqStatusOk) << what;
  EXPECT_EQ(pos, first) << "forward, " << what;
  pos = 1234;
  ASSERT_EQ(Exports<U>::last()(s, n, set, k, &pos), nuqStatusOk) << what;
  EXPECT_EQ(pos, last) << "backward, " << what;
  EXPECT_EQ(nuq::kern::findAnyForward(s, n, set, k), first) << "forward kernel, " << what;
  EXPECT_EQ(nuq::kern::findAnyBackward(s, n, set, k), last) << "backward kernel, " << what;
  // The expected results are those of the plain loop over every element and every set entry.
  EXPECT_EQ(findAnyFirst(s, n, set, k), first) << "forward plain loop, " << what;
  EXPECT_EQ(findAnyLast(s, n, set, k), last) << "backward plain loop, " << what;
}

std::string describe(const std::string& what, int32_t n, int32_t k) {
  return what + " n=" + std::to_string(n) + " setLen=" + std::to_string(k);
}

TEST(FindAnyArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsFindCAny_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsFindCAny_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsFindRevCAny_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsFindRevCAny_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Out)})
    nuqtest::checkArgumentTests(row);
}

// Strings and sets written as letters; expected forward and backward results.
struct Case {
  const char* set;
  const char* source;
  int32_t first;
  int32_t last;
};

const Case kCases[] = {
    {"ab", "xbyaz", 1, 3},
    {"", "abc", -1, -1},              // an empty set has no members
    {"abc", "", -1, -1},              // empty source
    {"q", "abc", -1, -1},
    {"c", "abc", 2, 2},
    {"aaaaaaab", "xbyaz", 1, 3},      // repeated entries: as with each value once
    {"bbbbbbbbbbba", "xbyaz", 1, 3},
    {"zyxwvutsrqpa", "a", 0, 0},      // the member as the twelfth entry
};

TYPED_TEST(FindAny, DocumentedCases) {
  using U = TypeParam;
  for (const Case& c : kCases) {
    std::vector<U> set, s;
    for (const char* q = c.set; *q; ++q) set.push_back(elem<U>(static_cast<uint8_t>(*q)));
    for (const char* q = c.source; *q; ++q) s.push_back(elem<U>(static_cast<uint8_t>(*q)));
    set.push_back(0);  // keeps data() valid for the empty strings
    s.push_back(0);
    expectResults(s.data(), static_cast<int32_t>(s.size()) - 1, set.data(), static_cast<int32_t>(set.size()) - 1,
                  c.first, c.last, std::string("set [") + c.set + "] in [" + c.source + "]");
  }
}

// Sets of 0 to kMaxSet entries whose only member present in the source is
// the last entry, before it distinct entries or one absent value repeated,
// at the source's start, its end, both, or nowhere. Behind the
// source and behind the set lie members that must not be seen.
TYPED_TEST(FindAny, OnlyTheLastEntryPresent) {
  using U = TypeParam;
  for (int32_t k = 0; k <= kMaxSet; ++k) {
    for (bool repeated : {false, true}) {
      std::vector<U> set = distinctElements<U>(k);
      if (repeated)
        for (int32_t j = 1; j < k - 1; ++j) set[j] = set[0];
      set.push_back(kFiller<U>);  // behind the set: the filler would match everywhere
      const U member = k > 0 ? set[k - 1] : elem<U>('A');
      for (int32_t n = 1; n <= 14; ++n) {
        const std::string what = describe(repeated ? "repeated entries" : "distinct entries", n, k);
        std::vector<U> s(static_cast<std::size_t>(n) + 1, kFiller<U>);
        s[n] = member;  // behind the source
        expectResults(s.data(), n, set.data(), k, -1, -1, "nowhere, " + what);
        if (k == 0) continue;
        s[0] = member;
        expectResults(s.data(), n, set.data(), k, 0, 0, "at the start, " + what);
        s[n - 1] = member;
        expectResults(s.data(), n, set.data(), k, 0, n - 1, "at both ends, " + what);
        s[0] = kFiller<U>;
        if (n > 1) expectResults(s.data(), n, set.data(), k, n - 1, n - 1, "at the end, " + what);
      }
    }
  }
}

// A 16-bit entry matches whole elements only.
TEST(FindAny16, HighByteDifferenceIsNoMatch) {
  const uint16_t s[3] = {0x0141, 0x4100, 0x4141};
  const uint16_t set41[1] = {0x0041};
  const uint16_t set141[2] = {0x0041, 0x0141};
  expectResults(s, 3, set41, 1, -1, -1, "0x0041");
  expectResults(s, 3, set141, 2, 0, 0, "0x0041 and 0x0141");
}

// A source of length 0 reads no set entry, and a set of length 0 is not
// read either: both point at an inaccessible page here.
TYPED_TEST(FindAny, EmptySourceOrSetReadsNothing) {
  using U = TypeParam;
  nuqtest::GuardedPages pages(4096);
  U* inaccessible = reinterpret_cast<U*>(pages.end());
  U* valid = pages.startingAfterGuard<U>();
  std::fill(valid, valid + 8, elem<U>('a'));
  expectResults(inaccessible, 0, valid, 8, -1, -1, "empty source");
  expectResults(valid, 8, inaccessible, 0, -1, -1, "empty set");
}

TYPED_TEST(FindAny, NullSetWithLengthZeroIsRefused) {
  using U = TypeParam;
  const U s[3] = {elem<U>('a'), elem<U>('b'), elem<U>('c')};
  for (auto fn : {Exports<U>::first(), Exports<U>::last()}) {
    int32_t pos = 77;
    EXPECT_EQ(fn(s, 3, nullptr, 0, &pos), nuqStatusNullPointer);
    EXPECT_EQ(pos, 77);
  }
}

// -1 goes to the position before the scan: an output placed over the
// source's first four bytes turns them into all-ones elements (four 8-bit
// or two 16-bit ones), which the search then finds at index 0 forwards and
// at the last of them backwards.
TYPED_TEST(FindAny, MinusOneIsWrittenBeforeTheScan) {
  using U = TypeParam;
  constexpr int32_t kCovered = static_cast<int32_t>(sizeof(int32_t) / sizeof(U));
  const U set[1] = {std::numeric_limits<U>::max()};
  const int32_t expected[2] = {0, kCovered - 1};
  int index = 0;
  for (auto fn : {Exports<U>::first(), Exports<U>::last()}) {
    alignas(4) U s[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(fn(s, 8, set, 1, reinterpret_cast<int32_t*>(s)), nuqStatusOk);
    int32_t pos;
    std::memcpy(&pos, s, sizeof pos);
    EXPECT_EQ(pos, expected[index]) << (index == 0 ? "forward" : "backward");
    ++index;
  }
}

// Source and set each ending exactly at an inaccessible page or starting
// right after one, for set lengths 0 to kMaxSet: the member (the set's last
// entry) at the source's start, at its end, or nowhere.
TYPED_TEST(FindAny, NothingReadOutsideSourceOrSet) {
  using U = TypeParam;
  nuqtest::GuardedPages srcPages(4096), setPages(4096);
  for (int32_t k = 0; k <= kMaxSet; ++k) {
    const std::vector<U> entries = distinctElements<U>(k);
    for (bool setAtEnd : {true, false}) {
      U* set = setAtEnd ? setPages.endingAtGuard<U>(static_cast<std::size_t>(k)) : setPages.startingAfterGuard<U>();
      std::copy(entries.begin(), entries.end(), set);
      for (int32_t n = 0; n <= 20; ++n) {
        for (bool srcAtEnd : {true, false}) {
          const std::size_t size = static_cast<std::size_t>(n);
          U* s = srcAtEnd ? srcPages.endingAtGuard<U>(size) : srcPages.startingAfterGuard<U>();
          const std::string what = describe(srcAtEnd ? "source at the guard behind" : "source after the guard in front", n, k) +
                                   (setAtEnd ? ", set at the guard behind" : ", set after the guard in front");
          std::fill(s, s + size, kFiller<U>);
          expectResults(s, n, set, k, -1, -1, "nowhere, " + what);
          if (k == 0 || n == 0) continue;
          s[n - 1] = set[k - 1];
          expectResults(s, n, set, k, n - 1, n - 1, "at the end, " + what);
          s[n - 1] = kFiller<U>;
          s[0] = set[k - 1];
          expectResults(s, n, set, k, 0, 0, "at the start, " + what);
        }
      }
    }
  }
}

// Seeded random sources and sets (with repeats) from a small alphabet, set
// lengths 0 to kMaxSet; for 16-bit strings some letters differ from others
// in the high byte only. Set NUQ_TEST_SEED to replay another sweep.
TYPED_TEST(FindAny, AgreesWithPlainLoopOnRandomStrings) {
  using U = TypeParam;
  constexpr int kTrials = 4000;
  constexpr int32_t kMaxSource = 40;
  constexpr uint32_t kLetters = 16;
  const uint32_t seed = testSeed();
  std::mt19937 rng(seed);
  auto letter = [&] {
    const uint32_t c = 'a' + rng() % kLetters;
    return static_cast<U>(sizeof(U) == 1 ? c : c | (rng() % 2) << 8);
  };
  for (int trial = 0; trial < kTrials; ++trial) {
    const int32_t n = static_cast<int32_t>(rng() % (kMaxSource + 1));
    const int32_t k = static_cast<int32_t>(rng() % (kMaxSet + 1));
    std::vector<U> s(static_cast<std::size_t>(n) + 1), set(static_cast<std::size_t>(k) + 1);
    for (int32_t i = 0; i < n; ++i) s[i] = letter();
    for (int32_t j = 0; j < k; ++j) set[j] = letter();
    const std::string what = describe("random", n, k) + " trial=" + std::to_string(trial) +
                             " seed=" + std::to_string(seed);
    expectResults(s.data(), n, set.data(), k, findAnyFirst(s.data(), n, set.data(), k),
                  findAnyLast(s.data(), n, set.data(), k), what);
    if (::testing::Test::HasFailure()) return;
  }
}

// The membership test alone, as the set trims use it: every set length
// around the unrolled passes, the member at every entry.
TYPED_TEST(FindAny, MembershipAtEveryEntry) {
  using U = TypeParam;
  for (int32_t k = 0; k <= kMaxSet; ++k) {
    std::vector<U> set = distinctElements<U>(k);
    set.push_back(kFiller<U>);  // behind the set
    EXPECT_FALSE(nuq::kern::isMember(kFiller<U>, set.data(), k)) << "setLen=" << k;
    for (int32_t j = 0; j < k; ++j)
      EXPECT_TRUE(nuq::kern::isMember(set[j], set.data(), k)) << "entry " << j << " setLen=" << k;
  }
}

}  // namespace
