// Insert and remove against memcpy (copy forms) and memmove plus memcpy (in
// place), step by step as a caller would write them.
//
// Case "middle": the edited run is a quarter of the longer string and sits
// in the middle of it; insertion makes a string of the measured size from
// three quarters of it and the inserted quarter, removal takes a quarter
// out of a string of the measured size. Bytes count the longer string.
// The in-place calls run on restored copies (see measureInPlace).
#include <algorithm>
#include <cstring>
#include <vector>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "insert_remove";

// The string of the measured size (n elements) and its edits: it is made
// of the source (its first n - k elements, k = n / 4) with the run (its
// last k elements) inserted at pos; removal takes the run back out.
template <class U>
struct Edit {
  std::vector<U> whole;   // the longer string
  std::vector<U> source;  // the shorter string
  std::vector<U> run;     // the k elements inserted or removed
  int32_t pos, k;
};

template <class U>
Edit<U> makeEdit(int64_t bytes) {
  std::span<const U> text = englishText<U>(elems<U>(bytes));
  const int32_t n = static_cast<int32_t>(text.size()), k = n / 4, pos = (n - k) / 2;
  Edit<U> e;
  e.whole.assign(text.begin(), text.end());
  e.run.assign(text.begin() + pos, text.begin() + pos + k);
  e.source.assign(text.begin(), text.begin() + pos);
  e.source.insert(e.source.end(), text.begin() + pos + k, text.end());
  e.pos = pos;
  e.k = k;
  return e;
}

template <class U>
U* put(const U* s, std::size_t n, U* d) {
  std::memcpy(d, s, n * sizeof(U));
  return d + n;
}

// ---- Insert ---------------------------------------------------------------------

// Copy: make(state) gives int(const U* src, int32_t n, const U* ins,
// int32_t k, U* dst, int32_t pos).
template <class U, class Make>
void insertCopy(const char* exportName, const char* name, Make make) {
  add(kFamily, exportName, "middle", name, [=](benchmark::State& state, int64_t bytes) {
    auto insert = make(state);
    if (state.error_occurred()) return;
    Edit<U> e = makeEdit<U>(bytes);
    Buffer<U> src(std::span<const U>(e.source)), ins(std::span<const U>(e.run));
    Buffer<U> dst(e.whole.size());
    measure(
        state, bytes,
        [&] { return insert(src.data(), src.len(), ins.data(), ins.len(), dst.data(), e.pos); },
        [&](int r) { return r == 0 && std::equal(e.whole.begin(), e.whole.end(), dst.data()); });
  });
}

// In place: make(state) gives int32_t(const U* ins, int32_t k, U* str,
// int32_t len, int32_t pos), the new length or -1.
template <class U, class Make>
void insertInPlace(const char* exportName, const char* name, Make make) {
  add(kFamily, exportName, "middle", name, [=](benchmark::State& state, int64_t bytes) {
    auto insert = make(state);
    if (state.error_occurred()) return;
    Edit<U> e = makeEdit<U>(bytes);
    Buffer<U> ins(std::span<const U>(e.run));
    // The buffer holds the source and room for the run behind it.
    std::vector<U> start = e.source;
    start.resize(e.whole.size(), U(0));
    const int32_t len = static_cast<int32_t>(e.source.size());
    measureInPlace<U>(
        state, bytes, std::span<const U>(start),
        [&](U* s) { return insert(ins.data(), ins.len(), s, len, e.pos); },
        [&](int32_t r, const U* s) {
          return r == static_cast<int32_t>(e.whole.size()) &&
                 std::equal(e.whole.begin(), e.whole.end(), s);
        });
  });
}

// ---- Remove ---------------------------------------------------------------------

// Copy: make(state) gives int(const U* src, int32_t n, U* dst, int32_t pos, int32_t k).
template <class U, class Make>
void removeCopy(const char* exportName, const char* name, Make make) {
  add(kFamily, exportName, "middle", name, [=](benchmark::State& state, int64_t bytes) {
    auto remove = make(state);
    if (state.error_occurred()) return;
    Edit<U> e = makeEdit<U>(bytes);
    Buffer<U> src(std::span<const U>(e.whole));
    Buffer<U> dst(e.source.size());
    measure(
        state, bytes, [&] { return remove(src.data(), src.len(), dst.data(), e.pos, e.k); },
        [&](int r) { return r == 0 && std::equal(e.source.begin(), e.source.end(), dst.data()); });
  });
}

