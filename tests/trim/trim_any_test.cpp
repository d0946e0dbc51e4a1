// The character-set trims (both ends, start only, end only) against plain
// loops: written-out cases, sets whose only match is their last entry,
// seeded random strings over a small alphabet, and strings, sets and
// destinations bordered by inaccessible pages.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/arg_table.h"
#include "common/guarded.h"
#include "search/find_any.h"
#include "trim/trim_any.h"
#include "trim/trim_oracles.h"

namespace {

using nuqtest::Arg;
using nuqtest::oracle::Kept;
using nuqtest::oracle::keptBySet;

template <class U>
using TrimAnyFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, U*, int32_t*);

// One export with the ends it trims.
template <class U>
struct Trim {
  const char* name;
  TrimAnyFn<U> fn;
  bool start;
  bool end;
};

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static std::vector<Trim<uint8_t>> all() {
    return {{"nuqsTrimCAny_8u", NUQ(nuqsTrimCAny_8u), true, true},
            {"nuqsTrimStartCAny_8u", NUQ(nuqsTrimStartCAny_8u), true, false},
            {"nuqsTrimEndCAny_8u", NUQ(nuqsTrimEndCAny_8u), false, true}};
  }
};
template <>
struct Exports<uint16_t> {
  static std::vector<Trim<uint16_t>> all() {
    return {{"nuqsTrimCAny_16u", NUQ(nuqsTrimCAny_16u), true, true},
            {"nuqsTrimStartCAny_16u", NUQ(nuqsTrimStartCAny_16u), true, false},
            {"nuqsTrimEndCAny_16u", NUQ(nuqsTrimEndCAny_16u), false, true}};
  }
};

template <class U>
class TrimAny : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(TrimAny, Widths);

constexpr uint16_t kCanary = 0xC3C3;
constexpr std::size_t kPad = 8;  // canary elements behind the destination

template <class U>
std::vector<U> widen(const std::string& s) {
  std::vector<U> v;
  for (char ch : s) v.push_back(static_cast<U>(static_cast<unsigned char>(ch)));
  return v;
}

// A non-null pointer for every vector, empty ones included.
template <class U>
const U* at(const std::vector<U>& v) {
  static const U kNothing = 0;
  return v.empty() ? &kNothing : v.data();
}

// Runs one export on src and set into a canary-filled destination and checks
// the length, the kept part and that nothing else of the destination was
// written.
template <class U>
void expectTrim(const Trim<U>& t, const U* src, int32_t n, const U* set, int32_t setLen,
                const std::string& what) {
  const Kept kept = keptBySet(src, n, set, setLen, t.start, t.end);
  std::vector<U> dst(static_cast<std::size_t>(n) + kPad, static_cast<U>(kCanary));
  int32_t dstLen = -7;
  ASSERT_EQ(t.fn(src, n, set, setLen, dst.data(), &dstLen), nuqStatusOk) << t.name << " " << what;
  ASSERT_EQ(dstLen, kept.length) << t.name << " " << what;
  std::vector<U> expected(src + kept.first, src + kept.first + kept.length);
  expected.resize(dst.size(), static_cast<U>(kCanary));
  ASSERT_EQ(dst, expected) << t.name << " " << what;
}

template <class U>
void expectTrim(const Trim<U>& t, const std::vector<U>& src, const std::vector<U>& set,
                const std::string& what) {
  expectTrim(t, at(src), static_cast<int32_t>(src.size()), at(set), static_cast<int32_t>(set.size()), what);
}

TEST(TrimAnyArgs, FrameRules) {
  for (const auto& row :
       {NUQ_ARG_ROW(nuqsTrimCAny_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf, Arg::Out),
        NUQ_ARG_ROW(nuqsTrimCAny_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf, Arg::Out),
        NUQ_ARG_ROW(nuqsTrimStartCAny_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf, Arg::Out),
        NUQ_ARG_ROW(nuqsTrimStartCAny_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf, Arg::Out),
        NUQ_ARG_ROW(nuqsTrimEndCAny_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf, Arg::Out),
        NUQ_ARG_ROW(nuqsTrimEndCAny_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf, Arg::Out)})
    nuqtest::checkArgumentTests(row);
}

