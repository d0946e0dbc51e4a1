// Trims against what a caller writes without the library: a plain loop
// that finds the kept part and moves it with memmove (in place) or copies
// it with memcpy, and the string views' find_first_not_of/find_last_not_of
// with the same move or copy.
//
// Case "padded": a quarter of trim elements, half text, a quarter of trim
// elements, so that each end is scanned over a quarter of the string and
// half of it is moved or copied. The single-value trims remove blanks; the
// set trims remove blanks, tabs, line feeds and carriage returns, mixed.
// The set trims also run with larger sets, the padding cycling through all
// their entries: "set1", "set16" and "set64", ASCII and high-byte values;
// "wide16" and "wide64" (16-bit only), ASCII punctuation, Cyrillic letters
// and CJK ideographs. Bytes count the whole string.
#include <algorithm>
#include <cstring>
#include <vector>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "trim";

constexpr char kTrimChar = ' ';
constexpr char kTrimSet[] = " \t\n\r";
constexpr int32_t kTrimSetLen = sizeof kTrimSet - 1;

enum class Ends { Both, Start, End };

struct Kept {
  int32_t first, len;
};

// The padded string, and where its kept part lies for each kind of trim.
template <class U>
struct Padded {
  Buffer<U> text;
  Buffer<U> set;
  int32_t head, body;  // elements of leading padding, of the kept text
  Kept kept(Ends e) const {
    const int32_t n = text.len();
    switch (e) {
      case Ends::Start: return {head, n - head};
      case Ends::End: return {0, head + body};
      default: return {head, body};
    }
  }
};

// The trim sets of the set trims' cases.
struct SetCase {
  const char* name;
  std::size_t entries;  // 0: the blanks, tabs, line feeds and carriage returns
  bool wide;            // the wide set, 16-bit only
};

constexpr SetCase kBlanks{"padded", 0, false};
constexpr SetCase kSetCases[] = {kBlanks,
                                 {"set1", 1, false},
                                 {"set16", 16, false},
                                 {"set64", 64, false},
                                 {"wide16", 16, true},
                                 {"wide64", 64, true}};

template <class U>
Buffer<U> trimSet(const SetCase& c) {
  if (c.entries == 0) {
    Buffer<U> set(kTrimSetLen);
    for (int32_t i = 0; i < kTrimSetLen; ++i) set[i] = static_cast<U>(kTrimSet[i]);
    return set;
  }
  if constexpr (sizeof(U) == 2) {
    if (c.wide) return Buffer<U>(wideSet(c.entries));
  }
  return Buffer<U>(narrowSet<U>(c.entries));
}

// mixedSet: the padding cycles through the entries of the set; otherwise it
// is blanks.
template <class U>
Padded<U> pad(int64_t bytes, bool mixedSet, const SetCase& c = kBlanks) {
  const std::size_t n = elems<U>(bytes);
  const std::size_t head = n / 4, body = n - 2 * (n / 4);
  Padded<U> p{Buffer<U>(n), trimSet<U>(c), static_cast<int32_t>(head), static_cast<int32_t>(body)};
  std::span<const U> words = englishText<U>(body);
  std::copy(words.begin(), words.end(), p.text.data() + head);
  // The kept part starts and ends with an element that is never trimmed.
  p.text[head] = 'T';
  p.text[head + body - 1] = '.';
  for (std::size_t i = 0; i < n; ++i) {
    if (i >= head && i < head + body) continue;
    p.text[i] = mixedSet ? p.set[i % p.set.size()] : static_cast<U>(kTrimChar);
  }
  return p;
}

template <class U>
bool isMember(const U* set, int32_t m, U c) {
  return std::find(set, set + m, c) != set + m;
}

// The kept part by plain loops, for a set of m values; one value (m = 1)
// is compared directly, as a caller trimming one value would.
template <class U>
Kept keptByLoop(const U* s, int32_t n, const U* set, int32_t m, Ends e) {
  int32_t a = 0, b = n;
  if (m == 1) {
    const U c = set[0];
    if (e != Ends::End)
      while (a < n && s[a] == c) ++a;
    if (e != Ends::Start)
      while (b > a && s[b - 1] == c) --b;
    return {a, b - a};
  }
  if (e != Ends::End)
    while (a < n && isMember(set, m, s[a])) ++a;
  if (e != Ends::Start)
    while (b > a && isMember(set, m, s[b - 1])) --b;
  return {a, b - a};
}

