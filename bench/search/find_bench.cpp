// Substring search against memmem (8-bit forwards), std::search, the
// Boyer-Moore-Horspool searcher of the C++ library, and the string views'
// find/rfind; backwards against std::find_end and the reverse-iterator forms.
//
// Cases: "worst", the only occurrence at the far end of the scan (at the end
// forwards, at the start backwards), of a pattern that begins with "the ",
// the most frequent word of the text, so that the first-word test passes
// often and the rest of the pattern is compared; "typical", a word whose
// first letters never occur in the text, once in the middle. Bytes count
// what the scan passes over, up to and including the occurrence.
//
// The Boyer-Moore-Horspool searcher is built once, outside the timed loop,
// as a caller searching many strings for one pattern would.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string.h>
#include <vector>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "find";

// Neither pattern occurs in the text: it has no q and no z.
constexpr const char16_t kFrequentStart[] = u"the quiz";
constexpr const char16_t kRareStart[] = u"quartz";

enum class Where { End, Middle };

template <class U>
struct Planted {
  Buffer<U> text;
  std::vector<U> pattern;
  int32_t pos;
  int64_t covered;  // bytes from where the scan starts to the end of the match
};

template <class U>
Planted<U> plant(int64_t bytes, bool forward, Where where) {
  const std::size_t n = elems<U>(bytes);
  const char16_t* p = where == Where::End ? kFrequentStart : kRareStart;
  std::vector<U> pattern(p, p + std::char_traits<char16_t>::length(p));
  const std::size_t m = std::min(pattern.size(), n);
  pattern.resize(m);
  Planted<U> in{Buffer<U>(englishText<U>(n)), pattern, 0, 0};
  std::size_t pos = where == Where::Middle ? std::min(n / 2, n - m) : forward ? n - m : 0;
  std::copy(pattern.begin(), pattern.end(), in.text.data() + pos);
  in.pos = static_cast<int32_t>(pos);
  in.covered = static_cast<int64_t>((forward ? pos + m : n - pos) * sizeof(U));
  return in;
}

// make(state, pattern) gives a callable int32_t(const U* s, int32_t n); the
// pattern stays alive while it is used.
template <class U, class Make>
void contender(const char* exportName, bool forward, const char* name, Make make) {
  const std::pair<const char*, Where> cases[] = {{"worst", Where::End}, {"typical", Where::Middle}};
  for (auto [caseName, where] : cases) {
    add(kFamily, exportName, caseName, name, [=](benchmark::State& state, int64_t bytes) {
      Planted<U> in = plant<U>(bytes, forward, where);
      auto find = make(state, in.pattern);
      if (state.error_occurred()) return;
      measure(state, in.covered, [&] { return find(in.text.data(), in.text.len()); },
              equals(in.pos));
    });
  }
}

template <class U, class Resolve>
auto library(Resolve resolveExport) {
  return [resolveExport](benchmark::State& state, const std::vector<U>& pattern) {
    auto f = resolveExport();
    built(state, f);
    const U* p = pattern.data();
    const int32_t m = static_cast<int32_t>(pattern.size());
    return [f, p, m](const U* s, int32_t n) {
      int32_t pos = -2;
      return f(s, n, p, m, &pos) == nuqStatusOk ? pos : INT32_MIN;
    };
  };
}

// Forwards: the peers that any C or C++ caller has.
template <class U>
void forwardPeers(const char* exportName) {
  contender<U>(exportName, true, "std_search", [](benchmark::State&, const std::vector<U>& pat) {
    return [&pat](const U* s, int32_t n) {
      return indexOf(s, n, std::search(s, s + n, pat.begin(), pat.end()));
    };
  });
  contender<U>(exportName, true, "std_bmh_searcher",
               [](benchmark::State&, const std::vector<U>& pat) {
                 std::boyer_moore_horspool_searcher searcher(pat.begin(), pat.end());
                 return [searcher](const U* s, int32_t n) {
                   return indexOf(s, n, std::search(s, s + n, searcher));
                 };
               });
  contender<U>(exportName, true, "string_view_find",
               [](benchmark::State&, const std::vector<U>& pat) {
                 return [&pat](const U* s, int32_t n) {
                   auto r = view(s, n).find(view(pat.data(), pat.size()));
                   return r == View<U>::npos ? -1 : static_cast<int32_t>(r);
                 };
               });
}

// Backwards: the last occurrence as the first one seen from the end, with
// the pattern reversed for the reverse-iterator forms.
template <class U>
void backwardPeers(const char* exportName) {
  contender<U>(exportName, false, "std_find_end",
               [](benchmark::State&, const std::vector<U>& pat) {
                 return [&pat](const U* s, int32_t n) {
                   return indexOf(s, n, std::find_end(s, s + n, pat.begin(), pat.end()));
                 };
               });
  contender<U>(exportName, false, "std_search_reverse",
               [](benchmark::State&, const std::vector<U>& pat) {
                 return [&pat](const U* s, int32_t n) {
                   auto r = std::search(std::make_reverse_iterator(s + n),
                                        std::make_reverse_iterator(s), pat.rbegin(), pat.rend());
                   return r.base() == s ? -1
                                        : static_cast<int32_t>(r.base() - s) -
                                              static_cast<int32_t>(pat.size());
                 };
               });
  contender<U>(exportName, false, "std_bmh_searcher_reverse",
               [](benchmark::State&, const std::vector<U>& pat) {
                 std::boyer_moore_horspool_searcher searcher(pat.rbegin(), pat.rend());
                 return [searcher, m = static_cast<int32_t>(pat.size())](const U* s, int32_t n) {
                   auto r = std::search(std::make_reverse_iterator(s + n),
                                        std::make_reverse_iterator(s), searcher);
                   return r.base() == s ? -1 : static_cast<int32_t>(r.base() - s) - m;
                 };
               });
  contender<U>(exportName, false, "string_view_rfind",
               [](benchmark::State&, const std::vector<U>& pat) {
                 return [&pat](const U* s, int32_t n) {
                   auto r = view(s, n).rfind(view(pat.data(), pat.size()));
                   return r == View<U>::npos ? -1 : static_cast<int32_t>(r);
                 };
               });
}

NUQ_BENCH_FAMILY(find) {
  contender<uint8_t>("Find_8u", true, "nuqch",
                     library<uint8_t>([] { return NUQ_EXPORT(nuqsFind_8u); }));
  contender<uint8_t>("Find_8u", true, "memmem",
                     [](benchmark::State&, const std::vector<uint8_t>& pat) {
                       return [&pat](const uint8_t* s, int32_t n) {
                         const void* p = memmem(s, static_cast<std::size_t>(n), pat.data(),
                                                pat.size());
                         return p ? static_cast<int32_t>(static_cast<const uint8_t*>(p) - s) : -1;
                       };
                     });
  forwardPeers<uint8_t>("Find_8u");

  contender<uint8_t>("FindRev_8u", false, "nuqch",
                     library<uint8_t>([] { return NUQ_EXPORT(nuqsFindRev_8u); }));
  backwardPeers<uint8_t>("FindRev_8u");

  contender<uint16_t>("Find_16u", true, "nuqch",
                      library<uint16_t>([] { return NUQ_EXPORT(nuqsFind_16u); }));
  forwardPeers<uint16_t>("Find_16u");

  contender<uint16_t>("FindRev_16u", false, "nuqch",
                      library<uint16_t>([] { return NUQ_EXPORT(nuqsFindRev_16u); }));
  backwardPeers<uint16_t>("FindRev_16u");
}

}  // namespace
}  // namespace nuqbench
