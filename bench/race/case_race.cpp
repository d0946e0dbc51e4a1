// Case mapping: the Latin mappings against the loops a caller writes (the C
// library's toupper/tolower per unit, or std::transform with an
// unsigned-range test of the letters), the Unicode mappings against ICU
// (u_strToUpper into a copy, u_toupper per unit in place; loaded at run time,
// left out where the system has no ICU) on English text and on the same
// text in Cyrillic letters.
//
// In place, one call maps the text to upper case and a second one back to
// lower case, so that every call has letters to change; the "lowered" cases
// lower-case text that is lower case already (keys and identifiers being
// normalised), where nothing changes.
#include <ctype.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "race.h"

namespace {

// ---- ICU, if the system has it ---------------------------------------------

using UChar = char16_t;
using ToUpperStr = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, int*);
using MapChar = int32_t (*)(int32_t);

struct Icu {
  ToUpperStr strToUpper = nullptr;
  ToUpperStr strToLower = nullptr;
  MapChar toUpper = nullptr;
  MapChar toLower = nullptr;
};

void* icuSymbol(void* h, const char* name) {
  std::string versioned = std::string(name) + "_72";
  if (void* p = dlsym(h, versioned.c_str())) return p;
  return dlsym(h, name);
}

const Icu& icu() {
  static const Icu lib = [] {
    Icu l;
    void* h = dlopen("libicuuc.so.72", RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) h = dlopen("libicuuc.so", RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) return l;
    l.strToUpper = reinterpret_cast<ToUpperStr>(icuSymbol(h, "u_strToUpper"));
    l.strToLower = reinterpret_cast<ToUpperStr>(icuSymbol(h, "u_strToLower"));
    l.toUpper = reinterpret_cast<MapChar>(icuSymbol(h, "u_toupper"));
    l.toLower = reinterpret_cast<MapChar>(icuSymbol(h, "u_tolower"));
    if (!l.strToUpper || !l.strToLower || !l.toUpper || !l.toLower) l = Icu{};
    return l;
  }();
  return lib;
}

// ---- The loops a caller writes -----------------------------------------------

template <class U>
inline U upperAscii(U c) {
  return static_cast<uint32_t>(c) - 'a' < 26 ? static_cast<U>(c - 32) : c;
}

template <class U>
inline U lowerAscii(U c) {
  return static_cast<uint32_t>(c) - 'A' < 26 ? static_cast<U>(c + 32) : c;
}

template <class U>
int64_t last(const U* p, int64_t n) {
  return n > 0 ? p[n - 1] : -1;
}

// The Latin mappings of the C library, unit by unit (8-bit only: its
// tables are for bytes).
void upperCtype(const uint8_t* s, uint8_t* d, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(toupper(s[i]));
}
void lowerCtype(const uint8_t* s, uint8_t* d, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(tolower(s[i]));
}

template <class U>
void upperTransform(const U* s, U* d, int64_t n) {
  std::transform(s, s + n, d, [](U c) { return upperAscii(c); });
}
template <class U>
void lowerTransform(const U* s, U* d, int64_t n) {
  std::transform(s, s + n, d, [](U c) { return lowerAscii(c); });
}

// In place, storing only the letters that change.
template <class U>
void lowerIfChanged(U* p, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (static_cast<uint32_t>(p[i]) - 'A' < 26) p[i] = static_cast<U>(p[i] + 32);
}

// The text with its letters moved to the Cyrillic ones (a..z onto U+0430..,
// A..Z onto U+0410..), spaces and commas kept.
void cyrillic(uint16_t* p, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    if (p[i] - uint32_t{'a'} < 26u) p[i] = static_cast<uint16_t>(0x0430 + (p[i] - 'a'));
    else if (p[i] - uint32_t{'A'} < 26u) p[i] = static_cast<uint16_t>(0x0410 + (p[i] - 'A'));
  }
}

template <class U>
U* text(race::Setup& s) {
  U* p = s.arena.get<U>(s.elements);
  race::fillText(p, s.elements, 11);
  return p;
}

