// The editing exports at every copy length of the engine's inline short
// copy and of the kernel's moves from both ends (0 to a few hundred bytes),
// against the model run on an identical copy of the same memory:
//   - sources and destinations at every alignment modulo 32, in one buffer
//     of canary bytes that must come back unchanged around every output;
//   - the in-place insertion and removal at every shift distance up to 64
//     elements, so the move's loads and stores overlap in every way;
//   - the split with pieces of every such length;
//   - every string against an inaccessible page at both ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/guarded.h"
#include "common/module.h"
#include "model/model.h"

namespace {

// Elements up to this many bytes and a block beyond the longest inline copy
// and the kernel's moves from both ends (256 bytes), so every class of both
// and the first lengths of the kernel's loop are met.
constexpr int32_t kMaxBytes = 256 + 64;
constexpr int32_t kAlign = 32;
constexpr unsigned char kCanary = 0xC3;

template <class U>
constexpr int32_t kMaxLen = kMaxBytes / static_cast<int32_t>(sizeof(U));

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static auto concat() { return NUQ(nuqsConcat_8u); }
  static auto concatSet() { return NUQ(nuqsConcat_8u_D2L); }
  static auto concatSep() { return NUQ(nuqsConcatC_8u_D2L); }
  static auto insert() { return NUQ(nuqsInsert_8u); }
  static auto insertInPlace() { return NUQ(nuqsInsert_8u_I); }
  static auto remove() { return NUQ(nuqsRemove_8u); }
  static auto removeInPlace() { return NUQ(nuqsRemove_8u_I); }
  static auto split() { return NUQ(nuqsSplitC_8u_D2L); }
};
template <>
struct Exports<uint16_t> {
  static auto concat() { return NUQ(nuqsConcat_16u); }
  static auto concatSet() { return NUQ(nuqsConcat_16u_D2L); }
  static auto concatSep() { return NUQ(nuqsConcatC_16u_D2L); }
  static auto insert() { return NUQ(nuqsInsert_16u); }
  static auto insertInPlace() { return NUQ(nuqsInsert_16u_I); }
  static auto remove() { return NUQ(nuqsRemove_16u); }
  static auto removeInPlace() { return NUQ(nuqsRemove_16u_I); }
  static auto split() { return NUQ(nuqsSplitC_16u_D2L); }
};

// One memory image, run twice: the model on one copy, the library on the
// other, each at the same address modulo 64 so that alignments agree.
// Regions are carved at byte offsets; everything not written by a call
// keeps its canary or its content.
class Twin {
 public:
  explicit Twin(std::size_t bytes) : bytes_(bytes), a_(bytes + 128), b_(bytes + 128) {
    base_[0] = aligned(a_);
    base_[1] = aligned(b_);
    std::memset(base_[0], kCanary, bytes_);
  }
  // Element pointer at byte offset off in copy k (0: model, 1: library).
  template <class U>
  U* at(int k, std::size_t off) const {
    return reinterpret_cast<U*>(base_[k] + off);
  }
  template <class U>
  void fill(std::size_t off, int32_t n, uint32_t seed) {
    for (int32_t i = 0; i < n; ++i) {
      const U u = static_cast<U>((static_cast<uint32_t>(i) + 1) * 0x9E3779B1u >> 9 ^ seed * 0x01010101u);
      nuqmodel::st(at<U>(0, off), i, u == static_cast<U>(0xC3C3u) ? static_cast<U>(u + 1) : u);
    }
  }
  // Canary bytes over [off, off + n) of the model's copy.
  void clear(std::size_t off, std::size_t n) { std::memset(base_[0] + off, kCanary, n); }
  // Start a run: the library's copy becomes the model's.
  void sync() { std::memcpy(base_[1], base_[0], bytes_); }
  // Index of the first byte where the two copies differ, or -1.
  long firstDifference() const {
    for (std::size_t i = 0; i < bytes_; ++i)
      if (base_[0][i] != base_[1][i]) return static_cast<long>(i);
    return -1;
  }

