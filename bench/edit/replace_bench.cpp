// Character replacement against a plain loop and std::replace_copy /
// std::replace, into a copy and within one buffer.
//
// Case "blanks": every blank of an English text (about one element in
// six) becomes an underscore. Bytes count the string. The in-place calls
// run on restored copies (see measureInPlace).
#include <algorithm>
#include <vector>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "replace";

constexpr char kOld = ' ';
constexpr char kNew = '_';

template <class U>
std::vector<U> expected(std::span<const U> in) {
  std::vector<U> out(in.begin(), in.end());
  std::replace(out.begin(), out.end(), U(kOld), U(kNew));
  return out;
}

// make(state) gives int(const U* src, U* dst, int32_t n, U from, U to), 0
// on success; in place, src and dst are the same buffer.
template <class U, class Make>
void contender(const char* exportName, bool inPlace, const char* name, Make make) {
  add(kFamily, exportName, inPlace ? "blanks_in_place" : "blanks", name,
      [=](benchmark::State& state, int64_t bytes) {
        auto replace = make(state);
        if (state.error_occurred()) return;
        std::span<const U> text = englishText<U>(elems<U>(bytes));
        const std::vector<U> want = expected(text);
        const int32_t n = static_cast<int32_t>(text.size());
        if (inPlace) {
          measureInPlace<U>(
              state, bytes, text, [&](U* s) { return replace(s, s, n, U(kOld), U(kNew)); },
              [&](int r, const U* s) { return r == 0 && std::equal(want.begin(), want.end(), s); });
          return;
        }
        Buffer<U> src(text), dst(text.size());
        measure(
            state, bytes, [&] { return replace(src.data(), dst.data(), n, U(kOld), U(kNew)); },
            [&](int r) { return r == 0 && std::equal(want.begin(), want.end(), dst.data()); });
      });
}

template <class U>
void all(const char* exportName, auto resolveExport) {
  for (bool inPlace : {false, true}) {
    contender<U>(exportName, inPlace, "nuqch", [resolveExport](benchmark::State& state) {
      auto f = resolveExport();
      built(state, f);
      return [f](const U* s, U* d, int32_t n, U from, U to) {
        return f(s, d, n, from, to) == nuqStatusOk ? 0 : 1;
      };
    });
    contender<U>(exportName, inPlace, "loop", always([](const U* s, U* d, int32_t n, U from, U to) {
                   for (int32_t i = 0; i < n; ++i) d[i] = s[i] == from ? to : s[i];
                   return 0;
                 }));
    if (inPlace) {
      contender<U>(exportName, inPlace, "std_replace",
                   always([](const U*, U* d, int32_t n, U from, U to) {
                     std::replace(d, d + n, from, to);
                     return 0;
                   }));
    } else {
      contender<U>(exportName, inPlace, "std_replace_copy",
                   always([](const U* s, U* d, int32_t n, U from, U to) {
                     std::replace_copy(s, s + n, d, from, to);
                     return 0;
                   }));
    }
  }
}

NUQ_BENCH_FAMILY(replace) {
  all<uint8_t>("ReplaceC_8u", [] { return NUQ_EXPORT(nuqsReplaceC_8u); });
  all<uint16_t>("ReplaceC_16u", [] { return NUQ_EXPORT(nuqsReplaceC_16u); });
}

}  // namespace
}  // namespace nuqbench
