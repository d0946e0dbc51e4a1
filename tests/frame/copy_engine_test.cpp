// The engine's entry points: their tests, the doubling of 16-bit counts into
// bytes, the kernel thresholds seen from element counts, and the moves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

}  // namespace
