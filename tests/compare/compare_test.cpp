#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/arg_table.h"
#include "common/guarded.h"
#include "compare/compare.h"
#include "compare/compare_oracles.h"
#include "frame/words.h"

namespace {

using nuqtest::Arg;
namespace oracle = nuqtest::oracle;

template <class U>
using CompareFn = NuqStatus(NUQ_CALL*)(const U*, const U*, int32_t, int32_t*);

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static CompareFn<uint8_t> compare() { return NUQ(nuqsCompare_8u); }
  static CompareFn<uint8_t> equal() { return NUQ(nuqsEqual_8u); }
};
template <>
struct Exports<uint16_t> {
  static CompareFn<uint16_t> compare() { return NUQ(nuqsCompare_16u); }
  static CompareFn<uint16_t> equal() { return NUQ(nuqsEqual_16u); }
};

// Written into the result before a call: never a valid answer of either.
constexpr int32_t kUnwritten = 0x5EED;

// A string of n elements starting `phase` bytes past a 16-byte boundary,
// with one more element behind it. 16-bit strings at odd addresses are
// valid input, so elements are written and read without assuming
// alignment.
template <class U>
class Placed {
 public:
  static constexpr std::size_t kAlign = 16;

  Placed(int32_t n, uint32_t phase) : bytes_((static_cast<std::size_t>(n) + 1) * sizeof(U) + 2 * kAlign) {
    uintptr_t base = reinterpret_cast<uintptr_t>(bytes_.data());
    base = (base + kAlign - 1) & ~uintptr_t{kAlign - 1};
    p_ = reinterpret_cast<U*>(base + phase);
  }
  U* data() const { return p_; }
  U get(int32_t i) const { return oracle::unitAt(p_, i); }
  void set(int32_t i, U v) { oracle::setUnit(p_, i, v); }

 private:
  std::vector<unsigned char> bytes_;
  U* p_;
};

// Runs Compare and Equal through the module and the scan kernel directly,
// and checks all three against the plain loop.
template <class U>
void expectPlainLoopAnswer(const U* a, const U* b, int32_t n, const std::string& what) {
  int32_t result = kUnwritten;
  ASSERT_EQ(Exports<U>::compare()(a, b, n, &result), nuqStatusOk) << what;
  EXPECT_EQ(result, oracle::compare(a, b, n)) << "Compare " << what;
  result = kUnwritten;
  ASSERT_EQ(Exports<U>::equal()(a, b, n, &result), nuqStatusOk) << what;
  EXPECT_EQ(result, oracle::equal(a, b, n)) << "Equal " << what;
  EXPECT_EQ(nuq::kern::lowestDifference(a, b, n), oracle::lowestDifference(a, b, n)) << "kernel " << what;
}

// Element values that use the high bit; neighbouring elements differ.
template <class U>
U filler(int32_t i) {
  return static_cast<U>(sizeof(U) == 1 ? i * 0x35 + 0x9C : i * 0x3517 + 0x9C5A);
}

// Differences planted by flipping bits: the lowest bit, the top bit, and
// for 16-bit elements each byte alone, so that a difference in only the
// high byte of an element must be found too.
template <class U>
U flip(int32_t i) {
  static constexpr uint16_t k8[] = {0x01, 0x80, 0xFF};
  static constexpr uint16_t k16[] = {0x0001, 0x0100, 0x8000, 0x00FF, 0xFFFF};
  if constexpr (sizeof(U) == 1)
    return static_cast<U>(k8[i % 3]);
  else
    return static_cast<U>(k16[i % 5]);
}

template <class U>
class Compare : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(Compare, Widths);

TEST(CompareArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsCompare_8u, Arg::In, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsCompare_16u, Arg::In, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsEqual_8u, Arg::In, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsEqual_16u, Arg::In, Arg::In, Arg::Len, Arg::Out)})
    nuqtest::checkArgumentTests(row);
}

