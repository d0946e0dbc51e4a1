// Split at a delimiter against the loops a caller writes: memchr and memcpy
// (8-bit), std::find and std::copy, the string view's find and memcpy.
//
// Case "words": an English text cut at its blanks into words (five
// elements on average), each into a destination of exactly its size; the
// destinations lie side by side in one buffer. The capacities are restored
// from a master copy inside every timed call, by every contender alike.
// Bytes count the source.
#include <algorithm>
#include <cstring>
#include <vector>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "split";

constexpr char kDelimiter = ' ';

template <class U>
struct Pieces {
  Buffer<U> source;
  Buffer<U> out;             // the destinations, side by side
  std::vector<U*> dsts;
  std::vector<int32_t> capacities;
  std::vector<int32_t> lens;  // what each call works on
  std::vector<U> want;        // out as a correct split leaves it
};

template <class U>
Pieces<U> cut(int64_t bytes) {
  const std::size_t n = elems<U>(bytes);
  Pieces<U> p{Buffer<U>(englishText<U>(n)), Buffer<U>(n), {}, {}, {}, std::vector<U>(n, U(0))};
  // A delimiter in the last place would end the last word without
  // starting another one: keep the count of pieces plain.
  p.source[n - 1] = '.';
  std::size_t start = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    if (i == n || p.source[i] == U(kDelimiter)) {
      p.dsts.push_back(p.out.data() + start);
      p.capacities.push_back(static_cast<int32_t>(i - start));
      std::copy(p.source.data() + start, p.source.data() + i, p.want.begin() + start);
      start = i + 1;
    }
  }
  p.lens = p.capacities;
  return p;
}

// make(state) gives int32_t(const U* src, int32_t n, U delimiter, U* const*
// dsts, int32_t* lens, int32_t count): the number of pieces, -1 on failure.
template <class U, class Make>
void contender(const char* exportName, const char* name, Make make) {
  add(kFamily, exportName, "words", name, [=](benchmark::State& state, int64_t bytes) {
    auto split = make(state);
    if (state.error_occurred()) return;
    Pieces<U> p = cut<U>(bytes);
    const int32_t count = static_cast<int32_t>(p.dsts.size());
    const std::size_t lensBytes = p.capacities.size() * sizeof(int32_t);
    measure(
        state, bytes,
        [&] {
          std::memcpy(p.lens.data(), p.capacities.data(), lensBytes);
          return split(p.source.data(), p.source.len(), U(kDelimiter), p.dsts.data(),
                       p.lens.data(), count);
        },
        [&](int32_t r) {
          return r == count && p.lens == p.capacities &&
                 std::equal(p.want.begin(), p.want.end(), p.out.data());
        });
  });
}

// The split loop of a caller, with find(s, n, c) giving the index of the
// next delimiter or n, and copy(s, n, d).
template <class U, class Find, class Copy>
int32_t splitLoop(const U* s, int32_t n, U c, U* const* dsts, int32_t* lens, int32_t count,
                  Find find, Copy copy) {
  int32_t i = 0, at = 0;
  while (at < n && i < count) {
    int32_t end = at + find(s + at, n - at, c);
    int32_t len = std::min(end - at, lens[i]);
    copy(s + at, len, dsts[i]);
    lens[i++] = len;
    at = end + 1;
  }
  return i;
}

template <class U>
void copyBytes(const U* s, int32_t n, U* d) {
  std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(U));
}

template <class U>
void peers(const char* exportName) {
  if constexpr (sizeof(U) == 1) {
    contender<U>(exportName, "memchr_memcpy",
                 always([](const U* s, int32_t n, U c, U* const* d, int32_t* l, int32_t k) {
                   auto find = [](const U* p, int32_t m, U v) {
                     const void* hit = std::memchr(p, v, static_cast<std::size_t>(m));
                     return hit ? static_cast<int32_t>(static_cast<const U*>(hit) - p) : m;
                   };
                   return splitLoop<U>(s, n, c, d, l, k, find, copyBytes<U>);
                 }));
  }
  contender<U>(exportName, "std_find_copy",
               always([](const U* s, int32_t n, U c, U* const* d, int32_t* l, int32_t k) {
                 auto find = [](const U* p, int32_t m, U v) {
                   return static_cast<int32_t>(std::find(p, p + m, v) - p);
                 };
                 auto copy = [](const U* p, int32_t m, U* o) { std::copy(p, p + m, o); };
                 return splitLoop<U>(s, n, c, d, l, k, find, copy);
               }));
  contender<U>(exportName, "string_view_find_memcpy",
               always([](const U* s, int32_t n, U c, U* const* d, int32_t* l, int32_t k) {
                 auto find = [](const U* p, int32_t m, U v) {
                   std::size_t r = view(p, m).find(static_cast<typename View<U>::value_type>(v));
                   return r == View<U>::npos ? m : static_cast<int32_t>(r);
                 };
                 return splitLoop<U>(s, n, c, d, l, k, find, copyBytes<U>);
               }));
}

template <class U>
void all(const char* exportName, auto resolveExport) {
  contender<U>(exportName, "nuqch", [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* s, int32_t n, U c, U* const* d, int32_t* l, int32_t k) {
      return f(s, n, c, d, l, &k) == nuqStatusOk ? k : -1;
    };
  });
  peers<U>(exportName);
}

NUQ_BENCH_FAMILY(split) {
  all<uint8_t>("SplitC_8u_D2L", [] { return NUQ_EXPORT(nuqsSplitC_8u_D2L); });
  all<uint16_t>("SplitC_16u_D2L", [] { return NUQ_EXPORT(nuqsSplitC_16u_D2L); });
}

}  // namespace
}  // namespace nuqbench
