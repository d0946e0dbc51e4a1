// The C++ layer (nuqch.hpp) against the C interface it wraps. This program
// links a module as an application does (the shared object, or the import
// library on Windows), calls every family through the layer and through the
// C exports directly, on the same seeded inputs, and requires the same
// statuses, results and bytes; then the layer's own rules: empty ranges
// without data, destination sizes, sizes above INT32_MAX, the string-set
// arrays, and the error category.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cpu_class.h"
#include "nuq_export_names.h"
#include "nuqch.hpp"

using namespace std::literals;

namespace {

// A module of a processor class this machine cannot run: every test skips.
class ProcessorCheck : public ::testing::Environment {
 public:
  // GoogleTest runs an environment's SetUp before the first test, and a skip raised here keeps the
  // test bodies from running. Without it, a module built for a newer processor class would end the
  // program at its first unsupported instruction instead of reporting why.
  void SetUp() override {
    char missing[128];
    const NuqLibVersion& v = nuqch::version();
    // The call fills missing only as far as the message needs it: the text is read solely when the
    // result is 0, the case in which the processor cannot run the module's class.
    if (nuqProcessorRuns(v.cpuCode, missing, sizeof missing) == 0)
      GTEST_SKIP() << "this processor lacks " << missing << " for " << v.moduleName;
  }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may. The variable
// exists for its initializer, which registers the environment during static initialization, before
// the tests start and without a main of this program's own.
const auto* const kProcessorCheck = ::testing::AddGlobalTestEnvironment(new ProcessorCheck);

// The C exports of each width, named here rather than taken from the layer,
// so that a layer function bound to the wrong export is caught.
template <class E> struct C;
// The typed tests reach the exports as W::name, so one test body serves both widths. U is the
// unsigned element type of the C interface; it also decides how a unit above 0x7F orders, since
// char may be signed. Members here and in the 16-bit specialization must keep the same names.
template <>
struct C<char> {
  using U = std::uint8_t;
  static constexpr auto findC = nuqsFindC_8u;
  static constexpr auto findRevC = nuqsFindRevC_8u;
  static constexpr auto find = nuqsFind_8u;
  static constexpr auto findRev = nuqsFindRev_8u;
  static constexpr auto findCAny = nuqsFindCAny_8u;
  static constexpr auto findRevCAny = nuqsFindRevCAny_8u;
  static constexpr auto upperLatinI = nuqsUppercaseLatin_8u_I;
  static constexpr auto lowerLatinI = nuqsLowercaseLatin_8u_I;
  static constexpr auto upperLatin = nuqsUppercaseLatin_8u;
  static constexpr auto lowerLatin = nuqsLowercaseLatin_8u;
  static constexpr auto compare = nuqsCompare_8u;
  static constexpr auto equal = nuqsEqual_8u;
  static constexpr auto compareLatin = nuqsCompareIgnoreCaseLatin_8u;
  static constexpr auto trimCI = nuqsTrimC_8u_I;
  static constexpr auto trimC = nuqsTrimC_8u;
  static constexpr auto trimCAny = nuqsTrimCAny_8u;
  static constexpr auto trimStartCAny = nuqsTrimStartCAny_8u;
  static constexpr auto trimEndCAny = nuqsTrimEndCAny_8u;
  static constexpr auto concat = nuqsConcat_8u;
  static constexpr auto concatSet = nuqsConcat_8u_D2L;
  static constexpr auto concatSep = nuqsConcatC_8u_D2L;
  static constexpr auto insert = nuqsInsert_8u;
  static constexpr auto insertI = nuqsInsert_8u_I;
  static constexpr auto remove = nuqsRemove_8u;
  static constexpr auto removeI = nuqsRemove_8u_I;
  static constexpr auto replace = nuqsReplaceC_8u;
  static constexpr auto split = nuqsSplitC_8u_D2L;
  static constexpr auto hash = nuqsHash_8u32u;
  static constexpr auto hashSJ2 = nuqsHashSJ2_8u32u;
  static constexpr auto hashMSCS = nuqsHashMSCS_8u32u;
  // A small alphabet, so that searches find and trims trim; a letter pair,
  // a unit above 0x7F, the blank and the comma.
  static constexpr std::string_view kAlphabet = "aAb ,\xC9";
};
// The case-table exports exist in this program for 16-bit units alone, so they have no member
// here; the LayerUnicode tests call them by name.
template <>
struct C<char16_t> {
  using U = std::uint16_t;
  static constexpr auto findC = nuqsFindC_16u;
  static constexpr auto findRevC = nuqsFindRevC_16u;
  static constexpr auto find = nuqsFind_16u;
  static constexpr auto findRev = nuqsFindRev_16u;
  static constexpr auto findCAny = nuqsFindCAny_16u;
  static constexpr auto findRevCAny = nuqsFindRevCAny_16u;
  static constexpr auto upperLatinI = nuqsUppercaseLatin_16u_I;
  static constexpr auto lowerLatinI = nuqsLowercaseLatin_16u_I;
  static constexpr auto upperLatin = nuqsUppercaseLatin_16u;
  static constexpr auto lowerLatin = nuqsLowercaseLatin_16u;
  static constexpr auto compare = nuqsCompare_16u;
  static constexpr auto equal = nuqsEqual_16u;
  static constexpr auto compareLatin = nuqsCompareIgnoreCaseLatin_16u;
  static constexpr auto trimCI = nuqsTrimC_16u_I;
  static constexpr auto trimC = nuqsTrimC_16u;
  static constexpr auto trimCAny = nuqsTrimCAny_16u;
  static constexpr auto trimStartCAny = nuqsTrimStartCAny_16u;
  static constexpr auto trimEndCAny = nuqsTrimEndCAny_16u;
  static constexpr auto concat = nuqsConcat_16u;
  static constexpr auto concatSet = nuqsConcat_16u_D2L;
  static constexpr auto concatSep = nuqsConcatC_16u_D2L;
  static constexpr auto insert = nuqsInsert_16u;
  static constexpr auto insertI = nuqsInsert_16u_I;
  static constexpr auto remove = nuqsRemove_16u;
  static constexpr auto removeI = nuqsRemove_16u_I;
  static constexpr auto replace = nuqsReplaceC_16u;
  static constexpr auto split = nuqsSplitC_16u_D2L;
  static constexpr auto hash = nuqsHash_16u32u;
  static constexpr auto hashSJ2 = nuqsHashSJ2_16u32u;
  static constexpr auto hashMSCS = nuqsHashMSCS_16u32u;
  // As above, with a unit that matches 'A' in its low byte only, and the
  // Greek capital and small sigma.
  static constexpr std::u16string_view kAlphabet = u"aAb ,\u0141\u03A3\u03C3";
};

template <class E>
using Str = std::basic_string<E>;
template <class E>
using View = std::basic_string_view<E>;

// The character types and the C interface's integer types have equal size but are distinct, hence
// the cast. data() of a std::basic_string is not null even for an empty string, so the exports
// called directly get a valid pointer at length 0, which they require.
template <class E>
const typename C<E>::U* cp(const Str<E>& s) {
  return reinterpret_cast<const typename C<E>::U*>(s.data());
}
// The pointer holds until the string is resized, moved or destroyed. Short strings may keep their
// units inside the object, so a vector of strings must have its final size before pointers into
// its elements are collected.
template <class E>
typename C<E>::U* mp(Str<E>& s) {
  return reinterpret_cast<typename C<E>::U*>(s.data());
}
// The narrowing loses nothing here: the strings passed in are at most some dozens of units long.
template <class E>
std::int32_t len(const Str<E>& s) {
  return static_cast<std::int32_t>(s.size());
}
// Copies the units out because std::span has no equality operator, while strings compare and print
// in a failed expectation.
template <class E>
Str<E> str(std::span<E> s) {
  return Str<E>(s.begin(), s.end());
}

// What a search through the layer gives: a successful call, with or without
// a position.
using Found = std::optional<std::optional<std::size_t>>;
// Found has two levels: the outer one says whether the call succeeded, the inner one whether there
// was a match. std::in_place engages the outer level and builds the inner one from the position.
Found found(std::size_t pos) { return Found(std::in_place, pos); }
// The outer level is engaged and the inner one empty. Found(std::nullopt) would leave the outer
// level empty instead, and that is what got gives for a failed call.
Found notFound() { return Found(std::in_place); }
// Translates the position an export writes: a negative one, such as -1, becomes notFound(), and 0
// becomes found(0), a match at the first unit.
Found at(std::int32_t pos) { return pos < 0 ? notFound() : found(static_cast<std::size_t>(pos)); }

// The value of a result, or no value when the call failed.
template <class T>
std::optional<T> got(const nuqch::result<T>& r) {
  // A failed call must not look like a search without a match. For a search, returning *r wraps
  // the inner optional in an engaged outer one, so no match compares equal to notFound(), while a
  // failure gives an empty outer level that equals neither notFound() nor a found position.
  if (!r) return std::nullopt;
  return *r;
}

// A result that failed with the library's status st, or succeeded where st
// is success.
template <class T>
::testing::AssertionResult sameStatus(const nuqch::result<T>& r, NuqStatus st) {
  // Negative statuses are errors, so the layer must carry exactly that code. For 0 and for
  // positive statuses, which are warnings, a value is enough; the warning itself is not compared
  // here, and the split test checks it separately.
  if (st < 0 ? r.error() == nuqch::make_error_code(st) : r.has_value()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the layer gave " << r.error() << ", the export " << st;
}

constexpr int kCases = 300;
// Each Inputs starts its generator from this seed, so the inputs of one test do not depend on
// which other tests ran before it.
constexpr std::uint32_t kSeed = 0x6e757163;

// Seeded inputs over the width's alphabet; the failing case prints its
// index, which with the fixed seed replays it.
template <class E>
class Inputs {
 public:
  E unit() { return C<E>::kAlphabet[pick(C<E>::kAlphabet.size())]; }
  // pick(maxLen + 1) draws a length from 0 to maxLen inclusive, so empty strings are part of the
  // inputs. The units the constructor puts in are placeholders that the loop overwrites.
  Str<E> text(std::size_t maxLen) {
    Str<E> s(pick(maxLen + 1), E{});
    for (E& e : s) e = unit();
    return s;
  }
  // Gives 0 to n - 1 with equal chance. n must be at least 1, because n - 1 would wrap for 0;
  // callers pass a size plus one, a constant, or the size of a string they have checked. The
  // standard leaves the distribution's algorithm to the library, so a case index replays with the
  // same standard library.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

 private:
  // The state advances with each draw, so adding, removing or reordering draws in a test changes
  // the inputs of the cases after it.
  std::mt19937 rng_{kSeed};
};

// A destination of n units and some spare ones, every unit a sentinel.
template <class E>
Str<E> fresh(std::size_t n) {
  // For n = 5 this gives 8 units of '#'. Neither alphabet contains '#', so a unit written behind
  // the n allowed ones, or one left unwritten, shows when the whole buffer is compared with the
  // one the export filled.
  return Str<E>(n + 3, E('#'));
}

template <class E>
class Layer : public ::testing::Test {};
using Widths = ::testing::Types<char, char16_t>;
TYPED_TEST_SUITE(Layer, Widths);

// The export's status is asserted before its position is used as the expected value, so the layer
// is never measured against a failed call. The layer calls vary the argument forms on purpose,
// with views, strings and a span, so the overloads are exercised along with the results.
TYPED_TEST(Layer, SearchesGiveTheExportsPositions) {
  using E = TypeParam;
  using W = C<E>;
  Inputs<E> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    // p has at most 3 units and may be empty. It serves as the pattern of the substring searches
    // and as the set of the any-of searches, so both kinds also run with an empty second argument.
    const Str<E> s = in.text(40), p = in.text(3);
    const E v = in.unit();
    const View<E> sv = s, pv = p;
    std::int32_t pos = 7;
    ASSERT_EQ(W::findC(cp(s), len(s), v, &pos), 0);
    EXPECT_EQ(got(nuqch::find(sv, v)), at(pos));
    ASSERT_EQ(W::findRevC(cp(s), len(s), v, &pos), 0);
    EXPECT_EQ(got(nuqch::find_last(sv, v)), at(pos));
    ASSERT_EQ(W::find(cp(s), len(s), cp(p), len(p), &pos), 0);
    EXPECT_EQ(got(nuqch::find(sv, pv)), at(pos));
    ASSERT_EQ(W::findRev(cp(s), len(s), cp(p), len(p), &pos), 0);
    EXPECT_EQ(got(nuqch::find_last(s, p)), at(pos));
    ASSERT_EQ(W::findCAny(cp(s), len(s), cp(p), len(p), &pos), 0);
    EXPECT_EQ(got(nuqch::find_any(sv, pv)), at(pos));
    ASSERT_EQ(W::findRevCAny(cp(s), len(s), cp(p), len(p), &pos), 0);
    EXPECT_EQ(got(nuqch::find_last_any(sv, std::span<const E>(p))), at(pos));
  }
}

// Each string goes through the in-place and the copy form in both directions. The in-place result
// of the export, want, is also the expected content of the copy form's returned span, which ties
// the two forms to each other.
TYPED_TEST(Layer, LatinCaseMappingWritesWhatTheExportsWrite) {
  using E = TypeParam;
  using W = C<E>;
  Inputs<E> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    const Str<E> s = in.text(40);
    for (const bool upper : {true, false}) {
      Str<E> want = s, mine = s;
      ASSERT_EQ((upper ? W::upperLatinI : W::lowerLatinI)(mp(want), len(want)), 0);
      const auto r = upper ? nuqch::to_upper_latin(mine) : nuqch::to_lower_latin(mine);
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(mine, want);
      // The returned span must lie over the caller's own buffer; equal contents alone would not
      // show a result that refers to other memory.
      EXPECT_EQ(r->data(), mine.data());
      EXPECT_EQ(r->size(), mine.size());

      // The destinations are 3 units longer than the source. The layer must therefore take the
      // length from the source and not from the destination, or the trailing '#' units would
      // differ from the export's buffer.
      Str<E> wantCopy = fresh<E>(s.size()), copy = fresh<E>(s.size());
      ASSERT_EQ((upper ? W::upperLatin : W::lowerLatin)(cp(s), mp(wantCopy), len(s)), 0);
      const auto c = upper ? nuqch::to_upper_latin(View<E>(s), copy) : nuqch::to_lower_latin(View<E>(s), copy);
      ASSERT_TRUE(c) << c.error().message();
      EXPECT_EQ(copy, wantCopy);
      EXPECT_EQ(str(*c), want);
    }
  }
}

// The same scheme as the Latin test, for the mappings that go beyond A to Z; the 16-bit alphabet
// has such letters, among them both sigmas. The copy form gets a span as its source here, where
// the Latin test passes a view.
TEST(LayerUnicode, CaseTableMappingWritesWhatTheExportsWrite) {
  Inputs<char16_t> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    const std::u16string s = in.text(40);
    for (const bool upper : {true, false}) {
      std::u16string want = s, mine = s;
      ASSERT_EQ((upper ? nuqsUppercase_16u_I : nuqsLowercase_16u_I)(mp(want), len(want)), 0);
      const auto r = upper ? nuqch::to_upper(mine) : nuqch::to_lower(mine);
      ASSERT_TRUE(r) << r.error().message();
      EXPECT_EQ(mine, want);

      std::u16string wantCopy = fresh<char16_t>(s.size()), copy = fresh<char16_t>(s.size());
      ASSERT_EQ((upper ? nuqsUppercase_16u : nuqsLowercase_16u)(cp(s), mp(wantCopy), len(s)), 0);
      const auto c = upper ? nuqch::to_upper(std::span<const char16_t>(s), copy)
                           : nuqch::to_lower(std::span<const char16_t>(s), copy);
      ASSERT_TRUE(c) << c.error().message();
      EXPECT_EQ(copy, wantCopy);
      EXPECT_EQ(str(*c), want);
    }
  }
}

