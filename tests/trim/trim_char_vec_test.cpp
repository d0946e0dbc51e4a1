// The vector single-character trim kernels of the program's class against
// plain loops: the leading and trailing scans at every length to 300, and
// next to every pass boundary of the block walk (four blocks) up to eight
// passes, at every start address modulo 64 (odd ones for 16-bit strings),
// with the first or last kept element at every index, strings placed
// against an inaccessible page in front and behind; the in-place move at
// every kept length to 600 and every distance to 70 elements (and some long
// ones), at every address modulo 32, the whole buffer compared; and the
// in-place and copying exports of the module over a table of layouts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/elements.h"
#include "common/guarded.h"
#include "common/module.h"
#include "common/pass_lengths.h"
#include "common/ymm_state.h"
// The class's block and pass (the test code is built for the base class:
// the vocabulary's register types are only named, never passed).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/block_walk.h"
#pragma GCC diagnostic pop
#include "trim/trim_char.h"
#include "trim/trim_oracles.h"

namespace {

using nuqtest::kPlantedValue;
using nuqtest::notPlanted;
using nuqtest::putElement;
using nuqtest::readElements;

using nuqtest::oracle::afterInPlaceTrim;
using nuqtest::oracle::keptByChar;

constexpr int32_t kMaxScan = 300;
// Strings of up to two passes take the walk's short paths, longer ones its
// pass loops, which step two passes at a time from a block boundary: lengths
// next to each pass boundary reach every number of steps and the tails.
constexpr int32_t kPassBytes = nuq::kern::walk::kPassSteps * static_cast<int32_t>(nuq::kern::lanes::kBytes);
constexpr int32_t kMaxPasses = 8;
constexpr int32_t kMaxMove = 600;
constexpr int32_t kMaxDistance = 70;
constexpr std::size_t kAlignments = 64;  // two blocks of the widest class
// The move's largest steps are blocks of at most 32 bytes.
constexpr std::size_t kMoveAlignments = 32;

template <class U>
void expectScans(const std::byte* bytes, int32_t n, const char* where, std::size_t offset, int32_t at) {
  const U* s = reinterpret_cast<const U*>(bytes);
  const std::vector<U> copy = readElements<U>(bytes, n);
  const auto k = keptByChar(copy.data(), n, kPlantedValue<U>);
  const auto context = [&] {
    return ::testing::Message() << where << " offset=" << offset << " n=" << n << " at=" << at;
  };
  ASSERT_EQ(nuq::kern::leadingCount(s, n, kPlantedValue<U>), k.first) << context();
  if (k.first < n) {
    ASSERT_EQ(nuq::kern::keptLength(s + k.first, n - k.first, kPlantedValue<U>), k.length) << context();
    ASSERT_EQ(nuq::kern::keptLength(s, n, kPlantedValue<U>), k.first + k.length) << context();
  }
  if (nuqtest::ymmStateVisible()) {
    ASSERT_FALSE(nuqtest::ymmUpperInUse()) << context();
  }
}

// A string of n elements after the front page and one ending at the back
// page, `offset` bytes away from it; the gaps hold kept elements, so a scan
// that read outside and used what it read would show it.
template <class U>
void sweepScans(int32_t n, std::size_t offset) {
  static nuqtest::GuardedPages pages(4096);
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
  struct Placement {
    const char* where;
    std::byte* s;
  } placements[] = {
      {"after the front page", pages.begin() + offset},
      {"before the back page", pages.end() - offset - bytes},
  };
  for (const Placement& p : placements) {
    std::memset(pages.begin(), 0x5A, pages.size());
    for (int32_t i = 0; i < n; ++i) putElement<U>(p.s, i, kPlantedValue<U>);
    expectScans<U>(p.s, n, p.where, offset, -1);
    // One kept element at `at` (it is the first and the last), then a second
    // one behind it at a few distances, and the mirror image in front.
    for (int32_t at = 0; at < n; ++at) {
      putElement<U>(p.s, at, notPlanted<U>(at));
      expectScans<U>(p.s, n, p.where, offset, at);
      for (int32_t d : {1, 17, 33}) {
        if (at + d < n) {
          putElement<U>(p.s, at + d, notPlanted<U>(at + d));
          expectScans<U>(p.s, n, p.where, offset, at);
          putElement<U>(p.s, at + d, kPlantedValue<U>);
        }
        if (at - d >= 0) {
          putElement<U>(p.s, at - d, notPlanted<U>(at - d));
          expectScans<U>(p.s, n, p.where, offset, at);
          putElement<U>(p.s, at - d, kPlantedValue<U>);
        }
      }
      putElement<U>(p.s, at, kPlantedValue<U>);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

template <class U>
class TrimCharVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(TrimCharVec, Widths);

TYPED_TEST(TrimCharVec, ScansAgreeWithPlainLoopAtEveryLengthAlignmentAndIndex) {
  for (int32_t n : nuqtest::passLengths<TypeParam>(kMaxScan, kPassBytes, kMaxPasses))
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      sweepScans<TypeParam>(n, offset);
      if (::testing::Test::HasFatalFailure()) return;
    }
}

// moveKept(buf + k, buf, m) must leave the buffer as an overlap-safe move of
// the m elements would: elements 0..m-1 the kept ones, all others as they were.
template <class U>
void expectMove(std::byte* buf, int32_t k, int32_t m, std::size_t offset) {
  const int32_t total = k + m + 8;
  for (int32_t i = 0; i < total; ++i) putElement<U>(buf, i, static_cast<U>(i * 0x9E37u + 0x0101u));
  const std::vector<U> before = readElements<U>(buf, total);
  const std::vector<U> want = afterInPlaceTrim(before, {k, m});
  nuq::kern::moveKept(reinterpret_cast<const U*>(buf) + k, reinterpret_cast<U*>(buf), m);
  ASSERT_TRUE(readElements<U>(buf, total) == want) << "offset=" << offset << " k=" << k << " m=" << m;
}

TYPED_TEST(TrimCharVec, MoveEqualsOverlapSafeMoveAtEveryLengthAndDistance) {
  using U = TypeParam;
  std::vector<std::byte> raw((kMaxMove + 4096 + 8) * sizeof(U) + 2 * kMoveAlignments);
  const uintptr_t a = reinterpret_cast<uintptr_t>(raw.data());
  std::byte* base = raw.data() + (kMoveAlignments - a % kMoveAlignments) % kMoveAlignments;
  for (std::size_t offset = 0; offset < kMoveAlignments; ++offset)
    for (int32_t m = 1; m <= kMaxMove; ++m) {
      for (int32_t k = 0; k <= kMaxDistance; ++k) ASSERT_NO_FATAL_FAILURE(expectMove<U>(base + offset, k, m, offset));
      for (int32_t k : {101, 1000, 4096}) ASSERT_NO_FATAL_FAILURE(expectMove<U>(base + offset, k, m, offset));
    }
}

TYPED_TEST(TrimCharVec, MoveTouchesNothingBeyondGuardedPages) {
  using U = TypeParam;
  static nuqtest::GuardedPages pages(4 * 4096);
  for (int32_t m = 1; m <= kMaxMove; m += 7)
    for (int32_t k : {0, 1, 3, 31, 64, 700}) {
      for (std::size_t o : {0, 1, 2}) {
        const std::size_t bytes = static_cast<std::size_t>(k + m) * sizeof(U);
        std::byte* front = pages.begin() + o;  // destination right after the front page
        std::byte* back = pages.end() - bytes - o;  // source ending at the back page
        for (std::byte* b : {front, back}) {
          for (int32_t i = 0; i < k + m; ++i) putElement<U>(b, i, static_cast<U>(i + 1));
          nuq::kern::moveKept(reinterpret_cast<const U*>(b) + k, reinterpret_cast<U*>(b), m);
          for (int32_t i = 0; i < m; ++i) {
            U u;
            std::memcpy(&u, b + static_cast<std::size_t>(i) * sizeof(U), sizeof u);
            ASSERT_EQ(u, static_cast<U>(k + i + 1)) << "k=" << k << " m=" << m << " o=" << o << " i=" << i;
          }
        }
      }
    }
}

template <class U>
using TrimInPlaceFn = NuqStatus(NUQ_CALL*)(U*, int32_t*, uint32_t);
template <class U>
using TrimCopyFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t, U*, int32_t*);

template <class U>
TrimInPlaceFn<U> exportInPlace() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsTrimC_8u_I);
  else return NUQ(nuqsTrimC_16u_I);
}
template <class U>
TrimCopyFn<U> exportCopy() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsTrimC_8u);
  else return NUQ(nuqsTrimC_16u);
}

