// The vector set search (every vector class: its own block, short paths
// and passes) against the plain loop: every test set (see set_sweep.h) with
// the set ending at an inaccessible page, sources of every length up to 300
// at every address modulo 32 against a page in front and behind, a member at every index, alone and with a second one behind
// it; the kernels and the exports of the module under test. Also the
// membership test on its own, over all 256 byte values and 16-bit units
// that differ from an entry in the high byte only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/module.h"
// The class's block (the vocabulary's inline forms are compiled only in
// the kernels: no register type reaches this program's code).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/lanes.h"
#pragma GCC diagnostic pop
#include "search/find_any.h"
#include "search/set_sweep.h"

namespace {

// Elements per block of the set walks, of either width.
constexpr int32_t kWalkBlock = static_cast<int32_t>(nuq::kern::lanes::kBytes);

template <class U>
using FindFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, int32_t*);

template <class U>
FindFn<U> exportFirst() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsFindCAny_8u);
  else return NUQ(nuqsFindCAny_16u);
}
template <class U>
FindFn<U> exportLast() {
  if constexpr (sizeof(U) == 1) return NUQ(nuqsFindRevCAny_8u);
  else return NUQ(nuqsFindRevCAny_16u);
}

template <class U>
class FindAnyVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(FindAnyVec, Widths);

// Both kernels against the plain loops, and the exports at every third index.
template <class U>
void checkSearch(const U* s, int32_t n, const U* set, int32_t k, const nuqtest::sets::Membership& member,
                 const nuqtest::sets::Where& at) {
  {
    // The plain loops: element by element, unaligned reads.
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < n && first < 0; ++i)
      if (member(nuqtest::sets::get(s, i))) first = i;
    for (int32_t i = n - 1; i >= 0 && last < 0; --i)
      if (member(nuqtest::sets::get(s, i))) last = i;
    ASSERT_EQ(nuq::kern::findAnyForward(s, n, set, k), first) << at;
    ASSERT_EQ(nuq::kern::findAnyBackward(s, n, set, k), last) << at;
    if (at.a % 3 != 0) return;  // the exports at every third index
    int32_t pos = 1234;
    ASSERT_EQ(exportFirst<U>()(s, n, set, k, &pos), nuqStatusOk);
    ASSERT_EQ(pos, first) << "export, " << at;
    pos = 1234;
    ASSERT_EQ(exportLast<U>()(s, n, set, k, &pos), nuqStatusOk);
    ASSERT_EQ(pos, last) << "export, " << at;
  }
}

TYPED_TEST(FindAnyVec, AgreesWithPlainLoopForEverySetLengthAlignmentAndIndex) {
  nuqtest::sets::sweep<TypeParam>(kWalkBlock, true, checkSearch<TypeParam>);
}

// The string compare walk: every length through its short paths and passes,
// every offset modulo 64 next to the block and pass boundaries, the lengths
// where it gives way to the other paths, and sets of its sizes with 0 or 1
// among the entries (which it does not take).
TYPED_TEST(FindAnyVec, StringCompareWalkAgreesWithPlainLoopForEveryLengthAndOffset) {
  nuqtest::sets::sweepScope<TypeParam>(nuqtest::sets::stringCompareWalk<TypeParam>(), kWalkBlock, true,
                                       checkSearch<TypeParam>);
}

TYPED_TEST(FindAnyVec, MembershipOfEveryByteValue) {
  using U = TypeParam;
  for (const auto& named : nuqtest::sets::testSets<U>()) {
    const std::vector<U> set = nuqtest::sets::unitsOf<U>(named);
    const U* placed = nuqtest::sets::placeSet(set);
    const int32_t k = static_cast<int32_t>(set.size());
    for (uint32_t v = 0; v < 256; ++v) {
      // 16-bit: the byte value itself and units that differ in the high byte.
      for (uint32_t high : {0x000u, 0x100u, 0x4100u, 0xFF00u}) {
        if (sizeof(U) == 1 && high != 0) break;
        const U e = static_cast<U>(v | high);
        ASSERT_EQ(nuq::kern::isMember(e, placed, k), nuqtest::sets::inSet(set, e))
            << named.name << " e=" << static_cast<uint32_t>(e);
      }
    }
  }
}

// The position output inside the source or inside the set: the -1 written
// before the scan changes two units, which the large-set kernels then see
// as the plain loop does (0xFFFF an entry or not; the output over units
// before, at or behind the member, or over the member's entry in the set).
TEST(FindAnyVecWide, OutputInsideTheSourceOrTheSet) {
  constexpr int32_t kLen = 100, kSetLen = 64, kMemberAt = 70;
  for (bool ffffIsEntry : {false, true}) {
    for (bool insideSet : {false, true}) {
      for (int32_t at : {0, 2, 10, 32, 62, 70, 96}) {
        if (insideSet && at + 2 > kSetLen) continue;
        for (bool forward : {true, false}) {
          alignas(4) uint16_t src[kLen], set[kSetLen];
          for (int32_t j = 0; j < kSetLen; ++j)
            set[j] = static_cast<uint16_t>((0x04 + (j % 20) * 0x0B) << 8 | ((j * 53 + 7) & 0xFF));
          if (ffffIsEntry) set[5] = 0xFFFF;
          // Units of an entry's high byte and another entry's low byte: no members.
          for (int32_t i = 0; i < kLen; ++i) src[i] = static_cast<uint16_t>((set[i % 19] & 0xFF00) | 0x0001);
          src[kMemberAt] = set[at % kSetLen];
          // What the scan sees: both arrays after the -1.
          uint16_t seenSrc[kLen], seenSet[kSetLen];
          std::memcpy(seenSrc, src, sizeof src);
          std::memcpy(seenSet, set, sizeof set);
          const int32_t minusOne = -1;
          std::memcpy((insideSet ? seenSet : seenSrc) + at, &minusOne, sizeof minusOne);
          int32_t want = -1;
          for (int32_t q = 0; q < kLen; ++q) {
            const int32_t i = forward ? q : kLen - 1 - q;
            bool member = false;
            for (uint16_t e : seenSet) member |= e == seenSrc[i];
            if (member) {
              want = i;
              break;
            }
          }
          int32_t* pos = reinterpret_cast<int32_t*>((insideSet ? set : src) + at);
          const auto fn = forward ? exportFirst<uint16_t>() : exportLast<uint16_t>();
          ASSERT_EQ(fn(src, kLen, set, kSetLen, pos), nuqStatusOk);
          int32_t got;
          std::memcpy(&got, pos, sizeof got);
          EXPECT_EQ(got, want) << (forward ? "forward" : "backward") << (insideSet ? ", in the set" : ", in the source")
                               << " at " << at << (ffffIsEntry ? ", 0xFFFF an entry" : "");
        }
      }
    }
  }
}

}  // namespace
