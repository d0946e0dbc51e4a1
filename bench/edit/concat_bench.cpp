// Concatenation against memcpy and std::copy, string by string.
//
// Cases: "halves", the two halves of a text joined (Concat); "words", the
// words of a text (the pieces between its blanks, five elements on
// average) joined without (Concat_D2L) and with a blank between them
// (ConcatC_D2L), which gives the text back. Bytes count the result.
#include <algorithm>
#include <cstring>
#include <vector>

#include "harness.h"

namespace nuqbench {
namespace {

// Registers benchmarks that join two halves of a text, or all its words with or without a blank
// between them, for the library's exports and for plain copy loops. twoStrings and stringSet
// prepare the inputs and the wanted result, then time a contender that returns 0 for success and
// compare its output in full. The library adapters wrap an export in that form, while peers builds
// the same three operations from a copy function that returns the end of what it wrote.
constexpr const char* kFamily = "concat";

// Both the character that words splits on and the separator put back, which is why the separated
// join must reproduce the text.
constexpr char kBlank = ' ';

// ---- Two strings ---------------------------------------------------------------

// make(state) gives int(const U* a, int32_t na, const U* b, int32_t nb, U* dst).
template <class U, class Make>
void twoStrings(const char* exportName, const char* name, Make make) {
  add(kFamily, exportName, "halves", name, [=](benchmark::State& state, int64_t bytes) {
    auto concat = make(state);
    if (state.error_occurred()) return;
    std::span<const U> text = englishText<U>(elems<U>(bytes));
    // An odd length leaves the extra element in the second half: n = 7 gives 3 and 4, so the two
    // still add up to the size of dst.
    const int32_t n = static_cast<int32_t>(text.size()), half = n / 2;
    Buffer<U> first(text.first(half)), second(text.subspan(half));
    Buffer<U> dst(text.size());
    measure(
        state, bytes,
        [&] { return concat(first.data(), first.len(), second.data(), second.len(), dst.data()); },
        [&](int r) { return r == 0 && std::equal(text.begin(), text.end(), dst.data()); });
  });
}

// ---- String sets ----------------------------------------------------------------

template <class U>
struct Words {
  // These point into the text that was split and own nothing, so that text must outlive them;
  // lens[i] is the length of strs[i].
  std::vector<const U*> strs;
  std::vector<int32_t> lens;
  std::vector<U> joined;  // without separators
};

// Splits at every single blank and keeps empty words, so that count - 1 separators restore the
// text exactly. "ab  c" with two blanks gives lengths 2, 0 and 1, and joined holds "abc".
template <class U>
Words<U> words(std::span<const U> text) {
  Words<U> w;
  std::size_t start = 0;
  // The extra step at i == text.size() closes the last word, which no blank follows. The size test
  // comes first so that text[i] is not read past the end.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == U(kBlank)) {
      w.strs.push_back(text.data() + start);
      w.lens.push_back(static_cast<int32_t>(i - start));
      w.joined.insert(w.joined.end(), text.begin() + start, text.begin() + i);
      start = i + 1;
    }
  }
  return w;
}

// make(state) gives int(const U* const* strs, const int32_t* lens, int32_t
// count, U* dst); withSeparator: the blank goes between neighbours.
template <class U, class Make>
void stringSet(const char* exportName, bool withSeparator, const char* name, Make make) {
  add(kFamily, exportName, "words", name, [=](benchmark::State& state, int64_t bytes) {
    auto concat = make(state);
    if (state.error_occurred()) return;
    std::span<const U> text = englishText<U>(elems<U>(bytes));
    Words<U> w = words(text);
    // With separators the wanted result is the text itself; without them it is shorter by one
    // element for each blank.
    const std::vector<U> want = withSeparator ? std::vector<U>(text.begin(), text.end()) : w.joined;
    Buffer<U> dst(want.size());
    const int32_t count = static_cast<int32_t>(w.strs.size());
    // Counts the result's bytes instead of the requested size, since dropping the blanks shortens
    // it: a 16-bit "ab cd" joins to 4 elements, 8 bytes rather than 10.
    measure(
        state, static_cast<int64_t>(want.size() * sizeof(U)),
        [&] { return concat(w.strs.data(), w.lens.data(), count, dst.data()); },
        [&](int r) { return r == 0 && std::equal(want.begin(), want.end(), dst.data()); });
  });
}

// ---- The library and the peers -----------------------------------------------------

