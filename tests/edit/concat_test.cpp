// Concatenation of two strings, of a string set, and of a set with a
// separator: argument tests, results against the plain loop, the
// partially written destination after a bad entry, and the append in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "common/arg_table.h"
#include "common/guarded.h"
#include "edit/edit_buffers.h"
#include "edit/edit_oracles.h"

namespace {

using nuqtest::Arg;
using nuqtest::Framed;
using nuqtest::kCanaryUnit;
using nuqtest::pattern;

template <class U>
using TwoFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, U*);
template <class U>
using SetFn = NuqStatus(NUQ_CALL*)(const U* const*, const int32_t*, int32_t, U*);
template <class U>
using SepFn = NuqStatus(NUQ_CALL*)(const U* const*, const int32_t*, int32_t, uint32_t, U*);

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static TwoFn<uint8_t> two() { return NUQ(nuqsConcat_8u); }
  static SetFn<uint8_t> set() { return NUQ(nuqsConcat_8u_D2L); }
  static SepFn<uint8_t> sep() { return NUQ(nuqsConcatC_8u_D2L); }
};
template <>
struct Exports<uint16_t> {
  static TwoFn<uint16_t> two() { return NUQ(nuqsConcat_16u); }
  static SetFn<uint16_t> set() { return NUQ(nuqsConcat_16u_D2L); }
  static SepFn<uint16_t> sep() { return NUQ(nuqsConcatC_16u_D2L); }
};

template <class U>
class Concat : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(Concat, Widths);

TEST(ConcatArgs, FrameRules) {
  for (const auto& row :
       {NUQ_ARG_ROW(nuqsConcat_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf),
        NUQ_ARG_ROW(nuqsConcat_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf),
        NUQ_ARG_ROW(nuqsConcat_8u_D2L, Arg::Strs, Arg::Lens, Arg::Count, Arg::Buf),
        NUQ_ARG_ROW(nuqsConcat_16u_D2L, Arg::Strs, Arg::Lens, Arg::Count, Arg::Buf),
        NUQ_ARG_ROW(nuqsConcatC_8u_D2L, Arg::Strs, Arg::Lens, Arg::Count, Arg::Value, Arg::Buf),
        NUQ_ARG_ROW(nuqsConcatC_16u_D2L, Arg::Strs, Arg::Lens, Arg::Count, Arg::Value, Arg::Buf)})
    nuqtest::checkArgumentTests(row);
}

// A string set as the exports take it. Every string is stored with one
// extra element behind it that must never reach the destination, and a
// zero-length string still has a non-null pointer.
template <class U>
struct StringSet {
  std::vector<std::vector<U>> content;
  std::vector<std::vector<U>> storage;
  std::vector<const U*> ptrs;
  std::vector<int32_t> lens;

  explicit StringSet(const std::vector<int32_t>& lengths) {
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      content.push_back(pattern<U>(static_cast<std::size_t>(lengths[i]), static_cast<uint32_t>(i + 1)));
      storage.push_back(content.back());
      storage.back().push_back(kCanaryUnit<U>);
    }
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      ptrs.push_back(storage[i].data());
      lens.push_back(lengths[i]);
    }
  }
  int32_t count() const { return static_cast<int32_t>(ptrs.size()); }
  std::size_t total() const {
    std::size_t t = ptrs.empty() ? 0 : ptrs.size() - 1;  // room for separators
    for (int32_t n : lens) t += n < 0 ? 0 : static_cast<std::size_t>(n);
    return t;
  }
  // The expected result of the first k strings.
  std::vector<U> first(std::size_t k, const U* separator) const {
    return nuqtest::oracle::concat(std::vector<std::vector<U>>(content.begin(), content.begin() + k), separator);
  }
};

