// Set search and set trims: the 8-bit forward search against strcspn (on
// terminated copies of the string and the set) and string_view's
// find_first_of, the backward one against find_last_of; the 16-bit forms
// against the loop a caller writes and u16string_view's find_first_of /
// find_last_of. Sets of 1, 4, 8 and 16 entries (16-bit: half of them from
// 256 on; and a wide set of 40 entries over many high bytes), the only
// member at the far end of the scan, in English text (8-bit) or text that
// mixes Latin and Cyrillic words (16-bit). The trims take the whitespace
// set against find_first_not_of / find_last_not_of and a copy.
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "race.h"

namespace {

// Set entries that the text never holds.
constexpr uint8_t kPunct8[] = {'#', ';', ':', '!', '?', '|', '@', '$', '%', '^', '&', '*', '~', '<', '>', '{'};
// The order matters because setOf takes the first k entries: sets of 1 and 4 stay below 256, while
// sets of 8 and 16 are half below and half from 256 on.
constexpr uint16_t kPunct16[] = {'#',    ';',    ':',    '!',    0x3002, 0x2014, 0x00BB, 0x201D,
                                 '?',    '|',    '@',    '$',    0x3001, 0xFF0C, 0x00AB, 0x2019};

template <class U>
bool inSet(const std::vector<U>& set, U e) {
  for (U s : set)
    if (s == e) return true;
  return false;
}

// Tries the whole set at each position before moving on, so the result is the lowest matching
// position whatever the order of the set. With the only member at the end that takes about n * k
// comparisons; -1 means no match, as in the other contenders.
template <class U>
int64_t firstOfLoop(const U* p, int64_t n, const U* set, int64_t k) {
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < k; ++j)
      if (p[i] == set[j]) return i;
  return -1;
}

// Mirror of firstOfLoop: it walks down from n - 1, so the first hit is the highest matching
// position. With n of 0 the index starts at -1 and the loop is skipped.
template <class U>
int64_t lastOfLoop(const U* p, int64_t n, const U* set, int64_t k) {
  for (int64_t i = n - 1; i >= 0; --i)
    for (int64_t j = 0; j < k; ++j)
      if (p[i] == set[j]) return i;
  return -1;
}

