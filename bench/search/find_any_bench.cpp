// Element-set search against strcspn (8-bit forwards), std::find_first_of
// (both widths, backwards over reverse iterators) and the string views'
// find_first_of/find_last_of.
//
// Cases "worst" and "typical": the set holds four values, none of which
// occurs in the text, one of them planted at the far end of the scan
// (worst) or in the middle (typical). Cases "set1", "set16" and "set64":
// sets of 1, 16 and 64 ASCII and high-byte values, one planted at the far
// end. Cases "wide16" and "wide64" (16-bit only): 16 and 64 values mixing
// ASCII punctuation with Cyrillic letters and CJK ideographs, one planted at
// the far end of the mixed-script text, whose Greek and Russian letters
// share high bytes with some of the entries. The planted value is always
// the set's last entry, so that the whole set is tried. Bytes count what
// the scan passes over.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "find_any";

enum class Where { End, Middle };

struct SetCase {
  const char* name;
  Where where;
  std::size_t entries;
  bool wide;  // the wide set in the mixed-script text, 16-bit only
};

constexpr SetCase kCases[] = {{"worst", Where::End, 4, false},   {"typical", Where::Middle, 4, false},
                              {"set1", Where::End, 1, false},    {"set16", Where::End, 16, false},
                              {"set64", Where::End, 64, false},  {"wide16", Where::End, 16, true},
                              {"wide64", Where::End, 64, true}};

template <class U>
struct Planted {
  Buffer<U> text;  // terminated by its zero slack, for strcspn
  Buffer<U> set;   // likewise
  int32_t pos;
  int64_t covered;
};

template <class U>
Planted<U> plant(int64_t bytes, bool forward, const SetCase& c) {
  const std::size_t n = elems<U>(bytes);
  std::span<const U> values, text;
  if constexpr (sizeof(U) == 2) {
    values = c.wide ? wideSet(c.entries) : narrowSet<U>(c.entries);
    text = c.wide ? mixedScriptText(n) : englishText<U>(n);
  } else {
    values = narrowSet<U>(c.entries);
    text = englishText<U>(n);
  }
  Planted<U> in{Buffer<U>(text), Buffer<U>(values), 0, 0};
  std::size_t pos = c.where == Where::Middle ? n / 2 : forward ? n - 1 : 0;
  in.text[pos] = values.back();  // the last entry: the whole set is tried
  in.pos = static_cast<int32_t>(pos);
  in.covered = static_cast<int64_t>((forward ? pos + 1 : n - pos) * sizeof(U));
  return in;
}

// make(state) gives a callable int32_t(const U* s, int32_t n, const U* set, int32_t m).
template <class U, class Make>
void contender(const char* exportName, bool forward, const char* name, Make make) {
  for (const SetCase& c : kCases) {
    if (c.wide && sizeof(U) == 1) continue;
    add(kFamily, exportName, c.name, name, [=](benchmark::State& state, int64_t bytes) {
      auto find = make(state);
      if (state.error_occurred()) return;
      Planted<U> in = plant<U>(bytes, forward, c);
      measure(state, in.covered,
              [&] { return find(in.text.data(), in.text.len(), in.set.data(), in.set.len()); },
              equals(in.pos));
    });
  }
}

template <class U, class Resolve>
auto library(Resolve resolveExport) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* s, int32_t n, const U* set, int32_t m) {
      int32_t pos = -2;
      return f(s, n, set, m, &pos) == nuqStatusOk ? pos : INT32_MIN;
    };
  };
}

template <class U>
int32_t fromView(std::size_t r) {
  return r == View<U>::npos ? -1 : static_cast<int32_t>(r);
}

template <class U>
void forwardPeers(const char* exportName) {
  contender<U>(exportName, true, "std_find_first_of",
               always([](const U* s, int32_t n, const U* set, int32_t m) {
                 return indexOf(s, n, std::find_first_of(s, s + n, set, set + m));
               }));
  contender<U>(exportName, true, "string_view_find_first_of",
               always([](const U* s, int32_t n, const U* set, int32_t m) {
                 return fromView<U>(view(s, n).find_first_of(view(set, m)));
               }));
}

template <class U>
void backwardPeers(const char* exportName) {
  contender<U>(exportName, false, "std_find_first_of_reverse",
               always([](const U* s, int32_t n, const U* set, int32_t m) {
                 auto r = std::find_first_of(std::make_reverse_iterator(s + n),
                                             std::make_reverse_iterator(s), set, set + m);
                 return static_cast<int32_t>(r.base() - s) - 1;
               }));
  contender<U>(exportName, false, "string_view_find_last_of",
               always([](const U* s, int32_t n, const U* set, int32_t m) {
                 return fromView<U>(view(s, n).find_last_of(view(set, m)));
               }));
}

NUQ_BENCH_FAMILY(find_any) {
  contender<uint8_t>("FindCAny_8u", true, "nuqch",
                     library<uint8_t>([] { return NUQ_EXPORT(nuqsFindCAny_8u); }));
  // strcspn reads both strings up to their terminators: the text's zero
  // slack ends it right behind the last element.
  contender<uint8_t>("FindCAny_8u", true, "strcspn",
                     always([](const uint8_t* s, int32_t n, const uint8_t* set, int32_t) {
                       std::size_t r = std::strcspn(chars(s), chars(set));
                       return r == static_cast<std::size_t>(n) ? -1 : static_cast<int32_t>(r);
                     }));
  forwardPeers<uint8_t>("FindCAny_8u");

  contender<uint8_t>("FindRevCAny_8u", false, "nuqch",
                     library<uint8_t>([] { return NUQ_EXPORT(nuqsFindRevCAny_8u); }));
  backwardPeers<uint8_t>("FindRevCAny_8u");

  contender<uint16_t>("FindCAny_16u", true, "nuqch",
                      library<uint16_t>([] { return NUQ_EXPORT(nuqsFindCAny_16u); }));
  forwardPeers<uint16_t>("FindCAny_16u");

  contender<uint16_t>("FindRevCAny_16u", false, "nuqch",
                      library<uint16_t>([] { return NUQ_EXPORT(nuqsFindRevCAny_16u); }));
  backwardPeers<uint16_t>("FindRevCAny_16u");
}

}  // namespace
}  // namespace nuqbench