// The written-out example; the results are given per export, in the order
// both ends, start only, end only.
TYPED_TEST(TrimAny, Example) {
  using U = TypeParam;
  const std::vector<U> src = widen<U>("xyaybyx");
  const char* const results[] = {"ayb", "aybyx", "xyayb"};
  const auto trims = Exports<U>::all();
  for (const char* set : {"yx", "xxy", "xyyx"}) {
    for (std::size_t i = 0; i < trims.size(); ++i) {
      const std::vector<U> expected = widen<U>(results[i]);
      std::vector<U> dst(src.size() + kPad, static_cast<U>(kCanary));
      int32_t dstLen = -7;
      const std::vector<U> s = widen<U>(set);
      ASSERT_EQ(trims[i].fn(src.data(), 7, s.data(), static_cast<int32_t>(s.size()), dst.data(), &dstLen),
                nuqStatusOk);
      EXPECT_EQ(dstLen, static_cast<int32_t>(expected.size())) << trims[i].name << " set " << set;
      for (std::size_t k = 0; k < dst.size(); ++k)
        EXPECT_EQ(dst[k], k < expected.size() ? expected[k] : static_cast<U>(kCanary))
            << trims[i].name << " set " << set << " at " << k;
    }
  }
}

// Sets of 0 to 12 entries in which only the last one matches: the unrolled
// membership loop reaches every entry. With 0 entries nothing is removed.
TYPED_TEST(TrimAny, OnlyTheLastEntryMatches) {
  using U = TypeParam;
  const std::vector<U> src = widen<U>("mmmabcmm");
  for (int32_t setLen = 0; setLen <= 12; ++setLen) {
    std::vector<U> set;
    for (int32_t i = 0; i + 1 < setLen; ++i) set.push_back(static_cast<U>('N' + i));
    if (setLen > 0) set.push_back('m');
    for (const auto& t : Exports<U>::all()) {
      expectTrim(t, src, set, "set length " + std::to_string(setLen));
      const Kept kept = keptBySet(src.data(), 8, at(set), setLen, t.start, t.end);
      const int32_t expected = setLen == 0 ? 8 : t.start && t.end ? 3 : t.start ? 5 : 6;
      EXPECT_EQ(kept.length, expected) << t.name << ": the oracle itself";
    }
  }
}

// Nothing kept: every element a member, or an empty source. The length
// becomes 0 and the destination is not touched.
TYPED_TEST(TrimAny, NothingKeptLeavesTheDestination) {
  using U = TypeParam;
  const std::vector<U> set = widen<U>("ab");
  for (const std::string& s : {std::string("abba"), std::string("a"), std::string(40, 'b'), std::string()})
    for (const auto& t : Exports<U>::all()) expectTrim(t, widen<U>(s), set, "source \"" + s + "\"");
}

TYPED_TEST(TrimAny, EmptySetCopiesTheWholeSource) {
  using U = TypeParam;
  const std::vector<U> src = widen<U>("  a b  ");
  const U unused[1] = {' '};
  for (const auto& t : Exports<U>::all()) {
    std::vector<U> dst(src.size() + kPad, static_cast<U>(kCanary));
    int32_t dstLen = -7;
    ASSERT_EQ(t.fn(src.data(), 7, unused, 0, dst.data(), &dstLen), nuqStatusOk);
    EXPECT_EQ(dstLen, 7) << t.name;
    EXPECT_EQ(std::vector<U>(dst.begin(), dst.begin() + 7), src) << t.name;
  }
}

// An empty set does not excuse a null set pointer.
TYPED_TEST(TrimAny, NullSetWithLengthZeroIsRefused) {
  using U = TypeParam;
  const std::vector<U> src = widen<U>("abc");
  for (const auto& t : Exports<U>::all()) {
    std::vector<U> dst(4, static_cast<U>(kCanary));
    int32_t dstLen = -7;
    EXPECT_EQ(t.fn(src.data(), 3, nullptr, 0, dst.data(), &dstLen), nuqStatusNullPointer) << t.name;
    EXPECT_EQ(dstLen, -7) << t.name;
    EXPECT_EQ(dst, std::vector<U>(4, static_cast<U>(kCanary))) << t.name;
  }
}

// A 16-bit element equal to an entry in its low byte only is no member.
TEST(TrimAnyValue, HighByteDecides) {
  const std::vector<uint16_t> src = {0x0041, 0x0141, 0x4100, 0x0041};
  const std::vector<uint16_t> set = {0x0041};
  for (const auto& t : Exports<uint16_t>::all()) expectTrim(t, src, set, "0x41 vs 0x141");
  uint16_t dst[4] = {};
  int32_t dstLen = 0;
  ASSERT_EQ(NUQ(nuqsTrimCAny_16u)(src.data(), 4, set.data(), 1, dst, &dstLen), nuqStatusOk);
  EXPECT_EQ(dstLen, 2);
  EXPECT_EQ(dst[0], 0x0141);
  EXPECT_EQ(dst[1], 0x4100);
}

