// The vector Latin case kernels of the program's class against the plain
// loops, swept over the class's block (kBytes: 32 on v2, 16 on s4): every
// length from 0 to 300 units (beyond the four-block copies of up to 128
// bytes and several passes of 64 bytes) at every start address modulo 32
// or a block, whichever is more (odd ones too for 16-bit strings), letters
// and their code-chart neighbours at every index, strings against
// inaccessible pages at both ends; in short strings (up to 64 bytes and a
// little beyond) every unit value (every byte; 16-bit units up to 0x1FF
// and ASCII under a high byte) at every index. In place, a store to a unit
// that does not change is caught by a read-only page under the string's
// unchanged part, with the boundary at every byte of the string. Copies go
// to every destination address modulo 32 or a block with fences around
// (and against guard pages), and overlap their source at every byte
// distance up to 70 (beyond a block) in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "case/case_oracles.h"
#include "case/case_pages.h"
#include "case/latin_case.h"
#include "common/guarded.h"
#include "common/module.h"

namespace {

using nuq::LatinCase;
using nuqtest::getElement;
using nuqtest::casepages::kPage;
using nuqtest::putElement;

using nuqtest::casepages::kBlockBytes;
constexpr int32_t kMaxLength = 300;
static_assert(kMaxLength >= 4 * 64 + kBlockBytes);  // the 8-bit strings too
constexpr std::size_t kAlignments = std::max<std::size_t>(32, kBlockBytes);
constexpr uint32_t kSeed = 77031;
constexpr LatinCase kCases[] = {LatinCase::Upper, LatinCase::Lower};

template <class U>
U mapOne(LatinCase c, U u) {
  return c == LatinCase::Upper ? nuqtest::oracle::upperLatin(u) : nuqtest::oracle::lowerLatin(u);
}

template <class U>
void inPlace(LatinCase c, std::byte* s, int32_t n) {
  U* p = reinterpret_cast<U*>(s);
  if (c == LatinCase::Upper) nuq::kern::mapLatinInPlace<LatinCase::Upper>(p, n);
  else nuq::kern::mapLatinInPlace<LatinCase::Lower>(p, n);
}

template <class U>
void copy(LatinCase c, const std::byte* src, std::byte* dst, int32_t n) {
  const U* s = reinterpret_cast<const U*>(src);
  U* d = reinterpret_cast<U*>(dst);
  if (c == LatinCase::Upper) nuq::kern::mapLatinCopy<LatinCase::Upper>(s, d, n);
  else nuq::kern::mapLatinCopy<LatinCase::Lower>(s, d, n);
}

// Letters of both cases, their neighbours, high 8-bit letters, and 16-bit
// units whose low byte alone is a letter.
template <class U>
U randomUnit(std::mt19937& rng) {
  static constexpr uint16_t kNarrow[] = {'a', 'z', 'A', 'Z', 'm', 'M', '@', '[', '`', '{', ' ', 0xC0, 0xE0, 0xFF};
  static constexpr uint16_t kWide[] = {0x0141, 0x0161, 0xFF21, 0xFF41, 0x4161, 0x6141, 0x0100};
  if constexpr (sizeof(U) == 2)
    if (rng() % 4 == 0) return static_cast<U>(kWide[rng() % std::size(kWide)]);
  return static_cast<U>(kNarrow[rng() % std::size(kNarrow)]);
}

// Mostly letters that the mapping changes, with a neighbour or another
// unit now and then: blocks in which most units change, and some do not.
template <class U>
U changingUnit(LatinCase c, std::mt19937& rng) {
  if (rng() % 8 == 0) return randomUnit<U>(rng);
  return static_cast<U>((c == LatinCase::Upper ? 'a' : 'A') + rng() % 26);
}

template <class U>
class LatinCaseVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(LatinCaseVec, Widths);

// In place right after the front page and right before the back page, at
// every offset below kAlignments; random letters (sparse or mostly changing), then a
// single letter at every index among units that do not change.
TYPED_TEST(LatinCaseVec, InPlaceAgreesWithPlainLoop) {
  using U = TypeParam;
  static nuqtest::GuardedPages pages(kPage);
  std::mt19937 rng(kSeed);
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    for (std::size_t off = 0; off < kAlignments; ++off) {
      for (std::byte* s : {pages.begin() + off, pages.end() - off - bytes}) {
        for (LatinCase c : kCases) {
          std::vector<U> original(static_cast<std::size_t>(n));
          const bool dense = rng() % 2 == 0;
          for (U& u : original) u = dense ? changingUnit<U>(c, rng) : randomUnit<U>(rng);
          for (int32_t i = 0; i < n; ++i) putElement<U>(s, i, original[i]);
          inPlace<U>(c, s, n);
          for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(getElement<U>(s, i), mapOne(c, original[i])) << "n=" << n << " off=" << off << " unit " << i;
          const U letter = static_cast<U>(c == LatinCase::Upper ? 'q' : 'Q');
          for (int32_t p = 0; p < n; ++p) {
            for (int32_t i = 0; i < n; ++i) putElement<U>(s, i, U('['));
            putElement<U>(s, p, letter);
            inPlace<U>(c, s, n);
            for (int32_t i = 0; i < n; ++i)
              ASSERT_EQ(getElement<U>(s, i), i == p ? mapOne(c, letter) : U('['))
                  << "n=" << n << " off=" << off << " letter at " << p;
          }
        }
      }
    }
  }
}

