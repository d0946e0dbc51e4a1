// The vector Unicode case kernel of the program's class against the plain
// loop, swept over the class's block (kBytes: 32 on v2, 16 on s4): every
// length from 0 to 300 units at every start address modulo 32 or a block,
// whichever is more (odd ones included), ASCII runs with a unit of 0x80 or
// more planted at every index (and a second one behind it), in place and
// to a copy at every pair of offsets, strings against inaccessible pages
// at both ends, fences around destinations (and destinations against guard
// pages), every unit up to 0x1FF and ASCII under a high byte at every
// index of short strings (up to 64 bytes and a little beyond), and
// destinations overlapping the source at every byte distance up to 70
// (beyond a block).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "case/case_pages.h"
#include "case/unicase_oracles.h"
#include "case/unicode_case.h"
#include "common/guarded.h"
#include "common/module.h"

namespace {

using nuq::UnicodeCase;
using nuqtest::getElement;
using nuqtest::casepages::kPage;
using nuqtest::putElement;

using nuqtest::casepages::kBlockBytes;
constexpr int32_t kMaxLength = 300;
static_assert(2 * kMaxLength >= 8 * 64 + kBlockBytes);
constexpr std::size_t kAlignments = std::max<std::size_t>(32, kBlockBytes);
constexpr uint32_t kSeed = 5521;
constexpr UnicodeCase kCases[] = {UnicodeCase::Lower, UnicodeCase::Upper};

uint16_t mapOne(UnicodeCase c, uint16_t u) {
  return c == UnicodeCase::Lower ? nuqtest::oracle::lowerOf(u) : nuqtest::oracle::upperOf(u);
}

void run(UnicodeCase c, const std::byte* src, std::byte* dst, int32_t n) {
  const auto* s = reinterpret_cast<const uint16_t*>(src);
  auto* d = reinterpret_cast<uint16_t*>(dst);
  if (c == UnicodeCase::Lower) nuq::kern::mapUnicodeCase<UnicodeCase::Lower>(s, d, n);
  else nuq::kern::mapUnicodeCase<UnicodeCase::Upper>(s, d, n);
}

uint16_t asciiUnit(std::mt19937& rng) {
  static constexpr char kAscii[] = "aAzZmM@[`{ 09\x7f";
  return static_cast<uint16_t>(kAscii[rng() % (sizeof kAscii - 1)]);
}

// Units of 0x80 and more: mapped ones (some onto ASCII letters), unmapped
// ones, the first above ASCII, surrogates, the last unit.
constexpr uint16_t kWide[] = {0x0080, 0x00C0, 0x00E0, 0x00FF, 0x0130, 0x0131, 0x017F, 0x03A3,
                              0x10A0, 0x212A, 0xD800, 0xDFFF, 0xFF21, 0xFF5A, 0xFFFF, 0x0178};

// In place (source and destination the same) at every offset, after the
// front page and before the back page.
TEST(UnicodeCaseVec, InPlaceWithWideUnitsAtEveryIndex) {
  static nuqtest::GuardedPages pages(kPage);
  std::mt19937 rng(kSeed);
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * 2;
    for (std::size_t off = 0; off < kAlignments; ++off) {
      for (std::byte* s : {pages.begin() + off, pages.end() - off - bytes}) {
        for (UnicodeCase c : kCases) {
          std::vector<uint16_t> original(static_cast<std::size_t>(n));
          for (uint16_t& u : original) u = asciiUnit(rng);
          // q == n: a string of ASCII only.
          for (int32_t q = 0; q <= n; ++q) {
            std::vector<uint16_t> text = original;
            if (q < n) text[q] = kWide[rng() % std::size(kWide)];
            if (q + 17 < n) text[q + 17] = kWide[rng() % std::size(kWide)];
            for (int32_t i = 0; i < n; ++i) putElement<uint16_t>(s, i, text[i]);
            run(c, s, s, n);
            for (int32_t i = 0; i < n; ++i)
              ASSERT_EQ(getElement<uint16_t>(s, i), mapOne(c, text[i]))
                  << "n=" << n << " off=" << off << " wide at " << q << " unit " << i;
          }
        }
      }
    }
  }
}

