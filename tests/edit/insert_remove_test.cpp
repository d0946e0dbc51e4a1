// Insertion and removal, copy and in-place forms: argument tests, results
// against the plain loop at every position, the position and removal
// bounds (also where pos + count passes INT32_MAX), and guarded pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "common/arg_table.h"
#include "common/guarded.h"
#include "edit/edit_buffers.h"
#include "edit/edit_oracles.h"

namespace {

using nuqtest::Arg;
using nuqtest::Framed;
using nuqtest::pattern;

// These pointer types spell out the argument order. In the copy form of insertion the position
// comes last, behind the destination, and both lengths and the position are plain int32_t, so
// swapped arguments would still compile.
template <class U>
using InsertFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, U*, int32_t);
// In place, the inserted string and its count come first, then the buffer and a pointer to its
// length. The call reads the old length through that pointer and, when it succeeds, leaves the new
// one there.
template <class U>
using InsertInPlaceFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, U*, int32_t*, int32_t);
// Removal takes the position before the count, with the destination standing between them and the
// source length.
template <class U>
using RemoveFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, U*, int32_t, int32_t);
template <class U>
using RemoveInPlaceFn = NuqStatus(NUQ_CALL*)(U*, int32_t*, int32_t, int32_t);

// Declared without a body, so a width that has no specialization below stops the build instead of
// picking a wrong export.
template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static InsertFn<uint8_t> insert() { return NUQ(nuqsInsert_8u); }
  static InsertInPlaceFn<uint8_t> insertInPlace() { return NUQ(nuqsInsert_8u_I); }
  static RemoveFn<uint8_t> remove() { return NUQ(nuqsRemove_8u); }
  static RemoveInPlaceFn<uint8_t> removeInPlace() { return NUQ(nuqsRemove_8u_I); }
};
template <>
struct Exports<uint16_t> {
  static InsertFn<uint16_t> insert() { return NUQ(nuqsInsert_16u); }
  static InsertInPlaceFn<uint16_t> insertInPlace() { return NUQ(nuqsInsert_16u_I); }
  static RemoveFn<uint16_t> remove() { return NUQ(nuqsRemove_16u); }
  static RemoveInPlaceFn<uint16_t> removeInPlace() { return NUQ(nuqsRemove_16u_I); }
};

// The fixture holds no state. Each typed test runs once per element width and reaches the matching
// exports through its type parameter.
template <class U>
class InsertRemove : public ::testing::Test {};
using Widths = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(InsertRemove, Widths);

// Each row names an export and the role of each of its parameters in call order, so a row has to
// change together with the signature. The in-place forms take their length through a pointer and
// therefore have a different role there.
TEST(InsertRemoveArgs, FrameRules) {
  for (const auto& row :
       {NUQ_ARG_ROW(nuqsInsert_8u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf, Arg::Pos),
        NUQ_ARG_ROW(nuqsInsert_16u, Arg::In, Arg::Len, Arg::In, Arg::Len, Arg::Buf, Arg::Pos),
        NUQ_ARG_ROW(nuqsInsert_8u_I, Arg::In, Arg::Len, Arg::Buf, Arg::LenPtr, Arg::Pos),
        NUQ_ARG_ROW(nuqsInsert_16u_I, Arg::In, Arg::Len, Arg::Buf, Arg::LenPtr, Arg::Pos),
        // The removed count is tested as a length.
        NUQ_ARG_ROW(nuqsRemove_8u, Arg::In, Arg::Len, Arg::Buf, Arg::Pos, Arg::Len),
        NUQ_ARG_ROW(nuqsRemove_16u, Arg::In, Arg::Len, Arg::Buf, Arg::Pos, Arg::Len),
        NUQ_ARG_ROW(nuqsRemove_8u_I, Arg::Buf, Arg::LenPtr, Arg::Pos, Arg::Len),
        NUQ_ARG_ROW(nuqsRemove_16u_I, Arg::Buf, Arg::LenPtr, Arg::Pos, Arg::Len)})
    nuqtest::checkArgumentTests(row);
}

