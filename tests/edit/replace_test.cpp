#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/arg_table.h"
#include "common/fpu.h"
#include "common/guarded.h"
#include "edit/replace.h"
#include "edit/replace_split_oracles.h"

namespace {

using nuqtest::Arg;
using nuqtest::oracle::replaced;
using nuqtest::oracle::replaceInBuffer;

constexpr uint32_t kSeed = 20031013;

// The values replaced and written, and elements that differ from the old
// value in one bit or in one byte only (near misses for the lane compare).
template <class U>
struct Values;
template <>
struct Values<uint8_t> {
  static constexpr uint8_t kOld = 0x41, kNew = 0xE9;
  static constexpr uint8_t kAlphabet[] = {0x41, 0x41, 0xE9, 0x40, 0xC1, 0x00, 0xFF};
};
template <>
struct Values<uint16_t> {
  static constexpr uint16_t kOld = 0x0041, kNew = 0x20AC;
  static constexpr uint16_t kAlphabet[] = {0x0041, 0x0041, 0x20AC, 0x0141, 0x4100, 0x4141, 0x0040, 0xFFFF};
};

// High bits of the 32-bit value arguments that the width must ignore.
template <class U>
constexpr uint32_t kJunk = ~uint32_t{std::numeric_limits<U>::max()};

template <class U>
using ReplaceFn = NuqStatus (*)(const U*, U*, int32_t, uint32_t, uint32_t);

// Every route into the replacement: the export of the module under test
// and the kernel of the variant linked into the test.
template <class U>
struct Route {
  const char* name;
  ReplaceFn<U> call;
};

template <class U>
NuqStatus viaKernel(const U* s, U* d, int32_t n, uint32_t o, uint32_t v) {
  nuq::kern::replaceChar<U>(s, d, n, static_cast<U>(o), static_cast<U>(v));
  return nuqStatusOk;
}

template <class U>
std::vector<Route<U>> routes() {
  if constexpr (sizeof(U) == 1)
    return {{"nuqsReplaceC_8u",
             [](const U* s, U* d, int32_t n, uint32_t o, uint32_t v) { return NUQ(nuqsReplaceC_8u)(s, d, n, o, v); }},
            {"kernel 8-bit", viaKernel<U>}};
  else
    return {{"nuqsReplaceC_16u",
             [](const U* s, U* d, int32_t n, uint32_t o, uint32_t v) { return NUQ(nuqsReplaceC_16u)(s, d, n, o, v); }},
            {"kernel 16-bit", viaKernel<U>}};
}

// Bytes whose first one lies on a multiple of 16, so that byte offsets set
// the alignment (odd ones for 16-bit strings too). Elements go in and out
// through memcpy, whatever the address.
class Bytes {
 public:
  explicit Bytes(std::size_t n) : raw_(n + 16) {}
  unsigned char* data() {
    unsigned char* p = raw_.data();
    return p + (16 - reinterpret_cast<uintptr_t>(p) % 16) % 16;
  }

 private:
  std::vector<unsigned char> raw_;
};

template <class U>
void putElems(void* p, const std::vector<U>& v) {
  if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(U));
}
template <class U>
std::vector<U> getElems(const void* p, std::size_t n) {
  std::vector<U> v(n);
  if (n != 0) std::memcpy(v.data(), p, n * sizeof(U));
  return v;
}

template <class U>
std::vector<U> randomElems(std::mt19937& rng, std::size_t n) {
  constexpr std::size_t k = std::size(Values<U>::kAlphabet);
  std::vector<U> v(n);
  for (U& e : v) e = Values<U>::kAlphabet[rng() % k];
  return v;
}

template <class U>
class Replace : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(Replace, Widths);

TEST(ReplaceArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsReplaceC_8u, Arg::In, Arg::Buf, Arg::Len, Arg::Value, Arg::Value),
                          NUQ_ARG_ROW(nuqsReplaceC_16u, Arg::In, Arg::Buf, Arg::Len, Arg::Value, Arg::Value)})
    nuqtest::checkArgumentTests(row);
}