TYPED_TEST(Layer, ComparisonsFollowTheExportsAndOrderLikeStrings) {
  using E = TypeParam;
  using W = C<E>;
  Inputs<E> in;
  // The sign of the first difference decides, and the lengths decide when the common part is
  // equal. For "ab" and "abc" the difference over 2 units is 0, so 2 <=> 3 gives less.
  const auto order = [](std::int32_t d, std::size_t na, std::size_t nb) {
    return d < 0 ? std::strong_ordering::less : d > 0 ? std::strong_ordering::greater : na <=> nb;
  };
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    // When pick(3) gives 0, b is a prefix of a, possibly empty or the whole of it. Independent
    // random strings would seldom reach the cases where the common part is equal and the lengths
    // decide.
    const Str<E> a = in.text(6), b = in.pick(3) ? in.text(6) : a.substr(0, in.pick(a.size() + 1));
    // The exports take one length for both strings, so they may see no more than the shorter one
    // holds.
    const std::int32_t common = std::min(len(a), len(b));
    // The export's equality result is 0 or 1, so the start value 9 cannot pass for an answer if eq
    // were left unwritten.
    std::int32_t d = 9, dl = 9, eq = 9;
    ASSERT_EQ(W::compare(cp(a), cp(b), common, &d), 0);
    ASSERT_EQ(W::compareLatin(cp(a), cp(b), common, &dl), 0);
    ASSERT_EQ(W::equal(cp(a), cp(b), common, &eq), 0);

    EXPECT_EQ(got(nuqch::difference(a, b)), std::optional<int>(d));
    EXPECT_EQ(got(nuqch::difference(a, b, nuqch::ignore_case_latin)), std::optional<int>(dl));
    EXPECT_EQ(got(nuqch::compare(a, b)), std::optional(order(d, a.size(), b.size())));
    EXPECT_EQ(got(nuqch::compare(a, b, nuqch::ignore_case_latin)), std::optional(order(dl, a.size(), b.size())));
    // The export has compared the common part alone: for "ab" and "abc" it gives 1, yet the
    // strings are not equal. The layer has to add the comparison of the sizes.
    EXPECT_EQ(got(nuqch::equal(a, b)), std::optional(a.size() == b.size() && eq == 1));

    // The exact order is the lexicographic order of the unsigned units.
    using U = typename W::U;
    // The cast to the unsigned type matters for the unit 0xC9: unsigned it is 201 and sorts behind
    // 'a' (97), while as a signed char it would be -55 and sort before it.
    const auto ua = reinterpret_cast<const U*>(a.data()), ub = reinterpret_cast<const U*>(b.data());
    // This expectation comes from the standard library and not from an export, so it would also
    // catch a mistake that the layer and the export share.
    EXPECT_EQ(got(nuqch::compare(a, b)), std::optional(std::lexicographical_compare_three_way(
                                             ua, ua + a.size(), ub, ub + b.size())));
  }
}

