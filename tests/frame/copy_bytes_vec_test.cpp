// The byte copy kernels of the vector classes (the class's block: 32 bytes
// for v2, 16 for s4) against the expected bytes: every size from 0 to 600
// at every pair of source and destination addresses modulo 64, sizes
// around the switch to streamed stores and a few megabytes, the same range
// as source and destination, destinations on both sides of each bound of
// the descending copy, and ranges that end at or start right after an
// inaccessible page on both sides; the streamed copy on its own above its
// threshold, between ranges apart, touching and the same. Destinations are
// framed by fill bytes that must stay; the upper register state must be
// clear afterwards.
// The move against a copy through a temporary: every small shift up and
// down of every small length, large overlapping and separate moves, and
// moves against inaccessible pages; against memmove, overlaps around half
// and nearly all of the length at every alignment.
#include "frame/copy_bytes_vec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/guarded.h"
#include "common/ymm_state.h"
#include "frame/copy_engine.h"  // the class's lane vocabulary, for its block

namespace {

using Kernel = void* (*)(const void*, void*, std::size_t);

void* viaCopyBytes(const void* src, void* dst, std::size_t bytes) {
  nuq::kern::copyBytes(src, dst, bytes);
  return dst;
}

struct NamedKernel {
  const char* name;
  Kernel fn;
};

const NamedKernel kKernels[] = {
    {"Cached", nuq::kern::copyBytesCached},
    {"Streamed", nuq::kern::copyBytesStreamed},
    {"CopyBytes", viaCopyBytes},
};

constexpr std::size_t kMaxSmall = 600;
constexpr std::size_t kAlignments = 64;  // two 256-bit registers, one cache line
constexpr std::size_t kB = nuq::kern::lanes::kBytes;  // the class's block
constexpr std::size_t kFrame = 64;       // fill bytes on each side of a destination
constexpr uint8_t kFill = 0xE5;
constexpr uint32_t kSeed = 1234;
constexpr std::size_t kThreshold = nuq::kern::kStreamedFromBytes;

// Seeded random bytes, never the fill byte, so a byte left uncopied shows.
std::vector<uint8_t> randomBytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    b = static_cast<uint8_t>(rng());
    if (b == kFill) b = static_cast<uint8_t>(~kFill);
  }
  return v;
}

// Index of the first byte of [p, p + n) that is not the fill byte, or n.
std::size_t firstNonFill(const uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != kFill) return i;
  return n;
}

// Copies n bytes from s into d, which has kFrame fill bytes on both sides,
// and checks the copy and the frame; restores the fill afterwards.
::testing::AssertionResult copiesExactly(const NamedKernel& k, const uint8_t* s, uint8_t* d, std::size_t n) {
  if (k.fn(s, d, n) != d) return ::testing::AssertionFailure() << k.name << " n=" << n << ": wrong result";
  if (std::memcmp(d, s, n) != 0) {
    std::size_t i = 0;
    while (d[i] == s[i]) ++i;
    return ::testing::AssertionFailure() << k.name << " n=" << n << ": byte " << i << " wrong";
  }
  if (firstNonFill(d - kFrame, kFrame) != kFrame || firstNonFill(d + n, kFrame) != kFrame)
    return ::testing::AssertionFailure() << k.name << " n=" << n << ": a byte outside the destination written";
  if (nuqtest::ymmStateVisible() && nuqtest::ymmUpperInUse())
    return ::testing::AssertionFailure() << k.name << " n=" << n << ": upper register state left in use";
  std::memset(d, kFill, n);
  return ::testing::AssertionSuccess();
}

class CopyBytesVec : public ::testing::TestWithParam<NamedKernel> {};

TEST_P(CopyBytesVec, EverySmallSizeAtEveryAlignmentPair) {
  const std::vector<uint8_t> src = randomBytes(kMaxSmall + kAlignments, kSeed);
  std::vector<uint8_t> dstBuf(kMaxSmall + 2 * kFrame + 2 * kAlignments, kFill);
  // Align the destination block's start to 64, so that offsets are exact.
  const uintptr_t base = reinterpret_cast<uintptr_t>(dstBuf.data() + kFrame);
  uint8_t* dst0 = dstBuf.data() + kFrame + (kAlignments - base % kAlignments) % kAlignments;
  const uintptr_t sbase = reinterpret_cast<uintptr_t>(src.data());
  const uint8_t* src0 = src.data() + (kAlignments - sbase % kAlignments) % kAlignments;
  for (std::size_t n = 0; n <= kMaxSmall; ++n)
    for (std::size_t so = 0; so < kAlignments; ++so)
      for (std::size_t dso = 0; dso < kAlignments; ++dso)
        ASSERT_TRUE(copiesExactly(GetParam(), src0 + so, dst0 + dso, n)) << " src offset " << so << " dst offset " << dso;
}