// n elements of a pattern plus one more behind them that must never be
// copied (and that keeps the pointer non-null for n = 0).
template <class U>
std::vector<U> withSentinel(std::size_t n, uint32_t seed) {
  // The extra element is the last one of the longer pattern. Callers pass n, not size(), as the
  // length, and strip the extra with head() or end() - 1 before building an expected result.
  return pattern<U>(n + 1, seed);
}
// Copies the first n elements; n must not exceed v.size(). With n = 0 the result is an empty
// vector.
template <class U>
std::vector<U> head(const std::vector<U>& v, std::size_t n) {
  return std::vector<U>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

// Every position of short strings, a few of long ones: the copy form, the
// copy form onto its own source and the in-place form all give the plain
// loop's result and touch nothing else.
TYPED_TEST(InsertRemove, InsertAgreesWithPlainLoop) {
  using U = TypeParam;
  struct Case {
    int32_t len, pos, ins;
  };
  std::vector<Case> cases;
  // A string of len elements has len + 1 positions, since pos == len appends. The ten lengths add
  // up to 303, which gives 313 positions and, with five insertion sizes, 1565 cases.
  for (int32_t len : {0, 1, 2, 3, 5, 16, 17, 64, 65, 130})
    for (int32_t pos = 0; pos <= len; ++pos)
      for (int32_t ins : {0, 1, 3, 16, 65}) cases.push_back({len, pos, ins});
  // Both strings have 9000 elements, so the result has 18000. The positions are both ends, one
  // element inside each end, and the middle.
  for (int32_t pos : {0, 1, 4500, 8999, 9000}) cases.push_back({9000, pos, 9000});
  // Here a tail of 19993 elements moves by only 17, so its old and new places overlap almost
  // entirely. In the next case a tail of 10 moves by 20000 and they do not overlap at all.
  cases.push_back({20000, 7, 17});
  cases.push_back({17, 7, 20000});

  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "len " << c.len << " pos " << c.pos << " inserted " << c.ins);
    const std::vector<U> src = withSentinel<U>(static_cast<std::size_t>(c.len), 1);
    const std::vector<U> ins = withSentinel<U>(static_cast<std::size_t>(c.ins), 2);
    // The expected result is built from the strings without their extra elements. If a call copied
    // one element too many from either source, the result would differ from it.
    const std::vector<U> expected =
        nuqtest::oracle::insert(head(src, static_cast<std::size_t>(c.len)), head(ins, static_cast<std::size_t>(c.ins)), c.pos);
    const std::size_t total = expected.size();

    Framed<U> dst(total);
    ASSERT_EQ(Exports<U>::insert()(src.data(), c.len, ins.data(), c.ins, dst.data(), c.pos), nuqStatusOk);
    EXPECT_EQ(dst.all(), dst.expected(expected)) << "copy form";

    // The buffer has room for the whole result although only c.len elements are filled. Source and
    // destination are the same pointer, so the tail has to be moved before the inserted elements
    // are written, or they would overwrite it.
    Framed<U> same(total);
    std::copy(src.begin(), src.end() - 1, same.data());
    ASSERT_EQ(Exports<U>::insert()(same.data(), c.len, ins.data(), c.ins, same.data(), c.pos), nuqStatusOk);
    EXPECT_EQ(same.all(), same.expected(expected)) << "copy form onto its source";

    Framed<U> buf(total);
    std::copy(src.begin(), src.end() - 1, buf.data());
    // The call changes this variable, so it is set afresh for each case and compared with the sum
    // afterwards.
    int32_t len = c.len;
    ASSERT_EQ(Exports<U>::insertInPlace()(ins.data(), c.ins, buf.data(), &len, c.pos), nuqStatusOk);
    EXPECT_EQ(buf.all(), buf.expected(expected)) << "in place";
    EXPECT_EQ(len, c.len + c.ins);
  }
}

