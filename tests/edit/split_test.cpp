#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/arg_table.h"
#include "common/guarded.h"
#include "edit/replace_split_oracles.h"

namespace {

using nuqtest::Arg;

constexpr uint32_t kSeed = 20031013;

template <class U>
using SplitFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t, U* const*, int32_t*, int32_t*);

template <class U>
SplitFn<U> splitExport() {
  if constexpr (sizeof(U) == 1)
    return NUQ(nuqsSplitC_8u_D2L);
  else
    return NUQ(nuqsSplitC_16u_D2L);
}

template <class U>
constexpr U kDelim = U('|');
// Fills every destination element that no piece may write.
template <class U>
constexpr U kSentinel = U('~');
// High bits of the delimiter argument that the width must ignore.
template <class U>
constexpr uint32_t kJunk = ~uint32_t{std::numeric_limits<U>::max()};

template <class U>
std::vector<U> elems(const std::string& s) {
  return std::vector<U>(s.begin(), s.end());
}

// Destinations of the given capacities, each followed by sentinel
// elements, so that a write beyond what a piece may take shows.
template <class U>
struct Destinations {
  static constexpr std::size_t kSlack = 4;

  Destinations(const std::vector<int32_t>& caps, const std::vector<bool>& null) : lens(caps) {
    for (std::size_t i = 0; i < caps.size(); ++i) {
      bufs.emplace_back(static_cast<std::size_t>(caps[i] < 0 ? 0 : caps[i]) + kSlack, kSentinel<U>);
      ptrs.push_back(null[i] ? nullptr : bufs.back().data());
    }
  }

  // Destination i holds head and sentinels behind it.
  bool holds(std::size_t i, const std::vector<U>& head) const {
    const std::vector<U>& b = bufs[i];
    for (std::size_t k = 0; k < b.size(); ++k)
      if (b[k] != (k < head.size() ? head[k] : kSentinel<U>)) return false;
    return true;
  }

  std::vector<std::vector<U>> bufs;
  std::vector<U*> ptrs;
  std::vector<int32_t> lens;
};

// A split run against what it must leave: the status, the count variable,
// the whole length array and every destination with its sentinels.
template <class U>
void expectSplit(const std::vector<U>& src, const U* srcAt, uint32_t delimiter, const std::vector<int32_t>& caps,
                 const std::vector<bool>& null, const nuqtest::oracle::SplitOutcome<U>& want,
                 const std::string& what) {
  Destinations<U> d(caps, null);
  int32_t count = static_cast<int32_t>(caps.size());
  const NuqStatus st =
      splitExport<U>()(srcAt, static_cast<int32_t>(src.size()), delimiter, d.ptrs.data(), d.lens.data(), &count);
  EXPECT_EQ(st, want.status) << what;
  EXPECT_EQ(count, want.count) << what;
  EXPECT_EQ(d.lens, want.lens) << what;
  for (std::size_t i = 0; i < caps.size(); ++i)
    EXPECT_TRUE(d.holds(i, want.heads[i])) << what << ", destination " << i;
}

template <class U>
class Split : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(Split, Widths);

TEST(SplitArgs, FrameRules) {
  for (const auto& row :
       {NUQ_ARG_ROW(nuqsSplitC_8u_D2L, Arg::In, Arg::Len, Arg::Value, Arg::Strs, Arg::Lens, Arg::CountPtr),
        NUQ_ARG_ROW(nuqsSplitC_16u_D2L, Arg::In, Arg::Len, Arg::Value, Arg::Strs, Arg::Lens, Arg::CountPtr)})
    nuqtest::checkArgumentTests(row);
}

// '|' is the delimiter. caps gives the count of destinations; null marks
// null destination pointers (none when empty).
struct Case {
  const char* src;
  std::vector<int32_t> caps;
  std::vector<bool> null;
  NuqStatus status;
  int32_t count;                   // the count variable afterwards
  std::vector<const char*> heads;  // what destinations 0, 1, ... received
  std::vector<int32_t> lens;       // the length array afterwards
};