// The string runs from a read-only page into a writable one, or the other
// way, with the boundary at every byte: the units on the read-only page
// (and one that straddles the boundary) never change, so the plain loop
// never stores to them and neither may the kernel. The writable units are
// random, or mostly letters that change, so that blocks with few and with
// many changes meet the read-only page at every unit of the block.
TYPED_TEST(LatinCaseVec, InPlaceStoresOnlyUnitsThatChange) {
  using U = TypeParam;
  std::mt19937 rng(kSeed + 1);
  nuqtest::GuardedPages pages(2 * kPage);
  std::byte* const boundary = pages.begin() + kPage;
  for (bool dense : {false, true}) {
    for (bool readOnlyFirst : {true, false}) {
      std::byte* const ro = readOnlyFirst ? pages.begin() : boundary;
      std::memset(ro, '[', kPage);  // no letter, whichever bytes pair up
      nuqtest::ReadOnlyPages guard(ro, kPage);
      for (int32_t n = 1; n <= kMaxLength; ++n) {
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
        for (std::size_t inRo = 0; inRo <= bytes; ++inRo) {
          std::byte* s = readOnlyFirst ? boundary - inRo : boundary - (bytes - inRo);
          for (LatinCase c : kCases) {
            // Writable bytes of the string: random units, laid over it.
            std::byte* const rwFrom = readOnlyFirst ? boundary : s;
            std::byte* const rwTo = readOnlyFirst ? s + bytes : boundary;
            for (std::byte* b = rwFrom; b < rwTo; b += sizeof(U)) {
              const U u = dense ? changingUnit<U>(c, rng) : randomUnit<U>(rng);
              std::memcpy(b, &u, static_cast<std::size_t>(rwTo - b) < sizeof(U) ? 1 : sizeof(U));
            }
            // A straddling 16-bit unit keeps '[' in one byte: never a letter.
            if (sizeof(U) == 2 && (rwTo - rwFrom) % 2 == 1) *(readOnlyFirst ? rwFrom : rwTo - 1) = std::byte{'['};
            std::vector<U> original(static_cast<std::size_t>(n));
            for (int32_t i = 0; i < n; ++i) original[i] = getElement<U>(s, i);
            inPlace<U>(c, s, n);
            for (int32_t i = 0; i < n; ++i)
              ASSERT_EQ(getElement<U>(s, i), mapOne(c, original[i]))
                  << (readOnlyFirst ? "read-only first" : "writable first") << (dense ? " dense" : "") << " n=" << n
                  << " in=" << inRo;
          }
        }
      }
    }
  }
}