TEST_P(CopyBytesVec, LargeSizesAroundTheStreamedThreshold) {
  const std::size_t sizes[] = {kThreshold - 1, kThreshold, kThreshold + 1, kThreshold + 129, 3 * 1000 * 1000 + 17,
                               65536 + 31};
  const std::size_t offsets[][2] = {{0, 0}, {1, 0}, {0, 33}, {63, 17}, {32, 31}};
  const std::vector<uint8_t> src = randomBytes(kThreshold + 129 + kAlignments, kSeed + 1);
  std::vector<uint8_t> dstBuf(kThreshold + 129 + 2 * kFrame + kAlignments, kFill);
  for (std::size_t n : sizes)
    for (const auto& o : offsets)
      ASSERT_TRUE(copiesExactly(GetParam(), src.data() + o[0], dstBuf.data() + kFrame + o[1], n))
          << " src offset " << o[0] << " dst offset " << o[1];
}

TEST_P(CopyBytesVec, SameRangeLeavesBufferUnchanged) {
  const std::vector<uint8_t> want = randomBytes(kThreshold + 200, kSeed + 2);
  std::vector<uint8_t> buf = want;
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= kMaxSmall; ++n) sizes.push_back(n);
  for (std::size_t n : {std::size_t{4096}, std::size_t{100000}, kThreshold - 1, kThreshold, kThreshold + 77})
    sizes.push_back(n);
  for (std::size_t n : sizes)
    for (std::size_t o : {0, 1, 7, 31, 32, 45}) {
      (void)GetParam().fn(buf.data() + o, buf.data() + o, n);
      ASSERT_TRUE(buf == want) << GetParam().name << " n=" << n << " offset=" << o;
    }
}

// Source and destination each against an inaccessible page: the source
// ending at the page behind and the destination starting right after the
// page in front, then the other way round.
TEST_P(CopyBytesVec, TouchesNothingBeyondGuardedPages) {
  static nuqtest::GuardedPages srcPages(kThreshold + 4096);
  static nuqtest::GuardedPages dstPages(kThreshold + 4096);
  const std::vector<uint8_t> bytes = randomBytes(kThreshold + 64, kSeed + 3);
  std::memcpy(srcPages.begin(), bytes.data(), bytes.size());
  std::memcpy(srcPages.end() - bytes.size(), bytes.data(), bytes.size());
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= kMaxSmall; ++n) sizes.push_back(n);
  for (std::size_t n : {std::size_t{4096}, std::size_t{12345}, kThreshold - 1, kThreshold + 3}) sizes.push_back(n);
  for (std::size_t n : sizes) {
    for (std::size_t o : {0, 1, 33}) {
      const uint8_t* s = reinterpret_cast<const uint8_t*>(srcPages.end()) - n - o;
      uint8_t* d = reinterpret_cast<uint8_t*>(dstPages.begin()) + o;
      (void)GetParam().fn(s, d, n);
      ASSERT_EQ(std::memcmp(s, d, n), 0) << GetParam().name << " n=" << n << " o=" << o;
      const uint8_t* s2 = reinterpret_cast<const uint8_t*>(srcPages.begin()) + o;
      uint8_t* d2 = reinterpret_cast<uint8_t*>(dstPages.end()) - n - o;
      (void)GetParam().fn(s2, d2, n);
      ASSERT_EQ(std::memcmp(s2, d2, n), 0) << GetParam().name << " n=" << n << " o=" << o;
    }
  }
}