// Copies at every pair of offsets, one buffer ending at its back page and
// the other starting after its front page; fences around the destination.
TEST(UnicodeCaseVec, CopyAtEveryPairOfOffsets) {
  static nuqtest::GuardedPages a(kPage), b(kPage + 2 * kPage);
  // Destinations sit a page inside b, with fences of this many bytes around.
  constexpr std::size_t kFenceBytes = 64;
  constexpr std::byte kFence{0x41};
  std::mt19937 rng(kSeed + 1);
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * 2;
    for (std::size_t os = 0; os < kAlignments; ++os) {
      for (std::size_t od = 0; od < kAlignments; ++od) {
        const std::pair<std::byte*, std::byte*> placements[] = {{a.end() - os - bytes, b.begin() + kPage + od},
                                                                {a.begin() + os, b.end() - kPage - od - bytes},
                                                                {a.end() - os - bytes, b.end() - od - bytes},
                                                                {a.begin() + os, b.begin() + od}};
        for (auto [src, dst] : placements) {
          const UnicodeCase c = kCases[rng() % 2];
          // A destination near a guard page has its fence cut there.
          std::byte* const fenceFrom = std::max(dst - kFenceBytes, b.begin());
          std::byte* const fenceTo = std::min(dst + bytes + kFenceBytes, b.end());
          std::memset(fenceFrom, 0x41, static_cast<std::size_t>(fenceTo - fenceFrom));
          std::vector<uint16_t> text(static_cast<std::size_t>(n));
          for (uint16_t& u : text) u = asciiUnit(rng);
          if (n > 0 && rng() % 2) text[rng() % n] = kWide[rng() % std::size(kWide)];
          for (int32_t i = 0; i < n; ++i) putElement<uint16_t>(src, i, text[i]);
          run(c, src, dst, n);
          for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(getElement<uint16_t>(dst, i), mapOne(c, text[i])) << "n=" << n << " os=" << os << " od=" << od;
            ASSERT_EQ(getElement<uint16_t>(src, i), text[i]) << "source changed";
          }
          for (std::byte* f = fenceFrom; f < dst; ++f) ASSERT_EQ(*f, kFence) << "wrote before the destination";
          for (std::byte* f = dst + bytes; f < fenceTo; ++f) ASSERT_EQ(*f, kFence) << "wrote behind it";
        }
      }
    }
  }
}

// Every length of the short path and a little beyond (up to 36 units),
// every index, every unit up to 0x1FF and ASCII letters and their
// neighbours under a nonzero high byte planted among units that do not
// change or among letters that all do; to a copy (source and destination
// against opposite guard pages, fences around the destination) and in
// place, at alignments that vary with length, index and value.
TEST(UnicodeCaseVec, EveryValueAtEveryIndexOfShortStrings) {
  constexpr int32_t kShortMax = (64 + 8) / 2;  // every class: 64 bytes
  constexpr std::size_t kFenceBytes = 16;
  constexpr std::byte kFence{0x41};
  static nuqtest::GuardedPages a(kPage), b(kPage);
  std::vector<uint16_t> values;
  for (uint16_t u = 0; u < 0x200; ++u) values.push_back(u);
  for (uint16_t high : {0x0200, 0x2000, 0x4100, 0x6100, 0x8000, 0xFF00})
    for (uint16_t low : {0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x7A, 0x7B}) values.push_back(static_cast<uint16_t>(high | low));
  for (int32_t n = 1; n <= kShortMax; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * 2;
    for (int32_t p = 0; p < n; ++p) {
      for (std::size_t k = 0; k < values.size(); ++k) {
        const std::size_t off = (static_cast<std::size_t>(n + p) + k) % kAlignments;
        const bool atEnd = (n + p + static_cast<int32_t>(k)) % 2 == 0;
        std::byte* const s = atEnd ? a.end() - off - bytes : a.begin() + off;
        std::byte* const d = atEnd ? b.begin() + off : b.end() - off - bytes;
        for (UnicodeCase c : kCases) {
          const uint16_t kBackgrounds[] = {'[', c == UnicodeCase::Upper ? uint16_t{'k'} : uint16_t{'K'}};
          for (uint16_t background : kBackgrounds) {
            auto unit = [&](int32_t i) { return i == p ? values[k] : background; };
            for (int32_t i = 0; i < n; ++i) putElement<uint16_t>(s, i, unit(i));
            std::byte* const fenceFrom = std::max(d - kFenceBytes, b.begin());
            std::byte* const fenceTo = std::min(d + bytes + kFenceBytes, b.end());
            std::memset(fenceFrom, 0x41, static_cast<std::size_t>(fenceTo - fenceFrom));
            run(c, s, d, n);
            for (int32_t i = 0; i < n; ++i) {
              ASSERT_EQ(getElement<uint16_t>(d, i), mapOne(c, unit(i)))
                  << "copy n=" << n << " value " << values[k] << " at " << p << " unit " << i;
              ASSERT_EQ(getElement<uint16_t>(s, i), unit(i)) << "source changed";
            }
            for (std::byte* f = fenceFrom; f < d; ++f) ASSERT_EQ(*f, kFence) << "wrote before, n=" << n;
            for (std::byte* f = d + bytes; f < fenceTo; ++f) ASSERT_EQ(*f, kFence) << "wrote behind, n=" << n;
            run(c, s, s, n);
            for (int32_t i = 0; i < n; ++i)
              ASSERT_EQ(getElement<uint16_t>(s, i), mapOne(c, unit(i)))
                  << "in place n=" << n << " value " << values[k] << " at " << p << " unit " << i;
          }
        }
      }
    }
  }
}