// The kept part by the string views (their one-element forms for m = 1).
template <class U>
Kept keptByView(const U* s, int32_t n, const U* set, int32_t m, Ends e) {
  View<U> v = view(s, n), members = view(set, m);
  std::size_t a = 0, b = n;
  if (e != Ends::End) {
    a = m == 1 ? v.find_first_not_of(members[0]) : v.find_first_not_of(members);
    if (a == View<U>::npos) return {0, 0};
  }
  if (e != Ends::Start)
    b = (m == 1 ? v.find_last_not_of(members[0]) : v.find_last_not_of(members)) + 1;
  return {static_cast<int32_t>(a), static_cast<int32_t>(b - a)};
}

// ---- In place: TrimC_I ------------------------------------------------------

// make(state) gives int32_t(U* s, int32_t n, U c): the kept length, or -1
// for a failed status.
template <class U, class Make>
void inPlace(const char* exportName, const char* name, Make make) {
  add(kFamily, exportName, "padded", name, [=](benchmark::State& state, int64_t bytes) {
    auto trim = make(state);
    if (state.error_occurred()) return;
    Padded<U> p = pad<U>(bytes, false);
    const Kept k = p.kept(Ends::Both);
    const U* want = p.text.data() + k.first;
    const int32_t n = p.text.len();
    measureInPlace<U>(
        state, bytes, p.text.span(), [&](U* s) { return trim(s, n, U(kTrimChar)); },
        [&](int32_t len, const U* s) { return len == k.len && std::equal(want, want + len, s); });
  });
}

// ---- To a copy: TrimC, TrimCAny, TrimStartCAny, TrimEndCAny -----------------

// make(state) gives int32_t(const U* s, int32_t n, const U* set, int32_t m,
// U* dst): the kept length, or -1 for a failed status.
template <class U, class Make>
void addCopyCase(const char* exportName, Ends e, bool useSet, const char* name, const SetCase& c,
                 Make make) {
  add(kFamily, exportName, c.name, name, [=](benchmark::State& state, int64_t bytes) {
    auto trim = make(state);
    if (state.error_occurred()) return;
    Padded<U> p = pad<U>(bytes, useSet, c);
    Buffer<U> dst(p.text.size());
    const Kept k = p.kept(e);
    const U* want = p.text.data() + k.first;
    const int32_t m = useSet ? p.set.len() : 1;
    measure(
        state, bytes, [&] { return trim(p.text.data(), p.text.len(), p.set.data(), m, dst.data()); },
        [&](int32_t len) { return len == k.len && std::equal(want, want + len, dst.data()); });
  });
}

// The set trims run every case of kSetCases, the single-value ones "padded".
template <class U, class Make>
void toCopy(const char* exportName, Ends e, bool useSet, const char* name, Make make) {
  for (const SetCase& c : kSetCases) {
    if (!useSet && c.entries != 0) break;
    if (c.wide && sizeof(U) == 1) continue;
    addCopyCase<U>(exportName, e, useSet, name, c, make);
  }
}

template <class U>
void inPlacePeers(const char* exportName) {
  inPlace<U>(exportName, "loop_memmove", always([](U* s, int32_t n, U c) {
               Kept k = keptByLoop(s, n, &c, 1, Ends::Both);
               std::memmove(s, s + k.first, static_cast<std::size_t>(k.len) * sizeof(U));
               return k.len;
             }));
  inPlace<U>(exportName, "string_view_memmove", always([](U* s, int32_t n, U c) {
               Kept k = keptByView<U>(s, n, &c, 1, Ends::Both);
               std::memmove(s, s + k.first, static_cast<std::size_t>(k.len) * sizeof(U));
               return k.len;
             }));
}