 private:
  static unsigned char* aligned(std::vector<unsigned char>& v) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(v.data());
    return v.data() + (64 - a % 64) % 64;
  }
  std::size_t bytes_;
  std::vector<unsigned char> a_, b_;
  unsigned char* base_[2];
};

// Both copies hold the same status and the same bytes.
#define EXPECT_TWINS(twin, stModel, stLib, what)                                        \
  do {                                                                                  \
    ASSERT_EQ(stModel, stLib) << what;                                                  \
    const long diff = (twin).firstDifference();                                         \
    ASSERT_EQ(diff, -1) << what << ": byte " << diff << " differs from the model";      \
  } while (0)

template <class U>
class EditShortPaths : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(EditShortPaths, Widths);

// Region layout of the copy tests: sources in the first half, the
// destination in the second, each a canary gap from the next.
constexpr std::size_t kGap = 64;
constexpr std::size_t kRegion = kMaxBytes + 2 * kAlign + kGap;

// Two strings at every pair of alignments: the first of every length, the
// second of the length left to kMaxLen, so both copies meet every class.
TYPED_TEST(EditShortPaths, ConcatEveryLengthAtEveryAlignmentPair) {
  using U = TypeParam;
  const auto lib = Exports<U>::concat();
  Twin t(4 * kRegion);
  for (int32_t n = 0; n <= kMaxLen<U>; ++n) {
    const int32_t m = kMaxLen<U> - n;
    for (std::size_t so = 0; so < kAlign; ++so) {
      const std::size_t first = so, second = kRegion + (so * 7) % kAlign;
      t.fill<U>(first, n, 1);
      t.fill<U>(second, m, 2);
      for (std::size_t dso = 0; dso < kAlign; ++dso) {
        const std::size_t dst = 2 * kRegion + dso;
        t.clear(2 * kRegion, kRegion);
        t.sync();
        const NuqStatus sm = nuqmodel::concat<U>(t.at<U>(0, first), n, t.at<U>(0, second), m, t.at<U>(0, dst));
        const NuqStatus sl = lib(t.at<U>(1, first), n, t.at<U>(1, second), m, t.at<U>(1, dst));
        EXPECT_TWINS(t, sm, sl, "lengths " << n << ", " << m << " offsets " << so << ", " << dso);
      }
    }
  }
}

// The append in place: the destination is the first source.
TYPED_TEST(EditShortPaths, AppendInPlaceEveryLength) {
  using U = TypeParam;
  const auto lib = Exports<U>::concat();
  Twin t(3 * kRegion + kMaxBytes);
  for (int32_t n = 0; n <= kMaxLen<U>; ++n)
    for (std::size_t o = 0; o < kAlign; ++o) {
      const int32_t m = (n * 5 + static_cast<int32_t>(o)) % (kMaxLen<U> + 1);
      const std::size_t buf = o, second = 2 * kRegion + (o * 3) % kAlign;
      t.clear(0, 2 * kRegion);
      t.fill<U>(buf, n, 3);
      t.fill<U>(second, m, 4);
      t.sync();
      const NuqStatus sm = nuqmodel::concat<U>(t.at<U>(0, buf), n, t.at<U>(0, second), m, t.at<U>(0, buf));
      const NuqStatus sl = lib(t.at<U>(1, buf), n, t.at<U>(1, second), m, t.at<U>(1, buf));
      EXPECT_TWINS(t, sm, sl, "lengths " << n << ", " << m << " offset " << o);
    }
}

