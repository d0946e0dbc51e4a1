// The benchmark harness: the module under measurement, sizes, data, and the
// timed loops that every family file uses.
//
// The library is measured as its users call it: every module of the build
// (one per processor class) is loaded with the platform loader from the
// directory of the benchmark program, and each export is resolved by name
// when its benchmark runs. Each of the library's benchmarks is registered
// once per module, so that the modules and the peers run side by side in
// one program. A module whose processor class this processor cannot run is
// skipped with a message naming what it lacks; an export that a module does
// not have yet is reported as "not built" and skipped; the peers still run.
//
// Names: <family>/<export>/<case>/<contender>/<bytes>, with the library's
// export as contender "nuqch<code>" (nuqchm1, nuqchv2, and nuqchauto for
// the dispatcher nuqch) and each peer under
// its own name, all on the same data in the same process. Throughput is
// bytes per second of the string the call has to pass over (for searches,
// up to and including the match), so that the library and its peers are
// compared on equal work.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "nuqch.h"

namespace nuqbench {

// Sizes of the measured strings in bytes: 16 B to 16 MiB in powers of 4, so
// that the sweep crosses every cache level and the copy engine's thresholds
// (8 KiB and 16 KiB, streamed and paged).
inline constexpr int64_t kMinBytes = 16;
inline constexpr int64_t kMaxBytes = int64_t{16} << 20;
inline constexpr int kSizeFactor = 4;

// ---- The module -------------------------------------------------------------

// Address of an export of the module whose benchmark is running, or null
// when that module does not define it (the program stops if a module cannot
// be loaded).
void* exportAddress(const char* name);

template <class F>
F resolve(const char* name) {
  return reinterpret_cast<F>(exportAddress(name));
}

}  // namespace nuqbench

// The export as a pointer of its declared type (calling convention
// included), or null.
#define NUQ_EXPORT(name) (::nuqbench::resolve<decltype(&::name)>(#name))

namespace nuqbench {

// Skips the benchmark when the export is missing; true when it can run.
template <class F>
bool built(benchmark::State& state, F fn) {
  if (fn == nullptr) state.SkipWithError("not built");
  return fn != nullptr;
}

// The units as the character types of the C and C++ libraries' peers.
inline const char* chars(const uint8_t* s) { return reinterpret_cast<const char*>(s); }
inline char* chars(uint8_t* s) { return reinterpret_cast<char*>(s); }
inline const char16_t* chars(const uint16_t* s) { return reinterpret_cast<const char16_t*>(s); }
inline char16_t* chars(uint16_t* s) { return reinterpret_cast<char16_t*>(s); }

template <class U>
using View = std::basic_string_view<std::conditional_t<sizeof(U) == 1, char, char16_t>>;

template <class U>
View<U> view(const U* s, std::size_t n) {
  return View<U>(chars(s), n);
}

// Index of a hit in [s, s + n), or -1 for s + n.
template <class U>
int32_t indexOf(const U* s, std::size_t n, const U* hit) {
  return hit == s + n ? -1 : static_cast<int32_t>(hit - s);
}

// ---- Memory -----------------------------------------------------------------

// A zero-filled buffer of n elements whose first element lies on a 64-byte
// boundary (a cache line: every contender starts on the same footing), with
// one line of slack behind it for the terminated peers and offset views.
template <class U>
class Buffer {
 public:
  static constexpr std::size_t kAlign = 64;

  explicit Buffer(std::size_t n = 0) : n_(n) {
    std::size_t bytes = (n * sizeof(U) + 2 * kAlign) / kAlign * kAlign;
    p_ = static_cast<U*>(std::aligned_alloc(kAlign, bytes));
    if (p_ == nullptr) std::abort();
    std::memset(p_, 0, bytes);
  }
  explicit Buffer(std::span<const U> from) : Buffer(from.size()) {
    if (!from.empty()) std::memcpy(p_, from.data(), from.size_bytes());
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  Buffer(Buffer&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)) {}
  ~Buffer() { std::free(p_); }

  U* data() { return p_; }
  const U* data() const { return p_; }
  std::size_t size() const { return n_; }
  int32_t len() const { return static_cast<int32_t>(n_); }
  U& operator[](std::size_t i) { return p_[i]; }
  const U& operator[](std::size_t i) const { return p_[i]; }
  std::span<const U> span() const { return {p_, n_}; }