// The expected order is built as in the typed comparison test: the sign of the folded difference
// first, then the lengths.
TEST(LayerUnicode, CaseTableComparisonFollowsTheExport) {
  Inputs<char16_t> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    const std::u16string a = in.text(5), b = in.text(5);
    std::int32_t d = 9;
    ASSERT_EQ(nuqsCompareIgnoreCase_16u(cp(a), cp(b), std::min(len(a), len(b)), &d), 0);
    EXPECT_EQ(got(nuqch::difference(a, b, nuqch::ignore_case)), std::optional<int>(d));
    const auto want = d < 0 ? std::strong_ordering::less : d > 0 ? std::strong_ordering::greater : a.size() <=> b.size();
    EXPECT_EQ(got(nuqch::compare(a, b, nuqch::ignore_case)), std::optional(want));
  }
  // The capital and both small sigmas: the final one has no lowercase mapping.
  EXPECT_EQ(got(nuqch::compare(u"\u03A3"sv, u"\u03C3"sv, nuqch::ignore_case)), std::optional(std::strong_ordering::equal));
  // The capital U+03A3 folds to U+03C3 and the final sigma U+03C2 stays as it is, so the
  // difference is 0x3C3 - 0x3C2 = 1.
  EXPECT_EQ(got(nuqch::difference(u"\u03A3"sv, u"\u03C2"sv, nuqch::ignore_case)), std::optional(1));
}

// Three views of a trim are compared with the export: a string, which shrinks; a span, which
// cannot; and a copy into a larger destination. n carries the length into the in-place export and
// the kept length out of it, and the copy forms then overwrite it.
TYPED_TEST(Layer, TrimsKeepWhatTheExportsKeep) {
  using E = TypeParam;
  using W = C<E>;
  Inputs<E> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    const Str<E> s = in.text(40), set = in.text(3);
    const E v = in.unit();

    Str<E> want = s, mine = s;
    std::int32_t n = len(want);
    ASSERT_EQ(W::trimCI(mp(want), &n, v), 0);
    const auto r = nuqch::trim(mine, v);  // a std::string shrinks to the kept part
    ASSERT_TRUE(r) << r.error().message();
    // mine has shrunk to n units while want still has its full size, so want is cut to the kept
    // part before the comparison.
    EXPECT_EQ(mine, want.substr(0, static_cast<std::size_t>(n)));
    EXPECT_EQ(r->data(), mine.data());
    EXPECT_EQ(r->size(), static_cast<std::size_t>(n));
    Str<E> spanned = s;  // through a span, also the units behind the kept part
    ASSERT_TRUE(nuqch::trim(std::span<E>(spanned), v));
    // A span cannot shrink its buffer, so the whole of it is compared, including what the export
    // leaves behind the kept units.
    EXPECT_EQ(spanned, want);

    // The destination has room for the whole source, not for the kept part alone, because the
    // layer's copying trims ask for that much before they start.
    Str<E> wantCopy = fresh<E>(s.size()), copy = fresh<E>(s.size());
    ASSERT_EQ(W::trimC(cp(s), len(s), v, mp(wantCopy), &n), 0);
    const auto c = nuqch::trim(View<E>(s), v, copy);
    ASSERT_TRUE(c) << c.error().message();
    EXPECT_EQ(copy, wantCopy);
    EXPECT_EQ(c->size(), static_cast<std::size_t>(n));

    using Layered = nuqch::result<std::span<E>> (*)(const Str<E>&, const Str<E>&, Str<E>&);
    // The three any-of trims take the same arguments, so one table pairs each export with its
    // layer function. The lambdas capture nothing and therefore convert to the plain pointer type
    // Layered, which also fixes the argument types the layer is called with.
    const struct {
      decltype(W::trimCAny) lib;
      Layered layer;
    } anyForms[] = {
        {W::trimCAny, [](const Str<E>& a, const Str<E>& t, Str<E>& d) { return nuqch::trim_any(a, t, d); }},
        {W::trimStartCAny, [](const Str<E>& a, const Str<E>& t, Str<E>& d) { return nuqch::trim_start_any(a, t, d); }},
        {W::trimEndCAny, [](const Str<E>& a, const Str<E>& t, Str<E>& d) { return nuqch::trim_end_any(a, t, d); }},
    };
    for (const auto& form : anyForms) {
      // Both buffers are made anew for each form; otherwise units written by the previous form
      // would hide a unit that this one fails to write.
      Str<E> wantAny = fresh<E>(s.size()), any = fresh<E>(s.size());
      ASSERT_EQ(form.lib(cp(s), len(s), cp(set), len(set), mp(wantAny), &n), 0);
      const auto t = form.layer(s, set, any);
      ASSERT_TRUE(t) << t.error().message();
      EXPECT_EQ(any, wantAny);
      EXPECT_EQ(t->size(), static_cast<std::size_t>(n));
    }
  }
}

