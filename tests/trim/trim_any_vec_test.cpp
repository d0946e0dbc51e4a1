// The vector set trims (every vector class: its own block, short paths and
// passes) against the plain loops: every test set (see set_sweep.h) with
// the set ending at an inaccessible page, sources of members of every
// length up to 300 at every address modulo 32 against a page in front and
// behind, a non-member at every index, alone and with a
// second one behind it; both scan kernels (the trailing one from 0 and from
// the first kept index) and the three exports of the module under test.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/module.h"
// The class's block (the vocabulary's inline forms are compiled only in
// the kernels: no register type reaches this program's code).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/lanes.h"
#pragma GCC diagnostic pop
#include "search/set_sweep.h"
#include "trim/trim_any.h"
#include "trim/trim_oracles.h"

namespace {

// Elements per block of the set walks, of either width.
constexpr int32_t kWalkBlock = static_cast<int32_t>(nuq::kern::lanes::kBytes);

using nuqtest::oracle::Kept;

template <class U>
using TrimFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, U*, int32_t*);

template <class U>
struct TrimExport {
  TrimFn<U> fn;
  bool start;
  bool end;
  const char* name;
};

template <class U>
std::vector<TrimExport<U>> trimExports() {
  if constexpr (sizeof(U) == 1)
    return {{NUQ(nuqsTrimCAny_8u), true, true, "both ends"},
            {NUQ(nuqsTrimStartCAny_8u), true, false, "start"},
            {NUQ(nuqsTrimEndCAny_8u), false, true, "end"}};
  else
    return {{NUQ(nuqsTrimCAny_16u), true, true, "both ends"},
            {NUQ(nuqsTrimStartCAny_16u), true, false, "start"},
            {NUQ(nuqsTrimEndCAny_16u), false, true, "end"}};
}

template <class U>
class TrimAnyVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(TrimAnyVec, Widths);

// Both scan kernels against the plain loops, and the exports at every
// third index.
template <class U>
void checkTrims(const U* s, int32_t n, const U* set, int32_t k, const nuqtest::sets::Membership& member,
                const nuqtest::sets::Where& at) {
  static const std::vector<TrimExport<U>> exports = trimExports<U>();
  constexpr U kFill = static_cast<U>(0x5A5A);
  {
    // The plain loops: element by element, unaligned reads.
    auto kept = [&](bool start, bool end) {
      int32_t first = 0;
      if (start)
        while (first < n && member(nuqtest::sets::get(s, first))) ++first;
      int32_t last = n - 1;
      if (end)
        while (last >= first && member(nuqtest::sets::get(s, last))) --last;
      return Kept{first, last - first + 1};
    };
    const Kept both = kept(true, true);
    const Kept end = kept(false, true);
    ASSERT_EQ(nuq::kern::firstNonMember(s, n, set, k), both.first) << at;
    ASSERT_EQ(nuq::kern::lastNonMember(s, both.first, n, set, k), both.first + both.length - 1) << at;
    ASSERT_EQ(nuq::kern::lastNonMember(s, 0, n, set, k), end.length - 1) << at;
    if (at.a % 3 != 0) return;  // the exports at every third index
    for (const TrimExport<U>& t : exports) {
      const Kept part = kept(t.start, t.end);
      static std::vector<U> dst(nuqtest::sets::kMaxSourceLength + 2);
      std::fill(dst.begin(), dst.begin() + n + 2, kFill);  // what is checked below
      int32_t dstLen = -7;
      ASSERT_EQ(t.fn(s, n, set, k, dst.data(), &dstLen), nuqStatusOk) << t.name << ", " << at;
      ASSERT_EQ(dstLen, part.length) << t.name << ", " << at;
      for (int32_t i = 0; i < n + 2; ++i) {
        const U want = i < part.length ? nuqtest::sets::get(s, part.first + i) : kFill;
        // The assertion only on a mismatch: it costs more than the check.
        if (dst[i] != want) {
          ASSERT_EQ(dst[i], want) << t.name << " i=" << i << ", " << at;
        }
      }
    }
  }
}

TYPED_TEST(TrimAnyVec, AgreesWithPlainLoopsForEverySetLengthAlignmentAndIndex) {
  nuqtest::sets::sweep<TypeParam>(kWalkBlock, false, checkTrims<TypeParam>);
}

// The string compare walk of the scans (see set_sweep.h's stringCompareWalk).
TYPED_TEST(TrimAnyVec, StringCompareWalkAgreesWithPlainLoopsForEveryLengthAndOffset) {
  nuqtest::sets::sweepScope<TypeParam>(nuqtest::sets::stringCompareWalk<TypeParam>(), kWalkBlock, false,
                                       checkTrims<TypeParam>);
}

}  // namespace
