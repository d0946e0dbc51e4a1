#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "case/case_oracles.h"
#include "case/latin_case.h"
#include "common/arg_table.h"
#include "common/guarded.h"

namespace {

using nuq::LatinCase;
using nuqtest::Arg;
namespace oracle = nuqtest::oracle;

template <class U>
using InPlaceFn = NuqStatus(NUQ_CALL*)(U*, int32_t);
template <class U>
using CopyFn = NuqStatus(NUQ_CALL*)(const U*, U*, int32_t);

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static InPlaceFn<uint8_t> inPlace(LatinCase c) {
    return c == LatinCase::Upper ? NUQ(nuqsUppercaseLatin_8u_I) : NUQ(nuqsLowercaseLatin_8u_I);
  }
  static CopyFn<uint8_t> copy(LatinCase c) {
    return c == LatinCase::Upper ? NUQ(nuqsUppercaseLatin_8u) : NUQ(nuqsLowercaseLatin_8u);
  }
};
template <>
struct Exports<uint16_t> {
  static InPlaceFn<uint16_t> inPlace(LatinCase c) {
    return c == LatinCase::Upper ? NUQ(nuqsUppercaseLatin_16u_I) : NUQ(nuqsLowercaseLatin_16u_I);
  }
  static CopyFn<uint16_t> copy(LatinCase c) {
    return c == LatinCase::Upper ? NUQ(nuqsUppercaseLatin_16u) : NUQ(nuqsLowercaseLatin_16u);
  }
};

// Every body runs through the module's exports and the kernels directly.
enum class Via { exports, kernel };
constexpr Via kVias[] = {Via::exports, Via::kernel};
constexpr LatinCase kCases[] = {LatinCase::Upper, LatinCase::Lower};

std::string nameOf(Via via, LatinCase c) {
  return std::string(c == LatinCase::Upper ? "upper" : "lower") + (via == Via::exports ? " export" : " kernel");
}

template <class U>
U mapOne(LatinCase c, U u) {
  return c == LatinCase::Upper ? oracle::upperLatin(u) : oracle::lowerLatin(u);
}

template <class U>
void mapInPlace(Via via, LatinCase c, U* s, int32_t n) {
  if (via == Via::exports) {
    ASSERT_EQ(Exports<U>::inPlace(c)(s, n), nuqStatusOk);
  } else if (c == LatinCase::Upper) {
    nuq::kern::mapLatinInPlace<LatinCase::Upper>(s, n);
  } else {
    nuq::kern::mapLatinInPlace<LatinCase::Lower>(s, n);
  }
}

template <class U>
void mapCopy(Via via, LatinCase c, const U* src, U* dst, int32_t n) {
  if (via == Via::exports) {
    ASSERT_EQ(Exports<U>::copy(c)(src, dst, n), nuqStatusOk);
  } else if (c == LatinCase::Upper) {
    nuq::kern::mapLatinCopy<LatinCase::Upper>(src, dst, n);
  } else {
    nuq::kern::mapLatinCopy<LatinCase::Lower>(src, dst, n);
  }
}

// Every unit value of the width, in order.
template <class U>
std::vector<U> allUnits() {
  std::vector<U> s(std::size_t{std::numeric_limits<U>::max()} + 1);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<U>(i);
  return s;
}

template <class U>
class LatinCaseMapping : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(LatinCaseMapping, Widths);

TEST(LatinCaseArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsUppercaseLatin_8u_I, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsLowercaseLatin_8u_I, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsUppercaseLatin_16u_I, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsLowercaseLatin_16u_I, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsUppercaseLatin_8u, Arg::In, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsLowercaseLatin_8u, Arg::In, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsUppercaseLatin_16u, Arg::In, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsLowercaseLatin_16u, Arg::In, Arg::Buf, Arg::Len)})
    nuqtest::checkArgumentTests(row);
}