// Covers joining two strings, joining a set given as parallel arrays of pointers and lengths, and
// joining that set with a separator. The same arrays go to the layer and to the export, apart from
// the pointers' element type.
TYPED_TEST(Layer, ConcatenationWritesWhatTheExportsWrite) {
  using E = TypeParam;
  using W = C<E>;
  using U = typename W::U;
  Inputs<E> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    const Str<E> a = in.text(20), b = in.text(20);
    Str<E> want = fresh<E>(a.size() + b.size()), mine = want;
    ASSERT_EQ(W::concat(cp(a), len(a), cp(b), len(b), mp(want)), 0);
    const auto r = nuqch::concat(a, View<E>(b), mine);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(mine, want);
    EXPECT_EQ(str(*r), a + b);

    // One to four strings; a count of 0 is an error of the library and is tested among the layer's
    // rules. The vector has its final size here, so the pointers collected below stay valid.
    std::vector<Str<E>> strs(1 + in.pick(4));
    std::vector<const E*> ptrs;
    std::vector<const U*> cptrs;
    std::vector<std::int32_t> lens;
    std::size_t total = 0;
    for (Str<E>& s : strs) {
      // The string must be assigned before its pointer is taken, since the assignment may change
      // where its units are stored.
      s = in.text(6);
      ptrs.push_back(s.data());
      cptrs.push_back(cp(s));
      lens.push_back(len(s));
      total += s.size();
    }
    const E sep = in.unit();
    const auto count = static_cast<std::int32_t>(strs.size());
    Str<E> wantSet = fresh<E>(total), set = wantSet;
    ASSERT_EQ(W::concatSet(cptrs.data(), lens.data(), count, mp(wantSet)), 0);
    const auto s = nuqch::concat(ptrs, lens, set);
    ASSERT_TRUE(s) << s.error().message();
    EXPECT_EQ(set, wantSet);
    EXPECT_EQ(s->size(), total);

    // A separator goes between neighbours and not behind the last string: 3 strings with 7 units
    // in total need 7 + 2 = 9. The set is never empty, so size() - 1 does not wrap.
    Str<E> wantSep = fresh<E>(total + strs.size() - 1), sepd = wantSep;
    ASSERT_EQ(W::concatSep(cptrs.data(), lens.data(), count, sep, mp(wantSep)), 0);
    const auto j = nuqch::concat(ptrs, lens, sep, sepd);
    ASSERT_TRUE(j) << j.error().message();
    EXPECT_EQ(sepd, wantSep);
    EXPECT_EQ(j->size(), total + strs.size() - 1);
  }
}

// For each pair of strings all insert positions and all position and count pairs are tried, up to
// one past the end. The refused calls are compared too: the layer must give the same error and
// leave the same bytes as the export.
TYPED_TEST(Layer, InsertAndRemoveWriteWhatTheExportsWrite) {
  using E = TypeParam;
  using W = C<E>;
  Inputs<E> in;
  // A third of the usual cases, because the inner loops multiply the work: a string of 12 units
  // has 14 positions and 14 + 13 + ... + 1 = 105 removals.
  for (int i = 0; i < kCases / 3; ++i) {
    SCOPED_TRACE(i);
    const Str<E> s = in.text(12), t = in.text(4);
    // Every position, and one past the end (refused by the library).
    for (std::size_t pos = 0; pos <= s.size() + 1; ++pos) {
      SCOPED_TRACE(pos);
      const auto p = static_cast<std::int32_t>(pos);
      Str<E> want = fresh<E>(s.size() + t.size()), mine = want;
      const NuqStatus st = W::insert(cp(s), len(s), cp(t), len(t), mp(want), p);
      const auto r = nuqch::insert(s, pos, t, mine);
      EXPECT_TRUE(sameStatus(r, st));
      EXPECT_EQ(mine, want);

      // The buffer holds the string and then t.size() + 2 spare units. With 5 units in s and 3 in
      // t it has 10, of which a successful insert uses 8, so the last 2 must keep their '#'.
      Str<E> wantBuf = s + Str<E>(t.size() + 2, E('#')), buf = wantBuf;
      std::int32_t n = len(s);
      const NuqStatus sti = W::insertI(cp(t), len(t), mp(wantBuf), &n, p);
      // The layer gets the used length as an argument and takes the room from the size of buf, so
      // the two must not be confused: s.size() is what is there, buf.size() what may be written.
      const auto ri = nuqch::insert(buf, s.size(), pos, t);
      EXPECT_TRUE(sameStatus(ri, sti));
      EXPECT_EQ(buf, wantBuf);
      // A refused insert has no value to look at, and sameStatus has already checked its error.
      if (ri) {
        EXPECT_EQ(ri->size(), static_cast<std::size_t>(n));
      }

      // The bound keeps pos + count at most one above the size, so the last count for each
      // position is the one that reaches past the end and must be refused.
      for (std::size_t count = 0; pos + count <= s.size() + 1; ++count) {
        SCOPED_TRACE(count);
        const auto k = static_cast<std::int32_t>(count);
        Str<E> wantRem = fresh<E>(s.size()), rem = wantRem;
        const NuqStatus stRem = W::remove(cp(s), len(s), mp(wantRem), p, k);
        const auto rr = nuqch::remove(View<E>(s), pos, count, rem);
        EXPECT_TRUE(sameStatus(rr, stRem));
        EXPECT_EQ(rem, wantRem);

        Str<E> wantIn = s, inPlace = s;
        std::int32_t m = len(s);
        const NuqStatus stri = W::removeI(mp(wantIn), &m, p, k);
        const auto ri2 = nuqch::remove(inPlace, pos, count);  // a std::string shrinks to the result
        EXPECT_TRUE(sameStatus(ri2, stri));
        // After a refusal the string must keep its size and units, so it is compared with the
        // whole buffer. After a success it has shrunk to m units, while wantIn still has the units
        // behind them.
        EXPECT_EQ(inPlace, stri < 0 ? wantIn : wantIn.substr(0, static_cast<std::size_t>(m)));
        if (ri2) {
          EXPECT_EQ(ri2->size(), static_cast<std::size_t>(m));
        }
        Str<E> spanned = s;  // through a span, also the units behind it
        EXPECT_TRUE(sameStatus(nuqch::remove(std::span<E>(spanned), pos, count), stri));
        EXPECT_EQ(spanned, wantIn);
      }
    }
  }
}

TYPED_TEST(Layer, ReplacementWritesWhatTheExportWrites) {
  using E = TypeParam;
  using W = C<E>;
  Inputs<E> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    const Str<E> s = in.text(70);
    // from and to are drawn independently: they may be the same unit, and from may not occur in s
    // at all. Both cases must leave the text as it is.
    const E from = in.unit(), to = in.unit();
    Str<E> want = fresh<E>(s.size()), mine = want;
    ASSERT_EQ(W::replace(cp(s), mp(want), len(s), from, to), 0);
    const auto r = nuqch::replace(s, from, to, mine);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(mine, want);
    EXPECT_EQ(str(*r), want.substr(0, s.size()));

    Str<E> inPlace = s;
    // The in-place form is measured against the output of the copying export, cut to the text so
    // that the sentinels drop out.
    const auto ri = nuqch::replace(inPlace, from, to);
    ASSERT_TRUE(ri) << ri.error().message();
    EXPECT_EQ(inPlace, want.substr(0, s.size()));
  }
}

// Small random capacities and few destinations make cut pieces and leftover source common, so the
// warnings are tested along with the plain result. Both sides start from equal buffers and
// capacities.
TYPED_TEST(Layer, SplitWritesWhatTheExportWrites) {
  using E = TypeParam;
  using W = C<E>;
  using U = typename W::U;
  Inputs<E> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    const Str<E> s = in.text(16);
    const std::size_t k = 1 + in.pick(4);
    std::vector<Str<E>> wantBufs(k), bufs(k);
    std::vector<U*> wantPtrs;
    std::vector<E*> ptrs;
    std::vector<std::int32_t> wantLens, lens;
    for (std::size_t j = 0; j < k; ++j) {
      // A capacity from 0 to 5 against a source of up to 16 units: pieces are often longer than
      // their destination, and a destination may have no room at all.
      const auto cap = static_cast<std::int32_t>(in.pick(6));
      // Each buffer has 3 sentinels behind its stated capacity, so a piece written past the
      // capacity would change the buffer without leaving it.
      wantBufs[j] = bufs[j] = fresh<E>(static_cast<std::size_t>(cap));
      wantPtrs.push_back(mp(wantBufs[j]));
      ptrs.push_back(bufs[j].data());
      wantLens.push_back(cap);
      lens.push_back(cap);
    }
    // In: the number of destinations. Out: the number of pieces. The layer returns the second as
    // r->count.
    std::int32_t count = static_cast<std::int32_t>(k);
    const NuqStatus st = W::split(cp(s), len(s), E(','), wantPtrs.data(), wantLens.data(), &count);
    // Positive statuses are allowed, as they are warnings about an incomplete or cut split; a
    // negative one would mean that the inputs themselves were refused.
    ASSERT_GE(st, 0);
    const auto r = nuqch::split(s, E(','), ptrs, lens);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->count, static_cast<std::size_t>(count));
    EXPECT_EQ(r->warning, static_cast<nuqch::status>(st));
    // The lengths array is an input and an output: it holds capacities before the call and piece
    // lengths after it. Comparing whole vectors also covers the entries of destinations that got
    // no piece.
    EXPECT_EQ(lens, wantLens);
    EXPECT_EQ(bufs, wantBufs);
  }
}

