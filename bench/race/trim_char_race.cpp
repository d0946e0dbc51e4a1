// Single-character trims against what a caller writes instead: the two
// scans (string_view's find_first_not_of and find_last_not_of, or the plain
// loops) and a memcpy of the kept part to the destination, or a memmove of
// it to the start in place. The string is text padded with the character:
// three at each end for the copy; three at the end only for the in-place
// trim, whose string then stays as it is from call to call.
#include <string.h>

#include <string_view>

#include "race.h"

namespace {

// First kept index and kept length by the plain loops; {n, 0} when every
// element is the character.
template <class U>
void keptRange(const U* p, int64_t n, U c, int64_t* first, int64_t* len) {
  int64_t b = 0;
  while (b < n && p[b] == c) ++b;
  int64_t e = n;
  while (e > b && p[e - 1] == c) --e;
  *first = b;
  *len = e - b;
}

template <class U>
using View = std::basic_string_view<std::conditional_t<sizeof(U) == 1, char, char16_t>>;

template <class U>
void keptRangeView(const U* p, int64_t n, U c, int64_t* first, int64_t* len) {
  using C = typename View<U>::value_type;
  const View<U> v(reinterpret_cast<const C*>(p), static_cast<std::size_t>(n));
  const std::size_t b = v.find_first_not_of(static_cast<C>(c));
  if (b == View<U>::npos) {
    *first = n;
    *len = 0;
    return;
  }
  *first = static_cast<int64_t>(b);
  *len = static_cast<int64_t>(v.find_last_not_of(static_cast<C>(c)) - b + 1);
}

// Text without c, with `front` and `back` copies of c at the ends (fewer
// when the string is short).
template <class U>
U* paddedText(race::Setup& s, U c, int64_t front, int64_t back) {
  const int64_t n = s.elements;
  U* p = s.arena.get<U>(n);
  race::fillText(p, n, 11);
  for (int64_t i = 0; i < n; ++i)
    if (p[i] == c) p[i] = static_cast<U>('x');
  for (int64_t i = 0; i < front && i < n; ++i) p[i] = c;
  for (int64_t i = 0; i < back && n - 1 - i >= 0; ++i) p[n - 1 - i] = c;
  return p;
}

template <class U, class Copy, class InPlace>
void addCases(race::Setup& s, const char* width, U c, Copy copyExport, InPlace inPlaceExport) {
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  const std::string w(width);
  {
    const U* src = paddedText<U>(s, c, 3, 3);
    U* dst = s.arena.get<U>(n);
    race::Case& k = s.ours("trim_char/TrimC_" + w + "/copy", n * int64_t(sizeof(U)), [=](const race::Module& m) {
      auto f = copyExport(m);
      return [=] {
        int32_t out = -1;
        f(src, len, c, dst, &out);
        return out;
      };
    });
    race::peer(k, "find_not_of+memcpy", [=] {
      int64_t b, m;
      keptRangeView(src, n, c, &b, &m);
      if (m > 0) memcpy(dst, src + b, static_cast<size_t>(m) * sizeof(U));
      return m;
    });
    race::peer(k, "loop+memcpy", [=] {
      int64_t b, m;
      keptRange(src, n, c, &b, &m);
      if (m > 0) memcpy(dst, src + b, static_cast<size_t>(m) * sizeof(U));
      return m;
    });
  }
  {
    U* str = paddedText<U>(s, c, 0, 3);
    race::Case& k = s.ours("trim_char/TrimC_" + w + "_I/trailing", n * int64_t(sizeof(U)), [=](const race::Module& m) {
      auto f = inPlaceExport(m);
      return [=] {
        int32_t l = len;
        f(str, &l, c);
        return l;
      };
    });
    race::peer(k, "find_not_of+memmove", [=] {
      int64_t b, m;
      keptRangeView(str, n, c, &b, &m);
      if (m > 0) memmove(str, str + b, static_cast<size_t>(m) * sizeof(U));
      return m;
    });
    race::peer(k, "loop+memmove", [=] {
      int64_t b, m;
      keptRange(str, n, c, &b, &m);
      if (m > 0) memmove(str, str + b, static_cast<size_t>(m) * sizeof(U));
      return m;
    });
  }
}

}  // namespace

RACE_FAMILY(trim_char) {
  addCases<uint8_t>(
      s, "8u", uint8_t{' '}, [](const race::Module& m) { return RACE_EXPORT(m, nuqsTrimC_8u); },
      [](const race::Module& m) { return RACE_EXPORT(m, nuqsTrimC_8u_I); });
  addCases<uint16_t>(
      s, "16u", uint16_t{0x3000}, [](const race::Module& m) { return RACE_EXPORT(m, nuqsTrimC_16u); },
      [](const race::Module& m) { return RACE_EXPORT(m, nuqsTrimC_16u_I); });
}
