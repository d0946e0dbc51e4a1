#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/arg_table.h"
#include "common/guarded.h"
#include "common/oracles.h"
#include "search/find_char.h"

namespace {

using nuqtest::Arg;
using nuqtest::oracle::findFirst;
using nuqtest::oracle::findLast;

template <class U>
using FindFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t, int32_t*);

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static FindFn<uint8_t> first() { return NUQ(nuqsFindC_8u); }
  static FindFn<uint8_t> last() { return NUQ(nuqsFindRevC_8u); }
};
template <>
struct Exports<uint16_t> {
  static FindFn<uint16_t> first() { return NUQ(nuqsFindC_16u); }
  static FindFn<uint16_t> last() { return NUQ(nuqsFindRevC_16u); }
};

template <class U>
class FindChar : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(FindChar, Widths);

TEST(FindCharArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsFindC_8u, Arg::In, Arg::Len, Arg::Value, Arg::Out),
                          NUQ_ARG_ROW(nuqsFindC_16u, Arg::In, Arg::Len, Arg::Value, Arg::Out),
                          NUQ_ARG_ROW(nuqsFindRevC_8u, Arg::In, Arg::Len, Arg::Value, Arg::Out),
                          NUQ_ARG_ROW(nuqsFindRevC_16u, Arg::In, Arg::Len, Arg::Value, Arg::Out)})
    nuqtest::checkArgumentTests(row);
}

// Every length up to past the unrolled passes, the value at every index, at
// two indices, and nowhere; through the exports and the kernels alike.
TYPED_TEST(FindChar, AgreesWithPlainLoop) {
  using U = TypeParam;
  const U value = static_cast<U>(sizeof(U) == 1 ? 0xA5 : 0xA5A5);
  for (int32_t n = 0; n <= 40; ++n) {
    for (int32_t a = -1; a < n; ++a) {
      for (int32_t b = a; b < n; b += 3) {
        std::vector<U> s(static_cast<std::size_t>(n) + 1);
        for (int32_t i = 0; i < n; ++i) s[i] = static_cast<U>(i + 1);
        if (a >= 0) s[a] = value;
        if (b >= 0) s[b] = value;
        s[n] = value;  // just behind the string: must not be seen
        int32_t pos = 1234;
        ASSERT_EQ(Exports<U>::first()(s.data(), n, value, &pos), nuqStatusOk);
        EXPECT_EQ(pos, findFirst(s.data(), n, value)) << "n=" << n << " a=" << a << " b=" << b;
        pos = 1234;
        ASSERT_EQ(Exports<U>::last()(s.data(), n, value, &pos), nuqStatusOk);
        EXPECT_EQ(pos, findLast(s.data(), n, value)) << "n=" << n << " a=" << a << " b=" << b;
        EXPECT_EQ(nuq::kern::findCharForward(s.data(), n, value), findFirst(s.data(), n, value));
        EXPECT_EQ(nuq::kern::findCharBackward(s.data(), n, value), findLast(s.data(), n, value));
        if (b < 0) break;
      }
    }
  }
}

TYPED_TEST(FindChar, TwoOccurrences) {
  using U = TypeParam;
  std::vector<U> s(12, U('.'));
  s[2] = s[9] = U('q');
  int32_t pos = 0;
  ASSERT_EQ(Exports<U>::first()(s.data(), 12, 'q', &pos), nuqStatusOk);
  EXPECT_EQ(pos, 2);
  ASSERT_EQ(Exports<U>::last()(s.data(), 12, 'q', &pos), nuqStatusOk);
  EXPECT_EQ(pos, 9);
}

TYPED_TEST(FindChar, EmptyStringGivesMinusOne) {
  using U = TypeParam;
  U s[1] = {U('q')};
  for (auto fn : {Exports<U>::first(), Exports<U>::last()}) {
    int32_t pos = 77;
    ASSERT_EQ(fn(s, 0, 'q', &pos), nuqStatusOk);
    EXPECT_EQ(pos, -1);
  }
}

TYPED_TEST(FindChar, ZeroIsAnOrdinaryValue) {
  using U = TypeParam;
  U s[5] = {U(3), U(0), U(7), U(0), U(9)};
  int32_t pos = 0;
  ASSERT_EQ(Exports<U>::first()(s, 5, 0, &pos), nuqStatusOk);
  EXPECT_EQ(pos, 1);
  ASSERT_EQ(Exports<U>::last()(s, 5, 0, &pos), nuqStatusOk);
  EXPECT_EQ(pos, 3);
}

