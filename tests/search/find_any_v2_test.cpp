// The v2 set search against the plain loop: every test set (see
// set_sweep.h) with the set ending at an inaccessible page, sources of
// every length up to 300 at every address modulo 32 against a page in front
// and behind, a member at every index, alone and with a second one behind
// it; the kernels and the exports of the module under test. Also the
// membership test on its own, over all 256 byte values and 16-bit units
// that differ from an entry in the high byte only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/module.h"
#include "search/find_any.h"
#include "search/set_sweep.h"

namespace {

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
class FindAnyV2 : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(FindAnyV2, Widths);

TYPED_TEST(FindAnyV2, AgreesWithPlainLoopForEverySetLengthAlignmentAndIndex) {
  using U = TypeParam;
  nuqtest::sets::sweep<U>(true, [](const U* s, int32_t n, const U* set, int32_t k,
                                  const nuqtest::sets::Membership& member, const nuqtest::sets::Where& at) {
    // The plain loops: element by element, unaligned reads.
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < n && first < 0; ++i)
      if (member(nuqtest::sets::get(s, i))) first = i;
    for (int32_t i = n - 1; i >= 0 && last < 0; --i)
      if (member(nuqtest::sets::get(s, i))) last = i;
    ASSERT_EQ(nuq::v2::findAnyForward(s, n, set, k), first) << at;
    ASSERT_EQ(nuq::v2::findAnyBackward(s, n, set, k), last) << at;
    if (at.a % 3 != 0) return;  // the exports at every third index
    int32_t pos = 1234;
    ASSERT_EQ(exportFirst<U>()(s, n, set, k, &pos), nuqStatusOk);
    ASSERT_EQ(pos, first) << "export, " << at;
    pos = 1234;
    ASSERT_EQ(exportLast<U>()(s, n, set, k, &pos), nuqStatusOk);
    ASSERT_EQ(pos, last) << "export, " << at;
  });
}

TYPED_TEST(FindAnyV2, MembershipOfEveryByteValue) {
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
        ASSERT_EQ(nuq::v2::isMember(e, placed, k), nuqtest::sets::inSet(set, e))
            << named.name << " e=" << static_cast<uint32_t>(e);
      }
    }
  }
}

}  // namespace
