// The vector lowest-difference scan of the program's class (and through it
// Compare and Equal) against the plain loop: every length from 0 to 300,
// the lengths on each side of every pass of the class up to six passes, and
// some long ones, every pair of start addresses modulo 32 and more pairs
// modulo 64 (a whole number of the class's blocks, a cache line; odd ones
// too for 16-bit strings), one difference
// at every index, in the low byte and in the high byte of a 16-bit element.
// Each string ends exactly at an inaccessible page or starts right after
// one, in all four pairings; the bytes between a string and its page differ
// between the two strings, so a scan that read past the length and used
// what it read would report a difference. The lengths cover every load
// class of the walk (1 to 3, 4 to 7, 8 to 15, 16 to 32 bytes, two blocks,
// four blocks, two passes) and the pass loop, in the class's own blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/guarded.h"
#include "common/module.h"
#include "common/pass_lengths.h"
#include "compare/compare.h"
#include "compare/compare_oracles.h"
// The walk's sizes only: test code is built for the base class, where the
// lane vocabulary's 256-bit declarations draw an ABI note.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "compare/compare_walk.h"
#pragma GCC diagnostic pop

namespace {

using nuqtest::oracle::setUnit;
using nuqtest::oracle::unitAt;

namespace walk = nuq::kern::compare_walk;

constexpr int32_t kSweptLengths = 300;  // every length up to this one
// Every remainder of a cache line for each string: every pair of remainders
// of the blocks of both classes (32 bytes), and beyond them the pairs with
// equal, neighbouring and half a line apart remainders.
constexpr std::size_t kAlignments = 64;
constexpr std::size_t kAllPairsBelow = 32;
static_assert(kAllPairsBelow % walk::kBlockBytes == 0);
bool swept(std::size_t oa, std::size_t ob) {
  return (oa < kAllPairsBelow && ob < kAllPairsBelow) || ob == oa || ob == (oa + 1) % kAlignments ||
         ob == (oa + kAlignments / 2 + 1) % kAlignments;
}
// The loop between the first and the last pass runs several times only
// from three passes on.
constexpr int32_t kPassBytes = static_cast<int32_t>(walk::kPassBytes);
constexpr int32_t kBlockBytes = static_cast<int32_t>(walk::kBlockBytes);
constexpr int32_t kMaxPasses = 6;

template <class U>
std::vector<int32_t> lengths() {
  return nuqtest::passLengths<U>(kSweptLengths, kPassBytes, kMaxPasses);
}
constexpr int32_t kLongLengths[] = {1000, 4096, 65536 + 17};

template <class U>
using CompareFn = NuqStatus(NUQ_CALL*)(const U*, const U*, int32_t, int32_t*);

template <class U>
CompareFn<U> exportCompare() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsCompare_8u);
  else return NUQ(nuqsCompare_16u);
}
template <class U>
CompareFn<U> exportEqual() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsEqual_8u);
  else return NUQ(nuqsEqual_16u);
}

template <class U>
U element(int32_t i) {
  return static_cast<U>((static_cast<uint32_t>(i) + 1) * 0x9E3779B1u >> 13);
}

// The element at i with one byte changed: the low one, or for 16-bit
// elements at odd i the high one.
template <class U>
U changed(U u, int32_t i) {
  if constexpr (sizeof(U) == 2)
    if (i % 2) return static_cast<U>(u ^ 0x8000);
  return static_cast<U>(u ^ 0x81);
}

template <class U>
void checkPair(const U* a, const U* b, int32_t n, int32_t expected, bool viaExports, const char* where,
               std::size_t oa, std::size_t ob) {
  const auto context = [&] {
    return ::testing::Message() << where << " n=" << n << " a+" << oa << " b+" << ob << " expected " << expected;
  };
  ASSERT_EQ(nuq::kern::lowestDifference(a, b, n), expected) << context();
  if (!viaExports) return;
  int32_t r = 1234;
  ASSERT_EQ(exportCompare<U>()(a, b, n, &r), nuqStatusOk);
  ASSERT_EQ(r, nuqtest::oracle::compare(a, b, n)) << context();
  r = 1234;
  ASSERT_EQ(exportEqual<U>()(a, b, n, &r), nuqStatusOk);
  ASSERT_EQ(r, expected == n ? 1 : 0) << context();
}