template <class U, class F>
auto libraryTwo(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* a, int32_t na, const U* b, int32_t nb, U* d) {
      return f(a, na, b, nb, d) == nuqStatusOk ? 0 : 1;
    };
  };
}

template <class U, class F>
auto librarySet(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* const* strs, const int32_t* lens, int32_t count, U* d) {
      return f(strs, lens, count, d) == nuqStatusOk ? 0 : 1;
    };
  };
}

template <class U, class F>
auto librarySetSeparated(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* const* strs, const int32_t* lens, int32_t count, U* d) {
      // The separator goes to the export as a 32-bit value for both element widths.
      return f(strs, lens, count, uint32_t(kBlank), d) == nuqStatusOk ? 0 : 1;
    };
  };
}

// Returns the position just past the copied elements, so the next piece can be written there;
// copyStd keeps the same contract, and peers relies on it. The length is in elements, hence the
// scaling to bytes for memcpy.
template <class U>
U* copyBytes(const U* s, int32_t n, U* d) {
  std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(U));
  return d + n;
}

template <class U>
U* copyStd(const U* s, int32_t n, U* d) {
  return std::copy(s, s + n, d);
}

template <class U>
void peers(const char* two, const char* set, const char* separated) {
  struct Peer {
    const char* name;
    U* (*copy)(const U*, int32_t, U*);
  };
  for (Peer p : {Peer{"memcpy", copyBytes<U>}, Peer{"std_copy", copyStd<U>}}) {
    auto copy = p.copy;
    twoStrings<U>(two, p.name, always([copy](const U* a, int32_t na, const U* b, int32_t nb, U* d) {
                    // The inner call runs first and its result is where b goes: with na = 3, a
                    // fills d[0] to d[2] and b starts at d + 3.
                    copy(b, nb, copy(a, na, d));
                    return 0;
                  }));
    stringSet<U>(set, false, p.name,
                 always([copy](const U* const* strs, const int32_t* lens, int32_t count, U* d) {
                   // d is this call's own copy of the pointer, so advancing it leaves the caller's
                   // buffer address alone and each run starts again at the front.
                   for (int32_t i = 0; i < count; ++i) d = copy(strs[i], lens[i], d);
                   return 0;
                 }));
    stringSet<U>(separated, true, p.name,
                 always([copy](const U* const* strs, const int32_t* lens, int32_t count, U* d) {
                   for (int32_t i = 0; i < count; ++i) {
                     // Written before every word but the first, so 3 words get 2 blanks. One after
                     // the last word would land past the end of dst, which is sized for the exact
                     // result.
                     if (i > 0) *d++ = U(kBlank);
                     d = copy(strs[i], lens[i], d);
                   }
                   return 0;
                 }));
  }
}

NUQ_BENCH_FAMILY(concat) {
  twoStrings<uint8_t>("Concat_8u", "nuqch", libraryTwo<uint8_t>(+[] { return NUQ_EXPORT(nuqsConcat_8u); }));
  stringSet<uint8_t>("Concat_8u_D2L", false, "nuqch",
                     librarySet<uint8_t>(+[] { return NUQ_EXPORT(nuqsConcat_8u_D2L); }));
  stringSet<uint8_t>("ConcatC_8u_D2L", true, "nuqch",
                     librarySetSeparated<uint8_t>(+[] { return NUQ_EXPORT(nuqsConcatC_8u_D2L); }));
  // The names go in the order two strings, set, separated set. All three have the same type, so a
  // swap would compile and list the peers under the wrong export.
  peers<uint8_t>("Concat_8u", "Concat_8u_D2L", "ConcatC_8u_D2L");

  twoStrings<uint16_t>("Concat_16u", "nuqch",
                       libraryTwo<uint16_t>(+[] { return NUQ_EXPORT(nuqsConcat_16u); }));
  stringSet<uint16_t>("Concat_16u_D2L", false, "nuqch",
                      librarySet<uint16_t>(+[] { return NUQ_EXPORT(nuqsConcat_16u_D2L); }));
  stringSet<uint16_t>("ConcatC_16u_D2L", true, "nuqch",
                      librarySetSeparated<uint16_t>(+[] { return NUQ_EXPORT(nuqsConcatC_16u_D2L); }));
  peers<uint16_t>("Concat_16u", "Concat_16u_D2L", "ConcatC_16u_D2L");
}

}  // namespace
}  // namespace nuqbench