// Copies between a source and a destination at every pair of offsets, one
// ending at its back page and the other starting after its front page;
// fences around the destination must stay as they were.
TYPED_TEST(LatinCaseVec, CopyAgreesWithPlainLoop) {
  using U = TypeParam;
  static nuqtest::GuardedPages a(kPage), b(kPage + 2 * kPage);
  // Destinations sit a page inside b, with fences of this many bytes around.
  constexpr std::size_t kFenceBytes = 64;
  constexpr std::byte kFence{0x61};  // a letter: it would change if written
  std::mt19937 rng(kSeed + 2);
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    for (std::size_t os = 0; os < kAlignments; ++os) {
      for (std::size_t od = 0; od < kAlignments; ++od) {
        const std::pair<std::byte*, std::byte*> placements[] = {{a.end() - os - bytes, b.begin() + kPage + od},
                                                                {a.begin() + os, b.end() - kPage - od - bytes},
                                                                {a.end() - os - bytes, b.end() - od - bytes},
                                                                {a.begin() + os, b.begin() + od}};
        for (auto [src, dst] : placements) {
          LatinCase c = kCases[rng() % 2];
          // A destination near a guard page has its fence cut there.
          std::byte* const fenceFrom = std::max(dst - kFenceBytes, b.begin());
          std::byte* const fenceTo = std::min(dst + bytes + kFenceBytes, b.end());
          std::memset(fenceFrom, 0x61, static_cast<std::size_t>(fenceTo - fenceFrom));
          std::vector<U> original(static_cast<std::size_t>(n));
          for (int32_t i = 0; i < n; ++i) putElement<U>(src, i, original[i] = randomUnit<U>(rng));
          copy<U>(c, src, dst, n);
          for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(getElement<U>(dst, i), mapOne(c, original[i])) << "n=" << n << " os=" << os << " od=" << od;
            ASSERT_EQ(getElement<U>(src, i), original[i]) << "source changed";
          }
          for (std::byte* f = fenceFrom; f < dst; ++f) ASSERT_EQ(*f, kFence) << "wrote before the destination";
          for (std::byte* f = dst + bytes; f < fenceTo; ++f) ASSERT_EQ(*f, kFence) << "wrote behind it";
        }
      }
    }
  }
}

// The unit values planted one at a time into short strings: every 8-bit
// value; for 16-bit strings every unit up to 0x1FF (ASCII, Latin-1 and
// beyond) and ASCII letters and their neighbours under a nonzero high byte.
template <class U>
std::vector<U> plantedValues() {
  std::vector<U> v;
  for (uint32_t u = 0; u < (sizeof(U) == 1 ? 0x100u : 0x200u); ++u) v.push_back(static_cast<U>(u));
  if constexpr (sizeof(U) == 2)
    for (uint16_t high : {0x0200, 0x2000, 0x4100, 0x6100, 0x8000, 0xFF00})
      for (uint16_t low : {0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7B}) v.push_back(static_cast<U>(high | low));
  return v;
}

// Every length of the short paths and a little beyond (up to 72 bytes or
// 36 units), every index, every planted value, among units that do not
// change or among letters that all do (so that a planted non-letter leaves
// a single unit unchanged), in place and to a copy, strings against the
// front and back guard pages at alignments that vary with length, index
// and value; a copy's destination against the other guard, fences of a
// letter around it.
TYPED_TEST(LatinCaseVec, EveryValueAtEveryIndexOfShortStrings) {
  using U = TypeParam;
  constexpr int32_t kShortMax = (64 + 8) / static_cast<int32_t>(sizeof(U));  // every class: 64 bytes
  constexpr std::size_t kFenceBytes = 16;
  constexpr std::byte kFence{0x61};
  static nuqtest::GuardedPages a(kPage), b(kPage);
  const std::vector<U> values = plantedValues<U>();
  for (int32_t n = 1; n <= kShortMax; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    for (int32_t p = 0; p < n; ++p) {
      for (std::size_t k = 0; k < values.size(); ++k) {
        const std::size_t off = (static_cast<std::size_t>(n + p) + k) % kAlignments;
        const bool atEnd = (n + p + static_cast<int32_t>(k)) % 2 == 0;
        std::byte* const s = atEnd ? a.end() - off - bytes : a.begin() + off;
        std::byte* const d = atEnd ? b.begin() + off : b.end() - off - bytes;
        for (LatinCase c : kCases) {
          const U kBackgrounds[] = {U('['), static_cast<U>(c == LatinCase::Upper ? 'k' : 'K')};
          for (U background : kBackgrounds) {
            auto unit = [&](int32_t i) { return i == p ? values[k] : background; };
            for (int32_t i = 0; i < n; ++i) putElement<U>(s, i, unit(i));
            std::byte* const fenceFrom = std::max(d - kFenceBytes, b.begin());
            std::byte* const fenceTo = std::min(d + bytes + kFenceBytes, b.end());
            std::memset(fenceFrom, 0x61, static_cast<std::size_t>(fenceTo - fenceFrom));
            copy<U>(c, s, d, n);
            for (int32_t i = 0; i < n; ++i) {
              ASSERT_EQ(getElement<U>(d, i), mapOne(c, unit(i)))
                  << "copy n=" << n << " value " << +values[k] << " at " << p << " unit " << i;
              ASSERT_EQ(getElement<U>(s, i), unit(i)) << "source changed";
            }
            for (std::byte* f = fenceFrom; f < d; ++f) ASSERT_EQ(*f, kFence) << "wrote before, n=" << n;
            for (std::byte* f = d + bytes; f < fenceTo; ++f) ASSERT_EQ(*f, kFence) << "wrote behind, n=" << n;
            inPlace<U>(c, s, n);
            for (int32_t i = 0; i < n; ++i)
              ASSERT_EQ(getElement<U>(s, i), mapOne(c, unit(i)))
                  << "in place n=" << n << " value " << +values[k] << " at " << p << " unit " << i;
          }
        }
      }
    }
  }
}