TYPED_TEST(InsertRemove, RemoveAgreesWithPlainLoop) {
  using U = TypeParam;
  struct Case {
    int32_t len, pos, count;
  };
  std::vector<Case> cases;
  // The last count removes everything from pos to the end, and the test below drops counts that
  // reach past it. For len 2 and pos 1 the counts 0, 1 and again 1 remain; such a repeated case
  // does no harm.
  for (int32_t len : {0, 1, 2, 3, 5, 16, 17, 64, 65, 130})
    for (int32_t pos = 0; pos <= len; ++pos)
      for (int32_t count : {0, 1, 2, 16, 65, len - pos})
        if (pos + count <= len) cases.push_back({len, pos, count});
  // Removing 9000 of 18000 leaves a tail of 9000 at position 0, which moves to the place directly
  // in front of it without overlap. At position 9000 the tail is empty and the call just shortens
  // the string.
  for (int32_t pos : {0, 1, 4500, 9000}) cases.push_back({18000, pos, 9000});
  // The tail of 20480 elements moves from index 20 down to index 3, so the ranges overlap and must
  // be copied in ascending order or as if through a buffer.
  cases.push_back({20500, 3, 17});

  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "len " << c.len << " pos " << c.pos << " count " << c.count);
    const std::vector<U> src = withSentinel<U>(static_cast<std::size_t>(c.len), 3);
    const std::vector<U> original = head(src, static_cast<std::size_t>(c.len));
    const std::vector<U> expected = nuqtest::oracle::remove(original, c.pos, c.count);

    Framed<U> dst(expected.size());
    ASSERT_EQ(Exports<U>::remove()(src.data(), c.len, dst.data(), c.pos, c.count), nuqStatusOk);
    EXPECT_EQ(dst.all(), dst.expected(expected)) << "copy form";

    // In place: the elements between the new and the old length keep what
    // they held.
    Framed<U> buf(original.size());
    std::copy(original.begin(), original.end(), buf.data());
    // Removing 2 elements at 1 from "abcde" moves "de" to index 1 and gives "ade", while indexes 3
    // and 4 still hold the old "de". The whole buffer is then "adede": the result followed by the
    // last count elements of the original.
    std::vector<U> kept = expected;
    kept.insert(kept.end(), original.end() - c.count, original.end());
    int32_t len = c.len;
    ASSERT_EQ(Exports<U>::removeInPlace()(buf.data(), &len, c.pos, c.count), nuqStatusOk);
    EXPECT_EQ(buf.all(), buf.expected(kept)) << "in place";
    EXPECT_EQ(len, c.len - c.count);
  }
}

// A string of 5 with 3 elements inserted at 2: elements 2 to 4 move to 5
// to 7, the inserted ones stand at 2 to 4, the length becomes 8.
TYPED_TEST(InsertRemove, InsertInPlaceInTheMiddle) {
  using U = TypeParam;
  // The three dots are the room for the insertion. The result fills all eight places, so none of
  // them may remain.
  U buf[8] = {U('a'), U('b'), U('c'), U('d'), U('e'), U('.'), U('.'), U('.')};
  const U ins[3] = {U('X'), U('Y'), U('Z')};
  int32_t len = 5;
  ASSERT_EQ(Exports<U>::insertInPlace()(ins, 3, buf, &len, 2), nuqStatusOk);
  const U expected[8] = {U('a'), U('b'), U('X'), U('Y'), U('Z'), U('c'), U('d'), U('e')};
  EXPECT_TRUE(std::equal(buf, buf + 8, expected));
  EXPECT_EQ(len, 8);
}

// Positions and removal bounds just inside and just outside, including sums
// pos + count beyond INT32_MAX, which fail instead of wrapping. A failing
// call leaves source, destination, string and length exactly as they were.
TYPED_TEST(InsertRemove, RemovalBounds) {
  using U = TypeParam;
  struct Row {
    int32_t len, pos, count;
    NuqStatus status;
  };
  // In the row with INT32_MAX / 2 + 1 twice, position and count are both 2^30 and each is within
  // the length. Their sum is 2^31, which wraps to a negative number in 32 bits and would pass a
  // plain test of pos + count <= len.
  const Row rows[] = {
      {5, 0, 5, nuqStatusOk},
      {5, 3, 2, nuqStatusOk},
      {5, 5, 0, nuqStatusOk},
      {5, 2, 0, nuqStatusOk},
      {5, 0, 6, nuqStatusBadLength},
      {5, 4, 2, nuqStatusBadLength},
      {5, 5, 1, nuqStatusBadLength},
      {5, 6, 0, nuqStatusBadLength},
      {0, 0, 1, nuqStatusBadLength},
      {5, INT32_MAX, 1, nuqStatusBadLength},
      {5, 1, INT32_MAX, nuqStatusBadLength},
      {5, INT32_MAX, INT32_MAX, nuqStatusBadLength},
      {INT32_MAX, INT32_MAX, 1, nuqStatusBadLength},
      {INT32_MAX, 1, INT32_MAX, nuqStatusBadLength},
      {INT32_MAX, INT32_MAX / 2 + 1, INT32_MAX / 2 + 1, nuqStatusBadLength},
      {-1, 0, 0, nuqStatusBadLength},
      {INT32_MIN, 0, 0, nuqStatusBadLength},
      {5, -1, 1, nuqStatusBadLength},
      {5, 1, -1, nuqStatusBadLength},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "len " << r.len << " pos " << r.pos << " count " << r.count);
    const std::vector<U> original = pattern<U>(5, 4);
    // The oracle works on the five-element original, so a row that expects success must have len
    // 5. Failing rows get a destination of no elements, and the oracle is not run with their
    // bounds.
    const std::size_t size = r.status == nuqStatusOk ? original.size() : 0;
    const std::vector<U> expected =
        r.status == nuqStatusOk ? nuqtest::oracle::remove(original, r.pos, r.count) : std::vector<U>{};

    Framed<U> src(original.size());
    std::copy(original.begin(), original.end(), src.data());
    const std::vector<U> srcBefore = src.all();
    Framed<U> dst(size);
    EXPECT_EQ(Exports<U>::remove()(src.data(), r.len, dst.data(), r.pos, r.count), r.status) << "copy form";
    EXPECT_EQ(dst.all(), dst.expected(expected)) << "copy form";
    // The in-place call below uses the same buffer, so it must still hold the original here.
    EXPECT_EQ(src.all(), srcBefore);

    int32_t len = r.len;
    EXPECT_EQ(Exports<U>::removeInPlace()(src.data(), &len, r.pos, r.count), r.status) << "in place";
    // On success just the new length is checked; RemoveAgreesWithPlainLoop compares the contents.
    if (r.status == nuqStatusOk) {
      EXPECT_EQ(len, r.len - r.count);
    } else {
      EXPECT_EQ(len, r.len);
      EXPECT_EQ(src.all(), srcBefore) << "in place";
    }
  }
}