// Seeded random strings and sets over a small alphabet, so that runs of
// members, repeated entries and near misses are common; the seed and the
// case are printed on failure.
TYPED_TEST(TrimAny, AgreesWithPlainLoopsOnRandomInput) {
  using U = TypeParam;
  constexpr uint32_t kSeed = 1234;
  constexpr int kTrials = 4000;
  std::mt19937 rng(kSeed);
  // For 16-bit strings the alphabet holds values equal in their low byte.
  const U alphabet[] = {U('a'), U('b'), U('c'), U('d'), static_cast<U>(sizeof(U) == 2 ? 0x0161 : 'e')};
  auto pick = [&] { return alphabet[rng() % 5]; };
  const auto trims = Exports<U>::all();
  for (int trial = 0; trial < kTrials; ++trial) {
    std::vector<U> src(rng() % 41);
    std::vector<U> set(rng() % 9);
    for (U& e : src) e = pick();
    for (U& e : set) e = pick();
    std::string what = "seed " + std::to_string(kSeed) + " trial " + std::to_string(trial) + " src";
    for (U e : src) what.append(" ").append(std::to_string(e));
    what += " set";
    for (U e : set) what.append(" ").append(std::to_string(e));
    for (const auto& t : trims) expectTrim(t, src, set, what);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Sources and sets that end at an inaccessible page or start right after
// one, and destinations that end at one with room for the kept part only:
// nothing outside them is read or written.
TYPED_TEST(TrimAny, NothingTouchedOutsideTheRanges) {
  using U = TypeParam;
  nuqtest::GuardedPages srcPages(4096);
  nuqtest::GuardedPages setPages(4096);
  nuqtest::GuardedPages dstPages(4096);
  const std::vector<U> members = widen<U>("xyzw");
  for (int32_t n = 0; n <= 20; ++n) {
    for (int32_t lead = 0; lead <= n; lead += 3) {
      for (int32_t trail = 0; lead + trail <= n; trail += 4) {
        std::vector<U> content(static_cast<std::size_t>(n));
        for (int32_t i = 0; i < n; ++i)
          content[i] = (i < lead || i >= n - trail) ? members[i % 4] : static_cast<U>('a' + i % 3);
        for (int32_t setLen : {1, 4, 7}) {
          for (bool atEnd : {true, false}) {
            U* src = atEnd ? srcPages.endingAtGuard<U>(static_cast<std::size_t>(n))
                           : srcPages.startingAfterGuard<U>();
            U* set = atEnd ? setPages.endingAtGuard<U>(static_cast<std::size_t>(setLen))
                           : setPages.startingAfterGuard<U>();
            if (n) std::memcpy(src, content.data(), content.size() * sizeof(U));
            // A set of one entry holds only some of the members.
            for (int32_t i = 0; i < setLen; ++i) set[i] = members[(i + 1) % 4];
            for (const auto& t : Exports<U>::all()) {
              const Kept kept = keptBySet(src, n, set, setLen, t.start, t.end);
              U* dst = dstPages.endingAtGuard<U>(static_cast<std::size_t>(kept.length));
              int32_t dstLen = -7;
              ASSERT_EQ(t.fn(src, n, set, setLen, dst, &dstLen), nuqStatusOk);
              ASSERT_EQ(dstLen, kept.length) << t.name << " n=" << n;
              ASSERT_EQ(std::memcmp(dst, src + kept.first, static_cast<std::size_t>(kept.length) * sizeof(U)), 0)
                  << t.name << " n=" << n;
            }
          }
        }
      }
    }
  }
}

// Kept parts long enough for the copy engine's streamed and paged kernels.
TYPED_TEST(TrimAny, LongKeptPartsReachTheEngineKernels) {
  using U = TypeParam;
  const std::vector<U> set = widen<U>("-=");
  for (int32_t m : {4095, 4096, 8192, 20000}) {
    std::vector<U> src(static_cast<std::size_t>(m) + 5);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<U>('a' + i % 23);
    src[0] = src[1] = '-';
    src[src.size() - 1] = '=';
    src[src.size() - 2] = '-';
    src[src.size() - 3] = '=';
    for (const auto& t : Exports<U>::all()) expectTrim(t, src, set, "m=" + std::to_string(m));
  }
}

// The membership kernel on its own: every set length to past two unrolled
// passes, the element at every entry and nowhere.
TYPED_TEST(TrimAny, MembershipFindsEveryEntry) {
  using U = TypeParam;
  for (int32_t setLen = 0; setLen <= 13; ++setLen) {
    std::vector<U> set(static_cast<std::size_t>(setLen) + 1);
    for (int32_t i = 0; i <= setLen; ++i) set[i] = static_cast<U>(100 + i);
    // set[setLen] lies just behind the set: it must not be seen.
    EXPECT_FALSE(nuq::kern::isMember(static_cast<U>(100 + setLen), set.data(), setLen)) << setLen;
    EXPECT_FALSE(nuq::kern::isMember(U(7), set.data(), setLen)) << setLen;
    for (int32_t i = 0; i < setLen; ++i)
      EXPECT_TRUE(nuq::kern::isMember(static_cast<U>(100 + i), set.data(), setLen)) << setLen << " " << i;
  }
}

}  // namespace