// In place: make(state) gives int32_t(U* str, int32_t len, int32_t pos,
// int32_t k), the new length or -1.
template <class U, class Make>
void removeInPlace(const char* exportName, const char* name, Make make) {
  add(kFamily, exportName, "middle", name, [=](benchmark::State& state, int64_t bytes) {
    auto remove = make(state);
    if (state.error_occurred()) return;
    Edit<U> e = makeEdit<U>(bytes);
    const int32_t len = static_cast<int32_t>(e.whole.size());
    measureInPlace<U>(
        state, bytes, std::span<const U>(e.whole), [&](U* s) { return remove(s, len, e.pos, e.k); },
        [&](int32_t r, const U* s) {
          return r == static_cast<int32_t>(e.source.size()) &&
                 std::equal(e.source.begin(), e.source.end(), s);
        });
  });
}

// ---- The library and the peers -----------------------------------------------------

template <class U>
void peers(const char* ins, const char* insI, const char* rem, const char* remI) {
  insertCopy<U>(ins, "memcpy",
                always([](const U* s, int32_t n, const U* in, int32_t k, U* d, int32_t pos) {
                  d = put(s, pos, d);
                  d = put(in, k, d);
                  put(s + pos, n - pos, d);
                  return 0;
                }));
  insertInPlace<U>(insI, "memmove_memcpy",
                   always([](const U* in, int32_t k, U* s, int32_t len, int32_t pos) {
                     std::memmove(s + pos + k, s + pos, static_cast<std::size_t>(len - pos) * sizeof(U));
                     put(in, k, s + pos);
                     return len + k;
                   }));
  removeCopy<U>(rem, "memcpy", always([](const U* s, int32_t n, U* d, int32_t pos, int32_t k) {
                  put(s + pos + k, n - pos - k, put(s, pos, d));
                  return 0;
                }));
  removeInPlace<U>(remI, "memmove", always([](U* s, int32_t len, int32_t pos, int32_t k) {
                     std::memmove(s + pos, s + pos + k,
                                  static_cast<std::size_t>(len - pos - k) * sizeof(U));
                     return len - k;
                   }));
}

template <class U>
void library(auto fIns, auto fInsI, auto fRem, auto fRemI, const char* ins, const char* insI,
             const char* rem, const char* remI) {
  insertCopy<U>(ins, "nuqch", [fIns](benchmark::State& state) {
    auto f = fIns();
    built(state, f);
    return [f](const U* s, int32_t n, const U* in, int32_t k, U* d, int32_t pos) {
      return f(s, n, in, k, d, pos) == nuqStatusOk ? 0 : 1;
    };
  });
  insertInPlace<U>(insI, "nuqch", [fInsI](benchmark::State& state) {
    auto f = fInsI();
    built(state, f);
    return [f](const U* in, int32_t k, U* s, int32_t len, int32_t pos) {
      return f(in, k, s, &len, pos) == nuqStatusOk ? len : -1;
    };
  });
  removeCopy<U>(rem, "nuqch", [fRem](benchmark::State& state) {
    auto f = fRem();
    built(state, f);
    return [f](const U* s, int32_t n, U* d, int32_t pos, int32_t k) {
      return f(s, n, d, pos, k) == nuqStatusOk ? 0 : 1;
    };
  });
  removeInPlace<U>(remI, "nuqch", [fRemI](benchmark::State& state) {
    auto f = fRemI();
    built(state, f);
    return [f](U* s, int32_t len, int32_t pos, int32_t k) {
      return f(s, &len, pos, k) == nuqStatusOk ? len : -1;
    };
  });
  peers<U>(ins, insI, rem, remI);
}

NUQ_BENCH_FAMILY(insert_remove) {
  library<uint8_t>(+[] { return NUQ_EXPORT(nuqsInsert_8u); },
                   +[] { return NUQ_EXPORT(nuqsInsert_8u_I); },
                   +[] { return NUQ_EXPORT(nuqsRemove_8u); },
                   +[] { return NUQ_EXPORT(nuqsRemove_8u_I); }, "Insert_8u", "Insert_8u_I",
                   "Remove_8u", "Remove_8u_I");
  library<uint16_t>(+[] { return NUQ_EXPORT(nuqsInsert_16u); },
                    +[] { return NUQ_EXPORT(nuqsInsert_16u_I); },
                    +[] { return NUQ_EXPORT(nuqsRemove_16u); },
                    +[] { return NUQ_EXPORT(nuqsRemove_16u_I); }, "Insert_16u", "Insert_16u_I",
                    "Remove_16u", "Remove_16u_I");
}

}  // namespace
}  // namespace nuqbench