// Only the low bits of the value argument count.
TEST(FindCharValue, HighBitsOfTheArgumentAreIgnored) {
  const uint8_t s8[3] = {0x41, 0xFF, 0x00};
  int32_t pos = 0;
  ASSERT_EQ(NUQ(nuqsFindC_8u)(s8, 3, 0x141, &pos), nuqStatusOk);
  EXPECT_EQ(pos, 0);
  ASSERT_EQ(NUQ(nuqsFindRevC_8u)(s8, 3, 0x1FF, &pos), nuqStatusOk);
  EXPECT_EQ(pos, 1);
  const uint16_t s16[3] = {0x0041, 0xFFFF, 0x0141};
  ASSERT_EQ(NUQ(nuqsFindC_16u)(s16, 3, 0x10141, &pos), nuqStatusOk);
  EXPECT_EQ(pos, 2);
  ASSERT_EQ(NUQ(nuqsFindRevC_16u)(s16, 3, 0xFFFF, &pos), nuqStatusOk);
  EXPECT_EQ(pos, 1);
  // A 16-bit element equal to the value in its low byte only is no match.
  ASSERT_EQ(NUQ(nuqsFindC_16u)(s16 + 2, 1, 0x41, &pos), nuqStatusOk);
  EXPECT_EQ(pos, -1);
}

// The 8-bit forward search and the backward searches write -1 first: an
// output placed inside the string is seen by the scan that follows. The
// 16-bit forward search writes once, at the end.
TEST(FindCharWriteOrder, MinusOneIsWrittenBeforeTheScan) {
  alignas(4) uint8_t s8[8] = {1, 2, 3, 4, 0xFF, 9, 9, 9};
  int32_t* out8 = reinterpret_cast<int32_t*>(s8);  // over elements 0..3
  ASSERT_EQ(NUQ(nuqsFindC_8u)(s8, 8, 0xFF, out8), nuqStatusOk);
  EXPECT_EQ(*out8, 0);  // the -1 put 0xFF at index 0 before the scan
  alignas(4) uint8_t r8[8] = {9, 9, 9, 9, 1, 2, 3, 4};
  int32_t* rout8 = reinterpret_cast<int32_t*>(r8 + 4);
  ASSERT_EQ(NUQ(nuqsFindRevC_8u)(r8, 8, 0xFF, rout8), nuqStatusOk);
  EXPECT_EQ(*rout8, 7);

  alignas(4) uint16_t s16[6] = {1, 2, 0xFFFF, 4, 5, 6};
  int32_t* out16 = reinterpret_cast<int32_t*>(s16);  // over elements 0..1
  ASSERT_EQ(NUQ(nuqsFindC_16u)(s16, 6, 0xFFFF, out16), nuqStatusOk);
  EXPECT_EQ(*out16, 2);  // one write, after the scan
}

// The same with the output over either end of strings that take each path
// of the scans (the element walks, overlapping loads, one and two passes,
// the pass loops): the -1 of the 8-bit forward search and of the backward
// searches is seen; the 16-bit forward search writes after its scan.
TYPED_TEST(FindChar, OutputInsideTheStringAtEveryPath) {
  using U = TypeParam;
  const U all = static_cast<U>(~U(0));  // the bytes of the -1
  for (int32_t n : {4, 8, 12, 16, 24, 40, 64, 100, 128, 200, 256, 300, 1000}) {
    const std::size_t words = static_cast<std::size_t>(n) * sizeof(U) / 4;
    std::vector<uint32_t> store(words);
    U* s = reinterpret_cast<U*>(store.data());
    const auto fill = [&] {
      for (int32_t i = 0; i < n; ++i) s[i] = U('a');
    };
    fill();
    int32_t* front = reinterpret_cast<int32_t*>(store.data());
    ASSERT_EQ(Exports<U>::first()(s, n, all, front), nuqStatusOk);
    EXPECT_EQ(*front, sizeof(U) == 1 ? 0 : -1) << "forward, n=" << n;
    fill();
    int32_t* back = reinterpret_cast<int32_t*>(store.data() + words - 1);
    ASSERT_EQ(Exports<U>::last()(s, n, all, back), nuqStatusOk);
    EXPECT_EQ(*back, n - 1) << "backward, n=" << n;
  }
}

// findChar_16u writes its output exactly once and returns success.
TEST(FindChar16Internal, WritesOnce) {
  const uint16_t s[4] = {5, 6, 7, 8};
  int32_t pos = 99;
  EXPECT_EQ(nuq::findChar_16u(s, 4, 7, &pos), nuqStatusOk);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(nuq::findChar_16u(s, 0, 7, &pos), nuqStatusOk);
  EXPECT_EQ(pos, -1);
}

// Strings that end right at an inaccessible page, or start right after one:
// the scans read nothing outside the string.
TYPED_TEST(FindChar, NothingReadOutsideTheString) {
  using U = TypeParam;
  nuqtest::GuardedPages pages(4096);
  for (int32_t n = 0; n <= 24; ++n) {
    U* end = pages.endingAtGuard<U>(static_cast<std::size_t>(n));
    U* start = pages.startingAfterGuard<U>();
    for (U* s : {end, start}) {
      for (int32_t i = 0; i < n; ++i) s[i] = U('.');
      int32_t pos = 0;
      ASSERT_EQ(Exports<U>::first()(s, n, 'q', &pos), nuqStatusOk);
      EXPECT_EQ(pos, -1);
      ASSERT_EQ(Exports<U>::last()(s, n, 'q', &pos), nuqStatusOk);
      EXPECT_EQ(pos, -1);
    }
  }
}

}  // namespace
