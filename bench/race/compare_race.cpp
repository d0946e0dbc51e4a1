// Comparison and equality: the ordered compare and the equality test of both
// widths against memcmp (8-bit; equality of both widths) and the loop a
// caller writes or std::u16string_view::compare (16-bit order); the
// case-insensitive comparisons against strncasecmp (Latin, 8-bit), the plain
// folding loop (Latin, 16-bit) and, for the table folding, ICU's
// u_memcasecmp and a u_tolower loop where ICU can be loaded. The strings
// agree up to their last element, which differs (or, for equality, they
// agree throughout); the case-insensitive pairs differ in the case of every
// other letter. Every answer is reduced to its sign (equality: 1 or 0).
#include <dlfcn.h>
#include <string.h>
#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "race.h"

namespace {

int64_t sign(int64_t v) { return (v > 0) - (v < 0); }

template <class U>
int64_t compareLoop(const U* a, const U* b, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

template <class U>
U latinLower(U u) {
  return u >= 'A' && u <= 'Z' ? static_cast<U>(u + 0x20) : u;
}

template <class U>
int64_t latinLoop(const U* a, const U* b, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const U x = latinLower(a[i]), y = latinLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// ICU, loaded at run time (its symbols carry the version as a suffix).
struct Icu {
  using MemCaseCmp = int32_t (*)(const char16_t*, const char16_t*, int32_t, uint32_t);
  using ToLower = int32_t (*)(int32_t);
  MemCaseCmp memcasecmp = nullptr;
  ToLower tolower = nullptr;
};

const Icu& icu() {
  static const Icu loaded = [] {
    Icu r;
    void* h = dlopen("libicuuc.so", RTLD_NOW | RTLD_LOCAL);
    for (int v = 90; h && v >= 50 && !r.memcasecmp; --v) {
      r.memcasecmp = reinterpret_cast<Icu::MemCaseCmp>(dlsym(h, ("u_memcasecmp_" + std::to_string(v)).c_str()));
      r.tolower = reinterpret_cast<Icu::ToLower>(dlsym(h, ("u_tolower_" + std::to_string(v)).c_str()));
    }
    if (!r.memcasecmp || !r.tolower) std::fprintf(stderr, "compare race: no ICU, its peers are left out\n");
    return r;
  }();
  return loaded;
}

// Seeded text; for the Cyrillic shape the letters move to U+0410..U+044F.
template <class U>
U* text(race::Setup& s, bool cyrillic = false) {
  U* p = s.arena.get<U>(s.elements);
  race::fillText(p, s.elements, 11);
  if constexpr (sizeof(U) == 2)
    if (cyrillic)
      for (int64_t i = 0; i < s.elements; ++i) {
        const uint16_t c = p[i];
        if (c >= 'a' && c <= 'z') p[i] = static_cast<uint16_t>(0x0430 + (c - 'a'));
        if (c >= 'A' && c <= 'Z') p[i] = static_cast<uint16_t>(0x0410 + (c - 'A'));
      }
  return p;
}

// A copy of p whose last element is raised by one.
template <class U>
U* lastDiffers(race::Setup& s, const U* p) {
  U* q = s.arena.copy(p, s.elements);
  if (s.elements > 0) q[s.elements - 1] = static_cast<U>(q[s.elements - 1] + 1);
  return q;
}

// A copy of p with the case of every other letter flipped and the last
// element a different letter ('q' against 'R', or their Cyrillic places).
template <class U>
U* caseFlipped(race::Setup& s, U* p, bool cyrillic = false) {
  U* q = s.arena.copy(p, s.elements);
  bool flip = false;
  for (int64_t i = 0; i < s.elements; ++i) {
    const uint32_t c = q[i];
    const bool letter = cyrillic ? (c >= 0x0410 && c <= 0x044F) : ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    // Cyrillic capitals U+0410..U+042F lie 0x20 below their small letters,
    // not one bit apart as the Latin ones.
    if (letter && (flip = !flip)) q[i] = static_cast<U>(cyrillic ? (c < 0x0430 ? c + 0x20 : c - 0x20) : c ^ 0x20);
  }
  if (s.elements > 0) {
    const int64_t last = s.elements - 1;
    p[last] = static_cast<U>(cyrillic ? 0x0431 : 'q');
    q[last] = static_cast<U>(cyrillic ? 0x0412 : 'R');
  }
  return q;
}

}  // namespace

RACE_FAMILY(compare) {
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  const size_t n8 = static_cast<size_t>(n);
  {
    const uint8_t* a = text<uint8_t>(s);
    const uint8_t* b = lastDiffers(s, a);
    race::Case& c = s.ours("compare/Compare_8u/last", n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsCompare_8u);
      return [=] {
        int32_t r;
        f(a, b, len, &r);
        return sign(r);
      };
    });
    race::peer(c, "memcmp", [=] { return sign(memcmp(a, b, n8)); });
  }
  {
    const uint8_t* a = text<uint8_t>(s);
    const uint8_t* b = s.arena.copy(a, n);
    race::Case& c = s.ours("compare/Equal_8u/equal", n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsEqual_8u);
      return [=] {
        int32_t r;
        f(a, b, len, &r);
        return int64_t{r};
      };
    });
    race::peer(c, "memcmp", [=] { return int64_t{memcmp(a, b, n8) == 0}; });
  }
  {
    const uint16_t* a = text<uint16_t>(s);
    const uint16_t* b = lastDiffers(s, a);
    race::Case& c = s.ours("compare/Compare_16u/last", 2 * n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsCompare_16u);
      return [=] {
        int32_t r;
        f(a, b, len, &r);
        return sign(r);
      };
    });
    race::peer(c, "loop", [=] { return compareLoop(a, b, n); });
    race::peer(c, "u16string_view::compare", [=] {
      const auto view = [n](const uint16_t* p) {
        return std::u16string_view(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(n));
      };
      return sign(view(a).compare(view(b)));
    });
  }
  {
    const uint16_t* a = text<uint16_t>(s);
    const uint16_t* b = s.arena.copy(a, n);
    race::Case& c = s.ours("compare/Equal_16u/equal", 2 * n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsEqual_16u);
      return [=] {
        int32_t r;
        f(a, b, len, &r);
        return int64_t{r};
      };
    });
    race::peer(c, "memcmp", [=] { return int64_t{memcmp(a, b, 2 * n8) == 0}; });
  }
  {
    uint8_t* a = text<uint8_t>(s);
    const uint8_t* b = caseFlipped(s, a);
    race::Case& c = s.ours("compare/CompareIgnoreCaseLatin_8u/last", n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsCompareIgnoreCaseLatin_8u);
      return [=] {
        int32_t r;
        f(a, b, len, &r);
        return sign(r);
      };
    });
    race::peer(c, "strncasecmp", [=] {
      return sign(strncasecmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), n8));
    });
  }
  {
    uint16_t* a = text<uint16_t>(s);
    const uint16_t* b = caseFlipped(s, a);
    race::Case& c = s.ours("compare/CompareIgnoreCaseLatin_16u/last", 2 * n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsCompareIgnoreCaseLatin_16u);
      return [=] {
        int32_t r;
        f(a, b, len, &r);
        return sign(r);
      };
    });
    race::peer(c, "loop", [=] { return latinLoop(a, b, n); });
  }
  for (bool cyrillic : {false, true}) {
    uint16_t* a = text<uint16_t>(s, cyrillic);
    const uint16_t* b = caseFlipped(s, a, cyrillic);
    race::Case& c = s.ours(cyrillic ? "compare/CompareIgnoreCase_16u/cyrillic" : "compare/CompareIgnoreCase_16u/last",
                           2 * n, [=](const race::Module& m) {
                             auto f = RACE_EXPORT(m, nuqsCompareIgnoreCase_16u);
                             return [=] {
                               int32_t r;
                               f(a, b, len, &r);
                               return sign(r);
                             };
                           });
    const Icu& u = icu();
    if (u.memcasecmp) {
      const auto* x = reinterpret_cast<const char16_t*>(a);
      const auto* y = reinterpret_cast<const char16_t*>(b);
      race::peer(c, "u_memcasecmp", [=, f = u.memcasecmp] { return sign(f(x, y, len, 0)); });
      race::peer(c, "u_tolower loop", [=, f = u.tolower] {
        for (int64_t i = 0; i < n; ++i) {
          const int32_t p = f(a[i]), q = f(b[i]);
          if (p != q) return sign(p - q);
        }
        return int64_t{0};
      });
    }
  }
}