TYPED_TEST(InsertRemove, InsertionBounds) {
  using U = TypeParam;
  struct Row {
    int32_t len, pos, ins;
    NuqStatus status;
  };
  // No successful row gives more than 5 + 2 = 7 elements, the size of both buffers below. A longer
  // row needs larger buffers and a longer pattern.
  const Row rows[] = {
      {5, 0, 2, nuqStatusOk},
      {5, 5, 2, nuqStatusOk},  // at the end: appends
      {5, 3, 0, nuqStatusOk},
      {0, 0, 0, nuqStatusOk},
      {5, 6, 2, nuqStatusBadLength},
      {5, -1, 2, nuqStatusBadLength},
      {5, INT32_MAX, 0, nuqStatusBadLength},
      {5, INT32_MIN, 0, nuqStatusBadLength},
      {-1, 0, 0, nuqStatusBadLength},
      {5, 0, -1, nuqStatusBadLength},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "len " << r.len << " pos " << r.pos << " inserted " << r.ins);
    const std::vector<U> original = pattern<U>(5, 5);
    const std::vector<U> ins = pattern<U>(2, 6);
    const bool ok = r.status == nuqStatusOk;
    // The length is converted to an unsigned size just for rows that succeed. A length of -1 would
    // become a huge count and run head() past the vector.
    const std::vector<U> source = head(original, ok ? static_cast<std::size_t>(r.len) : 0);
    const std::vector<U> expected =
        ok ? nuqtest::oracle::insert(source, head(ins, static_cast<std::size_t>(r.ins)), r.pos) : std::vector<U>{};

    Framed<U> dst(7);
    EXPECT_EQ(Exports<U>::insert()(original.data(), r.len, ins.data(), r.ins, dst.data(), r.pos), r.status)
        << "copy form";
    EXPECT_EQ(dst.all(), dst.expected(expected)) << "copy form";

    Framed<U> buf(7);
    std::copy(original.begin(), original.end(), buf.data());
    // A refused call must leave the five original elements. The padding below matters for the row
    // of zeros, where the new length is 0 but the buffer was filled with five elements.
    std::vector<U> inPlace = ok ? expected : original;
    int32_t len = r.len;
    EXPECT_EQ(Exports<U>::insertInPlace()(ins.data(), r.ins, buf.data(), &len, r.pos), r.status) << "in place";
    if (ok) {
      // Behind the new length the buffer keeps the rest of the original.
      for (std::size_t i = inPlace.size(); i < original.size(); ++i) inPlace.push_back(original[i]);
    }
    EXPECT_EQ(buf.all(), buf.expected(inPlace)) << "in place";
    EXPECT_EQ(len, ok ? r.len + r.ins : r.len);
  }
}

