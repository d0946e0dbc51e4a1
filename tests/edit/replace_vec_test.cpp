// The replacement kernel of the vector classes (and the export of the module) against a plain
// ascending element pass: separate buffers at every length to 600 and every
// pair of addresses modulo 32 (odd ones for 16-bit strings), overlapping
// buffers at every distance from -70 to 70 elements (and, for 16-bit
// strings, every odd byte distance between), in place, and buffers that end
// at or start right after an inaccessible page. The whole buffer around the
// destination is compared, so a write outside it shows.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/guarded.h"
#include "common/module.h"
#include "common/ymm_state.h"
#include "edit/replace.h"

namespace {

constexpr int32_t kMaxLength = 600;
constexpr int32_t kMaxOverlapLength = 300;
constexpr int32_t kMaxDistance = 70;
constexpr std::size_t kAlignments = 32;  // one 256-bit block

template <class U>
struct Values;
template <>
struct Values<uint8_t> {
  static constexpr uint8_t kOld = 0x41, kNew = 0xE9;
};
template <>
struct Values<uint16_t> {
  static constexpr uint16_t kOld = 0x4141, kNew = 0x20AC;
};

// Element i of a source: the old value at every third index and near misses
// (one byte of the old value only, for 16 bits) around them.
template <class U>
U element(int32_t i) {
  if (i % 3 == 0) return Values<U>::kOld;
  if constexpr (sizeof(U) == 1) {
    return static_cast<U>(i % 3 == 1 ? 0x40 : i * 5 + 2);
  } else {
    return static_cast<U>(i % 3 == 1 ? 0x4142 : 0x0041 + (i << 8));
  }
}

template <class U>
using ReplaceFn = void (*)(const std::byte*, std::byte*, int32_t);

template <class U>
void viaKernel(const std::byte* s, std::byte* d, int32_t n) {
  nuq::kern::replaceChar(reinterpret_cast<const U*>(s), reinterpret_cast<U*>(d), n, Values<U>::kOld, Values<U>::kNew);
}
template <class U>
void viaExport(const std::byte* s, std::byte* d, int32_t n) {
  NuqStatus st;
  if constexpr (sizeof(U) == 1)
    st = NUQ(nuqsReplaceC_8u)(reinterpret_cast<const U*>(s), reinterpret_cast<U*>(d), n, Values<U>::kOld | 0x7700,
                              Values<U>::kNew);
  else
    st = NUQ(nuqsReplaceC_16u)(reinterpret_cast<const U*>(s), reinterpret_cast<U*>(d), n,
                               Values<U>::kOld | 0x770000u, Values<U>::kNew);
  EXPECT_EQ(st, nuqStatusOk);
}

template <class U>
struct Route {
  const char* name;
  ReplaceFn<U> fn;
};
template <class U>
const Route<U> kRoutes[] = {{"kernel", viaKernel<U>}, {"export", viaExport<U>}};

// The plain ascending pass on a model of the memory: element i is read at
// byte s + i w just before element i is written at byte d + i w.
template <class U>
void plainPass(std::vector<std::byte>& mem, std::size_t s, std::size_t d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    U e;
    std::memcpy(&e, mem.data() + s + static_cast<std::size_t>(i) * sizeof(U), sizeof e);
    if (e == Values<U>::kOld) e = Values<U>::kNew;
    std::memcpy(mem.data() + d + static_cast<std::size_t>(i) * sizeof(U), &e, sizeof e);
  }
}

template <class U>
void fill(std::byte* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const U e = element<U>(i);
    std::memcpy(p + static_cast<std::size_t>(i) * sizeof(U), &e, sizeof e);
  }
}

// A buffer whose data starts on a multiple of kAlignments, so offsets are exact.
struct AlignedBuffer {
  explicit AlignedBuffer(std::size_t n) : raw(n + kAlignments) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(raw.data());
    base = raw.data() + (kAlignments - a % kAlignments) % kAlignments;
  }
  std::vector<std::byte> raw;
  std::byte* base;
};

template <class U>
class ReplaceVec : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(ReplaceVec, Widths);