// The streamed copy on its own, above the size from which the forward copy
// takes it: a size that is no multiple of the loop's pass, at source and
// destination addresses off the 32-byte boundary its stores need, between
// ranges apart, touching on either side (the destination right behind the
// source's end, or ending right where the source starts) and the very same
// range, which is all the overlap its callers may hand it. The whole buffer
// must be what memcpy makes of it.
TEST(CopyBytesStreamedVec, AboveItsThresholdAsMemcpy) {
  const std::size_t n = kThreshold + 3 * 4096 + 45;
  const auto size = static_cast<std::ptrdiff_t>(n);
  const std::vector<uint8_t> orig = randomBytes(3 * n + 8192 + 2 * kFrame + 2 * kAlignments, kSeed + 9);
  std::vector<uint8_t> buf = orig;
  std::vector<uint8_t> want = orig;
  const uintptr_t base = reinterpret_cast<uintptr_t>(buf.data());
  // The sources start in the middle third, 64-aligned plus `align`.
  const std::size_t middle = kFrame + n + (kAlignments - base % kAlignments) % kAlignments;
  struct Placement {
    const char* what;
    std::ptrdiff_t dst;  // the destination's offset from the source
  };
  const Placement placements[] = {
      {"apart, above", size + 4096 + 7}, {"apart, below", -size - 13}, {"touching, above", size},
      {"touching, below", -size},        {"the same range", 0},
  };
  for (const Placement& p : placements)
    for (std::size_t align : {0, 1, 17, 31}) {
      const std::size_t from = middle + align;
      const std::size_t to = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(from) + p.dst);
      ASSERT_EQ(nuq::kern::copyBytesStreamed(buf.data() + from, buf.data() + to, n), buf.data() + to);
      if (to != from) std::memcpy(want.data() + to, want.data() + from, n);
      ASSERT_TRUE(buf == want) << p.what << ", source at " << align << " mod 64";
      ASSERT_FALSE(nuqtest::ymmStateVisible() && nuqtest::ymmUpperInUse()) << "upper register state left in use";
      std::memcpy(buf.data() + to, orig.data() + to, n);
      std::memcpy(want.data() + to, orig.data() + to, n);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, CopyBytesVec, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<NamedKernel>& info) { return std::string(info.param.name); });

}  // namespace

// ---- Direction: the descending copy of destinations just above the source -

// The destination's distance above the source modulo kAliasPeriod: both
// sides of each bound of the descending range, and the distances at which
// the loop's block steps and four-block passes line up.
const std::size_t kAboveSource[] = {0,
                                    1,
                                    2,
                                    kB - 1,
                                    kB,
                                    kB + 1,
                                    4 * kB - 1,
                                    4 * kB,
                                    4 * kB + 1,
                                    nuq::kern::kAliasWindow - 1,
                                    nuq::kern::kAliasWindow,
                                    nuq::kern::kAliasWindow + 1,
                                    nuq::kern::kAliasPeriod - 1};

// Source and destination blocks start on kAliasPeriod boundaries, so that a
// destination at (source offset + above) mod kAliasPeriod in its block lies
// exactly `above` bytes above the source modulo kAliasPeriod.
TEST_P(CopyBytesVec, EverySizeOnBothSidesOfTheDescendingRange) {
  constexpr std::size_t kPeriod = nuq::kern::kAliasPeriod;
  constexpr std::size_t kMaxSize = 400;
  const std::size_t large[] = {4096, 4097, 65536 + 5, 100000};
  const std::vector<uint8_t> bytes = randomBytes(3 * kPeriod + 100000, kSeed + 4);
  std::vector<uint8_t> srcBuf(bytes.size() + kPeriod);
  const uintptr_t sbase = reinterpret_cast<uintptr_t>(srcBuf.data());
  uint8_t* src0 = srcBuf.data() + (kPeriod - sbase % kPeriod) % kPeriod;
  std::memcpy(src0, bytes.data(), bytes.size() - kPeriod);
  std::vector<uint8_t> dstBuf(3 * kPeriod + 100000 + kPeriod, kFill);
  const uintptr_t dbase = reinterpret_cast<uintptr_t>(dstBuf.data());
  // One block in, so that the frame in front of the destination exists.
  uint8_t* dst0 = dstBuf.data() + (kPeriod - dbase % kPeriod) % kPeriod + kPeriod;
  for (std::size_t above : kAboveSource) {
    for (std::size_t so = 0; so < 32; ++so) {
      const uint8_t* s = src0 + so;
      uint8_t* d = dst0 + (so + above) % kPeriod;
      for (std::size_t n = 0; n <= kMaxSize; ++n)
        ASSERT_TRUE(copiesExactly(GetParam(), s, d, n)) << " above " << above << " src offset " << so;
      if (so % 16 == 5 || so == 31) {
        for (std::size_t n : large)
          ASSERT_TRUE(copiesExactly(GetParam(), s, d, n)) << " above " << above << " src offset " << so;
      }
    }
  }
}

