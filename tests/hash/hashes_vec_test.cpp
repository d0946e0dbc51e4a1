// The hash kernels of the vector classes (the program's class) against the
// plain loops of their formulas: every length from 0 to a few passes of the
// class's blocks (300 elements at least) at every start address modulo 64,
// which covers the block boundaries of every class (odd ones too for
// 16-bit strings), each string against an inaccessible page in front and
// behind, and some long strings; the multiply-by-33 hash with a zero element
// at every index; the multiply-by-31 hash with its output at every byte
// offset over, across and beside the source, where the whole buffer must end
// as the element loop with its stores leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "common/elements.h"
#include "common/guarded.h"
#include "common/module.h"
// The class's block only: the tests are built for the base class, whose
// compiler warns of the 256-bit registers in the vocabulary's signatures,
// none of which the tests call.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/lanes.h"
#pragma GCC diagnostic pop
#include "hash/hash_exports.h"
#include "hash/hash_oracles.h"
#include "hash/hashes.h"

namespace {

using nuqtest::putElement;
using nuqtest::readElements;
using nuqtest::Exports;
using nuqtest::testSeed;

namespace oracle = nuqtest::oracle;

namespace lanes = nuq::kern::lanes;

// Blocks per pass of the multiply-by-31 loop (the longest step of the
// kernels); every short path, the passes and the partial blocks after them
// lie below kMaxLength for every width.
constexpr int32_t kPassBlocks = 4;
constexpr int32_t kMaxLength = std::max<int32_t>(300, 2 * kPassBlocks * lanes::kBlock<uint8_t> + 44);
constexpr std::size_t kAlignments = 64;  // two blocks of the widest class
// Bytes between a string and its guard page, so that a kernel that read
// past its bounds and used what it read would be seen.
constexpr uint8_t kGapByte = 0xA5;

// Elements that are never 0. The 16-bit ones often have one zero byte (a
// byte-wise zero test would stop there) or the top bit set (the lanes that
// multiply them are signed).
template <class U>
U nonZeroElement(std::mt19937& rng) {
  const uint32_t r = rng();
  if constexpr (sizeof(U) == 1) {
    return static_cast<U>(1 + r % 255);
  } else {
    switch (r % 4) {
      case 0: return static_cast<U>(0x0100 * (1 + (r >> 8) % 255));
      case 1: return static_cast<U>(1 + (r >> 8) % 255);
      case 2: return static_cast<U>(0x8000 | (r >> 8));
      default: return static_cast<U>(1 + (r >> 8) % 0xFFFF);
    }
  }
}

// context() makes the failure message; it runs only on a failure.
template <class U, class Context>
void expectTimes33(const std::byte* bytes, const U* copy, int32_t n, const Context& context) {
  const U* s = reinterpret_cast<const U*>(bytes);
  const uint32_t expected = oracle::hashTimes33Xor(copy, n);
  ASSERT_EQ(nuq::kern::hashTimes33Xor(s, n), expected) << "multiply-by-33 kernel, " << context();
  uint32_t h = 0xDEADBEEF;
  ASSERT_EQ(Exports<U>::times33Xor()(s, n, &h), nuqStatusOk);
  ASSERT_EQ(h, expected) << "multiply-by-33 export, " << context();
}

// All three hashes of the string at bytes, kernels and exports.
template <class U, class Context>
void expectAll(const std::byte* bytes, int32_t n, const Context& context) {
  const U* s = reinterpret_cast<const U*>(bytes);
  const std::vector<U> copy = readElements<U>(bytes, n, 1);
  const uint32_t shiftXor = oracle::hashShiftXor(copy.data(), n);
  const uint32_t times31 = oracle::hashTimes31(copy.data(), n);
  ASSERT_EQ(nuq::kern::hashShiftXor(s, n), shiftXor) << "shift-and-xor kernel, " << context();
  uint32_t h = 0xDEADBEEF;
  ASSERT_EQ(Exports<U>::shiftXor()(s, n, &h), nuqStatusOk);
  ASSERT_EQ(h, shiftXor) << "shift-and-xor export, " << context();
  h = 0xDEADBEEF;
  nuq::kern::hashTimes31(s, n, &h);
  ASSERT_EQ(h, times31) << "multiply-by-31 kernel, " << context();
  h = 0xDEADBEEF;
  ASSERT_EQ(Exports<U>::times31()(s, n, &h), nuqStatusOk);
  ASSERT_EQ(h, times31) << "multiply-by-31 export, " << context();
  expectTimes33<U>(bytes, copy.data(), n, context);
}

// The multiply-by-33 hash with one zero element at each index in turn.
template <class U, class Context>
void expectZeroAtEveryIndex(std::byte* bytes, int32_t n, const Context& context) {
  std::vector<U> copy = readElements<U>(bytes, n, 1);
  for (int32_t z = 0; z < n; ++z) {
    const U kept = copy[static_cast<std::size_t>(z)];
    copy[static_cast<std::size_t>(z)] = 0;
    putElement<U>(bytes, z, U(0));
    expectTimes33<U>(bytes, copy.data(), n, [&] { return context() << " zero at " << z; });
    copy[static_cast<std::size_t>(z)] = kept;
    putElement<U>(bytes, z, kept);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

template <class U>
class HashesVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(HashesVec, Widths);

// The string of n elements `offset` bytes behind the front page and the one
// ending `offset` bytes before the back page.
TYPED_TEST(HashesVec, AgreeWithPlainLoopsAtEveryLengthAndAlignment) {
  using U = TypeParam;
  nuqtest::GuardedPages pages(4096);
  const uint32_t seed = testSeed();
  std::mt19937 rng(seed);
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      struct Placement {
        const char* where;
        std::byte* s;
      } placements[] = {
          {"after the front page", pages.begin() + offset},
          {"before the back page", pages.end() - offset - bytes},
      };
      for (const Placement& p : placements) {
        std::memset(pages.begin(), kGapByte, pages.size());
        for (int32_t i = 0; i < n; ++i) putElement<U>(p.s, i, nonZeroElement<U>(rng));
        const auto context = [&] {
          return ::testing::Message() << p.where << " offset=" << offset << " n=" << n << " seed=" << seed;
        };
        expectAll<U>(p.s, n, context);
        expectZeroAtEveryIndex<U>(p.s, n, context);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// The largest element value everywhere (the pair sums of 8-bit elements
// reach their largest, 16-bit ones all have the top bit set), and the
// smallest non-zero one.
TYPED_TEST(HashesVec, AgreeWithPlainLoopsOnExtremeElements) {
  using U = TypeParam;
  nuqtest::GuardedPages pages(4096);
  for (const U value : {static_cast<U>(~U(0)), U(1), static_cast<U>(U(1) << (8 * sizeof(U) - 1))}) {
    for (int32_t n = 0; n <= kMaxLength; ++n) {
      for (std::size_t offset : {std::size_t(0), std::size_t(1)}) {
        std::byte* s = pages.end() - offset - static_cast<std::size_t>(n) * sizeof(U);
        for (int32_t i = 0; i < n; ++i) putElement<U>(s, i, value);
        expectAll<U>(s, n, [&] {
          return ::testing::Message() << "value=" << uint32_t(value) << " n=" << n << " offset=" << offset;
        });
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Long strings ending at the back page, a few lengths around the block and
// segment sizes; for the multiply-by-33 hash a zero at every index of one of
// them, which spans several of its zero-search segments.
TYPED_TEST(HashesVec, AgreeWithPlainLoopsOnLongStrings) {
  using U = TypeParam;
  constexpr int32_t kLongest = (1 << 20) + 7;
  nuqtest::GuardedPages pages(static_cast<std::size_t>(kLongest) * sizeof(U) + 64);
  const uint32_t seed = testSeed();
  std::mt19937 rng(seed);
  for (const int32_t n : {1000, 4096 + 5, 6181, 65536 + 3, kLongest}) {
    for (std::size_t offset : {std::size_t(0), std::size_t(3), std::size_t(17)}) {
      std::byte* s = pages.end() - offset - static_cast<std::size_t>(n) * sizeof(U);
      for (int32_t i = 0; i < n; ++i) putElement<U>(s, i, nonZeroElement<U>(rng));
      expectAll<U>(s, n, [&] { return ::testing::Message() << "n=" << n << " offset=" << offset << " seed=" << seed; });
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  std::byte* s = pages.end() - 6181 * sizeof(U) - 1;
  for (int32_t i = 0; i < 6181; ++i) putElement<U>(s, i, nonZeroElement<U>(rng));
  expectZeroAtEveryIndex<U>(s, 6181, [&] { return ::testing::Message() << "n=6181 offset=1 seed=" << seed; });
}

// The output at every byte offset from 3 bytes before the source to 3 bytes
// behind it: outside it, across either end and inside. Inside, the 0 and
// the running values written after every element change the elements that
// follow; the buffer must end as the element loop leaves it, byte for byte.
TYPED_TEST(HashesVec, MultiplyBy31OutputAtEveryOffsetAroundAndInsideTheSource) {
  using U = TypeParam;
  constexpr std::size_t kPad = sizeof(uint32_t) - 1;
  const uint32_t seed = testSeed();
  std::mt19937 rng(seed);
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    // The source starts at every address modulo 64 in turn (odd ones for
    // 16-bit strings too).
    const std::size_t align = static_cast<std::size_t>(n) * 7 % kAlignments;
    std::vector<std::byte> original(align + kPad + bytes + kPad + kAlignments);
    for (std::byte& b : original) b = static_cast<std::byte>(rng());
    for (std::size_t at = align; at + sizeof(uint32_t) <= align + kPad + bytes + kPad; ++at) {
      std::vector<std::byte> expected(original), kernel(original), exported(original);
      const std::size_t src = align + kPad;
      oracle::hashTimes31Stores(reinterpret_cast<const U*>(expected.data() + src), n, expected.data() + at);
      nuq::kern::hashTimes31(reinterpret_cast<const U*>(kernel.data() + src), n,
                           reinterpret_cast<uint32_t*>(kernel.data() + at));
      ASSERT_EQ(Exports<U>::times31()(reinterpret_cast<const U*>(exported.data() + src), n,
                                      reinterpret_cast<uint32_t*>(exported.data() + at)),
                nuqStatusOk);
      const long rel = static_cast<long>(at) - static_cast<long>(src);
      ASSERT_TRUE(kernel == expected) << "kernel, n=" << n << " output at source byte " << rel << " seed=" << seed;
      ASSERT_TRUE(exported == expected) << "export, n=" << n << " output at source byte " << rel << " seed=" << seed;
    }
  }
}

}  // namespace
