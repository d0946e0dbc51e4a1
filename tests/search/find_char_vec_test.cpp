// The vector single-element search kernels of the program's class against
// the plain loop: every length from 0 to 300, and the lengths on each side of
// every pass of the block walk (four blocks) up to eight passes, at every
// start address modulo 64 (odd ones too for 16-bit strings), the value at
// every index, alone and with a second occurrence behind it; each string
// placed against an inaccessible page in front and behind. Bytes between a
// string and its page hold the value itself, so a kernel that read past its
// bounds and used what it read would report it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/elements.h"
#include "common/guarded.h"
#include "common/module.h"
#include "common/oracles.h"
#include "common/pass_lengths.h"
// The class's block and pass (the test code is built for the base class:
// the vocabulary's register types are only named, never passed).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/block_walk.h"
#pragma GCC diagnostic pop
#include "search/find_char.h"

namespace {

using nuqtest::kPlantedValue;
using nuqtest::notPlanted;
using nuqtest::putElement;

using nuqtest::oracle::findFirst;
using nuqtest::oracle::findLast;

constexpr int32_t kSweptLengths = 300;  // every length up to this one
constexpr std::size_t kAlignments = 64;  // two blocks of the widest class
// The walk's passes are four blocks (128 bytes on 256-bit classes, 64 on
// 128-bit ones); strings of up to two passes take the short paths, longer
// ones the pass loops, whose loop between the first and the last pass steps
// two passes at a time: it runs more than once only from five passes on.
constexpr int32_t kPassBytes = nuq::kern::walk::kPassSteps * static_cast<int32_t>(nuq::kern::lanes::kBytes);
constexpr int32_t kMaxPasses = 8;
constexpr int32_t kMaxLength = kMaxPasses * kPassBytes + 1;

template <class U>
std::vector<int32_t> lengths() {
  return nuqtest::passLengths<U>(kSweptLengths, kPassBytes, kMaxPasses);
}

template <class U>
using FindFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t, int32_t*);

template <class U>
FindFn<U> exportFirst() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsFindC_8u);
  else return NUQ(nuqsFindC_16u);
}
template <class U>
FindFn<U> exportLast() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsFindRevC_8u);
  else return NUQ(nuqsFindRevC_16u);
}

template <class U>
void expectAgrees(const std::byte* bytes, int32_t n, const char* where, std::size_t offset, int32_t a,
                  int32_t b) {
  const U* s = reinterpret_cast<const U*>(bytes);
  // The plain loop runs on an aligned copy: compiled code may assume that a
  // 16-bit pointer is even.
  U copy[kMaxLength];
  std::memcpy(copy, bytes, static_cast<std::size_t>(n) * sizeof(U));
  const int32_t first = findFirst(copy, n, kPlantedValue<U>);
  const int32_t last = findLast(copy, n, kPlantedValue<U>);
  const auto context = [&] {
    return ::testing::Message() << where << " offset=" << offset << " n=" << n << " a=" << a << " b=" << b;
  };
  ASSERT_EQ(nuq::kern::findCharForward(s, n, kPlantedValue<U>), first) << context();
  ASSERT_EQ(nuq::kern::findCharBackward(s, n, kPlantedValue<U>), last) << context();
  int32_t pos = 1234;
  ASSERT_EQ(exportFirst<U>()(s, n, kPlantedValue<U>, &pos), nuqStatusOk);
  ASSERT_EQ(pos, first) << context();
  pos = 1234;
  ASSERT_EQ(exportLast<U>()(s, n, kPlantedValue<U>, &pos), nuqStatusOk);
  ASSERT_EQ(pos, last) << context();
}

// The string of n elements at `offset` bytes behind the front page and the
// one ending `offset` bytes before the back page; the gaps hold the value.
template <class U>
void sweep(int32_t n, std::size_t offset) {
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
    std::memset(pages.begin(), kPlantedValue<uint8_t>, pages.size());
    for (int32_t i = 0; i < n; ++i) putElement<U>(p.s, i, notPlanted<U>(i));
    expectAgrees<U>(p.s, n, p.where, offset, -1, -1);
    // One occurrence at a, then a second one at b behind it: the forward
    // search must keep to a, the backward one move to b.
    for (int32_t a = 0; a < n; ++a) {
      putElement<U>(p.s, a, kPlantedValue<U>);
      expectAgrees<U>(p.s, n, p.where, offset, a, -1);
      for (int32_t d : {1, 17, 33}) {
        const int32_t b = a + d;
        if (b >= n) break;
        putElement<U>(p.s, b, kPlantedValue<U>);
        expectAgrees<U>(p.s, n, p.where, offset, a, b);
        putElement<U>(p.s, b, notPlanted<U>(b));
      }
      putElement<U>(p.s, a, notPlanted<U>(a));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

template <class U>
class FindCharVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(FindCharVec, Widths);

TYPED_TEST(FindCharVec, AgreesWithPlainLoopAtEveryLengthAlignmentAndIndex) {
  for (int32_t n : lengths<TypeParam>()) {
    for (std::size_t offset = 0; offset < kAlignments; ++offset) {
      sweep<TypeParam>(n, offset);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