TYPED_TEST(Concat, TwoStringsAgreeWithPlainLoop) {
  using U = TypeParam;
  const int32_t lengths[] = {0, 1, 2, 3, 7, 16, 17, 63, 64, 65, 200};
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t a : lengths)
    for (int32_t b : lengths) pairs.emplace_back(a, b);
  // Copies large enough for the streamed and paged kernels, on either side.
  for (auto p : {std::pair{8192, 3}, std::pair{5, 8192}, std::pair{16384, 1}, std::pair{1, 20481}})
    pairs.push_back(p);
  for (auto [a, b] : pairs) {
    // One element more than the length, so no pointer is null and the
    // element behind each string shows if it is copied.
    const std::vector<U> first = pattern<U>(static_cast<std::size_t>(a) + 1, 1);
    const std::vector<U> second = pattern<U>(static_cast<std::size_t>(b) + 1, 2);
    Framed<U> dst(static_cast<std::size_t>(a + b));
    ASSERT_EQ(Exports<U>::two()(first.data(), a, second.data(), b, dst.data()), nuqStatusOk);
    const std::vector<U> expected = nuqtest::oracle::concat<U>(
        {std::vector<U>(first.begin(), first.end() - 1), std::vector<U>(second.begin(), second.end() - 1)});
    EXPECT_EQ(dst.all(), dst.expected(expected)) << "lengths " << a << ", " << b;
  }
}

// The destination may be the first source: the second string is appended
// behind the first in its own buffer.
TYPED_TEST(Concat, AppendsInPlace) {
  using U = TypeParam;
  for (auto [a, b] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{1, 1}, std::pair{13, 70}, std::pair{64, 64},
                      std::pair{9000, 9000}}) {
    const std::vector<U> first = pattern<U>(static_cast<std::size_t>(a), 3);
    const std::vector<U> second = pattern<U>(static_cast<std::size_t>(b) + 1, 4);
    Framed<U> buf(static_cast<std::size_t>(a + b));
    std::copy(first.begin(), first.end(), buf.data());
    ASSERT_EQ(Exports<U>::two()(buf.data(), a, second.data(), b, buf.data()), nuqStatusOk);
    const std::vector<U> head(second.begin(), second.begin() + b);
    EXPECT_EQ(buf.all(), buf.expected(nuqtest::oracle::concat<U>({first, head}))) << "lengths " << a << ", " << b;
  }
}

TYPED_TEST(Concat, TwoEmptyStringsWriteNothing) {
  using U = TypeParam;
  const U a[1] = {U(1)}, b[1] = {U(2)};
  Framed<U> dst(0);
  ASSERT_EQ(Exports<U>::two()(a, 0, b, 0, dst.data()), nuqStatusOk);
  EXPECT_EQ(dst.all(), dst.expected({}));
}

TYPED_TEST(Concat, TwoStringsNullBeforeNegativeLength) {
  using U = TypeParam;
  const U a[2] = {U(1), U(2)};
  Framed<U> dst(4);
  EXPECT_EQ(Exports<U>::two()(a, -1, nullptr, 2, dst.data()), nuqStatusNullPointer);
  EXPECT_EQ(Exports<U>::two()(a, 2, a, -1, dst.data()), nuqStatusBadLength);
  EXPECT_EQ(dst.all(), dst.expected({}));
}

// Sets with empty strings anywhere, single strings, and strings large
// enough for every copy kernel; both set forms against the plain loop.
TYPED_TEST(Concat, SetsAgreeWithPlainLoop) {
  using U = TypeParam;
  const U sep = static_cast<U>(0x5E7A);
  const std::vector<std::vector<int32_t>> tables = {
      {0},          {5},       {3, 0, 2},          {0, 2},   {2, 0},        {0, 0, 0},
      {1, 1, 1, 1, 1},         {17, 64, 0, 200, 1}, {63, 65}, {1, 8192, 3},  {16384, 7, 20481},
  };
  for (const auto& lengths : tables) {
    const StringSet<U> set(lengths);
    {
      Framed<U> dst(set.total());
      ASSERT_EQ(Exports<U>::set()(set.ptrs.data(), set.lens.data(), set.count(), dst.data()), nuqStatusOk);
      EXPECT_EQ(dst.all(), dst.expected(set.first(lengths.size(), nullptr))) << "set of " << lengths.size();
    }
    {
      Framed<U> dst(set.total());
      ASSERT_EQ(Exports<U>::sep()(set.ptrs.data(), set.lens.data(), set.count(), sep, dst.data()), nuqStatusOk);
      EXPECT_EQ(dst.all(), dst.expected(set.first(lengths.size(), &sep))) << "set of " << lengths.size();
    }
  }
}