// Strings mapped in place one after the other: texts of the same length,
// taken in turn, upper-cased on one lap of the ring and lower-cased on the
// next, so that every call has letters to change. The turn is shared by
// all contenders of a case, so the strings are always in the state the
// next call expects. The ring holds up to 64 strings (64 KiB in all), so a
// string's stores of one lap are long done when the next lap loads it;
// "again" is a ring of one: every call maps the string that the call before
// has just stored to.
template <class U>
class Ring {
 public:
  Ring(race::Setup& s, bool again) : n_(s.elements), turn_(std::make_shared<int64_t>(0)) {
    const int64_t bytes = std::max<int64_t>(1, n_ * static_cast<int64_t>(sizeof(U)));
    count_ = again ? 1 : std::clamp<int64_t>(65536 / bytes, 1, 64);
    strings_ = std::make_shared<std::vector<U*>>();
    // One buffer, the strings a whole number of 64-byte lines apart (so they
    // keep the case's offset) and not a multiple of 4 KiB.
    const int64_t stride = ((bytes + 63) / 64 + 1) * 64 / static_cast<int64_t>(sizeof(U));
    U* const base = s.arena.get<U>(stride * count_);
    for (int64_t k = 0; k < count_; ++k) {
      U* p = base + k * stride;
      race::fillText(p, n_, 11 + static_cast<uint64_t>(k));
      strings_->push_back(p);
    }
  }
  // The string of this call; up() tells its direction.
  U* next() const {
    const int64_t t = (*turn_)++;
    up_ = t / count_ % 2 == 0;
    return (*strings_)[static_cast<std::size_t>(t % count_)];
  }
  bool up() const { return up_; }
  // The same for every contender whatever the turn: whether the last unit
  // is in the case of this call.
  int64_t answer(const U* str) const {
    if (n_ == 0) return -1;
    const U u = str[n_ - 1];
    return up_ ? upperAscii(u) == u : lowerAscii(u) == u;
  }

 private:
  int64_t n_;
  int64_t count_ = 1;
  std::shared_ptr<int64_t> turn_;
  std::shared_ptr<std::vector<U*>> strings_;
  mutable bool up_ = true;
};

// The Latin cases of one width.
template <class U, class UpperI, class LowerI, class Upper>
void latinCases(race::Setup& s, const char* width, UpperI upperI, LowerI lowerI, Upper upper) {
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  const int64_t bytes = n * static_cast<int64_t>(sizeof(U));
  const std::string fam = std::string("case_latin/");
  {
    const U* src = text<U>(s);
    U* dst = s.arena.get<U>(n);
    race::Case& c = s.ours(fam + "UppercaseLatin_" + width + "/text", bytes, [=](const race::Module& m) {
      auto f = upper(m);
      return [=] {
        f(src, dst, len);
        return last(dst, n);
      };
    });
    if constexpr (sizeof(U) == 1)
      race::peer(c, "toupper loop", [=] {
        upperCtype(src, dst, n);
        return last(dst, n);
      });
    race::peer(c, "transform", [=] {
      upperTransform(src, dst, n);
      return last(dst, n);
    });
  }
  for (bool again : {false, true}) {
    const Ring<U> ring(s, again);
    race::Case& c = s.ours(fam + "UpperLowerLatin_" + width + "_I/" + (again ? "again" : "text"), bytes,
                           [=](const race::Module& m) {
                             auto up = upperI(m);
                             auto low = lowerI(m);
                             return [=] {
                               U* str = ring.next();
                               ring.up() ? up(str, len) : low(str, len);
                               return ring.answer(str);
                             };
                           });
    if constexpr (sizeof(U) == 1)
      race::peer(c, "toupper loop", [=] {
        U* str = ring.next();
        ring.up() ? upperCtype(str, str, n) : lowerCtype(str, str, n);
        return ring.answer(str);
      });
    race::peer(c, "transform", [=] {
      U* str = ring.next();
      ring.up() ? upperTransform(str, str, n) : lowerTransform(str, str, n);
      return ring.answer(str);
    });
  }
  {
    U* str = text<U>(s);
    lowerIfChanged(str, n);
    race::Case& c = s.ours(fam + "LowercaseLatin_" + width + "_I/lowered", bytes, [=](const race::Module& m) {
      auto low = lowerI(m);
      return [=] {
        low(str, len);
        return last(str, n);
      };
    });
    if constexpr (sizeof(U) == 1)
      race::peer(c, "tolower loop", [=] {
        lowerCtype(str, str, n);
        return last(str, n);
      });
    race::peer(c, "transform", [=] {
      lowerTransform(str, str, n);
      return last(str, n);
    });
    race::peer(c, "loop if changed", [=] {
      lowerIfChanged(str, n);
      return last(str, n);
    });
  }
}