// Lengths 0 to 100 (element path, head, blocks and tail, up to three
// blocks) at every source and destination byte offset modulo 16, 16-bit
// odd addresses included; fill bytes on both sides of the destination
// must stay.
TYPED_TEST(Replace, AgreesWithPlainLoop) {
  using U = TypeParam;
  constexpr std::size_t kMaxLen = 100, kOffsets = 16, kPad = 16;
  constexpr unsigned char kFill = 0xCD;
  Bytes srcBuf(kOffsets + kMaxLen * sizeof(U));
  Bytes dstBuf(kPad + kOffsets + kMaxLen * sizeof(U) + kPad);
  const std::size_t dstBytes = kPad + kOffsets + kMaxLen * sizeof(U) + kPad;
  std::vector<unsigned char> want(dstBytes);
  std::mt19937 rng(kSeed);
  for (const Route<U>& route : routes<U>()) {
    for (std::size_t n = 0; n <= kMaxLen; ++n) {
      const std::vector<U> src = randomElems<U>(rng, n);
      const std::vector<U> out = replaced(src, Values<U>::kOld, Values<U>::kNew);
      for (std::size_t so = 0; so < kOffsets; ++so) {
        putElems(srcBuf.data() + so, src);
        for (std::size_t dOff = 0; dOff < kOffsets; ++dOff) {
          std::memset(dstBuf.data(), kFill, dstBytes);
          std::memset(want.data(), kFill, dstBytes);
          putElems(want.data() + kPad + dOff, out);
          const NuqStatus st = route.call(reinterpret_cast<const U*>(srcBuf.data() + so),
                                          reinterpret_cast<U*>(dstBuf.data() + kPad + dOff),
                                          static_cast<int32_t>(n), Values<U>::kOld | kJunk<U>,
                                          Values<U>::kNew | kJunk<U>);
          ASSERT_EQ(st, nuqStatusOk) << route.name << " n=" << n;
          ASSERT_EQ(std::memcmp(dstBuf.data(), want.data(), dstBytes), 0)
              << route.name << " n=" << n << " source offset " << so << " destination offset " << dOff
              << " seed " << kSeed;
          ASSERT_EQ(getElems<U>(srcBuf.data() + so, n), src) << route.name << ": source changed";
        }
      }
    }
  }
}

// Every element the old value, none of them, and old equal to new.
TYPED_TEST(Replace, AllNoneAndIdentity) {
  using U = TypeParam;
  const U kOld = Values<U>::kOld, kNew = Values<U>::kNew;
  for (const Route<U>& route : routes<U>()) {
    for (std::size_t n : {1u, 31u, 32u, 33u, 70u, 100u, 1000u}) {
      for (std::size_t dOff : {0u, 2u, 6u}) {
        Bytes d(dOff + n * sizeof(U));
        U* dst = reinterpret_cast<U*>(d.data() + dOff);
        const int32_t len = static_cast<int32_t>(n);

        std::vector<U> all(n, kOld);
        ASSERT_EQ(route.call(all.data(), dst, len, kOld, kNew), nuqStatusOk);
        EXPECT_EQ(getElems<U>(dst, n), std::vector<U>(n, kNew)) << route.name << " all, n=" << n;

        std::vector<U> none(n, U(kOld ^ 1));
        ASSERT_EQ(route.call(none.data(), dst, len, kOld, kNew), nuqStatusOk);
        EXPECT_EQ(getElems<U>(dst, n), none) << route.name << " none, n=" << n;

        std::mt19937 rng(kSeed + static_cast<uint32_t>(n));
        const std::vector<U> mixed = randomElems<U>(rng, n);
        ASSERT_EQ(route.call(mixed.data(), dst, len, kOld, kOld), nuqStatusOk);
        EXPECT_EQ(getElems<U>(dst, n), mixed) << route.name << " old == new, n=" << n;
      }
    }
  }
}

// A length of 0 reads and writes nothing, even through pointers at
// inaccessible pages.
TYPED_TEST(Replace, EmptyTouchesNothing) {
  using U = TypeParam;
  nuqtest::GuardedPages pages(4096);
  U* beyond = pages.endingAtGuard<U>(0);  // the first inaccessible element
  for (const Route<U>& route : routes<U>())
    EXPECT_EQ(route.call(beyond, beyond, 0, Values<U>::kOld, Values<U>::kNew), nuqStatusOk) << route.name;
}

// Destination equal to the source: replacement in place, at every offset.
TYPED_TEST(Replace, InPlace) {
  using U = TypeParam;
  std::mt19937 rng(kSeed);
  Bytes buf(16 + 100 * sizeof(U));
  for (const Route<U>& route : routes<U>()) {
    for (std::size_t n = 0; n <= 100; ++n) {
      const std::vector<U> src = randomElems<U>(rng, n);
      for (std::size_t off = 0; off < 16; ++off) {
        U* p = reinterpret_cast<U*>(buf.data() + off);
        putElems(p, src);
        ASSERT_EQ(route.call(p, p, static_cast<int32_t>(n), Values<U>::kOld, Values<U>::kNew), nuqStatusOk);
        ASSERT_EQ(getElems<U>(p, n), replaced(src, Values<U>::kOld, Values<U>::kNew))
            << route.name << " n=" << n << " offset " << off;
      }
    }
  }
}