TYPED_TEST(TrimCharVec, ExportsAgreeWithPlainLoopOverLayouts) {
  using U = TypeParam;
  const int32_t runs[] = {0, 1, 5, 15, 16, 17, 31, 32, 33, 64, 129};
  std::vector<std::byte> raw(4096 * sizeof(U));
  std::vector<std::byte> dstRaw(4096 * sizeof(U));
  for (int32_t body : {0, 1, 2, 15, 16, 33, 100, 257})
    for (int32_t lead : runs)
      for (int32_t trail : runs)
        for (std::size_t offset = 0; offset < kAlignments; offset += 3) {
          const int32_t n = lead + body + trail;
          std::byte* s = raw.data() + offset;
          for (int32_t i = 0; i < n; ++i) putElement<U>(s, i, i < lead || i >= lead + body ? kPlantedValue<U> : notPlanted<U>(i));
          // Inner trim characters stay.
          if (body > 2) putElement<U>(s, lead + body / 2, kPlantedValue<U>);
          const std::vector<U> before = readElements<U>(s, n);
          const auto k = keptByChar(before.data(), n, kPlantedValue<U>);
          const int32_t m = k.first < n ? k.length : 0;

          std::byte* d = dstRaw.data() + (offset * 7) % kAlignments;
          std::memset(dstRaw.data(), 0x3C, dstRaw.size());
          const std::vector<std::byte> dstBefore = dstRaw;
          int32_t dstLen = -7;
          ASSERT_EQ(exportCopy<U>()(reinterpret_cast<const U*>(s), n, kPlantedValue<U> | 0xFF0000u, reinterpret_cast<U*>(d),
                                    &dstLen),
                    nuqStatusOk);
          ASSERT_EQ(dstLen, m) << lead << " " << body << " " << trail;
          std::vector<std::byte> dstWant = dstBefore;
          if (m > 0)
            std::memcpy(dstWant.data() + (d - dstRaw.data()), s + static_cast<std::size_t>(k.first) * sizeof(U),
                        static_cast<std::size_t>(m) * sizeof(U));
          ASSERT_TRUE(dstRaw == dstWant) << lead << " " << body << " " << trail;

          int32_t len = n;
          ASSERT_EQ(exportInPlace<U>()(reinterpret_cast<U*>(s), &len, kPlantedValue<U> | 0xFF0000u), nuqStatusOk);
          ASSERT_EQ(len, m) << lead << " " << body << " " << trail;
          const std::vector<U> want = m > 0 ? afterInPlaceTrim(before, k) : before;
          ASSERT_TRUE(readElements<U>(s, n) == want) << lead << " " << body << " " << trail << " offset=" << offset;
        }
}

}  // namespace
