// Substring search: English text with one occurrence of an English pattern
// of 2 to 64 elements at the far end of the scan (none when the pattern is
// longer than the text). The 8-bit forward search against memmem,
// string_view::find and std::search with a Boyer-Moore-Horspool searcher;
// the backward one against string_view::rfind; the 16-bit ones against
// u16string_view::find and rfind. A second 8-bit forward case has a pattern
// whose first byte never occurs in the text, where string_view::find runs
// on memchr.
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "race.h"

namespace {

constexpr int32_t kPatternLengths[] = {2, 4, 8, 16, 32, 64};

template <class U>
int64_t firstAt(const U* p, int64_t n, const U* q, int64_t m) {
  for (int64_t i = 0; i + m <= n; ++i)
    if (std::equal(q, q + m, p + i)) return i;
  return -1;
}

// The pattern: English text of its own seed, or '#' and such text.
template <class U>
std::vector<U> patternOf(int32_t m, bool rareFirst) {
  // Text from its second word on, so that it starts with a common letter.
  std::vector<U> t(static_cast<std::size_t>(m) + 16);
  race::fillText(t.data(), static_cast<int64_t>(t.size()), 99);
  const auto from = std::find(t.begin(), t.end(), static_cast<U>(' ')) + 1;
  std::vector<U> q(from, from + m);
  if (rareFirst) q[0] = static_cast<U>('#');
  return q;
}

// Text of n elements without the pattern (an occurrence is broken by an 'X'
// at its start) and with it planted at the end (forward) or the start
// (backward) when it fits.
template <class U>
U* textWith(race::Setup& s, const std::vector<U>& q, bool atEnd) {
  const int64_t n = s.elements;
  const int64_t m = static_cast<int64_t>(q.size());
  U* p = s.arena.get<U>(n);
  race::fillText(p, n, 7);
  for (int64_t i = 0; i < n; ++i)
    if (p[i] == static_cast<U>('#')) p[i] = static_cast<U>('x');
  for (int64_t c; (c = firstAt(p, n, q.data(), m)) >= 0;) p[c] = static_cast<U>('X');
  if (m <= n) std::copy(q.begin(), q.end(), p + (atEnd ? n - m : 0));
  return p;
}

template <class U>
using FindFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, const U*, int32_t, int32_t*);

template <class U>
race::Case& addOurs(race::Setup& s, const std::string& name, const U* p, const U* q, int32_t m, bool forward) {
  const int32_t len = static_cast<int32_t>(s.elements);
  return s.ours(name, s.elements * static_cast<int64_t>(sizeof(U)), [=](const race::Module& mod) {
    FindFn<U> f;
    if constexpr (sizeof(U) == 1)
      f = forward ? RACE_EXPORT(mod, nuqsFind_8u) : RACE_EXPORT(mod, nuqsFindRev_8u);
    else
      f = forward ? RACE_EXPORT(mod, nuqsFind_16u) : RACE_EXPORT(mod, nuqsFindRev_16u);
    return [=] {
      int32_t pos;
      f(p, len, q, m, &pos);
      return pos;
    };
  });
}

template <class C>
int64_t positionOf(std::size_t i) {
  return i == std::basic_string_view<C>::npos ? int64_t{-1} : static_cast<int64_t>(i);
}

}  // namespace

RACE_FAMILY(find_substring) {
  const int64_t n = s.elements;
  const std::size_t un = static_cast<std::size_t>(n);
  for (int32_t m : kPatternLengths) {
    const std::size_t um = static_cast<std::size_t>(m);
    const std::string len = "/m" + std::to_string(m);
    for (bool rareFirst : {false, true}) {
      const std::vector<uint8_t> pat = patternOf<uint8_t>(m, rareFirst);
      const uint8_t* q = s.arena.copy(pat.data(), m);
      const uint8_t* p = textWith<uint8_t>(s, pat, true);
      race::Case& c = addOurs<uint8_t>(s, std::string("find_substring/Find_8u/") + (rareFirst ? "rare-first" : "text") + len,
                                       p, q, m, true);
      const char* cp = reinterpret_cast<const char*>(p);
      const char* cq = reinterpret_cast<const char*>(q);
      race::peer(c, "memmem", [=] {
        const void* r = memmem(p, un, q, um);
        return r ? static_cast<const uint8_t*>(r) - p : -1;
      });
      race::peer(c, "string_view::find", [=] { return positionOf<char>(std::string_view(cp, un).find(std::string_view(cq, um))); });
      if (!rareFirst)
        race::peer(c, "search/bmh", [=] {
          const char* r = std::search(cp, cp + n, std::boyer_moore_horspool_searcher(cq, cq + m));
          return r == cp + n ? int64_t{-1} : r - cp;
        });
    }
    {
      const std::vector<uint8_t> pat = patternOf<uint8_t>(m, false);
      const uint8_t* q = s.arena.copy(pat.data(), m);
      const uint8_t* p = textWith<uint8_t>(s, pat, false);
      race::Case& c = addOurs<uint8_t>(s, "find_substring/FindRev_8u/text" + len, p, q, m, false);
      const char* cp = reinterpret_cast<const char*>(p);
      const char* cq = reinterpret_cast<const char*>(q);
      race::peer(c, "string_view::rfind", [=] {
        // An empty source has no occurrence of a pattern of 2 or more.
        return positionOf<char>(std::string_view(cp, un).rfind(std::string_view(cq, um)));
      });
    }
    for (bool forward : {true, false}) {
      const std::vector<uint16_t> pat = patternOf<uint16_t>(m, false);
      const uint16_t* q = s.arena.copy(pat.data(), m);
      const uint16_t* p = textWith<uint16_t>(s, pat, forward);
      race::Case& c = addOurs<uint16_t>(s, std::string("find_substring/") + (forward ? "Find_16u" : "FindRev_16u") + "/text" + len,
                                        p, q, m, forward);
      const std::u16string_view sv(reinterpret_cast<const char16_t*>(p), un);
      const std::u16string_view pv(reinterpret_cast<const char16_t*>(q), um);
      if (forward)
        race::peer(c, "u16string_view::find", [=] { return positionOf<char16_t>(sv.find(pv)); });
      else
        race::peer(c, "u16string_view::rfind", [=] { return positionOf<char16_t>(sv.rfind(pv)); });
    }
  }
}