// Sets of three strings, the first of every length, both set forms.
TYPED_TEST(EditShortPaths, SetsEveryLengthAtEveryAlignment) {
  using U = TypeParam;
  Twin t(4 * kRegion);
  for (int32_t n = 0; n <= kMaxLen<U>; ++n)
    for (std::size_t so = 0; so < kAlign; ++so) {
      const int32_t lens[3] = {n, (n * 3 + static_cast<int32_t>(so)) % 40, 1};
      const std::size_t offs[3] = {so, kRegion + (so * 5) % kAlign, kRegion + 200};
      for (int k = 0; k < 3; ++k) t.fill<U>(offs[k], lens[k], 5 + k);
      const std::size_t dst = 2 * kRegion + (so * 11) % kAlign;
      for (bool separated : {false, true}) {
        t.clear(2 * kRegion, kRegion);
        t.sync();
        const U* pm[3];
        const U* pl[3];
        for (int k = 0; k < 3; ++k) pm[k] = t.at<U>(0, offs[k]), pl[k] = t.at<U>(1, offs[k]);
        const NuqStatus sm = separated ? nuqmodel::concatSet<U, true>(pm, lens, 3, '+', t.at<U>(0, dst))
                                       : nuqmodel::concatSet<U, false>(pm, lens, 3, 0, t.at<U>(0, dst));
        const NuqStatus sl = separated ? Exports<U>::concatSep()(pl, lens, 3, '+', t.at<U>(1, dst))
                                       : Exports<U>::concatSet()(pl, lens, 3, t.at<U>(1, dst));
        EXPECT_TWINS(t, sm, sl, "length " << n << " offset " << so << " separated " << separated);
      }
    }
}

// Sets that mix short strings with one longer than any inline copy, at
// each place, and a null or negative entry at each place behind it: the
// strings before the bad entry written, nothing after it.
TYPED_TEST(EditShortPaths, SetsWithALongStringAndABadEntry) {
  using U = TypeParam;
  constexpr int kStrings = 5;
  constexpr int32_t kLong = 2 * kMaxLen<U> + 5;
  Twin t(2 * (kLong + 64) * sizeof(U) * kStrings);
  const std::size_t dst = static_cast<std::size_t>(kLong + 64) * sizeof(U) * kStrings + 7;
  for (int longAt = 0; longAt < kStrings; ++longAt)
    for (int badAt = 0; badAt <= kStrings; ++badAt)  // kStrings: no bad entry
      for (bool nullEntry : {true, false})
        for (bool separated : {false, true}) {
          int32_t lens[kStrings];
          std::size_t offs[kStrings];
          std::size_t at = 3;
          for (int k = 0; k < kStrings; ++k) {
            lens[k] = k == longAt ? kLong : (k * 5 + 1) % 9;
            offs[k] = at;
            at += static_cast<std::size_t>(lens[k] + 8) * sizeof(U);
          }
          t.clear(0, 2 * dst);
          for (int k = 0; k < kStrings; ++k) t.fill<U>(offs[k], lens[k], 20 + k);
          if (badAt < kStrings && !nullEntry) lens[badAt] = -1;
          const U* pm[kStrings];
          const U* pl[kStrings];
          for (int k = 0; k < kStrings; ++k) {
            pm[k] = k == badAt && nullEntry ? nullptr : t.at<U>(0, offs[k]);
            pl[k] = k == badAt && nullEntry ? nullptr : t.at<U>(1, offs[k]);
          }
          t.sync();
          const NuqStatus sm = separated ? nuqmodel::concatSet<U, true>(pm, lens, kStrings, '+', t.at<U>(0, dst))
                                         : nuqmodel::concatSet<U, false>(pm, lens, kStrings, 0, t.at<U>(0, dst));
          const NuqStatus sl = separated ? Exports<U>::concatSep()(pl, lens, kStrings, '+', t.at<U>(1, dst))
                                         : Exports<U>::concatSet()(pl, lens, kStrings, t.at<U>(1, dst));
          EXPECT_TWINS(t, sm, sl, "long at " << longAt << " bad at " << badAt << " null " << nullEntry
                                            << " separated " << separated);
        }
}