template <class U>
void copyPeers(const char* exportName, Ends e, bool useSet) {
  toCopy<U>(exportName, e, useSet, "loop_memcpy",
            always([e](const U* s, int32_t n, const U* set, int32_t m, U* d) {
              Kept k = keptByLoop(s, n, set, m, e);
              std::memcpy(d, s + k.first, static_cast<std::size_t>(k.len) * sizeof(U));
              return k.len;
            }));
  toCopy<U>(exportName, e, useSet, "string_view_memcpy",
            always([e](const U* s, int32_t n, const U* set, int32_t m, U* d) {
              Kept k = keptByView<U>(s, n, set, m, e);
              std::memcpy(d, s + k.first, static_cast<std::size_t>(k.len) * sizeof(U));
              return k.len;
            }));
}

template <class U, class F>
auto libraryInPlace(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](U* s, int32_t n, U c) {
      int32_t len = n;
      return f(s, &len, c) == nuqStatusOk ? len : -1;
    };
  };
}

template <class U, class F>
auto libraryOneValue(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* s, int32_t n, const U* set, int32_t, U* d) {
      int32_t len = -2;
      return f(s, n, set[0], d, &len) == nuqStatusOk ? len : -1;
    };
  };
}

template <class U, class F>
auto librarySet(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* s, int32_t n, const U* set, int32_t m, U* d) {
      int32_t len = -2;
      return f(s, n, set, m, d, &len) == nuqStatusOk ? len : -1;
    };
  };
}

template <class U>
void setTrims(const char* both, const char* start, const char* end, auto fBoth, auto fStart,
              auto fEnd) {
  toCopy<U>(both, Ends::Both, true, "nuqch", librarySet<U>(fBoth));
  copyPeers<U>(both, Ends::Both, true);
  toCopy<U>(start, Ends::Start, true, "nuqch", librarySet<U>(fStart));
  copyPeers<U>(start, Ends::Start, true);
  toCopy<U>(end, Ends::End, true, "nuqch", librarySet<U>(fEnd));
  copyPeers<U>(end, Ends::End, true);
}

NUQ_BENCH_FAMILY(trim) {
  inPlace<uint8_t>("TrimC_8u_I", "nuqch",
                   libraryInPlace<uint8_t>(+[] { return NUQ_EXPORT(nuqsTrimC_8u_I); }));
  inPlacePeers<uint8_t>("TrimC_8u_I");
  inPlace<uint16_t>("TrimC_16u_I", "nuqch",
                    libraryInPlace<uint16_t>(+[] { return NUQ_EXPORT(nuqsTrimC_16u_I); }));
  inPlacePeers<uint16_t>("TrimC_16u_I");

  // The single value travels as the set's first entry, a blank.
  toCopy<uint8_t>("TrimC_8u", Ends::Both, false, "nuqch",
                  libraryOneValue<uint8_t>(+[] { return NUQ_EXPORT(nuqsTrimC_8u); }));
  copyPeers<uint8_t>("TrimC_8u", Ends::Both, false);
  toCopy<uint16_t>("TrimC_16u", Ends::Both, false, "nuqch",
                   libraryOneValue<uint16_t>(+[] { return NUQ_EXPORT(nuqsTrimC_16u); }));
  copyPeers<uint16_t>("TrimC_16u", Ends::Both, false);

  setTrims<uint8_t>("TrimCAny_8u", "TrimStartCAny_8u", "TrimEndCAny_8u",
                    +[] { return NUQ_EXPORT(nuqsTrimCAny_8u); },
                    +[] { return NUQ_EXPORT(nuqsTrimStartCAny_8u); },
                    +[] { return NUQ_EXPORT(nuqsTrimEndCAny_8u); });
  setTrims<uint16_t>("TrimCAny_16u", "TrimStartCAny_16u", "TrimEndCAny_16u",
                     +[] { return NUQ_EXPORT(nuqsTrimCAny_16u); },
                     +[] { return NUQ_EXPORT(nuqsTrimStartCAny_16u); },
                     +[] { return NUQ_EXPORT(nuqsTrimEndCAny_16u); });
}

}  // namespace
}  // namespace nuqbench