// Fixed points of the oracle: the letter ranges' ends and neighbours, high
// 8-bit letters, and 16-bit units whose low byte alone is a letter.
TYPED_TEST(LatinCaseMapping, KnownUnits) {
  using U = TypeParam;
  struct Row {
    uint16_t unit, upper, lower;
  };
  std::vector<Row> rows = {{0x40, 0x40, 0x40}, {0x41, 0x41, 0x61}, {0x5A, 0x5A, 0x7A}, {0x5B, 0x5B, 0x5B},
                           {0x60, 0x60, 0x60}, {0x61, 0x41, 0x61}, {0x7A, 0x5A, 0x7A}, {0x7B, 0x7B, 0x7B},
                           {0x00, 0x00, 0x00}, {0xC0, 0xC0, 0xC0}, {0xDE, 0xDE, 0xDE}, {0xE0, 0xE0, 0xE0},
                           {0xFE, 0xFE, 0xFE}, {0xFF, 0xFF, 0xFF}};
  if constexpr (sizeof(U) == 2) {
    const std::vector<Row> wide = {{0x0141, 0x0141, 0x0141}, {0x0161, 0x0161, 0x0161}, {0xFF21, 0xFF21, 0xFF21},
                                   {0xFF41, 0xFF41, 0xFF41}, {0x4161, 0x4161, 0x4161}, {0x6141, 0x6141, 0x6141}};
    rows.insert(rows.end(), wide.begin(), wide.end());
  }
  for (const Row& r : rows) {
    for (LatinCase c : kCases) {
      const U expected = static_cast<U>(c == LatinCase::Upper ? r.upper : r.lower);
      EXPECT_EQ(mapOne(c, static_cast<U>(r.unit)), expected) << "oracle " << std::hex << r.unit;
      const U original = static_cast<U>(r.unit);
      U s = original, d = 0;
      mapInPlace(Via::exports, c, &s, 1);
      mapCopy(Via::exports, c, &original, &d, 1);
      EXPECT_EQ(s, expected) << nameOf(Via::exports, c) << " in place " << std::hex << r.unit;
      EXPECT_EQ(d, expected) << nameOf(Via::exports, c) << " copy " << std::hex << r.unit;
    }
  }
}

// All 256 or 65536 units, both directions, in place and to a copy whose
// neighbours must stay as they were; the copy leaves its source alone.
TYPED_TEST(LatinCaseMapping, EveryUnitAgreesWithOracle) {
  using U = TypeParam;
  const std::vector<U> units = allUnits<U>();
  const int32_t n = static_cast<int32_t>(units.size());
  constexpr U kFence = U(0x61);  // a letter: changed if written by mistake
  for (Via via : kVias) {
    for (LatinCase c : kCases) {
      std::vector<U> expected(units.size());
      for (std::size_t i = 0; i < units.size(); ++i) expected[i] = mapOne(c, units[i]);

      std::vector<U> s = units;
      mapInPlace(via, c, s.data(), n);
      EXPECT_TRUE(s == expected) << nameOf(via, c) << " in place";

      std::vector<U> d(units.size() + 2, kFence);
      mapCopy(via, c, units.data(), d.data() + 1, n);
      EXPECT_TRUE(std::vector<U>(d.begin() + 1, d.end() - 1) == expected) << nameOf(via, c) << " copy";
      EXPECT_EQ(d.front(), kFence) << nameOf(via, c) << " wrote before the destination";
      EXPECT_EQ(d.back(), kFence) << nameOf(via, c) << " wrote behind the destination";
      EXPECT_TRUE(units == allUnits<U>()) << nameOf(via, c) << " changed its source";
    }
  }
}

// In place, a unit that does not change is not written: the string's
// unchanged units fill a read-only page (a store there faults), and the
// letters to change follow on the next, writable page.
TYPED_TEST(LatinCaseMapping, InPlaceWritesOnlyChangedUnits) {
  using U = TypeParam;
  const std::size_t page = nuqtest::pageSize();
  const std::vector<U> units = allUnits<U>();
  for (Via via : kVias) {
    for (LatinCase c : kCases) {
      std::vector<U> unchanged;
      for (U u : units)
        if (mapOne(c, u) == u) unchanged.push_back(u);
      const std::size_t kept = unchanged.size();
      const std::size_t readOnlyBytes = (kept * sizeof(U) + page - 1) / page * page;
      constexpr std::size_t kLetters = 26;
      nuqtest::GuardedPages pages(readOnlyBytes + page);
      // The unchanged units end exactly at the end of the read-only pages.
      U* s = reinterpret_cast<U*>(pages.begin() + readOnlyBytes) - kept;
      for (std::size_t i = 0; i < kept; ++i) s[i] = unchanged[i];
      const U first = U(c == LatinCase::Upper ? 'a' : 'A');
      for (std::size_t i = 0; i < kLetters; ++i) s[kept + i] = static_cast<U>(first + i);
      {
        nuqtest::ReadOnlyPages readOnly(pages.begin(), readOnlyBytes);
        mapInPlace(via, c, s, static_cast<int32_t>(kept + kLetters));
      }
      for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(s[i], unchanged[i]) << nameOf(via, c) << " at " << i;
      for (std::size_t i = 0; i < kLetters; ++i)
        EXPECT_EQ(s[kept + i], mapOne(c, static_cast<U>(first + i))) << nameOf(via, c) << " letter " << i;
    }
  }
}

