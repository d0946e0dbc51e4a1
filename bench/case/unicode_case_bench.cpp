// Unicode case mapping of 16-bit strings against ICU: u_strToLower and
// u_strToUpper (the full, context-aware mappings, into a copy: ICU maps
// nothing in place) and a loop over u_tolower/u_toupper (the simple
// one-to-one mappings, the same contract as the library's, in place and
// into a copy).
//
// Case "mixed_scripts": English, Greek and Russian words whose letters map
// one to one, so that every contender gives the same string. Case "ascii":
// English words only, every unit below 0x80. Bytes count the string.
#include <algorithm>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "case_unicode";

enum class Dir { Upper, Lower };

uint16_t simple(Dir d, uint16_t c) {
  return static_cast<uint16_t>(d == Dir::Upper ? u_toupper(c) : u_tolower(c));
}

std::vector<uint16_t> expected(std::span<const uint16_t> in, Dir d) {
  std::vector<uint16_t> out(in.begin(), in.end());
  for (uint16_t& c : out) c = simple(d, c);
  return out;
}

struct TextCase {
  const char* name;
  std::span<const uint16_t> (*text)(std::size_t n);
};

constexpr TextCase kCases[] = {{"mixed_scripts", mixedScriptText},
                               {"ascii", englishText<uint16_t>}};

// make(state) gives int(uint16_t* s, int32_t n), 0 on success.
template <class Make>
void inPlace(const char* exportName, Dir d, const char* name, Make make) {
  for (const TextCase& c : kCases) {
    add(kFamily, exportName, c.name, name, [=](benchmark::State& state, int64_t bytes) {
      auto map = make(state);
      if (state.error_occurred()) return;
      std::span<const uint16_t> in = c.text(elems<uint16_t>(bytes));
      const std::vector<uint16_t> want = expected(in, d);
      const int32_t n = static_cast<int32_t>(in.size());
      measureInPlace<uint16_t>(
          state, bytes, in, [&](uint16_t* s) { return map(s, n); },
          [&](int r, const uint16_t* s) { return r == 0 && std::equal(want.begin(), want.end(), s); });
    });
  }
}

// make(state) gives int(const uint16_t* src, uint16_t* dst, int32_t n), 0 on success.
template <class Make>
void toCopy(const char* exportName, Dir d, const char* name, Make make) {
  for (const TextCase& c : kCases) {
    add(kFamily, exportName, c.name, name, [=](benchmark::State& state, int64_t bytes) {
      auto map = make(state);
      if (state.error_occurred()) return;
      Buffer<uint16_t> src(c.text(elems<uint16_t>(bytes)));
      Buffer<uint16_t> dst(src.size());
      const std::vector<uint16_t> want = expected(src.span(), d);
      measure(
          state, bytes, [&] { return map(src.data(), dst.data(), src.len()); },
          [&](int r) { return r == 0 && std::equal(want.begin(), want.end(), dst.data()); });
    });
  }
}

template <class F>
auto libraryInPlace(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](uint16_t* s, int32_t n) { return f(s, n) == nuqStatusOk ? 0 : 1; };
  };
}

template <class F>
auto libraryCopy(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const uint16_t* s, uint16_t* o, int32_t n) { return f(s, o, n) == nuqStatusOk ? 0 : 1; };
  };
}

void peers(const char* inPlaceName, const char* copyName, Dir d) {
  toCopy(copyName, d, d == Dir::Upper ? "icu_u_strToUpper" : "icu_u_strToLower",
         always([d](const uint16_t* s, uint16_t* o, int32_t n) {
           UErrorCode err = U_ZERO_ERROR;
           int32_t r = d == Dir::Upper ? u_strToUpper(chars(o), n, chars(s), n, "", &err)
                                       : u_strToLower(chars(o), n, chars(s), n, "", &err);
           // A full destination is reported as "not terminated", which is fine.
           return U_FAILURE(err) || r != n ? 1 : 0;
         }));
  toCopy(copyName, d, d == Dir::Upper ? "icu_u_toupper_loop" : "icu_u_tolower_loop",
         always([d](const uint16_t* s, uint16_t* o, int32_t n) {
           for (int32_t i = 0; i < n; ++i) o[i] = simple(d, s[i]);
           return 0;
         }));
  inPlace(inPlaceName, d, d == Dir::Upper ? "icu_u_toupper_loop" : "icu_u_tolower_loop",
          always([d](uint16_t* s, int32_t n) {
            for (int32_t i = 0; i < n; ++i) s[i] = simple(d, s[i]);
            return 0;
          }));
}

NUQ_BENCH_FAMILY(case_unicode) {
  inPlace("Uppercase_16u_I", Dir::Upper, "nuqch",
          libraryInPlace(+[] { return NUQ_EXPORT(nuqsUppercase_16u_I); }));
  toCopy("Uppercase_16u", Dir::Upper, "nuqch",
         libraryCopy(+[] { return NUQ_EXPORT(nuqsUppercase_16u); }));
  peers("Uppercase_16u_I", "Uppercase_16u", Dir::Upper);

  inPlace("Lowercase_16u_I", Dir::Lower, "nuqch",
          libraryInPlace(+[] { return NUQ_EXPORT(nuqsLowercase_16u_I); }));
  toCopy("Lowercase_16u", Dir::Lower, "nuqch",
         libraryCopy(+[] { return NUQ_EXPORT(nuqsLowercase_16u); }));
  peers("Lowercase_16u_I", "Lowercase_16u", Dir::Lower);
}

}  // namespace
}  // namespace nuqbench