// The copy forms: every string length, positions at both ends and inside,
// source and destination at every alignment (the destination's turning
// with the source's), and the insertion into the source itself.
TYPED_TEST(EditShortPaths, InsertAndRemoveCopyFormsEveryLength) {
  using U = TypeParam;
  Twin t(4 * kRegion + kMaxBytes);
  for (int32_t len = 0; len <= kMaxLen<U>; ++len)
    for (std::size_t so = 0; so < kAlign; ++so) {
      const int32_t k = (len + static_cast<int32_t>(so)) % 37;  // inserted or removed
      const std::size_t src = so, ins = kRegion + (so * 3) % kAlign, dst = 2 * kRegion + (so * 13 + 5) % kAlign;
      t.fill<U>(src, len, 8);
      t.fill<U>(ins, k, 9);
      for (int32_t pos : {0, len / 3, len - std::min(len, k), len}) {
        t.clear(2 * kRegion, kRegion);
        t.fill<U>(src, len, 8);
        t.sync();
        NuqStatus sm = nuqmodel::insert<U>(t.at<U>(0, src), len, t.at<U>(0, ins), k, t.at<U>(0, dst), pos);
        NuqStatus sl = Exports<U>::insert()(t.at<U>(1, src), len, t.at<U>(1, ins), k, t.at<U>(1, dst), pos);
        EXPECT_TWINS(t, sm, sl, "insert len " << len << " pos " << pos << " k " << k << " offset " << so);

        t.sync();
        sm = nuqmodel::remove<U>(t.at<U>(0, src), len, t.at<U>(0, dst), pos, k);
        sl = Exports<U>::remove()(t.at<U>(1, src), len, t.at<U>(1, dst), pos, k);
        EXPECT_TWINS(t, sm, sl, "remove len " << len << " pos " << pos << " k " << k << " offset " << so);

        // Into the source itself, which has room behind it.
        t.clear(2 * kRegion, kRegion);
        t.sync();
        sm = nuqmodel::insert<U>(t.at<U>(0, src), len, t.at<U>(0, ins), k, t.at<U>(0, src), pos);
        sl = Exports<U>::insert()(t.at<U>(1, src), len, t.at<U>(1, ins), k, t.at<U>(1, src), pos);
        EXPECT_TWINS(t, sm, sl, "insert into itself len " << len << " pos " << pos << " k " << k);
      }
    }
}

// The in-place forms move the tail by the inserted or removed count: every
// distance from 0 to 64 elements, every tail length, the string at every
// alignment.
TYPED_TEST(EditShortPaths, InPlaceMovesAtEveryDistance) {
  using U = TypeParam;
  constexpr int32_t kMaxShift = 64;
  // The string with room for the longest insertion, then the inserted
  // string, then the length variable, canary gaps between them.
  constexpr std::size_t kStrBytes = kAlign + kMaxBytes + (kMaxShift + 9) * sizeof(U);
  const std::size_t ins = kStrBytes + kGap, lenAt = ins + kMaxShift * sizeof(U) + kGap;
  Twin t(lenAt + 4 + kGap);
  int32_t* lenModel = t.at<int32_t>(0, lenAt);
  int32_t* lenLib = t.at<int32_t>(1, lenAt);
  for (int32_t d = 0; d <= kMaxShift; ++d)
    for (int32_t tail = 0; tail <= kMaxLen<U>; ++tail) {
      const std::size_t str = static_cast<std::size_t>(d + tail) % kAlign;
      const int32_t head = (d * 7 + tail) % 9;
      const int32_t len = head + tail;
      t.clear(0, kStrBytes);
      t.fill<U>(str, len + d, 10);
      t.fill<U>(ins, d, 11);
      nuqmodel::st(lenModel, 0, len);
      t.sync();
      NuqStatus sm = nuqmodel::insertInPlace<U>(t.at<U>(0, ins), d, t.at<U>(0, str), lenModel, head);
      NuqStatus sl = Exports<U>::insertInPlace()(t.at<U>(1, ins), d, t.at<U>(1, str), lenLib, head);
      EXPECT_TWINS(t, sm, sl, "insert distance " << d << " tail " << tail << " head " << head);

      nuqmodel::st(lenModel, 0, len + d);
      t.sync();
      sm = nuqmodel::removeInPlace<U>(t.at<U>(0, str), lenModel, head, d);
      sl = Exports<U>::removeInPlace()(t.at<U>(1, str), lenLib, head, d);
      EXPECT_TWINS(t, sm, sl, "remove distance " << d << " tail " << tail << " head " << head);
    }
}