// The cases spelled out: 3, 0, 2 gives seven elements with two neighbouring
// separators and none at the end; 0, 2 begins with the separator; a single
// string has no separator.
TYPED_TEST(Concat, SeparatorPlacement) {
  using U = TypeParam;
  const U s = U('s');
  const U a[3] = {U('a'), U('b'), U('c')}, e[1] = {U('-')}, b[2] = {U('d'), U('e')};
  {
    const U* ptrs[3] = {a, e, b};
    const int32_t lens[3] = {3, 0, 2};
    Framed<U> dst(7);
    ASSERT_EQ(Exports<U>::sep()(ptrs, lens, 3, 's', dst.data()), nuqStatusOk);
    EXPECT_EQ(dst.all(), dst.expected({U('a'), U('b'), U('c'), s, s, U('d'), U('e')}));
  }
  {
    const U* ptrs[2] = {e, b};
    const int32_t lens[2] = {0, 2};
    Framed<U> dst(3);
    ASSERT_EQ(Exports<U>::sep()(ptrs, lens, 2, 's', dst.data()), nuqStatusOk);
    EXPECT_EQ(dst.all(), dst.expected({s, U('d'), U('e')}));
  }
  {
    const U* ptrs[1] = {a};
    const int32_t lens[1] = {3};
    Framed<U> dst(3);
    ASSERT_EQ(Exports<U>::sep()(ptrs, lens, 1, 's', dst.data()), nuqStatusOk);
    EXPECT_EQ(dst.all(), dst.expected({U('a'), U('b'), U('c')}));
  }
}

// Only the low 8 or 16 bits of the separator argument count.
TEST(ConcatSeparator, HighBitsOfTheArgumentAreIgnored) {
  const uint8_t a8[1] = {1};
  const uint8_t* p8[2] = {a8, a8};
  const uint16_t a16[1] = {1};
  const uint16_t* p16[2] = {a16, a16};
  const int32_t lens[2] = {1, 1};
  uint8_t d8[3] = {};
  uint16_t d16[3] = {};
  ASSERT_EQ(NUQ(nuqsConcatC_8u_D2L)(p8, lens, 2, 0x1F1A5, d8), nuqStatusOk);
  EXPECT_EQ(d8[1], 0xA5);
  ASSERT_EQ(NUQ(nuqsConcatC_16u_D2L)(p16, lens, 2, 0x1F1A5, d16), nuqStatusOk);
  EXPECT_EQ(d16[1], 0xF1A5);
}

// A bad entry at string i: strings 0 .. i-1 and the separators between them
// stay written, no separator for string i, nothing beyond.
TYPED_TEST(Concat, BadEntryLeavesEarlierStringsWritten) {
  using U = TypeParam;
  const U sep = U('|');
  struct Bad {
    bool nullPointer;
    int32_t length;  // the entry's length; -1 keeps the valid one
    NuqStatus status;
  };
  const Bad bads[] = {{true, -1, nuqStatusNullPointer},
                      {true, 0, nuqStatusNullPointer},  // a zero length never excuses a null
                      {true, -5, nuqStatusNullPointer},
                      {false, -1, nuqStatusBadLength},
                      {false, INT32_MIN, nuqStatusBadLength}};
  for (int withSeparator = 0; withSeparator < 2; ++withSeparator) {
    for (std::size_t at = 0; at < 4; ++at) {
      for (const Bad& bad : bads) {
        StringSet<U> set({3, 2, 4, 1});
        if (bad.nullPointer) set.ptrs[at] = nullptr;
        if (bad.length != -1 || !bad.nullPointer) set.lens[at] = bad.length;
        Framed<U> dst(3 + 2 + 4 + 1 + 3);
        const NuqStatus st = withSeparator
                                 ? Exports<U>::sep()(set.ptrs.data(), set.lens.data(), 4, sep, dst.data())
                                 : Exports<U>::set()(set.ptrs.data(), set.lens.data(), 4, dst.data());
        EXPECT_EQ(st, bad.status) << "bad entry " << at;
        EXPECT_EQ(dst.all(), dst.expected(set.first(at, withSeparator ? &sep : nullptr)))
            << "bad entry " << at << (withSeparator ? " with separator" : "");
      }
    }
  }
}

