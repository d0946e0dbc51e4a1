#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "case/case_props.h"
#include "common/arg_table.h"
#include "common/elements.h"
#include "common/guarded.h"
#include "compare/compare_ignore_case.h"
#include "compare/ignore_case_oracles.h"

namespace {

using nuqtest::testSeed;

using nuq::CaseFold;
using nuqtest::Arg;
using nuqtest::oracle::compareFolded;
using nuqtest::oracle::foldLatin;
using nuqtest::oracle::foldTable;

template <class U>
using CompareFn = NuqStatus (*)(const U*, const U*, int32_t, int32_t*);

// One comparison by every route into it: the export of the module under
// test and the kernel of the variant linked into the test.
template <class U>
struct Route {
  std::string name;
  CompareFn<U> call;
  uint32_t (*fold)(U);  // the oracle's folding
};

template <class U, CaseFold F>
NuqStatus viaKernel(const U* a, const U* b, int32_t n, int32_t* result) {
  *result = nuq::kern::compareIgnoreCase<U, F>(a, b, n);
  return nuqStatusOk;
}

template <class U>
std::vector<Route<U>> latinRoutes() {
  if constexpr (sizeof(U) == 1)
    return {{"nuqsCompareIgnoreCaseLatin_8u",
             [](const U* a, const U* b, int32_t n, int32_t* r) { return NUQ(nuqsCompareIgnoreCaseLatin_8u)(a, b, n, r); },
             foldLatin<U>},
            {"kernel Latin 8-bit", viaKernel<U, CaseFold::Latin>, foldLatin<U>}};
  else
    return {{"nuqsCompareIgnoreCaseLatin_16u",
             [](const U* a, const U* b, int32_t n, int32_t* r) { return NUQ(nuqsCompareIgnoreCaseLatin_16u)(a, b, n, r); },
             foldLatin<U>},
            {"kernel Latin 16-bit", viaKernel<U, CaseFold::Latin>, foldLatin<U>}};
}

std::vector<Route<uint16_t>> tableRoutes() {
  return {{"nuqsCompareIgnoreCase_16u",
           [](const uint16_t* a, const uint16_t* b, int32_t n, int32_t* r) {
             return NUQ(nuqsCompareIgnoreCase_16u)(a, b, n, r);
           },
           foldTable},
          {"kernel table", viaKernel<uint16_t, CaseFold::Table>, foldTable}};
}

constexpr int32_t kUnwritten = 0x7EADBEEF;

template <class U>
std::string show(const std::vector<U>& s) {
  std::ostringstream o;
  o << "{";
  for (std::size_t i = 0; i < s.size(); ++i) o << (i ? " " : "") << std::hex << "0x" << uint32_t{s[i]};
  o << "}";
  return o.str();
}

// The result of one route on two strings of one length; the status must be
// success. Behind each string stands one more unit, different in the two,
// which the comparison must not reach.
template <class U>
int32_t run(const Route<U>& r, const std::vector<U>& a, const std::vector<U>& b) {
  std::vector<U> pa = a, pb = b;
  pa.push_back(U{1});
  pb.push_back(U{2});
  int32_t result = kUnwritten;
  const NuqStatus st = r.call(pa.data(), pb.data(), static_cast<int32_t>(a.size()), &result);
  EXPECT_EQ(st, nuqStatusOk) << r.name << " on " << show(a) << " and " << show(b);
  return result;
}

struct Row {
  std::vector<uint32_t> a, b;
  int32_t expected;
};

template <class U>
std::vector<U> unitsOf(const std::vector<uint32_t>& v) {
  return std::vector<U>(v.begin(), v.end());
}

template <class U>
void expectRows(const std::vector<Route<U>>& routes, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const std::vector<U> a = unitsOf<U>(row.a), b = unitsOf<U>(row.b);
    ASSERT_EQ(a.size(), b.size());
    for (const Route<U>& r : routes) {
      EXPECT_EQ(run(r, a, b), row.expected) << r.name << " on " << show(a) << " and " << show(b);
      EXPECT_EQ(compareFolded(a.data(), b.data(), static_cast<int32_t>(a.size()), r.fold), row.expected)
          << "oracle of " << r.name << " on " << show(a) << " and " << show(b);
    }
  }
}