void unicodeCases(race::Setup& s, const char* script, bool toCyrillic) {
  const Icu& lib = icu();
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  const std::string fam = "case_unicode/";
  {
    uint16_t* src = text<uint16_t>(s);
    if (toCyrillic) cyrillic(src, n);
    uint16_t* dst = s.arena.get<uint16_t>(n);
    race::Case& c = s.ours(fam + "Uppercase_16u/" + script, 2 * n, [=](const race::Module& m) {
      auto f = RACE_EXPORT(m, nuqsUppercase_16u);
      return [=] {
        f(src, dst, len);
        return last(dst, n);
      };
    });
    if (lib.strToUpper)
      race::peer(c, "u_strToUpper", [=, &lib] {
        int err = 0;
        lib.strToUpper(reinterpret_cast<UChar*>(dst), len, reinterpret_cast<const UChar*>(src), len, "", &err);
        return last(dst, n);
      });
    if (lib.toUpper)
      race::peer(c, "u_toupper loop", [=, &lib] {
        for (int64_t i = 0; i < n; ++i) dst[i] = static_cast<uint16_t>(lib.toUpper(src[i]));
        return last(dst, n);
      });
  }
  {
    uint16_t* str = text<uint16_t>(s);
    if (toCyrillic) cyrillic(str, n);
    race::Case& c = s.ours(fam + "UpperLower_16u_I/" + script, 4 * n, [=](const race::Module& m) {
      auto up = RACE_EXPORT(m, nuqsUppercase_16u_I);
      auto low = RACE_EXPORT(m, nuqsLowercase_16u_I);
      return [=] {
        up(str, len);
        low(str, len);
        return last(str, n);
      };
    });
    if (lib.toUpper)
      race::peer(c, "u_toupper loop", [=, &lib] {
        for (int64_t i = 0; i < n; ++i) str[i] = static_cast<uint16_t>(lib.toUpper(str[i]));
        for (int64_t i = 0; i < n; ++i) str[i] = static_cast<uint16_t>(lib.toLower(str[i]));
        return last(str, n);
      });
  }
}

}  // namespace

RACE_FAMILY(case_latin) {
  latinCases<uint8_t>(
      s, "8u", [](const race::Module& m) { return RACE_EXPORT(m, nuqsUppercaseLatin_8u_I); },
      [](const race::Module& m) { return RACE_EXPORT(m, nuqsLowercaseLatin_8u_I); },
      [](const race::Module& m) { return RACE_EXPORT(m, nuqsUppercaseLatin_8u); });
  latinCases<uint16_t>(
      s, "16u", [](const race::Module& m) { return RACE_EXPORT(m, nuqsUppercaseLatin_16u_I); },
      [](const race::Module& m) { return RACE_EXPORT(m, nuqsLowercaseLatin_16u_I); },
      [](const race::Module& m) { return RACE_EXPORT(m, nuqsUppercaseLatin_16u); });
}

RACE_FAMILY(case_unicode) {
  unicodeCases(s, "english", false);
  unicodeCases(s, "cyrillic", true);
}