// The split view gives the export's pieces: the export with a destination
// per possible piece, each as large as the source, on strings of the
// delimiter and two other units (delimiters at both ends, in runs, alone).
TYPED_TEST(Layer, SplitViewGivesTheExportsPieces) {
  using E = TypeParam;
  using W = C<E>;
  using U = typename W::U;
  static_assert(std::ranges::forward_range<nuqch::split_view<E>> && std::ranges::view<nuqch::split_view<E>>);
  std::mt19937 rng(kSeed);
  // A third of the units are delimiters on average, so empty pieces and delimiters at the ends
  // come up often in strings of at most 12 units.
  const E alphabet[] = {E(','), E('a'), E(0x41)};
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    Str<E> s(std::uniform_int_distribution<std::size_t>(0, 12)(rng), E{});
    for (E& e : s) e = alphabet[std::uniform_int_distribution<int>(0, 2)(rng)];
    // n units hold at most n delimiters, which separate at most n + 1 pieces, so the export cannot
    // run out of destinations.
    const std::size_t k = s.size() + 1;
    std::vector<Str<E>> bufs(k, Str<E>(s.size(), E('#')));
    std::vector<U*> ptrs;
    for (Str<E>& b : bufs) ptrs.push_back(mp(b));
    std::vector<std::int32_t> lens(k, len(s));
    std::int32_t count = static_cast<std::int32_t>(k);
    // Exactly the success status is required and no warning, because want is a complete list of
    // pieces only if none was cut or left out.
    ASSERT_EQ(W::split(cp(s), len(s), E(','), ptrs.data(), lens.data(), &count), nuqStatusOk);
    std::vector<Str<E>> want;
    for (std::int32_t j = 0; j < count; ++j) want.push_back(bufs[static_cast<std::size_t>(j)].substr(0, static_cast<std::size_t>(lens[static_cast<std::size_t>(j)])));
    const auto view = nuqch::split(s, E(','));
    ASSERT_TRUE(view);
    std::vector<Str<E>> pieces;
    for (const auto piece : *view) {
      // A view into the source, not a copy.
      EXPECT_GE(piece.data(), s.data());
      // Together with the lower bound this keeps the piece inside s; an empty piece at the very
      // end may start at the end itself.
      EXPECT_LE(piece.data() + piece.size(), s.data() + s.size());
      pieces.emplace_back(piece);
    }
    EXPECT_EQ(pieces, want);
    // A forward range: a second pass gives the same pieces.
    EXPECT_EQ(static_cast<std::size_t>(std::ranges::distance(*view)), want.size());
  }
}

// The source "a,,b," gives "a", an empty piece and "b", hence the sizes 1, 0, 1. With a span of
// bytes as the source the pieces are spans too, not string views.
TEST(LayerRules, SplitViewTakesSpansOfBytes) {
  const std::uint8_t bytes[] = {'a', ',', ',', 'b', ','};
  const auto view = nuqch::split(std::span(bytes), std::uint8_t{','});
  ASSERT_TRUE(view);
  std::vector<std::size_t> sizes;
  for (const std::span<const std::uint8_t> piece : *view) sizes.push_back(piece.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 0, 1}));  // no empty piece after the last delimiter
  // An empty source has no pieces at all, rather than one empty piece.
  EXPECT_TRUE(std::ranges::empty(*nuqch::split(""sv, ',')));
}

TYPED_TEST(Layer, HashesAreTheExportsHashes) {
  using E = TypeParam;
  using W = C<E>;
  Inputs<E> in;
  for (int i = 0; i < kCases; ++i) {
    SCOPED_TRACE(i);
    Str<E> s = in.text(50);
    // The test for an empty string comes first because pick needs at least one choice. The zero
    // goes inside the string while len(s) stays the full length, so the layer must pass that
    // length on and leave the stopping to the hash.
    if (!s.empty() && in.pick(4) == 0) s[in.pick(s.size())] = E(0);  // the multiply-by-33 hash stops there
    std::uint32_t h = 0, sj2 = 0, mscs = 0;
    ASSERT_EQ(W::hash(cp(s), len(s), &h), 0);
    ASSERT_EQ(W::hashSJ2(cp(s), len(s), &sj2), 0);
    ASSERT_EQ(W::hashMSCS(cp(s), len(s), &mscs), 0);
    EXPECT_EQ(got(nuqch::hash(s)), std::optional(h));
    EXPECT_EQ(got(nuqch::hash_sj2(s)), std::optional(sj2));
    EXPECT_EQ(got(nuqch::hash_mscs(std::span<const E>(s))), std::optional(mscs));
  }
}

// ---- The layer's own rules -----------------------------------------------------

TEST(LayerRules, InputsTakeStringViewsAndSpans) {
  const std::uint8_t bytes[] = {'k', 'e', 'y', '=', 'v'};
  const std::string text = "key=v";
  std::array<char, 5> chars{'k', 'e', 'y', '=', 'v'};
  // A literal's terminator is not part of the string; a span is all its elements.
  EXPECT_EQ(got(nuqch::find_last("ab\0"sv, '\0')), found(2));
  // The literal's array has three elements, the last one the terminator. Finding '\0' here would
  // mean that the layer had counted it.
  EXPECT_EQ(got(nuqch::find_last("ab", '\0')), notFound());
  // The four calls pass a string, a span of bytes, a span of char and a literal. They can share
  // one list because they have the same result type whatever the input was.
  for (const auto& r : {nuqch::find(text, '='), nuqch::find(std::span(bytes), '='), nuqch::find(std::span(chars), '='),
                        nuqch::find("key=v", '=')})
    EXPECT_EQ(got(r), found(3));
  EXPECT_EQ(got(nuqch::find(u"key=v", u'=')), found(3));
  // The temporary string lives until the end of the full expression, and the result is a position,
  // not a view, so nothing refers to the string afterwards.
  EXPECT_EQ(got(nuqch::find(std::u16string(u"key=v"), u"=v")), found(3));
}

// wchar_t strings are 16-bit units where wchar_t is 16 bits wide (Windows),
// and no units elsewhere. (A template, so that the branch for the other
// size is not compiled.)
template <class W>
void checkWideChars() {
  using WView = std::basic_string_view<W>;
  using WStr = std::basic_string<W>;
  if constexpr (sizeof(W) == 2) {
    static_assert(nuqch::input<WView> && nuqch::output<WStr>);
    WStr w{W('k'), W('e'), W('y'), W('='), W(0x0411)};
    EXPECT_EQ(got(nuqch::find(w, W(0x0411))), found(4));
    ASSERT_TRUE(nuqch::to_upper_latin(w));
    // The Latin mapping changes a to z alone, so the Cyrillic unit 0x0411 comes back as it was.
    EXPECT_EQ(w, (WStr{W('K'), W('E'), W('Y'), W('='), W(0x0411)}));
    const W ab[] = {W('a'), W('b')}, ac[] = {W('a'), W('c')};
    EXPECT_EQ(got(nuqch::compare(WView(ab, 2), WView(ac, 2))), std::strong_ordering::less);
  } else {
    // Where wchar_t is not 16 bits wide the concepts must reject it, so that a wide string fails
    // to compile instead of being read as units of the wrong size.
    static_assert(!nuqch::input<WView> && !nuqch::output<WStr>);
  }
}

// char8_t strings are 8-bit units.
TEST(LayerRules, InputsTakeChar8AndSixteenBitWideStrings) {
  EXPECT_EQ(got(nuqch::find(u8"key=v"sv, u8'=')), found(3));
  std::u8string u8 = u8"Key";
  ASSERT_TRUE(nuqch::to_upper_latin(u8));
  EXPECT_TRUE(u8 == u8"KEY");  // (the test library prints no char8_t strings)
  // The same three bytes as char8_t and as char must hash alike, as both are passed on as 8-bit
  // units.
  EXPECT_EQ(got(nuqch::hash(std::u8string_view(u8"abc"))), got(nuqch::hash("abc"sv)));
  checkWideChars<wchar_t>();
}