TEST(CompareIgnoreCaseArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsCompareIgnoreCaseLatin_8u, Arg::In, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsCompareIgnoreCaseLatin_16u, Arg::In, Arg::In, Arg::Len, Arg::Out),
                          NUQ_ARG_ROW(nuqsCompareIgnoreCase_16u, Arg::In, Arg::In, Arg::Len, Arg::Out)})
    nuqtest::checkArgumentTests(row);
}

// Results that hold for both foldings: both go to lower case, so the six
// units between the letter ranges sort below the letters.
const std::vector<Row> kEveryFolding = {
    {{}, {}, 0},
    {{0x41}, {0x61}, 0},
    {{0x61}, {0x41}, 0},
    {{0x5B}, {0x41}, 0x5B - 0x61},
    {{0x61}, {0x5F}, 2},
    {{0x40}, {0x60}, 0x40 - 0x60},  // neighbours of the letters stay
    {{0x5A}, {0x7A}, 0},
    {{0x7B}, {0x5B}, 0x7B - 0x5B},
    {{0x41, 0x62}, {0x61, 0x42}, 0},  // equal only after folding
    {{0x61, 0x62, 0x43}, {0x41, 0x42, 0x64}, 0x63 - 0x64},
    {{0x61, 0x5A}, {0x42, 0x61}, 0x61 - 0x62},  // the first difference decides
    {{0x51, 0x00}, {0x71, 0x01}, -1},
};

// Latin folding: nothing outside 0x41..0x5A folds.
const std::vector<Row> kLatinEveryWidth = {
    {{0xC0}, {0xE0}, -32},
    {{0xFF}, {0x00}, 255},
    {{0x00}, {0xFF}, -255},
    {{0x41, 0xC9}, {0x61, 0xE9}, -32},
};

// 16-bit Latin folding tests the whole unit, not its low byte.
const std::vector<Row> kLatin16 = {
    {{0x0141}, {0x0161}, -32},
    {{0x4161}, {0x4141}, 32},
    {{0xFF21}, {0xFF41}, -32},
    {{0xFFFF}, {0x0000}, 65535},
    {{0x0000}, {0xFFFF}, -65535},
};

// Table folding: the lowercase mapping of the case table, nothing else.
const std::vector<Row> kTable = {
    {{0x00C0}, {0x00E0}, 0},
    {{0x0141}, {0x0161}, 0x0142 - 0x0161},
    {{0x0130}, {0x0069}, 0},
    {{0x0049}, {0x0131}, 0x69 - 0x131},       // U+0131 has only an uppercase mapping
    {{0x017F}, {0x0073}, 0x017F - 0x0073},    // so has U+017F
    {{0x03A3}, {0x03C2}, 1},                  // capital sigma folds to U+03C3
    {{0x03A3}, {0x03C3}, 0},
    {{0x10A0}, {0x10D0}, 0},
    {{0x212A}, {0x006B}, 0x212A - 0x006B},    // the Kelvin sign has no lowercase mapping
    {{0x2126}, {0x03C9}, 0x2126 - 0x03C9},
    {{0x01C4, 0x01C5}, {0x01C6, 0x01C6}, 0},  // the digraph's three forms
    {{0xFF21}, {0xFF41}, 0},
    {{0x2160}, {0x2170}, 0},
    {{0x00DF}, {0x0053}, 0xDF - 0x73},
    {{0xD801, 0xDC00}, {0xD801, 0xDC28}, 0xDC00 - 0xDC28},  // surrogates do not fold
    {{0xFFFF}, {0x0000}, 65535},
    {{0x0000}, {0xFFFF}, -65535},
};

template <class U>
class CompareIgnoreCaseLatin : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(CompareIgnoreCaseLatin, Widths);

TYPED_TEST(CompareIgnoreCaseLatin, ListedResults) {
  using U = TypeParam;
  expectRows(latinRoutes<U>(), kEveryFolding);
  expectRows(latinRoutes<U>(), kLatinEveryWidth);
  if constexpr (sizeof(U) == 2) expectRows(latinRoutes<U>(), kLatin16);
}

TEST(CompareIgnoreCaseTable, ListedResults) {
  expectRows(tableRoutes(), kEveryFolding);
  expectRows(tableRoutes(), kTable);
}

