// The engine's entry points: their tests, the doubling of 16-bit counts into
// bytes, the kernel thresholds seen from element counts, and the moves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/guarded.h"
#include "frame/copy_engine.h"

namespace {

template <class U>
class CopyEngine : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(CopyEngine, Widths);

constexpr uint8_t kCanary = 0xC3;

TYPED_TEST(CopyEngine, EntryTestsWriteNothing) {
  using U = TypeParam;
  U src[4] = {1, 2, 3, 4};
  U dst[4] = {9, 9, 9, 9};
  using Entry = NuqStatus (*)(const U*, U*, int32_t);
  for (Entry entry : {static_cast<Entry>(nuq::copyElems<U>), static_cast<Entry>(nuq::moveElems<U>)}) {
    EXPECT_EQ(entry(nullptr, dst, 4), nuqStatusNullPointer);
    EXPECT_EQ(entry(src, nullptr, 4), nuqStatusNullPointer);
    EXPECT_EQ(entry(nullptr, dst, -1), nuqStatusNullPointer);
    EXPECT_EQ(entry(src, dst, 0), nuqStatusBadSize);
    EXPECT_EQ(entry(src, dst, -5), nuqStatusBadSize);
    for (U d : dst) EXPECT_EQ(d, U(9));
  }
}

// Element counts one below and at each kernel threshold (8192 and 16384
// bytes: 8192 and 16384 8-bit elements, 4096 and 8192 16-bit ones), at
// 20480 bytes and around 100 KB, at a few offsets: exact copies, nothing
// written around the destination.
TYPED_TEST(CopyEngine, CopiesExactlyAcrossThresholds) {
  using U = TypeParam;
  const int32_t bytes[] = {1, 63, 64, 65, 8191, 8192, 16383, 16384, 20479, 20480, 20481, 102400, 102407};
  for (int32_t b : bytes) {
    const int32_t count = (b + static_cast<int32_t>(sizeof(U)) - 1) / static_cast<int32_t>(sizeof(U));
    for (int offset : {0, 1, 7}) {
      std::vector<U> src(static_cast<std::size_t>(count) + 8);
      for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<U>(i * 2654435761u >> 7);
      std::vector<uint8_t> dstBytes((static_cast<std::size_t>(count) + 16) * sizeof(U), kCanary);
      U* dst = reinterpret_cast<U*>(dstBytes.data() + 8 * sizeof(U));
      ASSERT_EQ(nuq::copyElems(src.data() + offset, dst, count), nuqStatusOk);
      ASSERT_EQ(std::memcmp(dst, src.data() + offset, static_cast<std::size_t>(count) * sizeof(U)), 0)
          << "count " << count;
      for (std::size_t i = 0; i < 8 * sizeof(U); ++i) ASSERT_EQ(dstBytes[i], kCanary);
      for (std::size_t i = (8 + static_cast<std::size_t>(count)) * sizeof(U); i < dstBytes.size(); ++i)
        ASSERT_EQ(dstBytes[i], kCanary) << "count " << count;
    }
  }
}

TYPED_TEST(CopyEngine, CopyOntoItselfLeavesTheBuffer) {
  using U = TypeParam;
  std::vector<U> buf(5000);
  for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<U>(i * 31 + 7);
  const std::vector<U> before = buf;
  ASSERT_EQ(nuq::copyElems(buf.data(), buf.data(), static_cast<int32_t>(buf.size())), nuqStatusOk);
  EXPECT_EQ(buf, before);
}

// A move of 100 elements one element up and one down within a buffer gives
// the result of a copy through a temporary.
TYPED_TEST(CopyEngine, MovesOverlapSafely) {
  using U = TypeParam;
  for (int shift : {1, -1}) {
    std::vector<U> buf(102);
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<U>(i + 1);
    std::vector<U> expected = buf;
    const std::vector<U> temp(buf.begin() + 1, buf.begin() + 101);
    std::copy(temp.begin(), temp.end(), expected.begin() + 1 + shift);
    ASSERT_EQ(nuq::moveElems(buf.data() + 1, buf.data() + 1 + shift, 100), nuqStatusOk);
    EXPECT_EQ(buf, expected) << "shift " << shift;
  }
}

// ---- The inline short copy -------------------------------------------------

// Every element count whose bytes reach through the inline copy and a block
// beyond it, at every pair of source and destination addresses modulo 32:
// the copy exact, the canary bytes around the destination untouched.
TYPED_TEST(CopyEngine, InlineCopyEveryLengthAtEveryAlignmentPair) {
  using U = TypeParam;
  constexpr std::size_t kMaxBytes = nuq::kInlineCopyBytes + 64;
  constexpr std::size_t kAlign = 32, kFrame = 32;
  std::vector<uint8_t> srcBuf(kMaxBytes + 2 * kAlign + 64), dstBuf(kMaxBytes + 2 * kAlign + 2 * kFrame + 64, kCanary);
  for (std::size_t i = 0; i < srcBuf.size(); ++i) srcBuf[i] = static_cast<uint8_t>(i * 131 + 7) == kCanary ? 1 : static_cast<uint8_t>(i * 131 + 7);
  uint8_t* const src0 = srcBuf.data() + (64 - reinterpret_cast<uintptr_t>(srcBuf.data()) % 64) % 64;
  uint8_t* const dst0 = dstBuf.data() + kFrame + (64 - reinterpret_cast<uintptr_t>(dstBuf.data() + kFrame) % 64) % 64;
  for (std::size_t count = 0; count * sizeof(U) <= kMaxBytes; ++count)
    for (std::size_t so = 0; so < kAlign; ++so)
      for (std::size_t dso = 0; dso < kAlign; ++dso) {
        const uint8_t* s = src0 + so;
        uint8_t* d = dst0 + dso;
        const std::size_t bytes = count * sizeof(U);
        const NuqStatus st = nuq::copyElems(reinterpret_cast<const U*>(s), reinterpret_cast<U*>(d), static_cast<int32_t>(count));
        ASSERT_EQ(st, count == 0 ? nuqStatusBadSize : nuqStatusOk);
        ASSERT_EQ(std::memcmp(d, s, bytes), 0) << "count " << count << " offsets " << so << ", " << dso;
        for (std::size_t i = 1; i <= kFrame; ++i) ASSERT_EQ(d[-static_cast<std::ptrdiff_t>(i)], kCanary) << "count " << count;
        for (std::size_t i = 0; i < kFrame; ++i) ASSERT_EQ(d[bytes + i], kCanary) << "count " << count;
        std::memset(d, kCanary, bytes);
      }
}

// The move within one buffer by every distance up to 64 bytes either way
// (0 included) for every count through the inline copy and beyond: the
// result of a copy through a temporary, nothing else changed.
TYPED_TEST(CopyEngine, InlineMoveEveryLengthAtEveryDistance) {
  using U = TypeParam;
  constexpr std::size_t kMaxBytes = nuq::kInlineCopyBytes + 64;
  constexpr int kMaxShift = 64;
  std::vector<uint8_t> orig(kMaxBytes + 2 * kMaxShift + 64);
  for (std::size_t i = 0; i < orig.size(); ++i) orig[i] = static_cast<uint8_t>(i * 37 + 11);
  std::vector<uint8_t> buf = orig;
  for (std::size_t count = 0; count * sizeof(U) <= kMaxBytes; ++count)
    for (int shift = -kMaxShift; shift <= kMaxShift; ++shift)
      for (std::size_t align : {0, 1, 31}) {
        const std::size_t from = kMaxShift + align, to = static_cast<std::size_t>(static_cast<int>(from) + shift);
        const std::size_t bytes = count * sizeof(U);
        std::vector<uint8_t> want = orig;
        std::memmove(want.data() + to, orig.data() + from, bytes);
        (void)nuq::moveElems(reinterpret_cast<const U*>(buf.data() + from), reinterpret_cast<U*>(buf.data() + to),
                             static_cast<int32_t>(count));
        ASSERT_TRUE(buf == want) << "count " << count << " shift " << shift << " align " << align;
        buf = orig;
      }
}

// Source and destination against an inaccessible page: the source ending
// at the page behind and the destination starting right after the page in
// front, and the other way round; and moves whose span touches either page.
TYPED_TEST(CopyEngine, InlineCopyAndMoveTouchNothingBeyondGuardedPages) {
  using U = TypeParam;
  constexpr std::size_t kMaxBytes = nuq::kInlineCopyBytes + 64;
  static nuqtest::GuardedPages sp(4096), dp(4096);
  // Room for the longest span below: count + count / 2 + 1 elements.
  std::vector<U> v(2 * kMaxBytes / sizeof(U) + 8);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<U>(i * 2654435761u >> 9);
  for (std::size_t count = 1; count * sizeof(U) <= kMaxBytes; ++count) {
    for (bool atEnd : {true, false}) {
      U* s = atEnd ? sp.endingAtGuard<U>(count) : sp.startingAfterGuard<U>();
      U* d = atEnd ? dp.startingAfterGuard<U>() : dp.endingAtGuard<U>(count);
      std::memcpy(s, v.data(), count * sizeof(U));
      ASSERT_EQ(nuq::copyElems(s, d, static_cast<int32_t>(count)), nuqStatusOk);
      ASSERT_EQ(std::memcmp(s, d, count * sizeof(U)), 0) << "count " << count;
      for (std::size_t shift : {std::size_t{1}, std::size_t{3}, count / 2 + 1}) {
        // Span of count + shift elements against the page: up, then down.
        U* span = atEnd ? sp.endingAtGuard<U>(count + shift) : sp.startingAfterGuard<U>();
        std::memcpy(span, v.data(), (count + shift) * sizeof(U));
        ASSERT_EQ(nuq::moveElems(span, span + shift, static_cast<int32_t>(count)), nuqStatusOk);
        ASSERT_EQ(std::memcmp(span + shift, v.data(), count * sizeof(U)), 0) << "up, count " << count;
        std::memcpy(span, v.data(), (count + shift) * sizeof(U));
        ASSERT_EQ(nuq::moveElems(span + shift, span, static_cast<int32_t>(count)), nuqStatusOk);
        ASSERT_EQ(std::memcmp(span, v.data() + shift, count * sizeof(U)), 0) << "down, count " << count;
      }
    }
  }
}

}  // namespace