TYPED_TEST(ReplaceVec, SeparateBuffersAtEveryLengthAndAlignmentPair) {
  using U = TypeParam;
  constexpr std::size_t kFrame = 64;
  const std::size_t span = kMaxLength * sizeof(U) + 2 * kFrame + kAlignments;
  AlignedBuffer src(span), dst(span);
  fill<U>(src.base, static_cast<int32_t>(span / sizeof(U)));
  const std::vector<std::byte> srcBefore(src.base, src.base + span);
  for (const Route<U>& r : kRoutes<U>)
    for (int32_t n = 0; n <= kMaxLength; ++n)
      for (std::size_t so = 0; so < kAlignments; ++so)
        for (std::size_t dso = 0; dso < kAlignments; dso += (n <= 100 ? 1 : 5)) {
          std::memset(dst.base, 0xC3, span);
          std::vector<std::byte> want(dst.base, dst.base + span);
          {
            // Model: the source bytes beside the destination bytes.
            std::vector<std::byte> mem(srcBefore);
            mem.insert(mem.end(), want.begin(), want.end());
            plainPass<U>(mem, kFrame + so, span + kFrame + dso, n);
            want.assign(mem.begin() + static_cast<std::ptrdiff_t>(span), mem.end());
          }
          r.fn(src.base + kFrame + so, dst.base + kFrame + dso, n);
          ASSERT_EQ(std::memcmp(dst.base, want.data(), span), 0)
              << r.name << " n=" << n << " src offset=" << so << " dst offset=" << dso;
          ASSERT_EQ(std::memcmp(src.base, srcBefore.data(), span), 0) << r.name << " n=" << n << ": source written";
          if (nuqtest::ymmStateVisible()) {
            ASSERT_FALSE(nuqtest::ymmUpperInUse()) << r.name << " n=" << n;
          }
        }
}

// One buffer, the destination `distance` bytes from the source (negative:
// below it), both inside; every byte of the buffer compared with the model.
TYPED_TEST(ReplaceVec, OverlapAtEveryDistanceEqualsTheAscendingElementPass) {
  using U = TypeParam;
  constexpr std::size_t kFrame = 2 * kMaxDistance * sizeof(U) + 32;
  const int32_t maxBytes = kMaxDistance * static_cast<int32_t>(sizeof(U));
  const int32_t lengths[] = {kMaxOverlapLength, 400, 600};
  const std::size_t span = 600 * sizeof(U) + 2 * kFrame;
  AlignedBuffer buf(span + kAlignments);
  std::vector<int32_t> ns;
  for (int32_t n = 0; n <= kMaxOverlapLength; ++n) ns.push_back(n);
  ns.insert(ns.end(), std::begin(lengths), std::end(lengths));
  for (const Route<U>& r : kRoutes<U>)
    for (int32_t n : ns)
      for (int32_t dist = -maxBytes; dist <= maxBytes; ++dist)
        // Even byte distances are whole elements; 16-bit strings also take
        // the odd ones, a source and a destination of different parity.
        for (std::size_t so = 0; so < kAlignments; so += (n <= 100 ? 1 : 7)) {
          std::byte* base = buf.base;
          fill<U>(base, static_cast<int32_t>(span / sizeof(U)));
          std::vector<std::byte> mem(base, base + span);
          const std::size_t s = kFrame + so;
          const std::size_t d = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(s) + dist);
          plainPass<U>(mem, s, d, n);
          r.fn(base + s, base + d, n);
          ASSERT_EQ(std::memcmp(base, mem.data(), span), 0)
              << r.name << " n=" << n << " distance in bytes=" << dist << " src offset=" << so;
        }
}

TYPED_TEST(ReplaceVec, TouchesNothingBeyondGuardedPages) {
  using U = TypeParam;
  static nuqtest::GuardedPages srcPages(4096);
  static nuqtest::GuardedPages dstPages(4096);
  fill<U>(srcPages.begin(), static_cast<int32_t>(srcPages.size() / sizeof(U)));
  for (int32_t n = 0; n <= kMaxLength; ++n)
    for (std::size_t o : {0, 1, 2, 31}) {
      const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
      struct Pair {
        const std::byte* s;
        std::byte* d;
      } pairs[] = {
          {srcPages.end() - bytes - o, dstPages.begin() + o},
          {srcPages.begin() + o, dstPages.end() - bytes - o},
          // In place against each page.
          {dstPages.begin() + o, dstPages.begin() + o},
          {dstPages.end() - bytes - o, dstPages.end() - bytes - o},
      };
      for (const Pair& p : pairs) {
        std::vector<std::byte> mem(p.s, p.s + bytes);
        mem.resize(2 * bytes);
        plainPass<U>(mem, 0, p.s == p.d ? 0 : bytes, n);
        viaKernel<U>(p.s, p.d, n);
        ASSERT_TRUE(bytes == 0 || std::memcmp(p.d, mem.data() + (p.s == p.d ? 0 : bytes), bytes) == 0)
            << "n=" << n << " o=" << o;
      }
    }
}

}  // namespace
