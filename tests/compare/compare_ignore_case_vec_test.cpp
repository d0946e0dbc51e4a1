// The vector case-insensitive comparison kernel of the program's class
// against the plain loops, for the Latin folding of both widths and the
// table folding: every length from 0 to 300 at pairs of start addresses
// modulo 64 (a whole number of the class's blocks; odd ones too for 16-bit
// strings), and the lengths on each side of the class's passes up to six
// at some of them; strings equal after folding but not before, a difference
// after folding at every index, and for 16-bit strings a unit of 0x80 or
// more planted at every index of an ASCII run (one that folds equal to its
// partner, and one that does not). Each string ends at an inaccessible page
// or starts right after one, in all four pairings. The lengths cover every
// load class of the walk (below 4, 4 to 7, 8 to 15, 16 to 32 bytes, two
// blocks, four blocks, two passes) and the pass loop, aligned and not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/guarded.h"
#include "common/module.h"
#include "common/pass_lengths.h"
#include "compare/compare_ignore_case.h"
#include "compare/compare_oracles.h"
// The walk's sizes only: test code is built for the base class, where the
// lane vocabulary's 256-bit declarations draw an ABI note.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "compare/compare_walk.h"
#pragma GCC diagnostic pop
#include "compare/ignore_case_oracles.h"

namespace {

using nuq::CaseFold;
using nuqtest::oracle::setUnit;
using nuqtest::oracle::unitAt;

namespace walk = nuq::kern::compare_walk;

constexpr int32_t kMaxLength = 300;
constexpr std::size_t kAlignments = 64;  // every remainder of a cache line (and of the blocks of both classes)
static_assert(kAlignments % walk::kBlockBytes == 0);
constexpr int32_t kMaxPasses = 6;
// Start remainders for the lengths beyond kMaxLength: a block boundary, odd
// ones (a 16-bit string whose passes cannot be aligned) and the last of a
// block.
constexpr std::size_t kPassAlignments[] = {0, 1, 2, 7, walk::kBlockBytes - 1, walk::kBlockBytes, 31};
constexpr uint32_t kSeed = 20240611;
constexpr int32_t kAllPairsUpTo = 100;

// The plain loop of ignore_case_oracles.h, reading units at any address.
template <class U, CaseFold F>
int32_t oracleCompare(const U* a, const U* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const U x = unitAt(a, i), y = unitAt(b, i);
    const int32_t diff = F == CaseFold::Latin
                             ? nuqtest::oracle::compareFolded(&x, &y, 1, nuqtest::oracle::foldLatin<U>)
                             : nuqtest::oracle::compareFolded(&x, &y, 1, [](U u) { return nuqtest::oracle::foldTable(u); });
    if (diff != 0) return diff;
  }
  return 0;
}

template <class U, CaseFold F>
using CaselessFn = NuqStatus(NUQ_CALL*)(const U*, const U*, int32_t, int32_t*);

template <class U, CaseFold F>
CaselessFn<U, F> exportOf() {
  if constexpr (F == CaseFold::Table) return NUQ(nuqsCompareIgnoreCase_16u);
  else if constexpr (sizeof(U) == 1) return NUQ(nuqsCompareIgnoreCaseLatin_8u);
  else return NUQ(nuqsCompareIgnoreCaseLatin_16u);
}

// Letters in both cases and their neighbours in the code chart.
constexpr char kAlphabet[] = "aAbBzZyY@[`{09 _";

// Pairs that differ before folding: equal after the table folding, and not.
struct UnitPair {
  uint16_t a, b;
};
constexpr UnitPair kFoldEqualWide[] = {{0x0130, 0x0069}, {0x00C0, 0x00E0}, {0x03A3, 0x03C3}, {0x10A0, 0x10D0},
                                       {0xFF21, 0xFF41}, {0x0100, 0x0101}};
constexpr UnitPair kFoldDifferentWide[] = {{0x0080, 0x0041}, {0x0049, 0x0131}, {0x212A, 0x006B},
                                           {0x0141, 0x0161}, {0xFFFF, 0x0000}, {0x0061, 0x0100}};

