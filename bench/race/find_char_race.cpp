// Single-element search: the forward search against memchr, the backward
// one against memrchr (8-bit), and the loops a caller writes (16-bit), with
// the only match at the far end of the scan.
#include <string.h>

#include <string_view>

#include "common/oracles.h"
#include "race.h"

namespace {

// Text without the value, and the value planted at `at` (none when n is 0).
template <class U>
U* textWith(race::Setup& s, U value, int64_t at) {
  // `at` must lie in [0, n) unless n is 0, when it is ignored. The buffer belongs to the arena, so
  // the cases may keep the pointer.
  U* p = s.arena.get<U>(s.elements);
  race::fillText(p, s.elements, 7);
  // Clears stray matches so that the planted one is the only one. This works for values other than
  // 'x', the replacement itself.
  for (int64_t i = 0; i < s.elements; ++i)
    if (p[i] == value) p[i] = static_cast<U>('x');
  if (s.elements > 0) p[at] = value;
  return p;
}

}  // namespace

RACE_FAMILY(find_char) {
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  {
    const uint8_t v = '#';
    // The forward search has to cross all n elements to reach the match. The index is guarded so
    // that an empty text doesn't pass -1.
    const uint8_t* p = textWith<uint8_t>(s, v, n > 0 ? n - 1 : 0);
    race::Case& c = s.ours("find_char/FindC_8u/last", n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsFindC_8u);
      return [=] {
        int32_t pos;
        f(p, len, v, &pos);
        return pos;
      };
    });
    race::peer(c, "memchr", [=] {
      const void* q = memchr(p, v, static_cast<size_t>(n));
      // The pointer becomes an index, and null becomes -1, so that the answer can be compared with
      // the module's position.
      return q ? static_cast<const uint8_t*>(q) - p : -1;
    });
  }
  {
    const uint8_t v = '#';
    // The match sits at position 0, the far end for a scan that runs backward.
    const uint8_t* p = textWith<uint8_t>(s, v, 0);
    race::Case& c = s.ours("find_char/FindRevC_8u/first", n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsFindRevC_8u);
      return [=] {
        int32_t pos;
        f(p, len, v, &pos);
        return pos;
      };
    });
    // memrchr is a GNU extension, so this peer needs a C library that provides it.
    race::peer(c, "memrchr", [=] {
      const void* q = memrchr(p, v, static_cast<size_t>(n));
      return q ? static_cast<const uint8_t*>(q) - p : -1;
    });
  }
  {
    // Neither byte of this value, 0x04 or 0x16, occurs in the ASCII text, so no element matches it
    // even in part.
    const uint16_t v = 0x0416;
    const uint16_t* p = textWith<uint16_t>(s, v, n > 0 ? n - 1 : 0);
    // The size is given in bytes, two per element, because the GB/s column is computed from it.
    race::Case& c = s.ours("find_char/FindC_16u/last", 2 * n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsFindC_16u);
      return [=] {
        int32_t pos;
        f(p, len, v, &pos);
        return pos;
      };
    });
    race::peer(c, "loop", [=] { return nuqtest::oracle::findFirst(p, len, v); });
    race::peer(c, "u16string_view::find", [=] {
      std::size_t i = std::u16string_view(reinterpret_cast<const char16_t*>(p), static_cast<std::size_t>(n)).find(char16_t{v});
      return i == std::u16string_view::npos ? int64_t{-1} : static_cast<int64_t>(i);
    });
  }
  {
    const uint16_t v = 0x0416;
    const uint16_t* p = textWith<uint16_t>(s, v, 0);
    race::Case& c = s.ours("find_char/FindRevC_16u/first", 2 * n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsFindRevC_16u);
      return [=] {
        int32_t pos;
        f(p, len, v, &pos);
        return pos;
      };
    });
    race::peer(c, "loop", [=] { return nuqtest::oracle::findLast(p, len, v); });
  }
}