// A destination at every byte distance up to 70 from its source, in both
// directions (odd ones split 16-bit units): the whole buffer must equal the
// plain pass replayed step by step.
TYPED_TEST(LatinCaseVec, OverlappingCopiesMatchThePlainPass) {
  using U = TypeParam;
  constexpr int32_t kMaxDistance = 70;
  static_assert(kMaxDistance > 2 * kBlockBytes);
  constexpr std::size_t kMargin = 80;
  std::mt19937 rng(kSeed + 3);
  for (int32_t n = 0; n <= 2 * kMaxDistance + 40; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
    for (int32_t d = -kMaxDistance; d <= kMaxDistance; ++d) {
      for (LatinCase c : kCases) {
        std::vector<std::byte> buf(bytes + 2 * kMargin);
        for (std::size_t i = 0; i + sizeof(U) <= buf.size(); i += sizeof(U)) putElement<U>(buf.data() + i, 0, randomUnit<U>(rng));
        std::vector<std::byte> expected = buf;
        nuqtest::casepages::replayCopy<U>(expected.data() + kMargin, expected.data() + kMargin + d,
                                       static_cast<std::size_t>(n), [c](U u) { return mapOne(c, u); });
        copy<U>(c, buf.data() + kMargin, buf.data() + kMargin + d, n);
        ASSERT_TRUE(buf == expected) << "n=" << n << " destination " << d << " bytes from the source";
      }
    }
  }
}

TYPED_TEST(LatinCaseVec, LongStringsThroughTheExports) {
  using U = TypeParam;
  std::mt19937 rng(kSeed + 4);
  for (int32_t n : {1000, 4096 + 3, 65536 + 17}) {
    std::vector<U> s(static_cast<std::size_t>(n));
    for (U& u : s) u = randomUnit<U>(rng);
    std::vector<U> up(s.size()), low(s.size()), inPlaceUp = s;
    if constexpr (sizeof(U) == 1) {
      ASSERT_EQ(NUQ(nuqsUppercaseLatin_8u)(s.data(), up.data(), n), nuqStatusOk);
      ASSERT_EQ(NUQ(nuqsLowercaseLatin_8u)(s.data(), low.data(), n), nuqStatusOk);
      ASSERT_EQ(NUQ(nuqsUppercaseLatin_8u_I)(inPlaceUp.data(), n), nuqStatusOk);
    } else {
      ASSERT_EQ(NUQ(nuqsUppercaseLatin_16u)(s.data(), up.data(), n), nuqStatusOk);
      ASSERT_EQ(NUQ(nuqsLowercaseLatin_16u)(s.data(), low.data(), n), nuqStatusOk);
      ASSERT_EQ(NUQ(nuqsUppercaseLatin_16u_I)(inPlaceUp.data(), n), nuqStatusOk);
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
      ASSERT_EQ(up[i], mapOne(LatinCase::Upper, s[i])) << i;
      ASSERT_EQ(low[i], mapOne(LatinCase::Lower, s[i])) << i;
      ASSERT_EQ(inPlaceUp[i], up[i]) << i;
    }
  }
}

}  // namespace
