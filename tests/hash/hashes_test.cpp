// String hashes: the frame, the documented values, the three formulas
// against plain loops, the agreement of the 8-bit and 16-bit forms, the
// multiply-by-31 hash's stores into an output that lies inside the source,
// and guard pages around the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/arg_table.h"
#include "common/elements.h"
#include "common/guarded.h"
#include "hash/hash_exports.h"
#include "hash/hash_oracles.h"
#include "hash/hashes.h"

namespace {

using nuqtest::Exports;
using nuqtest::HashFn;
using nuqtest::testSeed;

using nuqtest::Arg;
namespace oracle = nuqtest::oracle;

template <class U>
class Hashes : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(Hashes, Widths);

// The three hashes of one string: through the exports (output starting
// from a sentinel) and through the kernels.
struct Values {
  uint32_t shiftXor;
  uint32_t times31;
  uint32_t times33Xor;
};

template <class U>
void expectValues(const U* s, int32_t n, const Values& v, const std::string& what) {
  constexpr uint32_t kSentinel = 0xDEADBEEF;
  uint32_t h = kSentinel;
  ASSERT_EQ(Exports<U>::shiftXor()(s, n, &h), nuqStatusOk) << what;
  EXPECT_EQ(h, v.shiftXor) << "shift-and-xor, " << what;
  h = kSentinel;
  ASSERT_EQ(Exports<U>::times31()(s, n, &h), nuqStatusOk) << what;
  EXPECT_EQ(h, v.times31) << "multiply-by-31, " << what;
  h = kSentinel;
  ASSERT_EQ(Exports<U>::times33Xor()(s, n, &h), nuqStatusOk) << what;
  EXPECT_EQ(h, v.times33Xor) << "multiply-by-33, " << what;

  EXPECT_EQ(nuq::kern::hashShiftXor(s, n), v.shiftXor) << "shift-and-xor kernel, " << what;
  h = kSentinel;
  nuq::kern::hashTimes31(s, n, &h);
  EXPECT_EQ(h, v.times31) << "multiply-by-31 kernel, " << what;
  EXPECT_EQ(nuq::kern::hashTimes33Xor(s, n), v.times33Xor) << "multiply-by-33 kernel, " << what;
}

template <class U>
Values oracleValues(const U* s, int32_t n) {
  return {oracle::hashShiftXor(s, n), oracle::hashTimes31(s, n), oracle::hashTimes33Xor(s, n)};
}

TEST(HashArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsHash_8u32u, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsHash_16u32u, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsHashSJ2_8u32u, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsHashSJ2_16u32u, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsHashMSCS_8u32u, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsHashMSCS_16u32u, Arg::In, Arg::Len, Arg::Out)})
    nuqtest::checkArgumentTests(row);
}

struct Known {
  const char* name;
  std::vector<uint32_t> elems;
  Values values;
};

// Known values of the three hashes. The rows marked "computed" were worked
// out from the formulas by a separate script rather than by hand.
const std::vector<Known>& knownValues() {
  static const std::vector<Known> rows = {
      {"empty", {}, {0, 0, 5381}},
      {"abc", {0x61, 0x62, 0x63}, {0x123, 0x17862, 193409669}},
      {"a", {0x61}, {0x61, 0x61, 0x2B5C4}},
      {"ab, zero, c", {0x61, 0x62, 0x00, 0x63}, {0x2E3, 0x2D8844, 0x596E26}},
      {"ab", {0x61, 0x62}, {0xA0, 0xC21, 0x596E26}},
      {"zero first (computed)", {0x00, 0x61, 0x62}, {0xA0, 0xC21, 5381}},
      {"0x0100 0xFFFF", {0x0100, 0xFFFF}, {0xFDFF, 0x11EFF, 0x59B6BA}},
      {"forty 0xFF (computed)", std::vector<uint32_t>(40, 0xFF), {0x55, 0xAB516D80, 0xF7E64285}},
  };
  return rows;
}

// Every row whose elements fit the width, through both widths.
TYPED_TEST(Hashes, KnownValues) {
  using U = TypeParam;
  for (const Known& k : knownValues()) {
    bool fits = true;
    for (uint32_t e : k.elems) fits = fits && e <= std::numeric_limits<U>::max();
    if (!fits) continue;
    std::vector<U> s(k.elems.begin(), k.elems.end());
    s.push_back(0x7F);  // keeps data() valid for the empty string; behind it
    expectValues(s.data(), static_cast<int32_t>(k.elems.size()), k.values, k.name);
  }
}

// A zero first element gives 5381 from the multiply-by-33 hash at any length.
TYPED_TEST(Hashes, ZeroFirstElementStopsTheMultiplyBy33Hash) {
  using U = TypeParam;
  std::vector<U> s(20, U(0x61));
  s[0] = 0;
  for (int32_t n = 0; n <= 20; ++n) {
    uint32_t h = 0;
    ASSERT_EQ(Exports<U>::times33Xor()(s.data(), n, &h), nuqStatusOk);
    EXPECT_EQ(h, 5381u) << "n=" << n;
  }
}