// Splits of sources whose pieces take every length up to kMaxLen in turn,
// separated by single and double delimiters, the source at every
// alignment, destinations with room to spare and a few too small.
TYPED_TEST(EditShortPaths, SplitPiecesOfEveryLength) {
  using U = TypeParam;
  constexpr int32_t kPieces = 4;
  const U delim = U('|');
  Twin t((kPieces + 2) * kRegion);
  for (int32_t p = 0; p <= kMaxLen<U>; ++p)
    for (std::size_t so = 0; so < kAlign; so += (p < 70 ? 1 : 7)) {
      // Pieces p, a short one, p again from the other side, the rest.
      const int32_t lens[kPieces] = {p, static_cast<int32_t>(so % 5), kMaxLen<U> - p, (p + 3) % 11};
      std::vector<U> src;
      for (int k = 0; k < kPieces; ++k) {
        for (int32_t i = 0; i < lens[k]; ++i) src.push_back(static_cast<U>('a' + (i * 7 + k) % 23));
        if (k + 1 < kPieces || so % 3 == 0) src.push_back(delim);
        if (k == 1 && so % 2) src.push_back(delim);  // an empty piece
      }
      const int32_t n = static_cast<int32_t>(src.size());
      const std::size_t srcOff = so;
      t.clear(0, (kPieces + 2) * kRegion);
      std::memcpy(t.at<U>(0, srcOff), src.data(), src.size() * sizeof(U));
      int32_t caps[kPieces + 1];
      std::size_t dstOff[kPieces + 1];
      for (int k = 0; k <= kPieces; ++k) {
        caps[k] = k == 2 && so % 4 == 1 ? p / 2 : kMaxLen<U>;  // sometimes a cut piece
        dstOff[k] = static_cast<std::size_t>(k + 1) * kRegion + (so * (k + 3)) % kAlign;
      }
      U* dm[kPieces + 1];
      U* dl[kPieces + 1];
      for (int k = 0; k <= kPieces; ++k) dm[k] = t.at<U>(0, dstOff[k]), dl[k] = t.at<U>(1, dstOff[k]);
      int32_t capsModel[kPieces + 1], capsLib[kPieces + 1];
      for (int32_t count : {kPieces + 1, 2}) {
        std::copy(caps, caps + kPieces + 1, capsModel);
        std::copy(caps, caps + kPieces + 1, capsLib);
        int32_t cm = count, cl = count;
        t.sync();
        const NuqStatus sm = nuqmodel::splitC<U>(t.at<U>(0, srcOff), n, delim, dm, capsModel, &cm);
        const NuqStatus sl = Exports<U>::split()(t.at<U>(1, srcOff), n, delim, dl, capsLib, &cl);
        EXPECT_TWINS(t, sm, sl, "piece " << p << " offset " << so << " count " << count);
        ASSERT_EQ(cm, cl) << "piece " << p << " offset " << so;
        ASSERT_TRUE(std::equal(capsModel, capsModel + kPieces + 1, capsLib)) << "piece " << p << " offset " << so;
      }
    }
}