const Case kCases[] = {
    {"a|b|c", {9, 9, 9}, {}, nuqStatusOk, 3, {"a", "b", "c"}, {1, 1, 1}},
    {"a|b|c", {9, 9}, {}, nuqStatusSplitIncomplete, 2, {"a", "b"}, {1, 1}},
    {"ab|cd", {2, 2}, {}, nuqStatusOk, 2, {"ab", "cd"}, {2, 2}},  // capacities exactly met
    // Empty pieces; a delimiter at the end starts no further piece.
    {"a||b", {9, 9, 9, 9, 9}, {}, nuqStatusOk, 3, {"a", "", "b"}, {1, 0, 1, 9, 9}},
    {"|a", {9, 9}, {}, nuqStatusOk, 2, {"", "a"}, {0, 1}},
    {"a|", {9}, {}, nuqStatusOk, 1, {"a"}, {1}},
    {"a|", {9, 9}, {}, nuqStatusOk, 1, {"a"}, {1, 9}},
    {"a||", {9, 9}, {}, nuqStatusOk, 2, {"a", ""}, {1, 0}},
    {"a||", {9}, {}, nuqStatusSplitIncomplete, 1, {"a"}, {1}},
    {"|", {9}, {}, nuqStatusOk, 1, {""}, {0}},
    {"||", {5, 5, 5}, {}, nuqStatusOk, 2, {"", ""}, {0, 0, 5}},
    {"", {9, 9, 9}, {}, nuqStatusOk, 0, {}, {9, 9, 9}},
    {"abc", {9}, {}, nuqStatusOk, 1, {"abc"}, {3}},
    // Cut pieces: the capacity stays as the length; the rest of the piece
    // is dropped and the next piece starts behind its delimiter.
    {"abc", {2}, {}, nuqStatusSplitTruncated, 1, {"ab"}, {2}},
    {"abc", {0}, {}, nuqStatusSplitTruncated, 1, {""}, {0}},
    {"abc|e", {2, 5}, {}, nuqStatusSplitTruncated, 2, {"ab", "e"}, {2, 1}},
    {"abc|de|fgh", {1, 0, 3}, {}, nuqStatusSplitTruncated, 3, {"a", "", "fgh"}, {1, 0, 3}},
    {"ab||", {0, 0}, {}, nuqStatusSplitTruncated, 2, {"", ""}, {0, 0}},
    // Source left over wins over a cut piece.
    {"abc|e", {2}, {}, nuqStatusSplitIncomplete, 1, {"ab"}, {2}},
    {"abc|e|f", {2, 9}, {}, nuqStatusSplitIncomplete, 2, {"ab", "e"}, {2, 1}},
    // A bad destination stops the split where it is met: earlier pieces
    // stay written, the count keeps its value, a pending warning is lost.
    {"a|b", {9, 9}, {false, true}, nuqStatusNullPointer, 2, {"a"}, {1, 9}},
    {"a|b", {9, -1}, {}, nuqStatusBadLength, 2, {"a"}, {1, -1}},
    {"abc|d", {2, -1}, {}, nuqStatusBadLength, 2, {"ab"}, {2, -1}},
    {"a|b", {9, 9}, {true, false}, nuqStatusNullPointer, 2, {}, {9, 9}},
    {"a|b", {-1, 9}, {}, nuqStatusBadLength, 2, {}, {-1, 9}},
    // Destinations that no piece reaches are not tested.
    {"a", {9, 9, 9}, {false, true, true}, nuqStatusOk, 1, {"a"}, {1, 9, 9}},
    {"a", {9, -1, -1}, {}, nuqStatusOk, 1, {"a"}, {1, -1, -1}},
    {"a|b|c", {9, 9}, {false, false}, nuqStatusSplitIncomplete, 2, {"a", "b"}, {1, 1}},
};

TYPED_TEST(Split, Cases) {
  using U = TypeParam;
  for (const Case& c : kCases) {
    const std::vector<U> src = elems<U>(c.src);
    std::vector<bool> null = c.null;
    null.resize(c.caps.size(), false);
    nuqtest::oracle::SplitOutcome<U> want{c.status, c.count, c.lens, std::vector<std::vector<U>>(c.caps.size())};
    for (std::size_t i = 0; i < c.heads.size(); ++i) want.heads[i] = elems<U>(c.heads[i]);
    std::ostringstream what;
    what << "source \"" << c.src << "\" with " << c.caps.size() << " destinations";
    const U none[1] = {kSentinel<U>};  // a valid pointer for the empty source
    expectSplit<U>(src, src.empty() ? none : src.data(), kDelim<U> | kJunk<U>, c.caps, null, want, what.str());

    // The oracle agrees with the table, so the random runs below check the
    // same rules.
    const auto oracle = nuqtest::oracle::split(src, kDelim<U>, c.caps, null);
    EXPECT_EQ(oracle.status, want.status) << "oracle: " << what.str();
    EXPECT_EQ(oracle.count, want.count) << "oracle: " << what.str();
    EXPECT_EQ(oracle.lens, want.lens) << "oracle: " << what.str();
    EXPECT_EQ(oracle.heads, want.heads) << "oracle: " << what.str();
  }
}

