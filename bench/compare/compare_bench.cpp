// Ordinal comparison and equality against memcmp, std::mismatch,
// std::equal and the string views' compare.
//
// Case "last_differs": two copies of the same text, both starting on a
// cache line, that differ only in their last element, so that every
// contender passes over the whole string. Bytes count one string.
#include <algorithm>
#include <cstring>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "compare";

template <class U>
struct Pair {
  Buffer<U> first, second;
};

// first ends in 'a', second in 'b': first < second.
template <class U>
Pair<U> makePair(int64_t bytes) {
  std::span<const U> text = englishText<U>(elems<U>(bytes));
  Pair<U> p{Buffer<U>(text), Buffer<U>(text)};
  p.first[text.size() - 1] = 'a';
  p.second[text.size() - 1] = 'b';
  return p;
}

int sign(int64_t v) { return (v > 0) - (v < 0); }

// make(state) gives int64_t(const U* a, const U* b, int32_t n); accept
// judges that result (INT64_MIN marks a failed status).
template <class U, class Make, class Accept>
void contender(const char* exportName, const char* name, Make make, Accept accept) {
  add(kFamily, exportName, "last_differs", name, [=](benchmark::State& state, int64_t bytes) {
    auto cmp = make(state);
    if (state.error_occurred()) return;
    Pair<U> p = makePair<U>(bytes);
    measure(state, bytes, [&] { return cmp(p.first.data(), p.second.data(), p.first.len()); },
            accept);
  });
}

// Compare answers first[i] - second[i] = 'a' - 'b'; the peers answer with
// a sign only.
auto exactly(int64_t v) { return [v](int64_t r) { return r == v; }; }
auto negative() { return [](int64_t r) { return r != INT64_MIN && sign(r) < 0; }; }

template <class U, class F>
auto library(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* a, const U* b, int32_t n) -> int64_t {
      int32_t r = -2;
      return f(a, b, n, &r) == nuqStatusOk ? r : INT64_MIN;
    };
  };
}

template <class U>
void comparePeers(const char* exportName) {
  if constexpr (sizeof(U) == 1) {
    // memcmp orders bytes, which for 16-bit units is not their order.
    contender<U>(exportName, "memcmp", always([](const U* a, const U* b, int32_t n) -> int64_t {
                   return std::memcmp(a, b, static_cast<std::size_t>(n));
                 }),
                 negative());
  }
  contender<U>(exportName, "std_mismatch", always([](const U* a, const U* b, int32_t n) -> int64_t {
                 auto [i, j] = std::mismatch(a, a + n, b);
                 return i == a + n ? 0 : int64_t{*i} - int64_t{*j};
               }),
               negative());
  contender<U>(exportName, "string_view_compare",
               always([](const U* a, const U* b, int32_t n) -> int64_t {
                 return view(a, n).compare(view(b, n));
               }),
               negative());
}

// Equal answers 1 for equal strings and 0 otherwise: here 0.
template <class U>
void equalPeers(const char* exportName) {
  contender<U>(exportName, "memcmp", always([](const U* a, const U* b, int32_t n) -> int64_t {
                 return std::memcmp(a, b, static_cast<std::size_t>(n) * sizeof(U)) == 0;
               }),
               exactly(0));
  contender<U>(exportName, "std_equal", always([](const U* a, const U* b, int32_t n) -> int64_t {
                 return std::equal(a, a + n, b);
               }),
               exactly(0));
  contender<U>(exportName, "string_view_equal",
               always([](const U* a, const U* b, int32_t n) -> int64_t {
                 return view(a, n) == view(b, n);
               }),
               exactly(0));
}

NUQ_BENCH_FAMILY(compare) {
  contender<uint8_t>("Compare_8u", "nuqch",
                     library<uint8_t>(+[] { return NUQ_EXPORT(nuqsCompare_8u); }),
                     exactly('a' - 'b'));
  comparePeers<uint8_t>("Compare_8u");
  contender<uint16_t>("Compare_16u", "nuqch",
                      library<uint16_t>(+[] { return NUQ_EXPORT(nuqsCompare_16u); }),
                      exactly('a' - 'b'));
  comparePeers<uint16_t>("Compare_16u");

  contender<uint8_t>("Equal_8u", "nuqch",
                     library<uint8_t>(+[] { return NUQ_EXPORT(nuqsEqual_8u); }), exactly(0));
  equalPeers<uint8_t>("Equal_8u");
  contender<uint16_t>("Equal_16u", "nuqch",
                      library<uint16_t>(+[] { return NUQ_EXPORT(nuqsEqual_16u); }), exactly(0));
  equalPeers<uint16_t>("Equal_16u");
}

}  // namespace
}  // namespace nuqbench