// Seeded random strings over small alphabets of letters, their other cases
// and their neighbours, the second string mostly a case variant of the
// first, so that differences fall at every position. NUQ_TEST_SEED overrides
// the seed; a failure prints it with the strings.
template <class U>
void randomDifferential(const std::vector<Route<U>>& routes, const std::vector<uint16_t>& alphabet) {
  constexpr int kTrials = 3000;
  constexpr int32_t kMaxLen = 48;
  constexpr uint32_t kSameOrVariantPercent = 85;
  const uint32_t seed = testSeed(1234);
  std::mt19937 rng(seed);
  auto pick = [&] { return static_cast<U>(alphabet[rng() % alphabet.size()]); };
  // The unit itself or one of its case forms by the table (which, for the
  // Latin foldings, gives near misses such as U+00C0 against U+00E0).
  auto variant = [&](U c) -> U {
    switch (rng() % 3) {
      case 0:
        return c;
      case 1:
        return static_cast<U>(nuq::lowerUnit(c));
      default:
        return static_cast<U>(nuq::upperUnit(c));
    }
  };
  for (int t = 0; t < kTrials; ++t) {
    const int32_t n = static_cast<int32_t>(rng() % (kMaxLen + 1));
    std::vector<U> a(n), b(n);
    for (int32_t i = 0; i < n; ++i) {
      a[i] = pick();
      b[i] = rng() % 100 < kSameOrVariantPercent ? variant(a[i]) : pick();
    }
    for (const Route<U>& r : routes) {
      const int32_t want = compareFolded(a.data(), b.data(), n, r.fold);
      ASSERT_EQ(run(r, a, b), want) << r.name << ", seed " << seed << " trial " << t << ": " << show(a) << " against "
                                    << show(b);
    }
  }
}

TYPED_TEST(CompareIgnoreCaseLatin, AgreesWithPlainLoop) {
  using U = TypeParam;
  std::vector<uint16_t> alphabet = {0x40, 0x41, 0x42, 0x5A, 0x5B, 0x5F, 0x60, 0x61, 0x62, 0x7A, 0x7B, 0xC0, 0xE0};
  if constexpr (sizeof(U) == 2) alphabet.insert(alphabet.end(), {0x0141, 0x0161, 0x4141, 0x4161, 0xFF21, 0xFF41});
  randomDifferential(latinRoutes<U>(), alphabet);
}

TEST(CompareIgnoreCaseTable, AgreesWithPlainLoop) {
  const std::vector<uint16_t> alphabet = {0x0041, 0x0061, 0x005B, 0x0049, 0x0069, 0x0130, 0x0131, 0x004B, 0x006B,
                                          0x212A, 0x03A3, 0x03C3, 0x03C2, 0x01C4, 0x01C5, 0x01C6, 0x10A0, 0x10D0,
                                          0x00C0, 0x00E0, 0x017F, 0x0053, 0xFF21, 0xFF41, 0xD801, 0xDC00};
  randomDifferential(tableRoutes(), alphabet);
}

// Strings that end at an inaccessible page, or start right after one, equal
// after folding so that the pass reads them to their last unit; then with a
// difference in the last unit.
template <class U>
void nothingOutside(const std::vector<Route<U>>& routes, uint16_t upper, uint16_t lower) {
  constexpr int32_t kMaxLen = 24;
  nuqtest::GuardedPages pagesA(4096), pagesB(4096);
  for (const Route<U>& r : routes) {
    for (int32_t n = 0; n <= kMaxLen; ++n) {
      for (bool atEnd : {true, false}) {
        U* a = atEnd ? pagesA.endingAtGuard<U>(n) : pagesA.startingAfterGuard<U>();
        U* b = atEnd ? pagesB.endingAtGuard<U>(n) : pagesB.startingAfterGuard<U>();
        for (int32_t i = 0; i < n; ++i) {
          a[i] = static_cast<U>(i % 2 ? upper : lower);
          b[i] = static_cast<U>(i % 2 ? lower : upper);
        }
        int32_t result = kUnwritten;
        ASSERT_EQ(r.call(a, b, n, &result), nuqStatusOk);
        EXPECT_EQ(result, 0) << r.name << ", n=" << n;
        if (n == 0) continue;
        b[n - 1] = static_cast<U>(b[n - 1] + 1);
        ASSERT_EQ(r.call(a, b, n, &result), nuqStatusOk);
        EXPECT_EQ(result, -1) << r.name << ", n=" << n;
      }
    }
  }
}

TYPED_TEST(CompareIgnoreCaseLatin, NothingReadOutsideTheStrings) {
  nothingOutside(latinRoutes<TypeParam>(), 'Q', 'q');
}

TEST(CompareIgnoreCaseTable, NothingReadOutsideTheStrings) { nothingOutside(tableRoutes(), 0x0416, 0x0436); }

}  // namespace