// n elements at each string, a difference planted at every index in turn.
template <class U>
void sweep(std::byte* a, std::byte* b, int32_t n, bool viaExports, const char* where, std::size_t oa,
           std::size_t ob) {
  U* x = reinterpret_cast<U*>(a);
  U* y = reinterpret_cast<U*>(b);
  for (int32_t i = 0; i < n; ++i) {
    setUnit(x, i, element<U>(i));
    setUnit(y, i, element<U>(i));
  }
  checkPair(x, y, n, n, true, where, oa, ob);
  checkPair(x, x, n, n, false, where, oa, oa);
  for (int32_t p = 0; p < n; ++p) {
    setUnit(y, p, changed(element<U>(p), p));
    checkPair(x, y, n, p, viaExports, where, oa, ob);
    // A second difference behind the first changes nothing.
    if (p + 5 < n) {
      setUnit(x, p + 5, changed(element<U>(p + 5), p));
      checkPair(x, y, n, p, false, where, oa, ob);
      setUnit(x, p + 5, element<U>(p + 5));
    }
    setUnit(y, p, element<U>(p));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

template <class U>
class CompareVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(CompareVec, Widths);

TYPED_TEST(CompareVec, AgreesWithPlainLoopAtEveryLengthAlignmentPairAndIndex) {
  using U = TypeParam;
  // One pair of guarded regions per string, so both strings can sit against
  // a page at the same end.
  static nuqtest::GuardedPages frontA(4096), backA(4096), frontB(4096), backB(4096);
  for (int32_t n : lengths<U>()) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    for (std::size_t oa = 0; oa < kAlignments; ++oa) {
      for (std::size_t ob = 0; ob < kAlignments; ++ob) {
        if (!swept(oa, ob)) continue;
        std::memset(frontA.begin(), 0x00, frontA.size());
        std::memset(backA.begin(), 0xFF, backA.size());
        std::memset(frontB.begin(), 0x5A, frontB.size());
        std::memset(backB.begin(), 0xA5, backB.size());
        // Exports for the pairs of equal and of neighbouring remainders only:
        // the frame is shared, the kernel is what varies.
        const bool viaExports = ob == oa || ob == (oa + 1) % kAlignments;
        std::byte* aEnds = backA.end() - oa - bytes;
        std::byte* aStarts = frontA.begin() + oa;
        std::byte* bEnds = backB.end() - ob - bytes;
        std::byte* bStarts = frontB.begin() + ob;
        sweep<U>(aEnds, bStarts, n, viaExports, "first before a page, second after one", oa, ob);
        sweep<U>(aStarts, bEnds, n, viaExports, "first after a page, second before one", oa, ob);
        sweep<U>(aEnds, bEnds, n, viaExports, "both before a page", oa, ob);
        sweep<U>(aStarts, bStarts, n, viaExports, "both after a page", oa, ob);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TYPED_TEST(CompareVec, LongStrings) {
  using U = TypeParam;
  for (int32_t n : kLongLengths) {
    for (std::size_t oa : {0u, 1u, 31u}) {
      for (std::size_t ob : {0u, 7u}) {
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
        nuqtest::GuardedPages pa(bytes + 64), pb(bytes + 64);
        std::memset(pb.begin(), 0xFF, pb.size());
        U* x = reinterpret_cast<U*>(pa.end() - oa - bytes);
        U* y = reinterpret_cast<U*>(pb.begin() + ob);
        for (int32_t i = 0; i < n; ++i) {
          setUnit(x, i, element<U>(i));
          setUnit(y, i, element<U>(i));
        }
        constexpr int32_t kPass = kPassBytes / static_cast<int32_t>(sizeof(U));
        for (int32_t p : {0, 1, 31, 32, 127, 128, 129, kPass - 1, kPass, 3 * kPass + 1, n / 2, n - kPass - 1,
                          n - 33, n - 32, n - 2, n - 1}) {
          checkPair(x, y, n, n, true, "long", oa, ob);
          setUnit(y, p, changed(unitAt(y, p), p));
          checkPair(x, y, n, p, true, "long", oa, ob);
          setUnit(y, p, element<U>(p));
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

// The result is the difference of the elements, never of bytes or words:
// extreme values in the byte that differs and in the one that does not.
TYPED_TEST(CompareVec, ResultIsTheElementDifference) {
  using U = TypeParam;
  constexpr U kMax = static_cast<U>(~U(0));
  const std::pair<U, U> pairs[] = {{0, kMax}, {kMax, 0}, {1, 0}, {0, 1}, {U(0x00FF), U(0x0100)},
                                   {U(0x0100), U(0x00FF)}, {U(0x7F), U(0x80)}};
  // Both sides of every load class of the short paths and of the pass loop,
  // of both classes, and of the class's own blocks and passes.
  std::vector<int32_t> ns{1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 300};
  for (int32_t bytes : {2 * kBlockBytes, 2 * kBlockBytes + 2, kPassBytes - 2, kPassBytes, kPassBytes + 2,
                        2 * kPassBytes, 2 * kPassBytes + 2, 3 * kPassBytes + 2})
    ns.push_back(bytes / static_cast<int32_t>(sizeof(U)));
  for (int32_t n : ns) {
    for (int32_t p : {0, n / 2, n - 1}) {
      std::vector<U> a(static_cast<std::size_t>(n), U(0x41)), b = a;
      for (auto [x, y] : pairs) {
        a[static_cast<std::size_t>(p)] = x;
        b[static_cast<std::size_t>(p)] = y;
        int32_t r = 1234;
        ASSERT_EQ(exportCompare<U>()(a.data(), b.data(), n, &r), nuqStatusOk);
        EXPECT_EQ(r, int32_t{x} - int32_t{y}) << "n=" << n << " p=" << p;
      }
    }
  }
}

}  // namespace