template <class U, CaseFold F>
void check(const U* a, const U* b, int32_t n, const std::string& where, const char* what, int32_t p) {
  const int32_t expected = oracleCompare<U, F>(a, b, n);
  ASSERT_EQ((nuq::kern::compareIgnoreCase<U, F>(a, b, n)), expected) << where << " " << what << " at " << p << " n=" << n;
}

template <class U, CaseFold F>
void sweep(std::byte* pa, std::byte* pb, int32_t n, std::mt19937& rng, const std::string& where) {
  U* a = reinterpret_cast<U*>(pa);
  U* b = reinterpret_cast<U*>(pb);
  // Equal after folding: the same letters, the case of each chosen apart.
  for (int32_t i = 0; i < n; ++i) {
    const U u = static_cast<U>(kAlphabet[rng() % (sizeof kAlphabet - 1)]);
    setUnit(a, i, u);
    const bool letter = (u | 0x20) >= 'a' && (u | 0x20) <= 'z';
    setUnit(b, i, letter && rng() % 2 ? static_cast<U>(u ^ 0x20) : u);
  }
  check<U, F>(a, b, n, where, "folded equal", -1);
  for (int32_t p = 0; p < n; ++p) {
    const U keepA = unitAt(a, p), keepB = unitAt(b, p);
    // '[' against 'a' or 'A': below and above the letters after folding.
    setUnit(a, p, static_cast<U>('['));
    check<U, F>(a, b, n, where, "difference", p);
    if constexpr (sizeof(U) == 2) {
      const UnitPair eq = kFoldEqualWide[static_cast<std::size_t>(p) % std::size(kFoldEqualWide)];
      const UnitPair ne = kFoldDifferentWide[static_cast<std::size_t>(p) % std::size(kFoldDifferentWide)];
      setUnit(a, p, eq.a);
      setUnit(b, p, eq.b);
      check<U, F>(a, b, n, where, "wide pair", p);
      if (p + 3 < n) {
        const U behind = unitAt(b, p + 3);
        setUnit(b, p + 3, static_cast<U>('['));
        check<U, F>(a, b, n, where, "wide pair then difference", p);
        setUnit(b, p + 3, behind);
      }
      setUnit(a, p, ne.a);
      setUnit(b, p, ne.b);
      check<U, F>(a, b, n, where, "wide difference", p);
    }
    setUnit(a, p, keepA);
    setUnit(b, p, keepB);
    if (::testing::Test::HasFatalFailure()) return;
  }
  int32_t r = 1234;
  ASSERT_EQ((exportOf<U, F>()(a, b, n, &r)), nuqStatusOk);
  ASSERT_EQ(r, (oracleCompare<U, F>(a, b, n))) << where << " export n=" << n;
}