// A destination at every byte distance up to 70 from its source, both
// directions: the whole buffer equals the plain pass replayed step by step.
TEST(UnicodeCaseVec, OverlappingCopiesMatchThePlainPass) {
  constexpr int32_t kMaxDistance = 70;
  static_assert(kMaxDistance > 2 * kBlockBytes);
  constexpr std::size_t kMargin = 80;
  std::mt19937 rng(kSeed + 2);
  for (int32_t n = 0; n <= 2 * kMaxDistance + 40; ++n) {
    const std::size_t bytes = static_cast<std::size_t>(n) * 2;
    for (int32_t d = -kMaxDistance; d <= kMaxDistance; ++d) {
      for (UnicodeCase c : kCases) {
        std::vector<std::byte> buf(bytes + 2 * kMargin);
        for (std::size_t i = 0; i + 2 <= buf.size(); i += 2)
          putElement<uint16_t>(buf.data() + i, 0, rng() % 8 ? asciiUnit(rng) : kWide[rng() % std::size(kWide)]);
        std::vector<std::byte> expected = buf;
        nuqtest::casepages::replayCopy<uint16_t>(expected.data() + kMargin, expected.data() + kMargin + d,
                                              static_cast<std::size_t>(n),
                                              [c](uint16_t u) { return mapOne(c, u); });
        run(c, buf.data() + kMargin, buf.data() + kMargin + d, n);
        ASSERT_TRUE(buf == expected) << "n=" << n << " destination " << d << " bytes from the source";
      }
    }
  }
}

// Every unit in a long ASCII run, through the exports, in place and to a copy.
TEST(UnicodeCaseVec, EveryUnitInLongRunsThroughTheExports) {
  constexpr int32_t n = 4096 + 5;
  std::mt19937 rng(kSeed + 3);
  for (uint32_t first = 0; first <= 0xFFFF; first += 97) {
    std::vector<uint16_t> s(n);
    for (uint16_t& u : s) u = asciiUnit(rng);
    for (uint32_t k = 0; k < 97 && first + k <= 0xFFFF; ++k) s[(k * 41) % n] = static_cast<uint16_t>(first + k);
    std::vector<uint16_t> low(n), up = s;
    ASSERT_EQ(NUQ(nuqsLowercase_16u)(s.data(), low.data(), n), nuqStatusOk);
    ASSERT_EQ(NUQ(nuqsUppercase_16u_I)(up.data(), n), nuqStatusOk);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(low[i], mapOne(UnicodeCase::Lower, s[i])) << std::hex << s[i];
      ASSERT_EQ(up[i], mapOne(UnicodeCase::Upper, s[i])) << std::hex << s[i];
    }
  }
}

}  // namespace