// Overlapping copies. Source unit i is read just before destination unit i
// is written, upwards: a destination equal to the source gives the
// in-place result; one below the source the separate-buffer result; one k
// units above the source repeats the mapped first k source units. The
// whole buffer is compared with the step-by-step answer, margins included.
TYPED_TEST(LatinCaseMapping, OverlappingCopies) {
  using U = TypeParam;
  std::vector<U> text;
  for (char ch : std::string("aZ@[`{ Hello, World! xyzABC mixed Case"))
    text.push_back(static_cast<U>(static_cast<unsigned char>(ch)));
  if constexpr (sizeof(U) == 2)
    for (U u : {U(0x0161), U(0x0141), U(0xFF41), U(0x0062)}) text.push_back(u);
  const int32_t n = static_cast<int32_t>(text.size());
  constexpr int32_t kMargin = 4;
  constexpr U kFill = U('q');
  for (Via via : kVias) {
    for (LatinCase c : kCases) {
      for (int32_t k : {0, 1, 3, -1, -3}) {
        std::vector<U> buf(static_cast<std::size_t>(n + 2 * kMargin), kFill);
        for (int32_t i = 0; i < n; ++i) buf[kMargin + i] = text[i];
        std::vector<U> expected = buf;
        for (int32_t i = 0; i < n; ++i) expected[kMargin + k + i] = mapOne(c, expected[kMargin + i]);

        U* src = buf.data() + kMargin;
        mapCopy(via, c, static_cast<const U*>(src), src + k, n);
        EXPECT_TRUE(buf == expected) << nameOf(via, c) << " destination " << k << " units from the source";
        for (int32_t i = 0; i < n; ++i) {
          const U original = text[k > 0 ? i % k : i];
          ASSERT_EQ(src[k + i], mapOne(c, original)) << nameOf(via, c) << " k=" << k << " unit " << i;
        }
      }
    }
  }
}

// The copy reads only its source and writes only its destination: both
// end exactly at an inaccessible page, or both start right after one.
TYPED_TEST(LatinCaseMapping, CopyStaysInsideItsBuffers) {
  using U = TypeParam;
  nuqtest::GuardedPages srcPages(4096), dstPages(4096);
  constexpr int32_t kMaxLen = 70;
  for (Via via : kVias) {
    for (LatinCase c : kCases) {
      for (int32_t n = 1; n <= kMaxLen; ++n) {
        const std::pair<U*, U*> placements[] = {
            {srcPages.endingAtGuard<U>(n), dstPages.endingAtGuard<U>(n)},
            {srcPages.startingAfterGuard<U>(), dstPages.startingAfterGuard<U>()}};
        for (auto [src, dst] : placements) {
          for (int32_t i = 0; i < n; ++i) src[i] = static_cast<U>('@' + i);  // '@' to 'Z', '[' to '`', 'a' on
          mapCopy(via, c, static_cast<const U*>(src), dst, n);
          for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(dst[i], mapOne(c, src[i])) << nameOf(via, c) << " n=" << n << " unit " << i;
        }
      }
    }
  }
}

// Length 0 reads and writes nothing: every pointer addresses an
// inaccessible page.
TYPED_TEST(LatinCaseMapping, LengthZeroTouchesNothing) {
  using U = TypeParam;
  nuqtest::GuardedPages pages(4096);
  U* nowhere = pages.endingAtGuard<U>(0);
  for (Via via : kVias) {
    for (LatinCase c : kCases) {
      mapInPlace(via, c, nowhere, 0);
      mapCopy(via, c, static_cast<const U*>(nowhere), nowhere, 0);
      mapCopy(via, c, static_cast<const U*>(pages.startingAfterGuard<U>()), nowhere, 0);
      mapCopy(via, c, static_cast<const U*>(nowhere), pages.startingAfterGuard<U>(), 0);
    }
  }
}

}  // namespace