// 16-bit text: the words alternate between Latin and Cyrillic letters.
void fillMixed(uint16_t* p, int64_t n) {
  race::fillText(p, n, 11);
  bool cyrillic = false;
  for (int64_t i = 0; i < n; ++i) {
    // Each word is followed by a single space or comma, so one flip per separator alternates the
    // words, starting with Latin. In a Cyrillic word 'a' becomes 0x0430 and 'z' 0x0449; capitals
    // and separators stay as they are.
    if (p[i] == ' ' || p[i] == ',') cyrillic = !cyrillic;
    else if (cyrillic && p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<uint16_t>(0x0430 + (p[i] - 'a'));
  }
}

// k may be at most 16, the length of both tables; nothing checks it here.
template <class U>
std::vector<U> setOf(int k) {
  std::vector<U> set;
  for (int j = 0; j < k; ++j) set.push_back(sizeof(U) == 1 ? static_cast<U>(kPunct8[j]) : static_cast<U>(kPunct16[j]));
  return set;
}

// 40 entries over 20 high bytes, none of them in the mixed text.
std::vector<uint16_t> wideSet() {
  std::vector<uint16_t> set;
  // The high byte runs from 0x05 in steps of 0x0B up to 0xD6, so it is never 0x00 or 0x04, the two
  // that the mixed text uses. Entries j and j + 20 share a high byte but differ in the low one: j
  // = 0 gives 0x0507 and j = 20 gives 0x052B.
  for (int j = 0; j < 40; ++j) set.push_back(static_cast<uint16_t>((0x05 + (j % 20) * 0x0B) << 8 | ((j * 53 + 7) & 0xFF)));
  return set;
}

template <class U>
const char* width() {
  return sizeof(U) == 1 ? "8u" : "16u";
}

template <class U>
void searchCases(race::Setup& s, const std::vector<U>& setIn, const std::string& label) {
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  const int32_t k = static_cast<int32_t>(setIn.size());
  // The lambdas below keep only pointers, and they run after this function has returned and the
  // caller's temporary vector is gone. The set therefore has to live in the arena, which outlasts
  // the cases.
  const U* set = s.arena.copy(setIn.data(), k);
  for (bool forward : {true, false}) {
    U* p = s.arena.get<U>(n);
    if constexpr (sizeof(U) == 1)
      race::fillText(p, n, 7);
    else
      fillMixed(p, n);
    // The planted member comes from the middle of the set: index 2 for k = 4, index 4 for k = 8,
    // which is 0x3002 in the 16-bit table. With n of 0 nothing is planted and the expected answer
    // is -1.
    if (n > 0) p[forward ? n - 1 : 0] = setIn[static_cast<std::size_t>(k) / 2];
    std::string name = std::string("find_any/") + (forward ? "FindCAny_" : "FindRevCAny_") + width<U>() + "/" + label;
    race::Case& c = s.ours(name, n * static_cast<int64_t>(sizeof(U)), [=](const race::Module& m) {
      using Fn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, int32_t*);
      Fn f;
      if constexpr (sizeof(U) == 1)
        f = forward ? RACE_EXPORT(m, nuqsFindCAny_8u) : RACE_EXPORT(m, nuqsFindRevCAny_8u);
      else
        f = forward ? RACE_EXPORT(m, nuqsFindCAny_16u) : RACE_EXPORT(m, nuqsFindRevCAny_16u);
      // The export is picked outside this lambda, so the repeated call holds only the search
      // itself.
      return [=] {
        int32_t pos;
        f(p, len, set, k, &pos);
        return pos;
      };
    });
    if constexpr (sizeof(U) == 1) {
      const std::string_view sv(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
      const std::string_view setv(reinterpret_cast<const char*>(set), static_cast<std::size_t>(k));
      if (forward) {
        // strcspn needs terminated strings.
        char* z = s.arena.get<char>(n + 1);
        std::memcpy(z, p, static_cast<std::size_t>(n));
        z[n] = 0;
        char* zs = s.arena.get<char>(k + 1);
        std::memcpy(zs, set, static_cast<std::size_t>(k));
        zs[k] = 0;
        race::peer(c, "strcspn", [=] {
          const std::size_t i = strcspn(z, zs);
          // strcspn returns the full length when it finds no member. That has to become -1, since
          // timeCase drops a case whose contenders disagree.
          return i == static_cast<std::size_t>(n) ? int64_t{-1} : static_cast<int64_t>(i);
        });
        race::peer(c, "find_first_of", [=] {
          const std::size_t i = sv.find_first_of(setv);
          return i == std::string_view::npos ? int64_t{-1} : static_cast<int64_t>(i);
        });
      } else {
        race::peer(c, "find_last_of", [=] {
          const std::size_t i = sv.find_last_of(setv);
          return i == std::string_view::npos ? int64_t{-1} : static_cast<int64_t>(i);
        });
      }
    } else {
      const std::u16string_view sv(reinterpret_cast<const char16_t*>(p), static_cast<std::size_t>(n));
      const std::u16string_view setv(reinterpret_cast<const char16_t*>(set), static_cast<std::size_t>(k));
      if (forward) {
        race::peer(c, "loop", [=] { return firstOfLoop(p, n, set, k); });
        race::peer(c, "find_first_of", [=] {
          const std::size_t i = sv.find_first_of(setv);
          return i == std::u16string_view::npos ? int64_t{-1} : static_cast<int64_t>(i);
        });
      } else {
        race::peer(c, "loop", [=] { return lastOfLoop(p, n, set, k); });
        race::peer(c, "find_last_of", [=] {
          const std::size_t i = sv.find_last_of(setv);
          return i == std::u16string_view::npos ? int64_t{-1} : static_cast<int64_t>(i);
        });
      }
    }
  }
}

// Both-ends trim of whitespace: two members at each end of the text.
template <class U>
void trimCase(race::Setup& s) {
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  const std::vector<U> ws{' ', '\t', '\r', '\n'};
  const U* set = s.arena.copy(ws.data(), 4);
  U* p = s.arena.get<U>(n);
  race::fillText(p, n, 5);
  // Spaces between words would lengthen the trim if one fell next to the planted ends. Without
  // them the kept length is n - 4 for n of 5 or more, and 0 for shorter texts.
  for (int64_t i = 0; i < n; ++i)
    if (p[i] == ' ') p[i] = '_';
  // For short texts these positions overlap or fall outside, hence the range check: n = 1 leaves
  // only position 0. For n = 8 the positions 0, 1, 6 and 7 get space, tab, CR and LF, so the whole
  // set occurs.
  for (int64_t i : {int64_t{0}, int64_t{1}, n - 2, n - 1})
    if (i >= 0 && i < n) p[i] = ws[static_cast<std::size_t>(i & 3)];
  // The modules and the peer write to this same buffer. They run one after another, and only the
  // returned length is compared.
  U* dst = s.arena.get<U>(n);
  race::Case& c = s.ours(std::string("find_any/TrimCAny_") + width<U>() + "/whitespace", n * static_cast<int64_t>(sizeof(U)),
                         [=](const race::Module& m) {
                           using Fn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, U*, int32_t*);
                           Fn f;
                           if constexpr (sizeof(U) == 1)
                             f = RACE_EXPORT(m, nuqsTrimCAny_8u);
                           else
                             f = RACE_EXPORT(m, nuqsTrimCAny_16u);
                           return [=] {
                             int32_t dl;
                             f(p, len, set, 4, dst, &dl);
                             return dl;
                           };
                         });
  using View = std::basic_string_view<std::conditional_t<sizeof(U) == 1, char, char16_t>>;
  using C = typename View::value_type;
  race::peer(c, "find_first_not_of+memcpy", [=] {
    const View sv(reinterpret_cast<const C*>(p), static_cast<std::size_t>(n));
    const View setv(reinterpret_cast<const C*>(set), 4);
    const std::size_t a = sv.find_first_not_of(setv);
    // A text of whitespace alone, or an empty one, ends here with length 0; going on would compute
    // with npos. Otherwise both ends exist: for n = 16, a = 2 and b = 13 give a length of 12.
    if (a == View::npos) return int64_t{0};
    const std::size_t b = sv.find_last_not_of(setv);
    std::memcpy(dst, p + a, (b - a + 1) * sizeof(U));
    return static_cast<int64_t>(b - a + 1);
  });
}

}  // namespace

RACE_FAMILY(find_any) {
  for (int k : {1, 4, 8, 16}) {
    searchCases<uint8_t>(s, setOf<uint8_t>(k), "k" + std::to_string(k));
    searchCases<uint16_t>(s, setOf<uint16_t>(k), "k" + std::to_string(k));
  }
  // 16-bit only, as these members don't fit in a byte.
  searchCases<uint16_t>(s, wideSet(), "wide40");
  trimCase<uint8_t>(s);
  trimCase<uint16_t>(s);
}