// A bad entry behind the count is never read.
TYPED_TEST(Concat, EntriesBeyondTheCountAreNotRead) {
  using U = TypeParam;
  StringSet<U> set({2, 3, 1});
  set.ptrs[2] = nullptr;
  set.lens[2] = -1;
  Framed<U> dst(6);
  ASSERT_EQ(Exports<U>::set()(set.ptrs.data(), set.lens.data(), 2, dst.data()), nuqStatusOk);
  EXPECT_EQ(dst.all(), dst.expected(set.first(2, nullptr)));
}

TYPED_TEST(Concat, CountBelowOneWritesNothing) {
  using U = TypeParam;
  StringSet<U> set({2, 3});
  for (int32_t count : {0, -1, INT32_MIN}) {
    Framed<U> dst(8);
    EXPECT_EQ(Exports<U>::set()(set.ptrs.data(), set.lens.data(), count, dst.data()), nuqStatusBadSize);
    EXPECT_EQ(Exports<U>::sep()(set.ptrs.data(), set.lens.data(), count, 'x', dst.data()), nuqStatusBadSize);
    EXPECT_EQ(dst.all(), dst.expected({}));
  }
}

// Sources and destination right against inaccessible pages, and arrays
// that end exactly at the count: nothing is read or written outside.
TYPED_TEST(Concat, NothingTouchedOutsideTheRanges) {
  using U = TypeParam;
  nuqtest::GuardedPages pa(4096), pb(4096), pd(4096), pp(4096), pl(4096);
  for (int32_t a = 0; a <= 70; a += (a < 20 ? 1 : 25)) {
    for (int32_t b : {0, 1, 5, 64, 67}) {
      const std::vector<U> va = pattern<U>(static_cast<std::size_t>(a), 5);
      const std::vector<U> vb = pattern<U>(static_cast<std::size_t>(b), 6);
      U* sa = pa.endingAtGuard<U>(static_cast<std::size_t>(a));
      U* sb = pb.startingAfterGuard<U>();
      std::copy(va.begin(), va.end(), sa);
      std::copy(vb.begin(), vb.end(), sb);
      const std::vector<U> joined = nuqtest::oracle::concat<U>({va, vb});
      U* d = pd.endingAtGuard<U>(joined.size());
      ASSERT_EQ(Exports<U>::two()(sa, a, sb, b, d), nuqStatusOk);
      EXPECT_TRUE(std::equal(joined.begin(), joined.end(), d)) << "lengths " << a << ", " << b;

      const U sep = U('+');
      const std::vector<U> separated = nuqtest::oracle::concat<U>({va, vb}, &sep);
      const U** ptrs = pp.endingAtGuard<const U*>(2);
      int32_t* lens = pl.endingAtGuard<int32_t>(2);
      ptrs[0] = sa, ptrs[1] = sb, lens[0] = a, lens[1] = b;
      d = pd.endingAtGuard<U>(joined.size());
      ASSERT_EQ(Exports<U>::set()(ptrs, lens, 2, d), nuqStatusOk);
      EXPECT_TRUE(std::equal(joined.begin(), joined.end(), d));
      d = pd.endingAtGuard<U>(separated.size());
      ASSERT_EQ(Exports<U>::sep()(ptrs, lens, 2, sep, d), nuqStatusOk);
      EXPECT_TRUE(std::equal(separated.begin(), separated.end(), d));
    }
  }
}

}  // namespace