// The in-place forms that shrink resize a std::basic_string to what they
// keep, without reallocating; other spans keep their size.
TEST(LayerRules, InPlaceTrimAndRemoveResizeStrings) {
  std::string s = "  key  ";
  // The reserved room is well above the string's 7 units, so a reallocation or a shrink to fit
  // would show as a changed data pointer or capacity below.
  s.reserve(64);
  const char* data = s.data();
  const std::size_t capacity = s.capacity();
  const auto t = nuqch::trim(s, ' ');
  ASSERT_TRUE(t);
  EXPECT_EQ(s, "key");
  EXPECT_EQ(t->size(), 3u);
  EXPECT_EQ(s.data(), data);
  EXPECT_EQ(s.capacity(), capacity);
  // Removes one unit at position 1, the 'e' of the "key" that the trim left; the call works on the
  // shortened string.
  ASSERT_TRUE(nuqch::remove(s, 1, 1));
  EXPECT_EQ(s, "ky");
  EXPECT_EQ(s.data(), data);
  std::u16string w = u"\u0411ab\u0411";
  ASSERT_TRUE(nuqch::trim(w, u'\u0411'));
  EXPECT_EQ(w, u"ab");
  // A refused call leaves the string as it was.
  EXPECT_EQ(nuqch::remove(s, 1, 5).error(), nuqch::status::bad_length);
  // Position 1 plus 5 units reaches past the 2 units of "ky", so the string must not have been
  // resized for the refused call either.
  EXPECT_EQ(s, "ky");
  // Through a span the buffer keeps its size; the result is the kept part.
  std::array<char, 5> a{' ', 'k', 'e', 'y', ' '};
  const auto kept = nuqch::trim(std::span(a), ' ');
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::string_view(kept->data(), kept->size()), "key");
}

TEST(LayerRules, EmptyRangesWithoutDataAreEmptyStrings) {
  // The library refuses null pointers at length 0; C++'s empty ranges have
  // none, and the layer must not turn them into errors.
  const std::string_view none;
  const std::span<char> nowhere;
  // Checks the premise of this test: a default view really has a null pointer, so the calls below
  // do pass one to the layer.
  ASSERT_EQ(none.data(), nullptr);
  EXPECT_EQ(got(nuqch::find(none, 'a')), notFound());
  EXPECT_EQ(got(nuqch::find(none, none)), notFound());
  EXPECT_EQ(got(nuqch::find_any("abc"sv, none)), notFound());
  EXPECT_EQ(got(nuqch::compare(none, ""sv)), std::optional(std::strong_ordering::equal));
  EXPECT_EQ(got(nuqch::equal(none, ""sv)), std::optional(true));
  EXPECT_EQ(got(nuqch::hash_mscs(none)), std::optional(5381u));
  EXPECT_TRUE(nuqch::to_upper_latin(nowhere));
  EXPECT_TRUE(nuqch::to_lower_latin(none, nowhere));
  EXPECT_TRUE(nuqch::trim(nowhere, ' '));
  EXPECT_TRUE(nuqch::trim_any(none, none, nowhere));
  EXPECT_TRUE(nuqch::concat(none, none, nowhere));
  EXPECT_TRUE(nuqch::insert(none, 0, none, nowhere));
  EXPECT_TRUE(nuqch::remove(nowhere, 0, 0));
  EXPECT_TRUE(nuqch::replace(nowhere, 'a', 'b'));
  // Empty sets are refused by the library itself: a count of strings below 1.
  const std::span<const char* const> noStrs;
  const std::span<char* const> noDsts;
  // An empty set differs from an empty string: a count of 0 must reach the library and come back
  // as its error, not as an empty result.
  EXPECT_EQ(nuqch::concat(noStrs, {}, nowhere).error(), nuqch::status::bad_size);
  EXPECT_EQ(nuqch::split("a,b"sv, ',', noDsts, {}).error(), nuqch::status::bad_size);
}

// A destination of a copy form one unit short of what the call may write:
// refused before anything is written.
TEST(LayerRules, ShortDestinationsAreRefusedUntouched) {
  using Call = nuqch::result<std::span<char>> (*)(std::span<char>);
  // needs is the room the layer demands, which may exceed the result. The trims need all 6 units
  // of the source although " ab,c " trims to 4; the remove needs 6 - 2 = 4, because its result
  // length is known beforehand. The inserts need 6 + 2 = 8, and the separated set 2 + 1 + 2 = 5.
  const struct {
    const char* name;
    std::size_t needs;
    Call call;
  } rows[] = {
      {"to_upper_latin", 6, [](std::span<char> d) { return nuqch::to_upper_latin(" ab,c "sv, d); }},
      {"to_lower_latin", 6, [](std::span<char> d) { return nuqch::to_lower_latin(" ab,c "sv, d); }},
      {"trim", 6, [](std::span<char> d) { return nuqch::trim(" ab,c "sv, ' ', d); }},
      {"trim_any", 6, [](std::span<char> d) { return nuqch::trim_any(" ab,c "sv, " ,"sv, d); }},
      {"trim_start_any", 6, [](std::span<char> d) { return nuqch::trim_start_any(" ab,c "sv, " "sv, d); }},
      {"trim_end_any", 6, [](std::span<char> d) { return nuqch::trim_end_any(" ab,c "sv, " "sv, d); }},
      {"concat", 9, [](std::span<char> d) { return nuqch::concat(" ab,c "sv, "xyz"sv, d); }},
      {"concat set", 4,
       [](std::span<char> d) {
         return nuqch::concat(std::array<const char*, 2>{"ab", "cd"}, std::array<std::int32_t, 2>{2, 2}, d);
       }},
      {"concat separated", 5,
       [](std::span<char> d) {
         return nuqch::concat(std::array<const char*, 2>{"ab", "cd"}, std::array<std::int32_t, 2>{2, 2}, '+', d);
       }},
      {"insert", 8, [](std::span<char> d) { return nuqch::insert(" ab,c "sv, 3, "xy"sv, d); }},
      {"insert in place", 8,
       [](std::span<char> d) { return nuqch::insert(d, 6, 3, "xy"sv); }},
      {"remove", 4, [](std::span<char> d) { return nuqch::remove(" ab,c "sv, 1, 2, d); }},
      {"replace", 6, [](std::span<char> d) { return nuqch::replace(" ab,c "sv, ' ', '_', d); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string buf(row.needs, '#');
    // The span is one unit short, but the buffer behind it is not, so a write one unit too far
    // would stay inside buf and show in the comparison.
    const auto r = row.call(std::span<char>(buf).first(row.needs - 1));
    EXPECT_EQ(r.error(), std::errc::no_buffer_space);
    EXPECT_EQ(buf, std::string(row.needs, '#'));
    // Exactly large enough is enough.
    EXPECT_TRUE(row.call(buf)) << row.call(buf).error().message();
  }
}

TEST(LayerRules, StringSetsTakeTheLibrarysArrays) {
  // The null entry at index 2 has the ordinary length 2, so it is the pointer that stops the
  // joining, after "ab" and "cd" have been handled.
  const char* strs[] = {"ab", "cd", nullptr, "ef"};
  std::int32_t lens[] = {2, 2, 2, 2};
  std::string dst(12, '#');
  // The arrays must be parallel.
  EXPECT_EQ(nuqch::concat(std::span(strs, 2), std::span(lens, 3), dst).error(), std::errc::invalid_argument);
  EXPECT_EQ(dst, std::string(12, '#'));
  // A bad entry stops the library there; what came before stays written.
  EXPECT_EQ(nuqch::concat(strs, lens, '+', dst).error(), nuqch::status::null_pointer);
  // Five units are written, "ab", the separator and "cd", and 7 sentinels remain: no separator is
  // written ahead of the bad entry.
  EXPECT_EQ(dst, "ab+cd#######");
  // The bad length at index 1 now comes before the null pointer at index 2, so bad_length is
  // reported and "ab" alone is written.
  lens[1] = -1;
  dst.assign(12, '#');
  EXPECT_EQ(nuqch::concat(strs, lens, dst).error(), nuqch::status::bad_length);
  EXPECT_EQ(dst, "ab##########");
  // Only the prefix before a bad entry needs room.
  EXPECT_EQ(nuqch::concat(strs, lens, std::span(dst).first(2)).error(), nuqch::status::bad_length);

  char a[4], b[4];
  char* dsts[] = {a, b};
  std::int32_t caps[] = {4, -1};
  EXPECT_EQ(nuqch::split("ab,c"sv, ',', dsts, std::span(caps, 1)).error(), std::errc::invalid_argument);
  // Here the arrays are parallel, but the second capacity is negative. The pieces are handled in
  // order, so "ab" is already in a when the error is found.
  EXPECT_EQ(nuqch::split("ab,c"sv, ',', dsts, caps).error(), nuqch::status::bad_length);
  EXPECT_EQ(caps[0], 2);  // the first piece was written before the bad capacity
  // The failed split has replaced the first capacity by the piece's length 2, so both capacities
  // are set again before the array is reused.
  caps[0] = 1;
  caps[1] = 4;
  // "ab" is cut to "a", "c" fits, and "d" has no destination left. Both warnings apply, but there
  // is room for one in the result.
  const auto r = nuqch::split("ab,c,d"sv, ',', dsts, caps);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->count, 2u);
  EXPECT_EQ(r->warning, nuqch::status::split_incomplete);  // takes precedence over the cut first piece
  // Runs with the lengths the previous call left in caps, 1 and 1. "ab" is cut again and "c" fits,
  // and no source remains, so the cut is the warning this time.
  const auto t = nuqch::split("ab,c"sv, ',', dsts, caps);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->warning, nuqch::status::split_truncated);
  EXPECT_EQ(std::string_view(a, 1), "a");
  EXPECT_EQ(std::string_view(b, 1), "c");
}

