// Case-insensitive comparison: the Latin forms against strncasecmp (8-bit)
// and a loop over the ASCII folding; the Unicode form against ICU's
// u_strCaseCompare and u_memcasecmp (default case folding) and a loop over
// u_tolower (the simple lowercase folding, the library's contract).
//
// Case "last_differs": a text and its uppercase copy, equal when folded
// except for their last elements, 'a' and 'B', so that every contender
// passes over the whole string. Bytes count one string.
#include <cstring>
#include <strings.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "compare_ignore_case";

template <class U>
struct Pair {
  Buffer<U> first, second;
};

template <class U, class Upper>
Pair<U> makePair(std::span<const U> text, Upper upper) {
  Pair<U> p{Buffer<U>(text), Buffer<U>(text)};
  for (std::size_t i = 0; i < text.size(); ++i) p.second[i] = upper(text[i]);
  p.first[text.size() - 1] = 'a';
  p.second[text.size() - 1] = 'B';
  return p;
}

template <class U>
Pair<U> latinPair(int64_t bytes) {
  return makePair<U>(englishText<U>(elems<U>(bytes)), [](U c) { return asciiUpper(c); });
}

Pair<uint16_t> unicodePair(int64_t bytes) {
  return makePair<uint16_t>(mixedScriptText(elems<uint16_t>(bytes)),
                            [](uint16_t c) { return static_cast<uint16_t>(u_toupper(c)); });
}

// make(state) gives int64_t(const U* a, const U* b, int32_t n), INT64_MIN
// for a failed status; the answer must be negative ('a' < 'b'), and the
// library's exactly 'a' - 'b'.
template <class U, class Make>
void contender(const char* exportName, const char* name, Pair<U> (*pair)(int64_t), Make make,
               bool exact = false) {
  add(kFamily, exportName, "last_differs", name, [=](benchmark::State& state, int64_t bytes) {
    auto cmp = make(state);
    if (state.error_occurred()) return;
    Pair<U> p = pair(bytes);
    measure(state, bytes, [&] { return cmp(p.first.data(), p.second.data(), p.first.len()); },
            [exact](int64_t r) { return exact ? r == 'a' - 'b' : r != INT64_MIN && r < 0; });
  });
}

template <class U, class F>
auto library(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* a, const U* b, int32_t n) -> int64_t {
      int32_t r = -2;
      return f(a, b, n, &r) == nuqStatusOk ? r : INT64_MIN;
    };
  };
}

template <class U>
int64_t asciiFoldedLoop(const U* a, const U* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    int64_t d = int64_t{asciiLower(a[i])} - int64_t{asciiLower(b[i])};
    if (d != 0) return d;
  }
  return 0;
}

NUQ_BENCH_FAMILY(compare_ignore_case) {
  contender<uint8_t>("CompareIgnoreCaseLatin_8u", "nuqch", latinPair<uint8_t>,
                     library<uint8_t>(+[] { return NUQ_EXPORT(nuqsCompareIgnoreCaseLatin_8u); }),
                     true);
  // Neither string holds a zero, so strncasecmp compares all n bytes.
  contender<uint8_t>("CompareIgnoreCaseLatin_8u", "strncasecmp", latinPair<uint8_t>,
                     always([](const uint8_t* a, const uint8_t* b, int32_t n) -> int64_t {
                       return strncasecmp(chars(a), chars(b), static_cast<std::size_t>(n));
                     }));
  contender<uint8_t>("CompareIgnoreCaseLatin_8u", "ascii_fold_loop", latinPair<uint8_t>,
                     always(asciiFoldedLoop<uint8_t>));

  contender<uint16_t>("CompareIgnoreCaseLatin_16u", "nuqch", latinPair<uint16_t>,
                      library<uint16_t>(+[] { return NUQ_EXPORT(nuqsCompareIgnoreCaseLatin_16u); }),
                      true);
  contender<uint16_t>("CompareIgnoreCaseLatin_16u", "ascii_fold_loop", latinPair<uint16_t>,
                      always(asciiFoldedLoop<uint16_t>));

  contender<uint16_t>("CompareIgnoreCase_16u", "nuqch", unicodePair,
                      library<uint16_t>(+[] { return NUQ_EXPORT(nuqsCompareIgnoreCase_16u); }),
                      true);
  contender<uint16_t>("CompareIgnoreCase_16u", "icu_u_strCaseCompare", unicodePair,
                      always([](const uint16_t* a, const uint16_t* b, int32_t n) -> int64_t {
                        UErrorCode err = U_ZERO_ERROR;
                        int32_t r = u_strCaseCompare(chars(a), n, chars(b), n,
                                                     U_FOLD_CASE_DEFAULT, &err);
                        return U_FAILURE(err) ? INT64_MIN : r;
                      }));
  contender<uint16_t>("CompareIgnoreCase_16u", "icu_u_memcasecmp", unicodePair,
                      always([](const uint16_t* a, const uint16_t* b, int32_t n) -> int64_t {
                        return u_memcasecmp(chars(a), chars(b), n, U_FOLD_CASE_DEFAULT);
                      }));
  contender<uint16_t>("CompareIgnoreCase_16u", "icu_u_tolower_loop", unicodePair,
                      always([](const uint16_t* a, const uint16_t* b, int32_t n) -> int64_t {
                        for (int32_t i = 0; i < n; ++i) {
                          int64_t d = int64_t{u_tolower(a[i])} - int64_t{u_tolower(b[i])};
                          if (d != 0) return d;
                        }
                        return 0;
                      }));
}

}  // namespace
}  // namespace nuqbench