// Every length across the element loop, the head, the word loop's unrolled
// and single passes and the rescan; every pair of start addresses modulo 4
// (equal ones take the word scan from 16 elements on); one difference at
// every index, or none. An element behind the string always differs and
// must not be seen.
TYPED_TEST(Compare, AgreesWithPlainLoop) {
  using U = TypeParam;
  constexpr int32_t kMaxLen = 70;
  constexpr uint32_t kPhases = 4;
  for (int32_t n = 0; n <= kMaxLen; ++n) {
    for (uint32_t pa = 0; pa < kPhases; ++pa) {
      for (uint32_t pb = 0; pb < kPhases; ++pb) {
        Placed<U> a(n, pa), b(n, pb);
        for (int32_t d = -1; d < n; ++d) {
          for (int32_t i = 0; i < n; ++i) {
            a.set(i, filler<U>(i));
            b.set(i, filler<U>(i));
          }
          a.set(n, U(1));
          b.set(n, U(2));
          if (d >= 0) {
            // Alternate the string that holds the larger element.
            Placed<U>& changed = d % 2 ? a : b;
            changed.set(d, static_cast<U>(filler<U>(d) ^ flip<U>(d)));
          }
          expectPlainLoopAnswer(a.data(), b.data(), n,
                                "n=" + std::to_string(n) + " phases=" + std::to_string(pa) + "," +
                                    std::to_string(pb) + " difference at " + std::to_string(d));
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
  }
}

// Values are unsigned and never sign-extended; the result is the
// difference of the elements, not of bytes or words. Each pair sits at the
// start, in the word loop and at the end of a long aligned string, and
// alone in a string of one element.
TYPED_TEST(Compare, DifferenceOfUnsignedElements) {
  using U = TypeParam;
  struct Case {
    uint16_t first, second;
    int32_t expected;
  };
  const std::vector<Case> cases =
      sizeof(U) == 1 ? std::vector<Case>{{0xFF, 0x00, 255}, {0x00, 0xFF, -255}, {0x80, 0x7F, 1}, {0x7F, 0x80, -1}}
                     : std::vector<Case>{{0x0000, 0xFFFF, -65535},
                                         {0xFFFF, 0x0000, 65535},
                                         {0x8000, 0x7FFF, 1},
                                         {0x00FF, 0x0100, -1},  // the low bytes alone say +255
                                         {0x0100, 0x00FF, 1}};
  constexpr int32_t kLong = 33;
  for (const Case& c : cases) {
    for (int32_t n : {1, kLong}) {
      for (int32_t at : {0, 9, n - 1}) {
        if (at >= n) continue;
        alignas(4) U a[kLong], b[kLong];
        for (int32_t i = 0; i < n; ++i) a[i] = b[i] = U('=');
        a[at] = static_cast<U>(c.first);
        b[at] = static_cast<U>(c.second);
        int32_t result = kUnwritten;
        ASSERT_EQ(Exports<U>::compare()(a, b, n, &result), nuqStatusOk);
        EXPECT_EQ(result, c.expected) << std::hex << c.first << " vs " << c.second << " n=" << std::dec << n
                                      << " at " << at;
        result = kUnwritten;
        ASSERT_EQ(Exports<U>::equal()(a, b, n, &result), nuqStatusOk);
        EXPECT_EQ(result, 0);
      }
    }
  }
}

// Several differences inside one word: the lowest index decides, whatever
// the words say. Each word of the body, from each element of it to the
// word's end, alternately below and above; the last element differs too.
TYPED_TEST(Compare, LowestDifferenceInAWordWins) {
  using U = TypeParam;
  constexpr int32_t kPerWord = nuq::kPerWord<U>;
  constexpr int32_t n = 40;
  constexpr int32_t kWords = 9;  // leaves room for the later difference
  for (uint32_t phase = 0; phase < 4; ++phase) {
    Placed<U> a(n, phase), b(n, phase);
    const int32_t head = nuq::headCount(a.data());
    for (int32_t w = 0; w < kWords; ++w) {
      for (int32_t j = 0; j < kPerWord; ++j) {
        for (int32_t i = 0; i < n; ++i) {
          a.set(i, U('x'));
          b.set(i, U('x'));
        }
        for (int32_t t = j; t < kPerWord; ++t) {
          const int32_t at = head + w * kPerWord + t;
          const bool odd = (t - j) % 2 != 0;
          a.set(at, U(odd ? 0x62 : 0x61));
          b.set(at, U(odd ? 0x61 : 0x62));
        }
        a.set(n - 1, U(0xFF));
        int32_t result = kUnwritten;
        ASSERT_EQ(Exports<U>::compare()(a.data(), b.data(), n, &result), nuqStatusOk);
        EXPECT_EQ(result, -1) << "phase " << phase << " word " << w << " from element " << j;
        EXPECT_EQ(nuq::kern::lowestDifference(a.data(), b.data(), n), head + w * kPerWord + j);
        result = kUnwritten;
        ASSERT_EQ(Exports<U>::equal()(a.data(), b.data(), n, &result), nuqStatusOk);
        EXPECT_EQ(result, 0);
      }
    }
  }
}

// The example of two bytes swapped at the start of a long aligned pair.
TEST(CompareBytes, SwappedPairAtTheStart) {
  alignas(4) uint8_t a[32], b[32];
  std::memset(a, 'm', sizeof a);
  std::memset(b, 'm', sizeof b);
  a[0] = 0x61, a[1] = 0x62;
  b[0] = 0x62, b[1] = 0x61;
  int32_t result = kUnwritten;
  ASSERT_EQ(NUQ(nuqsCompare_8u)(a, b, 32, &result), nuqStatusOk);
  EXPECT_EQ(result, -1);
}

// 16-bit strings at addresses 2 modulo 4 have a head of one element; the
// only difference in the head, or in the element just after the last
// whole word (there is one when length - 1 is odd).
TEST(Compare16, HeadAndBehindTheLastWord) {
  for (int32_t n = 16; n <= 19; ++n) {
    const int32_t behindWords = 1 + (n - 1) / 2 * 2;
    for (int32_t at : {0, behindWords}) {
      if (at >= n) continue;
      Placed<uint16_t> a(n, 2), b(n, 2);
      for (int32_t i = 0; i <= n; ++i) {
        a.set(i, uint16_t(0x4000 + i));
        b.set(i, uint16_t(0x4000 + i));
      }
      b.set(at, uint16_t(0xC000));
      b.set(n, uint16_t(0));  // behind the string
      int32_t result = kUnwritten;
      ASSERT_EQ(NUQ(nuqsCompare_16u)(a.data(), b.data(), n, &result), nuqStatusOk);
      EXPECT_EQ(result, 0x4000 + at - 0xC000) << "n=" << n << " at " << at;
      result = kUnwritten;
      ASSERT_EQ(NUQ(nuqsEqual_16u)(a.data(), b.data(), n, &result), nuqStatusOk);
      EXPECT_EQ(result, 0);
    }
  }
}

TYPED_TEST(Compare, SamePointerAsBothStrings) {
  using U = TypeParam;
  for (int32_t n = 0; n <= 40; ++n) {
    for (uint32_t phase = 0; phase < 4; ++phase) {
      Placed<U> a(n, phase);
      for (int32_t i = 0; i < n; ++i) a.set(i, filler<U>(i));
      int32_t result = kUnwritten;
      ASSERT_EQ(Exports<U>::compare()(a.data(), a.data(), n, &result), nuqStatusOk);
      EXPECT_EQ(result, 0) << "n=" << n << " phase " << phase;
      result = kUnwritten;
      ASSERT_EQ(Exports<U>::equal()(a.data(), a.data(), n, &result), nuqStatusOk);
      EXPECT_EQ(result, 1) << "n=" << n << " phase " << phase;
    }
  }
}

// Length 0: equal, and not a single element is read (the pointers address
// an inaccessible page).
TYPED_TEST(Compare, LengthZeroIsEqualAndReadsNothing) {
  using U = TypeParam;
  nuqtest::GuardedPages pa(4096), pb(4096);
  const U* a = pa.endingAtGuard<U>(0);
  const U* b = pb.endingAtGuard<U>(0);
  int32_t result = kUnwritten;
  ASSERT_EQ(Exports<U>::compare()(a, b, 0, &result), nuqStatusOk);
  EXPECT_EQ(result, 0);
  result = kUnwritten;
  ASSERT_EQ(Exports<U>::equal()(a, b, 0, &result), nuqStatusOk);
  EXPECT_EQ(result, 1);
}

// Both strings end exactly at an inaccessible page, or both start right
// after one: nothing outside either string is read, on every path. Then one
// string, or both, is shifted by 1 to 3 bytes away from its page, so that
// unequal start addresses meet a page as well, and so do 16-bit strings at
// odd addresses, whose words are read unaligned.
TYPED_TEST(Compare, NothingReadOutsideTheStrings) {
  using U = TypeParam;
  nuqtest::GuardedPages pa(4096), pb(4096);
  constexpr int32_t kMaxLen = 70;
  auto shifted = [](U* p, std::ptrdiff_t bytes) {
    return reinterpret_cast<U*>(reinterpret_cast<std::byte*>(p) + bytes);
  };
  for (int32_t n = 1; n <= kMaxLen; ++n) {
    std::vector<std::pair<U*, U*>> placements = {{pa.endingAtGuard<U>(n), pb.endingAtGuard<U>(n)},
                                                 {pa.startingAfterGuard<U>(), pb.startingAfterGuard<U>()}};
    for (std::ptrdiff_t shift = 1; shift < 4; ++shift) {
      U* aEnd = pa.endingAtGuard<U>(n);
      U* bEnd = pb.endingAtGuard<U>(n);
      U* aStart = pa.startingAfterGuard<U>();
      U* bStart = pb.startingAfterGuard<U>();
      placements.push_back({aEnd, shifted(bEnd, -shift)});
      placements.push_back({shifted(aEnd, -shift), bEnd});
      placements.push_back({shifted(aEnd, -shift), shifted(bEnd, -shift)});
      placements.push_back({aStart, shifted(bStart, shift)});
      placements.push_back({shifted(aStart, shift), bStart});
      placements.push_back({shifted(aStart, shift), shifted(bStart, shift)});
    }
    for (auto [a, b] : placements) {
      for (int32_t d : {-1, 0, 1, n / 2, n - 2, n - 1}) {
        for (int32_t i = 0; i < n; ++i) {
          oracle::setUnit(a, i, filler<U>(i));
          oracle::setUnit(b, i, d == i ? static_cast<U>(filler<U>(i) ^ flip<U>(i)) : filler<U>(i));
        }
        expectPlainLoopAnswer<U>(a, b, n, "guarded n=" + std::to_string(n) + " difference at " + std::to_string(d));
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