 private:
  U* p_ = nullptr;
  std::size_t n_ = 0;
};

// Elements of width U in a string of the given byte size.
template <class U>
constexpr std::size_t elems(int64_t bytes) {
  return static_cast<std::size_t>(bytes) / sizeof(U);
}

// ---- Data -------------------------------------------------------------------

// English-like text: words of a fixed list drawn by a seeded generator, with
// blanks, commas and full stops, sentences capitalised. It holds only
// letters (never q, x, z), blanks, ',' and '.'; the values below never occur
// in it, so a benchmark plants them where its case wants a match.
template <class U>
std::span<const U> englishText(std::size_t n);

// Words of English, Greek and Russian mixed, sentences capitalised, as
// 16-bit units; every letter has a one-to-one case mapping that the
// library's table and the current character database agree on.
std::span<const uint16_t> mixedScriptText(std::size_t n);

// Absent from both texts.
inline constexpr char kAbsent = '#';

// Sets of values that occur in neither text, for the set searches and trims;
// none is 0 (strcspn takes its set terminated) and none is 'T' or '.'.
// Narrow: the first `entries` of 64 byte values (ASCII punctuation, digits,
// q, x and z, control characters and bytes from 0x80 on), the first four
// "#@$*". Wide: the first 16 or all 64 of 64 units that mix ASCII
// punctuation with Cyrillic letters of other languages than Russian (their
// high byte 0x04 is frequent in the mixed-script text) and CJK ideographs of
// many high bytes, 16-bit only; the last of either is an ideograph.
template <class U>
std::span<const U> narrowSet(std::size_t entries);
std::span<const uint16_t> wideSet(std::size_t entries);

// The simple ASCII mappings the Latin peers use.
template <class U>
constexpr U asciiUpper(U c) {
  return static_cast<U>(static_cast<unsigned>(c - 'a') < 26u ? c - 0x20 : c);
}
template <class U>
constexpr U asciiLower(U c) {
  return static_cast<U>(static_cast<unsigned>(c - 'A') < 26u ? c + 0x20 : c);
}

// ---- Registration -----------------------------------------------------------

// Contenders are made when their benchmark runs, from the state: the
// library's makers resolve the export (skipping the benchmark when it is
// missing, see built()), the peers' makers just hand out the peer.
template <class F>
auto always(F f) {
  return [f](benchmark::State&) { return f; };
}

using Body = std::function<void(benchmark::State&, int64_t bytes)>;

// The contender name under which a family file adds the library's export;
// the harness registers it once per module, as "nuqch<code>".
inline constexpr const char* kLibrary = "nuqch";

// Registers one contender of one case at every size, from 16 B to 16 MiB.
void add(const std::string& family, const std::string& exportName, const std::string& caseName,
         const std::string& contender, Body body);

// Runs once before main, from each family file:
//   NUQ_BENCH_FAMILY(find_char) { add(...); ... }
#define NUQ_BENCH_FAMILY(family)                                  \
  static void registerFamily_##family();                          \
  [[maybe_unused]] static const bool registered_##family =        \
      (registerFamily_##family(), true);                          \
  static void registerFamily_##family()

// ---- Timed loops --------------------------------------------------------------

// Marks the benchmark as skipped because its contender answered wrongly;
// the program then ends with a failure status, so that the smoke run of the
// tests catches a wrong benchmark or a wrong export.
void rejectResult(benchmark::State& state);

// Calls call() once and lets accept() judge its result (a contender that
// answers wrongly is skipped, not timed), then times call() in the loop.
// Every call's result and its writes to memory are kept alive. Each
// iteration times a run of calls covering about kRunBytes with the steady
// clock (the benchmarks use manual time), so that the clock's own cost does
// not weigh on the short calls.
inline constexpr int64_t kRunBytes = 64 * 1024;

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class Call, class Accept>
void measure(benchmark::State& state, int64_t bytesPerCall, Call&& call, Accept&& accept) {
  if (!accept(call())) {
    rejectResult(state);
    return;
  }
  const int64_t run = std::max<int64_t>(1, kRunBytes / std::max<int64_t>(1, bytesPerCall));
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int64_t k = 0; k < run; ++k) {
      auto r = call();
      benchmark::DoNotOptimize(r);
      benchmark::ClobberMemory();
    }
    state.SetIterationTime(secondsSince(start));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * run * bytesPerCall);
}

// The accept() of a call whose result is known in advance.
template <class R>
auto equals(R expected) {
  return [expected](const auto& r) { return r == expected; };
}

// In-place calls whose work depends on what the previous call left (a
// trim, a Latin case mapping) run on a batch of copies of the same input,
// restored outside the timed part, so that the restore is not charged to
// the calls (only the calls are timed, so no pause of the timer, which
// costs about a microsecond, is charged either); a batch covers about
// kBatchBytes.
// call(U* buffer) returns a result for accept(result, buffer) to judge.
inline constexpr int64_t kBatchBytes = 64 * 1024;

template <class U, class Call, class Accept>
void measureInPlace(benchmark::State& state, int64_t bytesPerCall, std::span<const U> input,
                    Call&& call, Accept&& accept) {
  const std::size_t n = input.size();
  const std::size_t stride = (n + Buffer<U>::kAlign) / Buffer<U>::kAlign * Buffer<U>::kAlign;
  const int64_t batch = std::max<int64_t>(1, kBatchBytes / std::max<int64_t>(1, bytesPerCall));
  Buffer<U> copies(stride * static_cast<std::size_t>(batch));
  auto restore = [&] {
    for (int64_t b = 0; b < batch; ++b)
      std::memcpy(copies.data() + b * stride, input.data(), input.size_bytes());
  };
  restore();
  if (!accept(call(copies.data()), static_cast<const U*>(copies.data()))) {
    rejectResult(state);
    return;
  }
  for (auto _ : state) {
    restore();
    benchmark::ClobberMemory();
    const Clock::time_point start = Clock::now();
    for (int64_t b = 0; b < batch; ++b) {
      auto r = call(copies.data() + b * stride);
      benchmark::DoNotOptimize(r);
    }
    benchmark::ClobberMemory();
    state.SetIterationTime(secondsSince(start));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * batch * bytesPerCall);
}

}  // namespace nuqbench