// ---- The move ----------------------------------------------------------------

// What a move must give: the source range copied through a temporary into
// the destination range, everything else as it was.
std::vector<uint8_t> movedThroughTemporary(std::vector<uint8_t> buf, std::size_t from, std::size_t to,
                                           std::size_t n) {
  const std::vector<uint8_t> temp(buf.begin() + static_cast<std::ptrdiff_t>(from),
                                  buf.begin() + static_cast<std::ptrdiff_t>(from + n));
  std::copy(temp.begin(), temp.end(), buf.begin() + static_cast<std::ptrdiff_t>(to));
  return buf;
}

// Checks a move of n bytes from offset `from` to offset `to` of buf
// against the original `orig`: the destination holds the source's former
// bytes and every other byte of buf is unchanged. Restores buf afterwards.
::testing::AssertionResult movesExactly(std::vector<uint8_t>& buf, const std::vector<uint8_t>& orig,
                                        std::size_t from, std::size_t to, std::size_t n) {
  nuq::kern::moveBytes(buf.data() + from, buf.data() + to, n);
  if (nuqtest::ymmStateVisible() && nuqtest::ymmUpperInUse())
    return ::testing::AssertionFailure() << "n=" << n << ": upper register state left in use";
  if (std::memcmp(buf.data() + to, orig.data() + from, n) != 0) {
    std::size_t i = 0;
    while (buf[to + i] == orig[from + i]) ++i;
    return ::testing::AssertionFailure() << "n=" << n << " from " << from << " to " << to << ": byte " << i
                                         << " wrong";
  }
  const std::size_t lo = std::min(from, to) >= kFrame ? std::min(from, to) - kFrame : 0;
  const std::size_t hi = std::min(std::max(from, to) + n + kFrame, buf.size());
  for (std::size_t i = lo; i < hi; ++i)
    if ((i < to || i >= to + n) && buf[i] != orig[i])
      return ::testing::AssertionFailure() << "n=" << n << " from " << from << " to " << to << ": byte at "
                                           << i << " outside the destination changed";
  std::memcpy(buf.data() + to, orig.data() + to, n);
  return ::testing::AssertionSuccess();
}

// Every shift from -kMaxShift to kMaxShift, 0 and shifts past the length
// included, for every length up to 400, at source addresses 0, 1 and 31
// modulo 32: that crosses the short moves, the head and tail block and the
// four-block passes in both directions of either block width.
TEST(MoveBytesVec, EveryShiftOfEverySmallLength) {
  constexpr std::size_t kMaxSize = 400;
  constexpr std::size_t kMaxShift = 260;
  const std::vector<uint8_t> orig = randomBytes(kMaxSize + 2 * kMaxShift + 2 * kFrame + 64, kSeed + 5);
  std::vector<uint8_t> buf = orig;
  const uintptr_t base = reinterpret_cast<uintptr_t>(buf.data());
  const std::size_t start = kFrame + kMaxShift + (32 - base % 32) % 32;
  for (std::size_t align : {0, 1, 31})
    for (std::size_t n = 0; n <= kMaxSize; ++n)
      for (std::size_t to = start + align - kMaxShift; to <= start + align + kMaxShift; ++to)
        ASSERT_TRUE(movesExactly(buf, orig, start + align, to, n));
}