// The delimiter is compared as a whole element of the width.
TEST(SplitDelimiter, WholeElementsOfTheWidth) {
  uint8_t a8[4], b8[4];
  uint8_t* d8[] = {a8, b8};
  int32_t lens[] = {4, 4}, count = 2;
  const uint8_t s8[] = {'x', '|', 'y'};
  ASSERT_EQ(NUQ(nuqsSplitC_8u_D2L)(s8, 3, 0x17C, d8, lens, &count), nuqStatusOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(lens[0], 1);
  EXPECT_EQ(lens[1], 1);
  EXPECT_EQ(b8[0], 'y');

  uint16_t a16[4], b16[4];
  uint16_t* d16[] = {a16, b16};
  const uint16_t s16[] = {'x', 0x017C, 'y', 0x007C, 'z'};
  lens[0] = lens[1] = 4;
  count = 2;
  ASSERT_EQ(NUQ(nuqsSplitC_16u_D2L)(s16, 5, 0x2007C, d16, lens, &count), nuqStatusOk);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(lens[0], 3);
  EXPECT_EQ(lens[1], 1);
  EXPECT_EQ(a16[1], 0x017C);
  EXPECT_EQ(b16[0], 'z');
}

// Array entries are read only for destinations that a piece reaches: the
// unreached ones lie on inaccessible pages here.
TYPED_TEST(Split, UnreachedEntriesAreNotRead) {
  using U = TypeParam;
  nuqtest::GuardedPages ptrPages(4096);
  nuqtest::GuardedPages lenPages(4096);
  const U src[] = {U('a'), kDelim<U>};

  // An empty source reads no entry at all.
  int32_t count = 3;
  ASSERT_EQ(splitExport<U>()(src, 0, kDelim<U>, ptrPages.endingAtGuard<U*>(0), lenPages.endingAtGuard<int32_t>(0),
                             &count),
            nuqStatusOk);
  EXPECT_EQ(count, 0);

  // One piece (also with the delimiter behind it) reads entry 0 only.
  for (int32_t n : {1, 2}) {
    U dst[2] = {kSentinel<U>, kSentinel<U>};
    U** ptrs = ptrPages.endingAtGuard<U*>(1);
    int32_t* lens = lenPages.endingAtGuard<int32_t>(1);
    ptrs[0] = dst;
    lens[0] = 2;
    count = 3;
    ASSERT_EQ(splitExport<U>()(src, n, kDelim<U>, ptrs, lens, &count), nuqStatusOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(lens[0], 1);
    EXPECT_EQ(dst[0], U('a'));
    EXPECT_EQ(dst[1], kSentinel<U>);
  }
}

// Random sources over a small alphabet (delimiters next to each other, at
// either end, near-miss elements), random capacities with some negative
// and some null destinations; each source ends at, or starts right after,
// an inaccessible page.
TYPED_TEST(Split, AgreesWithPlainLoop) {
  using U = TypeParam;
  nuqtest::GuardedPages pages(4096);
  const U alphabet[] = {U('a'), U('b'), kDelim<U>, kDelim<U>, U(sizeof(U) == 2 ? 0x017C : 0xFC)};
  std::mt19937 rng(kSeed);
  for (int trial = 0; trial < 4000; ++trial) {
    const std::size_t n = rng() % 41;
    std::vector<U> src(n);
    for (U& e : src) e = alphabet[rng() % std::size(alphabet)];
    const std::size_t count = 1 + rng() % 6;
    std::vector<int32_t> caps(count);
    std::vector<bool> null(count);
    for (std::size_t i = 0; i < count; ++i) {
      caps[i] = rng() % 16 == 0 ? -1 : static_cast<int32_t>(rng() % 8);
      null[i] = rng() % 20 == 0;
    }
    U* at = trial % 2 ? pages.endingAtGuard<U>(n) : pages.startingAfterGuard<U>();
    if (n != 0) std::memcpy(at, src.data(), n * sizeof(U));
    std::ostringstream what;
    what << "seed " << kSeed << " trial " << trial << ", source";
    for (U e : src) what << ' ' << static_cast<uint32_t>(e);
    what << ", capacities";
    for (std::size_t i = 0; i < count; ++i) what << ' ' << (null[i] ? "null" : std::to_string(caps[i]));
    expectSplit<U>(src, at, kDelim<U>, caps, null, nuqtest::oracle::split(src, kDelim<U>, caps, null), what.str());
    if (::testing::Test::HasFailure()) return;
  }
}

// Long pieces go through every kernel of the copy engine.
TYPED_TEST(Split, LongPieces) {
  using U = TypeParam;
  std::vector<U> src;
  const std::size_t sizes[] = {100, 5000, 9000, 30000, 0, 7};
  for (std::size_t k = 0; k < std::size(sizes); ++k) {
    for (std::size_t i = 0; i < sizes[k]; ++i) src.push_back(U('a' + (i * 7 + k) % 23));
    src.push_back(kDelim<U>);
  }
  std::vector<int32_t> caps;
  for (std::size_t s : sizes) caps.push_back(static_cast<int32_t>(s + 3));
  const std::vector<bool> null(caps.size(), false);
  expectSplit<U>(src, src.data(), kDelim<U>, caps, null, nuqtest::oracle::split(src, kDelim<U>, caps, null),
                 "long pieces");
}

}  // namespace

// Every source length from 0 to four windows of the widest mask and a few
// blocks beyond (a source shorter than a window, whole windows, the last
// window that ends at the end, pieces long enough for the search behind a
// window without delimiters), with delimiters at every spacing from
// neighbours to none at all, at the first and the last element; each
// source ends at an inaccessible page or starts right after one, at every
// alignment modulo 64 (odd addresses for 16-bit elements included).
// Capacities fit each piece, cut every fifth one, and sometimes run out.
TYPED_TEST(Split, EveryLengthAtThePageEdges) {
  using U = TypeParam;
  constexpr int32_t kMaxLen = 4 * 64 + 40;
  nuqtest::GuardedPages pages(4096 * 2);
  const int32_t spacings[] = {1, 2, 3, 5, 8, 15, 17, 31, 33, 63, 65, 130, 0};
  for (int32_t n = 0; n <= kMaxLen; ++n)
    for (int32_t spacing : spacings)
      for (int edges = 0; edges < 2; ++edges) {
        std::vector<U> src(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
          const bool delim = spacing != 0 && (i + n) % spacing == spacing - 1;
          // Near misses: the delimiter's low byte under another high byte
          // (16-bit), its high byte over another low one, one bit off.
          const U nearLow = sizeof(U) == 2 ? U(0x0100 | kDelim<U>) : U(kDelim<U> ^ 1);
          const U nearHigh = sizeof(U) == 2 ? U(kDelim<U> << 8) : U(kDelim<U> ^ 0x80);
          src[i] = delim ? kDelim<U> : i % 5 == 4 ? nearLow : i % 7 == 6 ? nearHigh : U('a' + i % 23);
        }
        if (edges && n > 0) src.front() = src.back() = kDelim<U>;
        std::vector<int32_t> caps;
        for (int32_t from = 0, k = 0; from < n; ++k) {
          int32_t e = from;
          while (e < n && src[e] != kDelim<U>) ++e;
          caps.push_back(k % 5 == 4 && e > from ? e - from - 1 : e - from);
          from = e + 1;
        }
        if (caps.empty()) caps.push_back(3);
        // All destinations, and one fewer than the pieces.
        for (std::size_t count : {caps.size(), caps.size() > 1 ? caps.size() - 1 : caps.size()}) {
          const std::vector<int32_t> c(caps.begin(), caps.begin() + static_cast<std::ptrdiff_t>(count));
          const std::vector<bool> null(count, false);
          const auto want = nuqtest::oracle::split(src, kDelim<U>, c, null);
          for (bool atEnd : {true, false}) {
            const std::size_t bytes = src.size() * sizeof(U);
            std::byte* at = atEnd ? pages.end() - bytes
                                  : reinterpret_cast<std::byte*>(pages.startingAfterGuard<uint8_t>()) + (n * 7) % 64;
            if (n != 0) std::memcpy(at, src.data(), bytes);
            std::ostringstream what;
            what << "length " << n << " spacing " << spacing << " edges " << edges << " count " << count
                 << (atEnd ? " at the end" : " after the start") << " (address mod 64: "
                 << reinterpret_cast<std::uintptr_t>(at) % 64 << ")";
            expectSplit<U>(src, reinterpret_cast<const U*>(at), kDelim<U>, c, null, want, what.str());
            if (::testing::Test::HasFailure()) return;
          }
        }
      }
}