// An in-place insertion whose new length would not fit the caller's 32-bit
// length fails before anything is read or written.
TYPED_TEST(InsertRemove, InsertInPlaceRefusesALengthPastInt32Max) {
  using U = TypeParam;
  struct Row {
    int32_t len, pos, ins;
  };
  // Every position lies within its string, so the sum of the lengths is the sole reason to fail.
  // INT32_MAX + 1 wraps to INT32_MIN, and INT32_MAX + INT32_MAX wraps to -2.
  const Row rows[] = {{INT32_MAX, INT32_MAX, 1}, {INT32_MAX - 1, 0, 2}, {1, 0, INT32_MAX}, {INT32_MAX, 0, INT32_MAX}};
  const std::vector<U> ins = pattern<U>(2, 7);
  for (const Row& r : rows) {
    // The buffer has four elements, far fewer than the row claims, so the call has to refuse from
    // the numbers alone.
    Framed<U> buf(4);
    const std::vector<U> before = buf.all();
    int32_t len = r.len;
    EXPECT_EQ(Exports<U>::insertInPlace()(ins.data(), r.ins, buf.data(), &len, r.pos), nuqStatusBadLength)
        << "len " << r.len << " pos " << r.pos << " inserted " << r.ins;
    EXPECT_EQ(len, r.len);
    EXPECT_EQ(buf.all(), before);
  }
}

// Strings, inserted strings and destinations right against inaccessible
// pages: no step reads or writes an element outside its range.
TYPED_TEST(InsertRemove, NothingTouchedOutsideTheRanges) {
  using U = TypeParam;
  nuqtest::GuardedPages ps(4096), pi(4096), pd(4096);
  for (int32_t len = 0; len <= 24; ++len) {
    for (int32_t pos : {0, len / 2, len}) {
      for (int32_t n : {0, 1, 5}) {
        SCOPED_TRACE(::testing::Message() << "len " << len << " pos " << pos << " n " << n);
        const std::vector<U> s = pattern<U>(static_cast<std::size_t>(len), 8);
        const std::vector<U> add = pattern<U>(static_cast<std::size_t>(n), 9);
        for (bool atEnd : {true, false}) {
          // The string and the inserted elements lie at opposite edges: in one pass the string
          // ends at its guard and the other starts after one, and the second pass swaps them.
          // Together the passes catch steps past either end of both.
          U* src = atEnd ? ps.endingAtGuard<U>(s.size()) : ps.startingAfterGuard<U>();
          U* ins = atEnd ? pi.startingAfterGuard<U>() : pi.endingAtGuard<U>(add.size());
          std::copy(s.begin(), s.end(), src);
          std::copy(add.begin(), add.end(), ins);

          const std::vector<U> inserted = nuqtest::oracle::insert(s, add, pos);
          U* dst = atEnd ? pd.endingAtGuard<U>(inserted.size()) : pd.startingAfterGuard<U>();
          ASSERT_EQ(Exports<U>::insert()(src, len, ins, n, dst, pos), nuqStatusOk);
          EXPECT_TRUE(std::equal(inserted.begin(), inserted.end(), dst));

          // Removal runs just where the range fits. With len 1 and pos 0, counts 0 and 1 are tried
          // and 5 is skipped.
          if (pos + n <= len) {
            const std::vector<U> removed = nuqtest::oracle::remove(s, pos, n);
            dst = atEnd ? pd.endingAtGuard<U>(removed.size()) : pd.startingAfterGuard<U>();
            ASSERT_EQ(Exports<U>::remove()(src, len, dst, pos, n), nuqStatusOk);
            EXPECT_TRUE(std::equal(removed.begin(), removed.end(), dst));

            int32_t l = len;
            // This overwrites src, so it comes after the calls that read it. The next pass fills
            // src again from s.
            ASSERT_EQ(Exports<U>::removeInPlace()(src, &l, pos, n), nuqStatusOk);
            EXPECT_EQ(l, len - n);
            EXPECT_TRUE(std::equal(removed.begin(), removed.end(), src));
          }

          // In place, in a buffer of exactly the new length.
          U* str = atEnd ? pd.endingAtGuard<U>(inserted.size()) : pd.startingAfterGuard<U>();
          // The page that held the earlier destinations is used again, which is possible because
          // their results have been compared by now. The string is taken from s, as src may have
          // been shortened above.
          std::copy(s.begin(), s.end(), str);
          int32_t l = len;
          ASSERT_EQ(Exports<U>::insertInPlace()(ins, n, str, &l, pos), nuqStatusOk);
          EXPECT_EQ(l, len + n);
          EXPECT_TRUE(std::equal(inserted.begin(), inserted.end(), str));
        }
      }
    }
  }
}

}  // namespace