// Larger moves: overlaps by every distance that lines up with the loop, by
// a whole alias period and by all but one byte, moves just past the
// length, and one just above the switch to streamed stores (the ranges
// apart; they overlap in the last row).
TEST(MoveBytesVec, LargeMovesOverlapOrNot) {
  constexpr std::size_t kThresholdBytes = nuq::kern::kStreamedFromBytes;
  const std::size_t sizes[] = {4096, 4097, 12345, 65536 + 3};
  const std::vector<uint8_t> orig = randomBytes(2 * (kThresholdBytes + 4096) + 2 * kFrame, kSeed + 6);
  std::vector<uint8_t> buf = orig;
  for (std::size_t n : sizes) {
    const std::size_t distances[] = {1,      2,          kB - 1,     kB,         kB + 1, 31,   32, 33,
                                     4 * kB - 1, 4 * kB, 4 * kB + 1, 127, 128, 129, 4095, 4096, 4097, n - 1, n, n + 1};
    for (std::size_t align : {0, 7})
      for (std::size_t dist : distances) {
        const std::size_t at = kFrame + 65536 + 4097 + align;
        ASSERT_TRUE(movesExactly(buf, orig, at, at + dist, n)) << " up " << dist;
        ASSERT_TRUE(movesExactly(buf, orig, at, at - dist, n)) << " down " << dist;
      }
  }
  for (std::size_t dist : {kThresholdBytes + 1, kThresholdBytes + 4097, std::size_t{33}}) {
    ASSERT_TRUE(movesExactly(buf, orig, kFrame + 5, kFrame + 5 + dist, kThresholdBytes + 1)) << " up " << dist;
    ASSERT_TRUE(movesExactly(buf, orig, kFrame + 5 + dist, kFrame + 5, kThresholdBytes + 1)) << " down " << dist;
  }
}

// Overlaps around half the length and near the whole length, where the
// choice between the ascending and the descending copy decides the result,
// at every source address modulo 32 (the loop's destination alignment
// moves with it), the destination above and below the source; the whole
// buffer against the C runtime's memmove.
TEST(MoveBytesVec, OverlapsAroundHalfAndAllOfTheLengthAsMemmove) {
  // 129 and 257: the first sizes beyond the short moves of 16-byte and of
  // 32-byte blocks.
  const std::size_t sizes[] = {129, 200, 256, 257, 1000, 4096};
  constexpr std::size_t kMaxSize = 4096;
  const std::vector<uint8_t> orig = randomBytes(3 * kMaxSize + 2 * kFrame + 64, kSeed + 8);
  std::vector<uint8_t> buf = orig;
  std::vector<uint8_t> want = orig;
  const uintptr_t base = reinterpret_cast<uintptr_t>(buf.data());
  const std::size_t start = kFrame + kMaxSize + (32 - base % 32) % 32;
  for (std::size_t n : sizes) {
    const std::size_t distances[] = {1, 31, 32, n / 2 - 1, n / 2, n / 2 + 1, n - 33, n - 1};
    for (std::size_t dist : distances)
      for (bool up : {true, false})
        for (std::size_t align = 0; align < 32; ++align) {
          const std::size_t from = start + align, to = up ? from + dist : from - dist;
          nuq::kern::moveBytes(buf.data() + from, buf.data() + to, n);
          std::memmove(want.data() + to, want.data() + from, n);
          ASSERT_TRUE(buf == want) << "n=" << n << " distance " << dist << (up ? " up" : " down")
                                   << " source at " << align << " mod 32";
          std::memcpy(buf.data() + to, orig.data() + to, n);
          std::memcpy(want.data() + to, orig.data() + to, n);
        }
  }
}

// Moves whose span (source and destination together) starts right after
// the inaccessible page in front or ends right at the page behind.
TEST(MoveBytesVec, TouchesNothingBeyondGuardedPages) {
  constexpr std::size_t kMaxSize = 600;
  constexpr std::size_t kMaxShift = 140;
  static nuqtest::GuardedPages pages(kMaxSize + kMaxShift + 4096);
  uint8_t* const first = reinterpret_cast<uint8_t*>(pages.begin());
  uint8_t* const end = reinterpret_cast<uint8_t*>(pages.end());
  const std::vector<uint8_t> fill = randomBytes(kMaxSize + kMaxShift, kSeed + 7);
  for (std::size_t n = 0; n <= kMaxSize; ++n)
    for (std::size_t shift = 0; shift <= kMaxShift; ++shift) {
      const std::size_t span = n + shift;
      if (span == 0) continue;  // nothing to place
      // Up and down at the front, then up and down at the back.
      uint8_t* const spans[] = {first, end - span};
      for (uint8_t* at : spans)
        for (bool up : {true, false}) {
          std::memcpy(at, fill.data(), span);
          const std::size_t from = up ? 0 : shift, to = up ? shift : 0;
          nuq::kern::moveBytes(at + from, at + to, n);
          std::vector<uint8_t> want =
              movedThroughTemporary(std::vector<uint8_t>(fill.begin(), fill.begin() + span), from, to, n);
          ASSERT_EQ(std::memcmp(at, want.data(), span), 0) << "n=" << n << " shift " << shift << " up " << up;
        }
    }
}