template <class U, CaseFold F>
void sweepAll() {
  // One pair of guarded regions per string, so both strings can sit against
  // a page at the same end.
  static nuqtest::GuardedPages frontA(4096), backA(4096), frontB(4096), backB(4096);
  std::mt19937 rng(kSeed);
  for (int32_t n : nuqtest::passLengths<U>(kMaxLength, static_cast<int32_t>(walk::kPassBytes), kMaxPasses)) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    for (std::size_t oa = 0; oa < kAlignments; ++oa) {
      if (n > kMaxLength && std::find(std::begin(kPassAlignments), std::end(kPassAlignments), oa) == std::end(kPassAlignments))
        continue;
      // Equal remainders, neighbouring ones, and one far apart; beyond a
      // few blocks only the neighbouring ones.
      for (std::size_t ob : {(oa + 1) % kAlignments, oa, (oa + 13) % kAlignments}) {
        if (n > kAllPairsUpTo && ob != (oa + 1) % kAlignments) break;
        std::memset(frontA.begin(), 'A', frontA.size());
        std::memset(backA.begin(), '[', backA.size());
        std::memset(frontB.begin(), 'a', frontB.size());
        std::memset(backB.begin(), '@', backB.size());
        std::byte* aEnds = backA.end() - oa - bytes;
        std::byte* aStarts = frontA.begin() + oa;
        std::byte* bEnds = backB.end() - ob - bytes;
        std::byte* bStarts = frontB.begin() + ob;
        const std::string where = "a+" + std::to_string(oa) + " b+" + std::to_string(ob);
        sweep<U, F>(aEnds, bStarts, n, rng, where + " first before a page, second after one");
        sweep<U, F>(aStarts, bEnds, n, rng, where + " first after a page, second before one");
        sweep<U, F>(aEnds, bEnds, n, rng, where + " both before a page");
        sweep<U, F>(aStarts, bStarts, n, rng, where + " both after a page");
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(CompareIgnoreCaseVec, LatinBytesAgreeWithPlainLoop) { sweepAll<uint8_t, CaseFold::Latin>(); }
TEST(CompareIgnoreCaseVec, Latin16AgreesWithPlainLoop) { sweepAll<uint16_t, CaseFold::Latin>(); }
TEST(CompareIgnoreCaseVec, TableAgreesWithPlainLoop) { sweepAll<uint16_t, CaseFold::Table>(); }

// Every unit against every unit that shares its low byte or its fold
// partner, inside a run of letters of each load class's length (the short
// paths fold 16-byte registers, the longer ones whole blocks; a block of 32
// bytes also the two halves of 16 to 32 bytes): the lane-wise folding
// against the plain one, unit values no random string would hit. 8-bit: every pair of units, at the start, middle and end (and index 33).
TEST(CompareIgnoreCaseVec, EveryUnitInsideARunOfEachLoadClass) {
  for (int32_t n : {1, 3, 5, 12, 24, 40, 70}) {
    std::vector<uint16_t> a(static_cast<std::size_t>(n), 'q'), b(static_cast<std::size_t>(n), 'Q');
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
      const auto p = static_cast<std::size_t>(u % static_cast<uint32_t>(n));
      for (uint16_t v : {static_cast<uint16_t>(u ^ 0x20), static_cast<uint16_t>(u & 0xFF), uint16_t('a')}) {
        a[p] = static_cast<uint16_t>(u);
        b[p] = v;
        ASSERT_EQ((nuq::kern::compareIgnoreCase<uint16_t, CaseFold::Latin>(a.data(), b.data(), n)),
                  (oracleCompare<uint16_t, CaseFold::Latin>(a.data(), b.data(), n))) << u << " " << v << " n=" << n;
        ASSERT_EQ((nuq::kern::compareIgnoreCase<uint16_t, CaseFold::Table>(a.data(), b.data(), n)),
                  (oracleCompare<uint16_t, CaseFold::Table>(a.data(), b.data(), n))) << u << " " << v << " n=" << n;
      }
      a[p] = 'q';
      b[p] = 'Q';
    }
  }
  for (int32_t n : {1, 2, 3, 5, 12, 24, 48, 70}) {
    std::vector<uint8_t> x(static_cast<std::size_t>(n), 'q'), y(static_cast<std::size_t>(n), 'Q');
    for (std::size_t p : {std::size_t{0}, static_cast<std::size_t>(33 % n), static_cast<std::size_t>(n / 2), static_cast<std::size_t>(n - 1)}) {
      for (uint32_t u = 0; u <= 0xFF; ++u)
        for (uint32_t v = 0; v <= 0xFF; ++v) {
          x[p] = static_cast<uint8_t>(u);
          y[p] = static_cast<uint8_t>(v);
          ASSERT_EQ((nuq::kern::compareIgnoreCase<uint8_t, CaseFold::Latin>(x.data(), y.data(), n)),
                    (oracleCompare<uint8_t, CaseFold::Latin>(x.data(), y.data(), n))) << u << " " << v << " n=" << n;
        }
      x[p] = 'q';
      y[p] = 'Q';
    }
  }
}

}  // namespace