TEST(LayerRules, LibraryRefusalsComeBackAsItsStatuses) {
  std::string buf = "abc###";
  EXPECT_EQ(nuqch::insert("abc"sv, 4, "x"sv, buf).error(), nuqch::status::bad_length);
  EXPECT_EQ(nuqch::insert(buf, 3, 4, "x"sv).error(), nuqch::status::bad_length);
  EXPECT_EQ(nuqch::remove("abc"sv, 2, 2, buf).error(), nuqch::status::bad_length);
  EXPECT_EQ(nuqch::remove(std::span(buf).first(3), 3, 1).error(), nuqch::status::bad_length);
  // Checked after the refused calls above, since two of them had buf as their destination and the
  // other two worked on it in place.
  EXPECT_EQ(buf, "abc###");
  // In range, the in-place insert gives the edited string.
  const auto r = nuqch::insert(buf, 3, 1, "xy"sv);
  ASSERT_TRUE(r);
  // "xy" goes in at position 1 of the 3 used units. The result's size is 5, not the 6 units of
  // buf.
  EXPECT_EQ(std::string_view(r->data(), r->size()), "axybc");
}

// Sizes and positions above INT32_MAX, the largest length the library
// takes: refused with bad_length before any memory is touched. The spans
// below claim more than their small buffers hold; any access past the
// check would read or write outside them.
TEST(LayerRules, SizesAboveTheLibrarysLimitAreRefusedBeforeAnyAccess) {
  // Just above the limit; where size_t is wider than 32 bits also a size
  // whose low 32 bits are a small valid length, which a cast would keep; and
  // the largest size.
  std::vector<std::size_t> sizes{std::size_t{INT32_MAX} + 1, SIZE_MAX};
  // 0xFFFFFFFF + 2 is 0x100000001, whose low 32 bits are 1.
  if constexpr (sizeof(std::size_t) > 4) sizes.push_back(std::size_t{0xFFFFFFFF} + 2);
  static std::array<char, 8> in;
  static std::array<char, 8> out;
  static std::array<char16_t, 8> wide;
  for (const std::size_t kHuge : sizes) {
    SCOPED_TRACE(kHuge);
    // The buffers are filled again for each size, so the checks at the end of the loop start from
    // a known state.
    in.fill('a');
    out.fill('#');
    wide.fill(u'#');
    // Building a view or a span stores a pointer and a size and reads nothing, so the huge sizes
    // cost no memory.
    const std::string_view big(in.data(), kHuge);
    const std::u16string_view bigWide(wide.data(), kHuge);
    const std::span<char> bigOut(out.data(), kHuge);
    const std::span<char16_t> bigWideOut(wide.data(), kHuge);
    const std::span<char> small(out.data(), out.size());
    static const char* strs[] = {"a"};
    static std::int32_t lens[] = {1};
    static char* dsts[] = {out.data()};
    const std::span<const char* const> bigStrs(strs, kHuge);
    const std::span<const std::int32_t> bigLens(lens, kHuge);

    // The macro makes each expression its own name in the trace and defers it into a function that
    // runs in the loop below. The lambdas capture the spans by reference, which holds because the
    // table lives no longer than they do.
    const struct {
      const char* name;
      std::function<std::error_code()> call;
    } rows[] = {
#define ROW(expr) {#expr, [&] { return (expr).error(); }}
        ROW(nuqch::find(big, 'a')),
        ROW(nuqch::find_last(bigWide, u'a')),
        ROW(nuqch::find("a"sv, big)),
        ROW(nuqch::find_last(big, "a"sv)),
        ROW(nuqch::find_any(big, "a"sv)),
        ROW(nuqch::find_last_any("a"sv, big)),
        ROW(nuqch::to_upper_latin(bigOut)),
        ROW(nuqch::to_lower_latin(big, bigOut)),
        ROW(nuqch::to_upper(bigWideOut)),
        ROW(nuqch::to_lower(bigWide, bigWideOut)),
        ROW(nuqch::difference(big, "a"sv)),
        ROW(nuqch::compare("a"sv, big, nuqch::ignore_case_latin)),
        ROW(nuqch::compare(bigWide, u"a"sv, nuqch::ignore_case)),
        ROW(nuqch::equal(big, big)),
        ROW(nuqch::trim(bigOut, 'a')),
        ROW(nuqch::trim(big, 'a', bigOut)),
        ROW(nuqch::trim_any(big, "a"sv, bigOut)),
        ROW(nuqch::trim_start_any("a"sv, big, small)),
        ROW(nuqch::trim_end_any(big, "a"sv, bigOut)),
        ROW(nuqch::concat(big, "a"sv, bigOut)),
        ROW(nuqch::concat(bigStrs, bigLens, bigOut)),
        ROW(nuqch::concat(bigStrs, bigLens, ',', bigOut)),
        ROW(nuqch::insert(big, 0, "a"sv, bigOut)),
        ROW(nuqch::insert("a"sv, kHuge, "a"sv, bigOut)),
        ROW(nuqch::insert(bigOut, kHuge, 0, "a"sv)),
        ROW(nuqch::insert(small, 1, SIZE_MAX, "a"sv)),
        ROW(nuqch::remove(big, 0, 1, bigOut)),
        ROW(nuqch::remove(bigOut, 0, 1)),
        ROW(nuqch::remove(small, kHuge, 0)),
        ROW(nuqch::remove(small, 0, kHuge)),
        ROW(nuqch::replace(big, 'a', 'b', bigOut)),
        ROW(nuqch::replace(bigOut, 'a', 'b')),
        ROW(nuqch::split(big, ',', dsts, lens)),
        ROW(nuqch::split("a"sv, ',', std::span<char* const>(dsts, kHuge), std::span<std::int32_t>(lens, kHuge))),
        ROW(nuqch::hash(big)),
        ROW(nuqch::hash_sj2(bigWide)),
        ROW(nuqch::hash_mscs(big)),
#undef ROW
    };
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      // The error must be bad_length in each row, also where the destination is just as huge or
      // too small: the limit is checked before the room is.
      EXPECT_EQ(row.call(), nuqch::status::bad_length);
      EXPECT_EQ(std::string_view(out.data(), out.size()), "########");
      EXPECT_EQ(std::u16string_view(wide.data(), wide.size()), u"########");
      // split writes piece lengths into this array, so an unchanged 1 shows that the refused calls
      // did not get that far.
      EXPECT_EQ(lens[0], 1);
    }
  }
}

