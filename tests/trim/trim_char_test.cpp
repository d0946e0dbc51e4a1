// The single-character trims, in place and to a copy, against plain loops:
// every length to past the word scans at every start address, kept parts
// placed everywhere inside runs of the trim character, the move's word and
// block paths, and strings bordered by inaccessible pages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/arg_table.h"
#include "common/fpu.h"
#include "common/guarded.h"
#include "trim/trim_oracles.h"

namespace {

using nuqtest::Arg;
using nuqtest::oracle::afterInPlaceTrim;
using nuqtest::oracle::Kept;
using nuqtest::oracle::keptByChar;

template <class U>
using InPlaceFn = NuqStatus(NUQ_CALL*)(U*, int32_t*, uint32_t);
template <class U>
using CopyFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t, U*, int32_t*);

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static InPlaceFn<uint8_t> inPlace() { return NUQ(nuqsTrimC_8u_I); }
  static CopyFn<uint8_t> copy() { return NUQ(nuqsTrimC_8u); }
};
template <>
struct Exports<uint16_t> {
  static InPlaceFn<uint16_t> inPlace() { return NUQ(nuqsTrimC_16u_I); }
  static CopyFn<uint16_t> copy() { return NUQ(nuqsTrimC_16u); }
};

template <class U>
class TrimChar : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(TrimChar, Widths);

constexpr unsigned char kCanary = 0xC3;
constexpr std::size_t kPad = 16;  // canary bytes on each side, at least
// Start addresses are taken modulo this: 4 for the scans and the word path,
// 8 for the block copy's destination alignment.
constexpr unsigned kAddressModulus = 8;

// A trim character with a high byte for 16-bit strings, so that elements
// sharing only its low byte can be planted.
template <class U>
constexpr U kTrim = static_cast<U>(sizeof(U) == 1 ? 0x2A : 0x312A);

// A value other than c, varying with i over a long period so that a kept
// part copied to a wrong offset shows; for 16-bit strings every fourth one
// equals c in its low byte.
template <class U>
U other(U c, int32_t i) {
  if constexpr (sizeof(U) == 2) {
    if (i % 4 == 3) return static_cast<U>(c ^ 0x0100);
    return static_cast<U>(c + 1 + i % 40000);
  } else {
    return static_cast<U>(c + 1 + i % 251);
  }
}

// k trim characters, m kept elements (first and last differ from c, some
// inner ones equal it), then trim characters up to n.
template <class U>
std::vector<U> makeString(int32_t n, int32_t k, int32_t m, U c) {
  std::vector<U> s(static_cast<std::size_t>(n), c);
  for (int32_t i = 0; i < m; ++i) {
    const bool inner = i > 0 && i < m - 1;
    s[k + i] = (inner && i % 5 == 2) ? c : other(c, i);
  }
  return s;
}

// Elements are copied in and out bytewise: 16-bit strings sit at odd
// addresses too.
template <class U>
void put(U* s, const std::vector<U>& v) {
  if (!v.empty()) std::memcpy(s, v.data(), v.size() * sizeof(U));
}
template <class U>
std::vector<U> get(const U* s, std::size_t n) {
  std::vector<U> v(n);
  if (n != 0) std::memcpy(v.data(), s, n * sizeof(U));
  return v;
}

// `count` elements whose first byte lies at `offset` modulo 8, with canary
// bytes on both sides.
template <class U>
class CanaryBuffer {
 public:
  CanaryBuffer(std::size_t count, unsigned offset)
      : bytes_(count * sizeof(U) + 2 * kPad + kAddressModulus, kCanary), size_(count * sizeof(U)) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(bytes_.data() + kPad);
    begin_ = kPad + (offset + kAddressModulus - base % kAddressModulus) % kAddressModulus;
  }
  U* data() { return reinterpret_cast<U*>(bytes_.data() + begin_); }
  // Every byte outside the elements still holds the canary.
  bool intact() const {
    for (std::size_t i = 0; i < bytes_.size(); ++i)
      if ((i < begin_ || i >= begin_ + size_) && bytes_[i] != kCanary) return false;
    return true;
  }

 private:
  std::vector<unsigned char> bytes_;
  std::size_t size_;
  std::size_t begin_;
};