// Destination k elements above or below the source within one buffer, from
// a gap of one element through touching to every overlap: the result of an
// ascending pass, source element i read just before destination element i
// is written.
TYPED_TEST(Replace, OverlappingAndTouchingBuffers) {
  using U = TypeParam;
  std::mt19937 rng(kSeed);
  for (const Route<U>& route : routes<U>()) {
    for (std::size_t n : {1u, 2u, 7u, 16u, 31u, 32u, 33u, 40u, 64u, 100u}) {
      const std::ptrdiff_t reach = static_cast<std::ptrdiff_t>(n) + 1;
      const std::size_t base = n + 1;
      for (std::ptrdiff_t k = -reach; k <= reach; ++k) {
        std::vector<U> buf = randomElems<U>(rng, 3 * n + 3);
        std::vector<U> want = buf;
        const std::size_t dst = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(base) + k);
        replaceInBuffer(want, base, dst, n, Values<U>::kOld, Values<U>::kNew);
        ASSERT_EQ(route.call(buf.data() + base, buf.data() + dst, static_cast<int32_t>(n), Values<U>::kOld,
                             Values<U>::kNew),
                  nuqStatusOk);
        ASSERT_EQ(buf, want) << route.name << " n=" << n << " destination " << k << " elements from the source";
      }
    }
  }
}

// The ascending pass one element up carries the replaced first element
// along the whole string.
TYPED_TEST(Replace, OneElementUpRepeatsTheFirst) {
  using U = TypeParam;
  for (const Route<U>& route : routes<U>()) {
    std::vector<U> buf = {U('a'), U('b'), U('c'), U('d'), U('e')};
    ASSERT_EQ(route.call(buf.data(), buf.data() + 1, 4, 'a', 'x'), nuqStatusOk);
    EXPECT_EQ(buf, (std::vector<U>{U('a'), U('x'), U('x'), U('x'), U('x')})) << route.name;
  }
}

// Only the low 8 or 16 bits of the value arguments count, and elements are
// compared whole.
TEST(ReplaceValues, WidthOfTheArguments) {
  const uint8_t s8[4] = {0x41, 0x42, 0x41, 0xC1};
  uint8_t d8[4] = {};
  ASSERT_EQ(NUQ(nuqsReplaceC_8u)(s8, d8, 4, 0x141, 0x1E9), nuqStatusOk);
  EXPECT_EQ(std::vector<uint8_t>(d8, d8 + 4), (std::vector<uint8_t>{0xE9, 0x42, 0xE9, 0xC1}));
  const uint16_t s16[4] = {0x0041, 0x0141, 0x4100, 0x0041};
  uint16_t d16[4] = {};
  ASSERT_EQ(NUQ(nuqsReplaceC_16u)(s16, d16, 4, 0x30041, 0x120AC), nuqStatusOk);
  EXPECT_EQ(std::vector<uint16_t>(d16, d16 + 4), (std::vector<uint16_t>{0x20AC, 0x0141, 0x4100, 0x20AC}));
}

// The block path leaves the 64-bit SIMD state cleared, so x87 code works.
TYPED_TEST(Replace, LeavesX87Usable) {
  using U = TypeParam;
  for (const Route<U>& route : routes<U>()) {
    for (std::size_t n : {10u, 32u, 39u, 64u, 100u, 5000u}) {
      std::mt19937 rng(kSeed);
      const std::vector<U> src = randomElems<U>(rng, n);
      std::vector<U> dst(n);
      ASSERT_EQ(route.call(src.data(), dst.data(), static_cast<int32_t>(n), Values<U>::kOld, Values<U>::kNew),
                nuqStatusOk);
      EXPECT_TRUE(nuqtest::x87StackEmpty()) << route.name << " n=" << n;
      EXPECT_TRUE(nuqtest::x87Works()) << route.name << " n=" << n;
      EXPECT_EQ(dst, replaced(src, Values<U>::kOld, Values<U>::kNew));
    }
  }
}

// Sources and destinations right against inaccessible pages, at both ends:
// nothing outside either range is read or written (the prefetch ahead of
// the source may point into the page behind; it never faults).
TYPED_TEST(Replace, NothingOutsideTheRanges) {
  using U = TypeParam;
  nuqtest::GuardedPages srcPages(4096);
  nuqtest::GuardedPages dstPages(4096);
  std::mt19937 rng(kSeed);
  for (const Route<U>& route : routes<U>()) {
    for (std::size_t n = 0; n <= 100; ++n) {
      const std::vector<U> src = randomElems<U>(rng, n);
      const std::vector<U> want = replaced(src, Values<U>::kOld, Values<U>::kNew);
      std::byte* srcs[] = {reinterpret_cast<std::byte*>(srcPages.endingAtGuard<U>(n)), srcPages.begin(),
                           srcPages.begin() + 1};
      std::vector<std::byte*> dsts = {reinterpret_cast<std::byte*>(dstPages.endingAtGuard<U>(n)),
                                      dstPages.end() - n * sizeof(U) - 1};
      for (std::size_t off = 0; off < 8; ++off) dsts.push_back(dstPages.begin() + off);
      for (std::byte* s : srcs) {
        for (std::byte* d : dsts) {
          putElems(s, src);
          ASSERT_EQ(route.call(reinterpret_cast<const U*>(s), reinterpret_cast<U*>(d), static_cast<int32_t>(n),
                               Values<U>::kOld, Values<U>::kNew),
                    nuqStatusOk);
          ASSERT_EQ(getElems<U>(d, n), want) << route.name << " n=" << n;
        }
      }
    }
  }
}

}  // namespace