// Seeded random strings of every length from 0 to 100, over the whole
// element range with zeros mixed in (so the multiply-by-33 hash stops inside
// the unrolled body and in the tail), against the plain loops. Set
// NUQ_TEST_SEED to replay another sweep.
TYPED_TEST(Hashes, AgreesWithPlainLoopsOnRandomStrings) {
  using U = TypeParam;
  constexpr int32_t kMaxLength = 100;
  constexpr int kStringsPerLength = 12;
  constexpr uint32_t kZeroOneIn = 40;
  const uint32_t seed = testSeed();
  std::mt19937 rng(seed);
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    for (int r = 0; r < kStringsPerLength; ++r) {
      std::vector<U> s(static_cast<std::size_t>(n) + 1);
      for (U& e : s) e = rng() % kZeroOneIn == 0 ? U(0) : static_cast<U>(rng());
      expectValues(s.data(), n, oracleValues(s.data(), n),
                   "n=" + std::to_string(n) + " string " + std::to_string(r) + " seed=" + std::to_string(seed));
    }
  }
}

// The 8-bit and the 16-bit form of each hash agree on the same element
// values.
TEST(HashWidths, EightAndSixteenBitFormsAgree) {
  std::mt19937 rng(testSeed());
  for (int32_t n = 0; n <= 60; ++n) {
    std::vector<uint8_t> s8(static_cast<std::size_t>(n) + 1);
    for (uint8_t& e : s8) e = rng() % 16 == 0 ? 0 : static_cast<uint8_t>(rng());
    const std::vector<uint16_t> s16(s8.begin(), s8.end());
    using Pair = std::pair<HashFn<uint8_t>, HashFn<uint16_t>>;
    for (const Pair& fns : {Pair{NUQ(nuqsHash_8u32u), NUQ(nuqsHash_16u32u)},
                            Pair{NUQ(nuqsHashSJ2_8u32u), NUQ(nuqsHashSJ2_16u32u)},
                            Pair{NUQ(nuqsHashMSCS_8u32u), NUQ(nuqsHashMSCS_16u32u)}}) {
      uint32_t h8 = 1, h16 = 2;
      ASSERT_EQ(fns.first(s8.data(), n, &h8), nuqStatusOk);
      ASSERT_EQ(fns.second(s16.data(), n, &h16), nuqStatusOk);
      EXPECT_EQ(h8, h16) << "n=" << n;
    }
  }
}

// The multiply-by-31 hash writes 0 first and its running value after every
// element: an output placed over the source's elements from index k on
// changes the elements not yet read. The whole buffer, source and the
// bytes behind it, must end as the element loop with the same stores
// leaves it. Every output offset, at every byte for 8-bit strings, and
// outputs reaching past the source's end.
TYPED_TEST(Hashes, MultiplyBy31StoresAfterEveryElement) {
  using U = TypeParam;
  constexpr int32_t kMaxLength = 24;
  std::mt19937 rng(testSeed());
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    std::vector<U> original(static_cast<std::size_t>(n) + sizeof(uint32_t));
    for (U& e : original) e = static_cast<U>(rng());
    for (int32_t k = 0; k <= n; ++k) {
      std::vector<U> got(original), expected(original);
      oracle::hashTimes31Stores(expected.data(), n, expected.data() + k);
      ASSERT_EQ(Exports<U>::times31()(got.data(), n, reinterpret_cast<uint32_t*>(got.data() + k)), nuqStatusOk);
      EXPECT_EQ(got, expected) << "export, n=" << n << " output at element " << k;
      std::vector<U> kernel(original);
      nuq::kern::hashTimes31(kernel.data(), n, reinterpret_cast<uint32_t*>(kernel.data() + k));
      EXPECT_EQ(kernel, expected) << "kernel, n=" << n << " output at element " << k;
    }
  }
}

// Sources ending exactly at an inaccessible page or starting right after
// one: nothing at or beyond index length, or before the source, is read.
TYPED_TEST(Hashes, NothingReadOutsideTheSource) {
  using U = TypeParam;
  nuqtest::GuardedPages pages(4096);
  for (int32_t n = 0; n <= 40; ++n) {
    const std::size_t size = static_cast<std::size_t>(n);
    for (U* s : {pages.endingAtGuard<U>(size), pages.startingAfterGuard<U>()}) {
      for (int32_t i = 0; i < n; ++i) s[i] = static_cast<U>(0x35 + 7 * i);
      expectValues(s, n, oracleValues(s, n), "n=" + std::to_string(n));
    }
  }
}

}  // namespace