std::string describe(int32_t n, int32_t k, int32_t m, const void* at) {
  return "n=" + std::to_string(n) + " k=" + std::to_string(k) + " m=" + std::to_string(m) +
         " address mod 8=" + std::to_string(reinterpret_cast<uintptr_t>(at) % 8);
}

// In place on the string at s: the length and the whole buffer equal those
// of the plain loops and an overlap-safe move.
template <class U>
void expectInPlace(U* s, const std::vector<U>& content, U c, const std::string& what) {
  const int32_t n = static_cast<int32_t>(content.size());
  put(s, content);
  int32_t len = n;
  ASSERT_EQ(Exports<U>::inPlace()(s, &len, c), nuqStatusOk) << what;
  const Kept kept = keptByChar(content.data(), n, c);
  ASSERT_EQ(len, kept.length) << what;
  ASSERT_EQ(get(s, content.size()), afterInPlaceTrim(content, kept)) << what;
}

// To a copy from src into dst (room for exactly the kept part): the length
// and the kept part; the source unchanged.
template <class U>
void expectCopy(U* src, const std::vector<U>& content, U c, U* dst, const std::string& what) {
  const int32_t n = static_cast<int32_t>(content.size());
  put(src, content);
  int32_t dstLen = -7;
  ASSERT_EQ(Exports<U>::copy()(src, n, c, dst, &dstLen), nuqStatusOk) << what;
  const Kept kept = keptByChar(content.data(), n, c);
  ASSERT_EQ(dstLen, kept.length) << what;
  const std::vector<U> expected(content.begin() + kept.first, content.begin() + kept.first + kept.length);
  ASSERT_EQ(get(dst, static_cast<std::size_t>(kept.length)), expected) << what;
  ASSERT_EQ(get(src, content.size()), content) << what << ": source written";
}

// Lengths of kept parts placed at every offset, besides a single kept
// element at every position: around the word-scan threshold (16), the word
// path's minimum, and long enough for the move's 32-byte blocks.
constexpr int32_t kKeptLengths[] = {2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 20, 23, 31, 32, 33, 40, 47, 64, 70};
constexpr int32_t kMaxLength = 70;

// Calls f(n, k, m) for every length up to kMaxLength: nothing kept, then
// every kept length at every leading count k. Leading counts 1 to 8 with 20
// or more kept elements send the move down the word path (k a multiple of
// 4, or even for 16-bit strings) and the element path alike.
template <class F>
void forEachPlacement(F f) {
  for (int32_t n = 0; n <= kMaxLength; ++n) {
    f(n, n, 0);
    for (int32_t k = 0; k < n; ++k) f(n, k, 1);
    for (int32_t m : kKeptLengths)
      for (int32_t k = 0; k + m <= n; ++k) f(n, k, m);
  }
}

TEST(TrimCharArgs, FrameRules) {
  for (const auto& row :
       {NUQ_ARG_ROW(nuqsTrimC_8u_I, Arg::Buf, Arg::LenPtr, Arg::Value),
        NUQ_ARG_ROW(nuqsTrimC_16u_I, Arg::Buf, Arg::LenPtr, Arg::Value),
        NUQ_ARG_ROW(nuqsTrimC_8u, Arg::In, Arg::Len, Arg::Value, Arg::Buf, Arg::Out),
        NUQ_ARG_ROW(nuqsTrimC_16u, Arg::In, Arg::Len, Arg::Value, Arg::Buf, Arg::Out)})
    nuqtest::checkArgumentTests(row);
}