// Every length with each string against an inaccessible page: sources
// ending at the page behind and destinations starting right after the page
// in front, then the other way round. A read or write outside faults.
TYPED_TEST(EditShortPaths, TouchNothingBeyondGuardedPages) {
  using U = TypeParam;
  nuqtest::GuardedPages pa(4096), pb(4096), pd(4096);
  const U delim = U('|');
  for (int32_t n = 0; n <= kMaxLen<U>; ++n) {
    const int32_t m = (n * 3) % 23;
    std::vector<U> va(static_cast<std::size_t>(n)), vb(static_cast<std::size_t>(m));
    for (int32_t i = 0; i < n; ++i) va[i] = static_cast<U>(i % 7 == 6 ? '|' : 'a' + i % 19);
    for (int32_t i = 0; i < m; ++i) vb[i] = static_cast<U>('A' + i % 21);
    for (bool atEnd : {true, false}) {
      U* a = atEnd ? pa.endingAtGuard<U>(va.size()) : pa.startingAfterGuard<U>();
      U* b = atEnd ? pb.startingAfterGuard<U>() : pb.endingAtGuard<U>(vb.size());
      std::copy(va.begin(), va.end(), a);
      std::copy(vb.begin(), vb.end(), b);
      auto dstFor = [&](std::size_t len) {
        return atEnd ? pd.startingAfterGuard<U>() : pd.endingAtGuard<U>(len);
      };
      std::vector<U> joined = va;
      joined.insert(joined.end(), vb.begin(), vb.end());
      U* d = dstFor(joined.size());
      ASSERT_EQ(Exports<U>::concat()(a, n, b, m, d), nuqStatusOk);
      ASSERT_TRUE(std::equal(joined.begin(), joined.end(), d)) << "concat " << n << ", " << m;

      const U* ptrs[2] = {a, b};
      const int32_t lens[2] = {n, m};
      d = dstFor(joined.size());
      ASSERT_EQ(Exports<U>::concatSet()(ptrs, lens, 2, d), nuqStatusOk);
      ASSERT_TRUE(std::equal(joined.begin(), joined.end(), d)) << "set " << n << ", " << m;

      // Insertion at the middle, removal of the same run, both forms.
      const int32_t pos = n / 2;
      std::vector<U> inserted(va.begin(), va.begin() + pos);
      inserted.insert(inserted.end(), vb.begin(), vb.end());
      inserted.insert(inserted.end(), va.begin() + pos, va.end());
      d = dstFor(inserted.size());
      ASSERT_EQ(Exports<U>::insert()(a, n, b, m, d, pos), nuqStatusOk);
      ASSERT_TRUE(std::equal(inserted.begin(), inserted.end(), d)) << "insert " << n << ", " << m;
      U* s = dstFor(inserted.size());
      std::copy(va.begin(), va.end(), s);
      int32_t l = n;
      ASSERT_EQ(Exports<U>::insertInPlace()(b, m, s, &l, pos), nuqStatusOk);
      ASSERT_TRUE(std::equal(inserted.begin(), inserted.end(), s)) << "insert in place " << n << ", " << m;
      const int32_t k = std::min(m, n - pos);
      std::vector<U> removed(va.begin(), va.begin() + pos);
      removed.insert(removed.end(), va.begin() + pos + k, va.end());
      d = dstFor(removed.size());
      ASSERT_EQ(Exports<U>::remove()(a, n, d, pos, k), nuqStatusOk);
      ASSERT_TRUE(std::equal(removed.begin(), removed.end(), d)) << "remove " << n << ", " << k;
      s = atEnd ? pd.endingAtGuard<U>(va.size()) : pd.startingAfterGuard<U>();
      std::copy(va.begin(), va.end(), s);
      l = n;
      ASSERT_EQ(Exports<U>::removeInPlace()(s, &l, pos, k), nuqStatusOk);
      ASSERT_TRUE(std::equal(removed.begin(), removed.end(), s)) << "remove in place " << n << ", " << k;

      // The split of the first string into destinations that each end at
      // the guard (one piece at a time, so each has its own page edge).
      U* ends[1];
      int32_t caps[1];
      for (int32_t from = 0; from <= n;) {
        int32_t e = from;
        while (e < n && va[e] != delim) ++e;
        ends[0] = atEnd ? pd.startingAfterGuard<U>() : pd.endingAtGuard<U>(static_cast<std::size_t>(e - from));
        caps[0] = e - from;
        int32_t count = 1;
        const NuqStatus st = Exports<U>::split()(a + from, n - from, delim, ends, caps, &count);
        if (from == n) {
          ASSERT_EQ(st, nuqStatusOk);
          ASSERT_EQ(count, 0);
          break;
        }
        ASSERT_EQ(st, e + 1 < n ? nuqStatusSplitIncomplete : nuqStatusOk) << "split " << n << " from " << from;
        ASSERT_EQ(caps[0], e - from);
        ASSERT_TRUE(std::equal(va.begin() + from, va.begin() + e, ends[0])) << "split " << n << " from " << from;
        from = e + 1;
        if (from >= n) break;
      }
    }
  }
}

}  // namespace
