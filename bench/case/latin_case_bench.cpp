// Latin case mapping, in place and into a copy, against std::transform with
// the ASCII mapping and, for 8-bit strings, a loop over the C library's
// toupper/tolower (the "C" locale maps exactly the 26 letters).
//
// The input is English text with capitalised sentences; the in-place calls
// run on restored copies (see measureInPlace). Bytes count the string.
#include <algorithm>
#include <cctype>
#include <vector>

#include "harness.h"

namespace nuqbench {
namespace {

// Registers benchmarks that change the case of 8-bit and 16-bit English text, for the library's
// exports and for their peers. inPlace and toCopy each add one benchmark whose body gets its
// contender from make(state), computes the wanted string with the scalar mapping, then passes the
// call and a check to the measuring helper. libraryInPlace and libraryCopy turn an export into
// such a make, and peers adds the standard-library loops under the same export names. A contender
// returns 0 for success, and the check asks for that and for the exact text.
constexpr const char* kFamily = "case_latin";

enum class Dir { Upper, Lower };

template <class U>
U mapped(Dir d, U c) {
  return d == Dir::Upper ? asciiUpper(c) : asciiLower(c);
}

// Reference result, mapped one element at a time on a copy, so the input stays as it was and the
// check does not rest on the library's own output.
template <class U>
std::vector<U> expected(std::span<const U> in, Dir d) {
  std::vector<U> out(in.begin(), in.end());
  for (U& c : out) c = mapped(d, c);
  return out;
}

// In place: make(state) gives void(U* s, int32_t n).
template <class U, class Make>
void inPlace(const char* exportName, Dir d, const char* name, Make make) {
  // Capturing by value gives the body its own d and make, so it does not depend on this call's
  // parameters still existing.
  add(kFamily, exportName, "text", name, [=](benchmark::State& state, int64_t bytes) {
    auto map = make(state);
    // An error recorded on the state while make ran ends the benchmark here, before the contender
    // is called or any text is built.
    if (state.error_occurred()) return;
    std::span<const U> in = englishText<U>(elems<U>(bytes));
    const std::vector<U> want = expected(in, d);
    const int32_t n = static_cast<int32_t>(in.size());
    measureInPlace<U>(
        state, bytes, in, [&](U* s) { return map(s, n); },
        [&](int r, const U* s) { return r == 0 && std::equal(want.begin(), want.end(), s); });
  });
}

// Copy: make(state) gives void(const U* src, U* dst, int32_t n).
template <class U, class Make>
void toCopy(const char* exportName, Dir d, const char* name, Make make) {
  add(kFamily, exportName, "text", name, [=](benchmark::State& state, int64_t bytes) {
    auto map = make(state);
    if (state.error_occurred()) return;
    Buffer<U> src(englishText<U>(elems<U>(bytes)));
    // The mapping is one to one, so the copy needs exactly as many elements as the source.
    Buffer<U> dst(src.size());
    const std::vector<U> want = expected(src.span(), d);
    measure(
        state, bytes, [&] { return map(src.data(), dst.data(), src.len()); },
        [&](int r) { return r == 0 && std::equal(want.begin(), want.end(), dst.data()); });
  });
}

// F is deduced from a function pointer, which is why the callers write +[]: a plain lambda would
// not match this parameter.
template <class F>
auto libraryInPlace(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    // The generic pointer lets one adapter serve both element widths; the status is reduced to 0
    // or 1, the form the check expects.
    return [f](auto* s, int32_t n) { return f(s, n) == nuqStatusOk ? 0 : 1; };
  };
}

template <class F>
auto libraryCopy(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const auto* s, auto* d, int32_t n) { return f(s, d, n) == nuqStatusOk ? 0 : 1; };
  };
}

template <class U>
void peers(const char* inPlaceName, const char* copyName, Dir d) {
  inPlace<U>(inPlaceName, d, "std_transform", always([d](U* s, int32_t n) {
               // std::transform may write to the range it reads from, as long as the output starts
               // exactly at the input's first element.
               std::transform(s, s + n, s, [d](U c) { return mapped(d, c); });
               return 0;
             }));
  toCopy<U>(copyName, d, "std_transform", always([d](const U* s, U* o, int32_t n) {
              std::transform(s, s + n, o, [d](U c) { return mapped(d, c); });
              return 0;
            }));
  // toupper and tolower accept only values that fit an unsigned char (or EOF). A uint8_t always
  // does, a 16-bit unit may not, so the wider strings get no ctype peer.
  if constexpr (sizeof(U) == 1) {
    inPlace<U>(inPlaceName, d, "ctype_loop", always([d](U* s, int32_t n) {
                 for (int32_t i = 0; i < n; ++i)
                   s[i] = static_cast<U>(d == Dir::Upper ? std::toupper(s[i]) : std::tolower(s[i]));
                 return 0;
               }));
    toCopy<U>(copyName, d, "ctype_loop", always([d](const U* s, U* o, int32_t n) {
                for (int32_t i = 0; i < n; ++i)
                  o[i] = static_cast<U>(d == Dir::Upper ? std::toupper(s[i]) : std::tolower(s[i]));
                return 0;
              }));
  }
}

NUQ_BENCH_FAMILY(case_latin) {
  inPlace<uint8_t>("UppercaseLatin_8u_I", Dir::Upper, "nuqch",
                   libraryInPlace(+[] { return NUQ_EXPORT(nuqsUppercaseLatin_8u_I); }));
  toCopy<uint8_t>("UppercaseLatin_8u", Dir::Upper, "nuqch",
                  libraryCopy(+[] { return NUQ_EXPORT(nuqsUppercaseLatin_8u); }));
  peers<uint8_t>("UppercaseLatin_8u_I", "UppercaseLatin_8u", Dir::Upper);

  inPlace<uint8_t>("LowercaseLatin_8u_I", Dir::Lower, "nuqch",
                   libraryInPlace(+[] { return NUQ_EXPORT(nuqsLowercaseLatin_8u_I); }));
  toCopy<uint8_t>("LowercaseLatin_8u", Dir::Lower, "nuqch",
                  libraryCopy(+[] { return NUQ_EXPORT(nuqsLowercaseLatin_8u); }));
  peers<uint8_t>("LowercaseLatin_8u_I", "LowercaseLatin_8u", Dir::Lower);

  // For 16-bit units the peers call below adds std_transform alone.
  inPlace<uint16_t>("UppercaseLatin_16u_I", Dir::Upper, "nuqch",
                    libraryInPlace(+[] { return NUQ_EXPORT(nuqsUppercaseLatin_16u_I); }));
  toCopy<uint16_t>("UppercaseLatin_16u", Dir::Upper, "nuqch",
                   libraryCopy(+[] { return NUQ_EXPORT(nuqsUppercaseLatin_16u); }));
  peers<uint16_t>("UppercaseLatin_16u_I", "UppercaseLatin_16u", Dir::Upper);

  inPlace<uint16_t>("LowercaseLatin_16u_I", Dir::Lower, "nuqch",
                    libraryInPlace(+[] { return NUQ_EXPORT(nuqsLowercaseLatin_16u_I); }));
  toCopy<uint16_t>("LowercaseLatin_16u", Dir::Lower, "nuqch",
                   libraryCopy(+[] { return NUQ_EXPORT(nuqsLowercaseLatin_16u); }));
  peers<uint16_t>("LowercaseLatin_16u_I", "LowercaseLatin_16u", Dir::Lower);
}

}  // namespace
}  // namespace nuqbench