TYPED_TEST(TrimChar, InPlaceAgreesWithPlainLoops) {
  using U = TypeParam;
  const U c = kTrim<U>;
  // Start addresses modulo 4: byte offsets, so 16-bit strings also start
  // at odd addresses.
  for (unsigned offset = 0; offset < 4; ++offset) {
    forEachPlacement([&](int32_t n, int32_t k, int32_t m) {
      CanaryBuffer<U> buf(static_cast<std::size_t>(n), offset);
      const std::string what = describe(n, k, m, buf.data());
      expectInPlace(buf.data(), makeString(n, k, m, c), c, what);
      ASSERT_TRUE(buf.intact()) << what << ": written outside the string";
    });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TYPED_TEST(TrimChar, CopyAgreesWithPlainLoops) {
  using U = TypeParam;
  const U c = kTrim<U>;
  for (unsigned srcOffset = 0; srcOffset < 4; ++srcOffset) {
    forEachPlacement([&](int32_t n, int32_t k, int32_t m) {
      CanaryBuffer<U> src(static_cast<std::size_t>(n), srcOffset);
      // The destination is only as long as the kept part: the canary
      // catches any write behind it, or any write at all when m is 0.
      CanaryBuffer<U> dst(static_cast<std::size_t>(m), (srcOffset * 3 + 1) % kAddressModulus);
      const std::string what = describe(n, k, m, src.data());
      expectCopy(src.data(), makeString(n, k, m, c), c, dst.data(), what);
      ASSERT_TRUE(dst.intact()) << what << ": written outside the kept part";
    });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Strings that end right at an inaccessible page or start right after one,
// and destinations that end at one: nothing outside either is touched.
TYPED_TEST(TrimChar, NothingTouchedOutsideTheStrings) {
  using U = TypeParam;
  const U c = kTrim<U>;
  nuqtest::GuardedPages pages(4096);
  nuqtest::GuardedPages dstPages(4096);
  forEachPlacement([&](int32_t n, int32_t k, int32_t m) {
    const auto count = static_cast<std::size_t>(n);
    for (U* s : {pages.endingAtGuard<U>(count), pages.startingAfterGuard<U>()}) {
      const std::string what = describe(n, k, m, s);
      const std::vector<U> content = makeString(n, k, m, c);
      expectInPlace(s, content, c, what);
      expectCopy(s, content, c, dstPages.endingAtGuard<U>(static_cast<std::size_t>(m)), what);
    }
  });
}

// Small cases written out, 8-bit letters widened for 16-bit strings:
// before, after (the whole buffer), kept length.
struct Example {
  const char* before;
  const char* after;
  int32_t length;
};
constexpr Example kExamples[] = {
    {"", "", 0},
    {"xxabcxx", "abcbcxx", 3},  // the old elements behind the kept part stay
    {"xaxbx", "axbbx", 3},      // inner trim characters stay
    {"abc", "abc", 3},          // nothing to remove
    {"abcxx", "abcxx", 3},      // trim characters at the end only
    {"xxabc", "abcbc", 3},
    {"x", "x", 0},
    {"xxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxx", 0},
    {"xxxxxxxxxxxxxxxxxxaxxxxxxxxxxxxxxxxx",
     "axxxxxxxxxxxxxxxxxaxxxxxxxxxxxxxxxxx", 1},
};

template <class U>
std::vector<U> widen(const char* s) {
  std::vector<U> v;
  for (; *s; ++s) v.push_back(static_cast<U>(static_cast<unsigned char>(*s)));
  return v;
}

TYPED_TEST(TrimChar, Examples) {
  using U = TypeParam;
  for (const Example& e : kExamples) {
    const std::vector<U> before = widen<U>(e.before);
    const std::vector<U> expected = widen<U>(e.after);
    const int32_t n = static_cast<int32_t>(before.size());
    CanaryBuffer<U> s(before.size(), 0);
    put(s.data(), before);
    int32_t len = n;
    ASSERT_EQ(Exports<U>::inPlace()(s.data(), &len, 'x'), nuqStatusOk) << e.before;
    EXPECT_EQ(len, e.length) << e.before;
    EXPECT_EQ(get(s.data(), before.size()), expected) << e.before;

    put(s.data(), before);
    CanaryBuffer<U> dst(static_cast<std::size_t>(e.length), 0);
    int32_t dstLen = -7;
    ASSERT_EQ(Exports<U>::copy()(s.data(), n, 'x', dst.data(), &dstLen), nuqStatusOk) << e.before;
    EXPECT_EQ(dstLen, e.length) << e.before;
    EXPECT_EQ(get(dst.data(), static_cast<std::size_t>(e.length)),
              std::vector<U>(expected.begin(), expected.begin() + e.length))
        << e.before;
    EXPECT_TRUE(dst.intact()) << e.before;
  }
}

// Kept parts far from their destination, so that the move's runs lie apart
// and go in 32-byte blocks, beside neighbours where they overlap or just
// touch, at every destination address modulo 8. The first row is a leading
// run longer than the kept part: 101 trim characters, 40 kept, 2 trailing.
TYPED_TEST(TrimChar, BlockPathAgreesWithOverlapSafeMove) {
  using U = TypeParam;
  const U c = kTrim<U>;
  struct Case {
    int32_t k, m, trailing;
  };
  std::vector<Case> cases = {{101, 40, 2}};
  for (int32_t k : {31, 32, 33, 40, 41, 64, 65, 100, 257, 1000, 1003, 1026})
    for (int32_t m : {16, 31, 32, 33, 40, 63, 64, 65, 100, 255, 300, 999})
      for (int32_t trailing : {0, 2, 7}) cases.push_back({k, m, trailing});
  for (unsigned offset = 0; offset < kAddressModulus; ++offset) {
    for (const Case& t : cases) {
      const int32_t n = t.k + t.m + t.trailing;
      CanaryBuffer<U> buf(static_cast<std::size_t>(n), offset);
      const std::string what = describe(n, t.k, t.m, buf.data());
      expectInPlace(buf.data(), makeString(n, t.k, t.m, c), c, what);
      ASSERT_TRUE(buf.intact()) << what;
    }
  }
}

// The block copy uses the 64-bit SIMD registers; floating-point code that
// follows must still work. Leading counts of 101 (element path) and 200
// (word path, both widths) with 40 kept elements: the kept part lies apart
// from its destination and goes in blocks.
TYPED_TEST(TrimChar, X87WorksAfterTheBlockPath) {
  using U = TypeParam;
  const U c = kTrim<U>;
  for (int32_t k : {101, 200}) {
    const int32_t n = k + 42;
    for (unsigned offset = 0; offset < kAddressModulus; ++offset) {
      CanaryBuffer<U> buf(static_cast<std::size_t>(n), offset);
      put(buf.data(), makeString(n, k, 40, c));
      int32_t len = n;
      ASSERT_EQ(Exports<U>::inPlace()(buf.data(), &len, c), nuqStatusOk);
      EXPECT_EQ(len, 40);
      EXPECT_TRUE(nuqtest::x87StackEmpty()) << "k=" << k << " offset " << offset;
      EXPECT_TRUE(nuqtest::x87Works()) << "k=" << k << " offset " << offset;
    }
  }
}

// Zero is an ordinary value: the string is not treated as terminated.
TYPED_TEST(TrimChar, ZeroIsAnOrdinaryTrimCharacter) {
  using U = TypeParam;
  for (int32_t n : {7, 40}) {
    std::vector<U> s = makeString<U>(n, 2, n - 5, 0);
    expectInPlace(s.data(), std::vector<U>(s), U(0), "n=" + std::to_string(n));
    std::vector<U> dst(static_cast<std::size_t>(n));
    expectCopy(s.data(), makeString<U>(n, 2, n - 5, 0), U(0), dst.data(), "n=" + std::to_string(n));
  }
}

// Only the low bits of the trim character argument count; a 16-bit element
// equal to the trim character in its low byte only is kept, also where the
// scans compare whole words.
TEST(TrimCharValue, HighBitsAndHighBytes) {
  std::vector<uint8_t> s8 = {0x41, 0x41, 0x42, 0x41};
  int32_t len = 4;
  ASSERT_EQ(NUQ(nuqsTrimC_8u_I)(s8.data(), &len, 0x141), nuqStatusOk);
  EXPECT_EQ(len, 1);
  EXPECT_EQ(s8[0], 0x42);

  for (int32_t n : {3, 20, 41}) {
    for (int32_t at = 0; at < n; ++at) {
      std::vector<uint16_t> s16(static_cast<std::size_t>(n), 0x0041);
      s16[at] = 0x0141;
      const std::string what = "n=" + std::to_string(n) + " at=" + std::to_string(at);
      len = n;
      ASSERT_EQ(NUQ(nuqsTrimC_16u_I)(s16.data(), &len, 0x10041), nuqStatusOk) << what;
      EXPECT_EQ(len, 1) << what;
      EXPECT_EQ(s16[0], 0x0141) << what;
    }
    std::vector<uint16_t> kept(static_cast<std::size_t>(n), 0x0141);
    std::vector<uint16_t> dst(static_cast<std::size_t>(n));
    int32_t dstLen = -1;
    ASSERT_EQ(NUQ(nuqsTrimC_16u)(kept.data(), n, 0x41, dst.data(), &dstLen), nuqStatusOk);
    EXPECT_EQ(dstLen, n);
    EXPECT_EQ(dst, kept);
  }
}

// Strings of the trim character only, for every trim character, at every
// start address modulo 4: the length becomes 0 and nothing is written.
TYPED_TEST(TrimChar, OnlyTrimCharactersKeepNothing) {
  using U = TypeParam;
  constexpr uint32_t kValues = 1u << (8 * sizeof(U));
  for (int32_t n : {1, 15, 16, 17, 64}) {
    for (unsigned offset = 0; offset < 4; ++offset) {
      CanaryBuffer<U> buf(static_cast<std::size_t>(n), offset);
      CanaryBuffer<U> dst(0, offset);
      for (uint32_t v = 0; v < kValues; ++v) {
        const U c = static_cast<U>(v);
        const std::vector<U> content(static_cast<std::size_t>(n), c);
        put(buf.data(), content);
        int32_t len = n;
        ASSERT_EQ(Exports<U>::inPlace()(buf.data(), &len, c), nuqStatusOk);
        ASSERT_EQ(len, 0) << "n=" << n << " c=" << v;
        ASSERT_EQ(get(buf.data(), content.size()), content) << "n=" << n << " c=" << v;
        int32_t dstLen = -7;
        ASSERT_EQ(Exports<U>::copy()(buf.data(), n, c, dst.data(), &dstLen), nuqStatusOk);
        ASSERT_EQ(dstLen, 0) << "n=" << n << " c=" << v;
      }
      EXPECT_TRUE(buf.intact());
      EXPECT_TRUE(dst.intact());
    }
  }
}

// The length variable is written before the kept elements move: placed over
// the kept part (a caller's own aliasing), its new value is what moves.
TEST(TrimCharWriteOrder, LengthIsWrittenBeforeTheMove) {
  alignas(4) uint8_t s[12] = {'x', 'x', 'x', 'x', 0, 0, 0, 0, 'x', 'x', 'x', 'x'};
  int32_t* len = reinterpret_cast<int32_t*>(s + 4);  // over elements 4..7
  *len = 12;
  ASSERT_EQ(NUQ(nuqsTrimC_8u_I)(s, len, 'x'), nuqStatusOk);
  EXPECT_EQ(*len, 4);
  int32_t moved;
  std::memcpy(&moved, s, sizeof moved);
  EXPECT_EQ(moved, 4);  // the new length, not the 12 of the string before
}

// Kept parts long enough for the copy engine's streamed and paged kernels
// (8192 and 16384 bytes and more), at a few leading counts.
TYPED_TEST(TrimChar, LongKeptPartsReachTheEngineKernels) {
  using U = TypeParam;
  const U c = kTrim<U>;
  for (int32_t bytes : {8191, 8192, 16383, 16384, 20488, 100000}) {
    const int32_t m = bytes / static_cast<int32_t>(sizeof(U));
    for (int32_t k : {0, 1, 3, 4097}) {
      const int32_t n = k + m + 5;
      const std::vector<U> content = makeString(n, k, m, c);
      CanaryBuffer<U> dst(static_cast<std::size_t>(m), static_cast<unsigned>(k) % kAddressModulus);
      std::vector<U> src = content;
      expectCopy(src.data(), content, c, dst.data(), describe(n, k, m, dst.data()));
      EXPECT_TRUE(dst.intact()) << describe(n, k, m, dst.data());
      std::vector<U> s = content;
      expectInPlace(s.data(), content, c, describe(n, k, m, s.data()));
    }
  }
}

}  // namespace