TEST(LayerRules, TheLimitItselfIsALength) {
  // Calls the check itself, because a test through the public functions would need a buffer of
  // INT32_MAX units. The largest length passes, and one more, in the second argument below, is
  // refused.
  EXPECT_FALSE(nuqch::detail::fit(std::size_t{INT32_MAX}, std::size_t{0}).error);
  EXPECT_EQ(nuqch::detail::fit(std::size_t{INT32_MAX}).n[0], INT32_MAX);
  EXPECT_EQ(nuqch::detail::fit(std::size_t{0}, std::size_t{INT32_MAX} + 1).error, nuqch::status::bad_length);
}

// ---- Statuses as error codes ----------------------------------------------------

TEST(StatusCategory, EveryStatusHasItsValueAndText) {
  const struct {
    nuqch::status status;
    NuqStatus value;
    const char* message;
  } rows[] = {
      {nuqch::status::ok, nuqStatusOk, "success"},
      {nuqch::status::null_pointer, nuqStatusNullPointer, "null pointer"},
      {nuqch::status::bad_size, nuqStatusBadSize, "count of strings below 1"},
      {nuqch::status::bad_length, nuqStatusBadLength, "length negative or too large, or position outside its string"},
      {nuqch::status::split_incomplete, nuqStatusSplitIncomplete,
       "split incomplete: every destination filled, source elements remain"},
      {nuqch::status::split_truncated, nuqStatusSplitTruncated,
       "split truncated: a piece was cut to its destination's capacity"},
  };
  EXPECT_STREQ(nuqch::category().name(), "nuqch");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    const std::error_code ec = row.status;  // through is_error_code_enum
    EXPECT_EQ(ec.value(), row.value);
    // Error categories compare by address, so there must be a single category object behind the
    // codes from both routes.
    EXPECT_EQ(&ec.category(), &nuqch::category());
    EXPECT_EQ(ec, nuqch::make_error_code(row.value));  // the C interface's status
    // The code's message has the status name in front, so only its end is compared; nuqch::message
    // gives the text without the name.
    EXPECT_TRUE(ec.message().ends_with(row.message)) << ec.message();
    EXPECT_STREQ(nuqch::message(row.status), row.message);
    // An error_code is true for any value other than 0, so a warning tests true as well. Callers
    // who want to tell the two apart need is_error and is_warning, which go by the sign.
    EXPECT_EQ(static_cast<bool>(ec), row.value != 0);
    EXPECT_EQ(nuqch::is_error(row.status), row.value < 0);
    EXPECT_EQ(nuqch::is_warning(row.status), row.value > 0);
  }
  // A value that is not a status still gets a message.
  EXPECT_EQ(nuqch::make_error_code(NuqStatus{-1}).message(), "unknown nuqch status");
}

// The C header names each status; the category's messages lead with it.
TEST(StatusCategory, MessagesLeadWithTheHeadersNames) {
  const struct {
    NuqStatus value;
    const char* name;
  } rows[] = {{nuqStatusOk, "nuqStatusOk"},
              {nuqStatusNullPointer, "nuqStatusNullPointer"},
              {nuqStatusBadSize, "nuqStatusBadSize"},
              {nuqStatusBadLength, "nuqStatusBadLength"},
              {nuqStatusSplitIncomplete, "nuqStatusSplitIncomplete"},
              {nuqStatusSplitTruncated, "nuqStatusSplitTruncated"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(nuqStatusName(row.value), row.name);
    EXPECT_EQ(nuqch::make_error_code(row.value).message(),
              std::string(row.name) + ": " + nuqch::message(static_cast<nuqch::status>(row.value)));
  }
  EXPECT_STREQ(nuqStatusName(-1), "unknown NuqStatus");
  EXPECT_STREQ(nuqStatusName(1), "unknown NuqStatus");
}

// Each export's function-pointer type is the type of a pointer to it,
// calling convention included.
#define NUQ_FN_TYPE_MATCHES(name, ordinal) \
  static_assert(std::is_same_v<name##_fn, decltype(&name)>, #name "_fn");
// Expands to one static_assert per export, so a mismatch stops the build and nothing is left to
// run. The macro takes the ordinal because the list passes it, and does not use it.
NUQ_FOR_EACH_EXPORT(NUQ_FN_TYPE_MATCHES)
#undef NUQ_FN_TYPE_MATCHES

// The header's version macros are the module's record and the build's own
// version.
TEST(Version, HeaderMacrosAreTheRecordAndTheBuildsVersion) {
  const NuqLibVersion& v = nuqch::version();
  EXPECT_EQ(NUQCH_VERSION_MAJOR, v.versionMajor);
  EXPECT_EQ(NUQCH_VERSION_MINOR, v.versionMinor);
  EXPECT_EQ(NUQCH_VERSION_BUILD_HIGH, v.buildHigh);
  EXPECT_EQ(NUQCH_VERSION_BUILD_LOW, v.buildLow);
  EXPECT_STREQ(NUQCH_VERSION_TEXT, v.versionText);
  const std::string macros = std::to_string(NUQCH_VERSION_MAJOR) + "." + std::to_string(NUQCH_VERSION_MINOR) + "." +
                             std::to_string(NUQCH_VERSION_BUILD_HIGH) + "." + std::to_string(NUQCH_VERSION_BUILD_LOW);
  EXPECT_EQ(macros, NUQ_PROJECT_VERSION);
  EXPECT_EQ(NUQCH_VERSION, ((NUQCH_VERSION_MAJOR * 100 + NUQCH_VERSION_MINOR) * 100 + NUQCH_VERSION_BUILD_HIGH) * 100 +
                               NUQCH_VERSION_BUILD_LOW);
}

TEST(StatusCategory, ErrorsAreInvalidArgumentsAndWarningsAreNot) {
  for (const nuqch::status s : {nuqch::status::null_pointer, nuqch::status::bad_size, nuqch::status::bad_length}) {
    const std::error_code ec = s;
    // Comparing a code with std::errc asks the category for equivalence, so callers can test for a
    // generic invalid argument without knowing the library's statuses.
    EXPECT_EQ(ec, std::errc::invalid_argument) << ec.message();
    EXPECT_NE(ec, std::errc::no_buffer_space);
    EXPECT_EQ(ec, s);
  }
  const std::error_code badLength = nuqch::status::bad_length;
  EXPECT_NE(badLength, nuqch::status::null_pointer);
  EXPECT_NE(badLength, std::make_error_code(std::errc::invalid_argument));  // equivalent, not the same code
  for (const nuqch::status s : {nuqch::status::split_incomplete, nuqch::status::split_truncated}) {
    const std::error_code ec = s;
    EXPECT_NE(ec, std::errc::invalid_argument);
    // A warning keeps its own category as its default condition, so it does not match a generic
    // error by accident.
    EXPECT_EQ(ec.default_error_condition().category(), nuqch::category());
  }
}

TEST(StatusCategory, CodesPrintAsCategoryAndValue) {
  std::ostringstream out;
  out << nuqch::make_error_code(nuqch::status::bad_length) << ' ' << std::error_code(nuqch::status::split_truncated)
      << ' ' << nuqch::find("abc"sv, std::string_view("abc", std::size_t{INT32_MAX} + 1)).error();
  // The standard output form is the category's name, a colon and the value. The third code comes
  // from the layer's own length check and prints like the first, since both are the same status.
  EXPECT_EQ(out.str(), "nuqch:-119 nuqch:27 nuqch:-119");
}

TEST(LayerRules, ResultsHoldAValueOrAnError) {
  const nuqch::result<int> v(5), e(nuqch::make_error_code(nuqch::status::null_pointer));
  EXPECT_TRUE(v.has_value());
  EXPECT_EQ(v.value(), 5);
  EXPECT_EQ(*v, 5);
  // A result with a value gives an empty error code, so error() may be asked without testing the
  // result first; many expectations above rely on this.
  EXPECT_FALSE(v.error());
  EXPECT_FALSE(e);
  EXPECT_EQ(e.error(), nuqch::status::null_pointer);
  EXPECT_EQ(e.value_or(7), 7);
#ifndef _WIN32
  // Taking the value of a failed result must end the process. The cast discards the value, so the
  // statement does nothing but make the call.
  EXPECT_DEATH_IF_SUPPORTED((void)e.value(), "");
#endif
}

}  // namespace
