// The v2 byte copy kernels against the expected bytes: every size from 0 to
// 600 at every pair of source and destination addresses modulo 64, sizes
// around the switch to streamed stores and a few megabytes, the same range
// as source and destination, and ranges that end at or start right after an
// inaccessible page on both sides. Destinations are framed by fill bytes
// that must stay; the upper register state must be clear afterwards.
#include "frame/copy_bytes_v2.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "common/guarded.h"
#include "common/ymm_state.h"

namespace {

using Kernel = void* (*)(const void*, void*, std::size_t);

void* viaCopyBytes(const void* src, void* dst, std::size_t bytes) {
  nuq::v2::copyBytes(src, dst, bytes);
  return dst;
}

struct NamedKernel {
  const char* name;
  Kernel fn;
};

const NamedKernel kKernels[] = {
    {"Cached", nuq::v2::copyBytesCached},
    {"Streamed", nuq::v2::copyBytesStreamed},
    {"CopyBytes", viaCopyBytes},
};

constexpr std::size_t kMaxSmall = 600;
constexpr std::size_t kAlignments = 64;  // two 256-bit registers, one cache line
constexpr std::size_t kFrame = 64;       // fill bytes on each side of a destination
constexpr uint8_t kFill = 0xE5;
constexpr uint32_t kSeed = 1234;
constexpr std::size_t kThreshold = nuq::v2::kStreamedFromBytes;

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

class CopyBytesV2 : public ::testing::TestWithParam<NamedKernel> {};

TEST_P(CopyBytesV2, EverySmallSizeAtEveryAlignmentPair) {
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

TEST_P(CopyBytesV2, LargeSizesAroundTheStreamedThreshold) {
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

TEST_P(CopyBytesV2, SameRangeLeavesBufferUnchanged) {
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
TEST_P(CopyBytesV2, TouchesNothingBeyondGuardedPages) {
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

INSTANTIATE_TEST_SUITE_P(Kernels, CopyBytesV2, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<NamedKernel>& info) { return std::string(info.param.name); });

}  // namespace
