// The copy engine, reached as users reach it: a concatenation whose second
// string is empty is one engine copy of the first.
//
// Cases: "aligned", source and destination on cache lines; "src_offset",
// the source one element behind a cache line, so that the engine's
// alignment copies and, for 8-bit strings, its unaligned loads are used;
// "dst_above", the destination 192 bytes above the source modulo 4096,
// where a copy in ascending order makes its loads wait on its own stores
// (the low 12 address bits agree). The sizes cross the engine's thresholds
// (m1: 8 KiB non-temporal stores, 16 KiB block prefetch; v2: 10 MiB
// non-temporal stores). Bytes count one copy. Against memcpy, memmove and
// std::copy.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "copy_engine";

// make(state) gives int(const U* src, int32_t n, U* dst), 0 on success.
enum class Placement { aligned, srcOffset, dstAbove };

constexpr std::size_t kAliasPeriod = 4096;
constexpr std::size_t kDstAboveBytes = 192;

// make(state) gives int(const U* src, int32_t n, U* dst), 0 on success.
template <class U, class Make>
void contender(const char* exportName, const char* name, Make make) {
  const std::pair<Placement, const char*> cases[] = {
      {Placement::aligned, "aligned"}, {Placement::srcOffset, "src_offset"}, {Placement::dstAbove, "dst_above"}};
  for (const auto& [placement, caseName] : cases) {
    add(kFamily, exportName, caseName, name, [=](benchmark::State& state, int64_t bytes) {
      auto copy = make(state);
      if (state.error_occurred()) return;
      const std::size_t n = elems<U>(bytes);
      const std::size_t offset = placement == Placement::srcOffset ? 1 : 0;
      std::span<const U> text = englishText<U>(n);
      Buffer<U> src(n + 1);
      std::copy(text.begin(), text.end(), src.data() + offset);
      // Room to place the destination anywhere modulo kAliasPeriod.
      Buffer<U> dstBuf(n + (placement == Placement::dstAbove ? kAliasPeriod / sizeof(U) : 0));
      U* dst = dstBuf.data();
      if (placement == Placement::dstAbove) {
        const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
        const std::size_t want = (address(src.data()) + kDstAboveBytes) % kAliasPeriod;
        dst += (want - address(dst) % kAliasPeriod + kAliasPeriod) % kAliasPeriod / sizeof(U);
      }
      const U* from = src.data() + offset;
      measure(
          state, bytes, [&] { return copy(from, static_cast<int32_t>(n), dst); },
          [&](int r) { return r == 0 && std::equal(text.begin(), text.end(), dst); });
    });
  }
}

template <class U, class F>
auto library(F (*resolveExport)()) {
  return [resolveExport](benchmark::State& state) {
    auto f = resolveExport();
    built(state, f);
    return [f](const U* s, int32_t n, U* d) { return f(s, n, s, 0, d) == nuqStatusOk ? 0 : 1; };
  };
}

template <class U>
void peers(const char* exportName) {
  contender<U>(exportName, "memcpy", always([](const U* s, int32_t n, U* d) {
                 std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(U));
                 return 0;
               }));
  contender<U>(exportName, "memmove", always([](const U* s, int32_t n, U* d) {
                 std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(U));
                 return 0;
               }));
  contender<U>(exportName, "std_copy", always([](const U* s, int32_t n, U* d) {
                 std::copy(s, s + n, d);
                 return 0;
               }));
}

NUQ_BENCH_FAMILY(copy_engine) {
  contender<uint8_t>("Concat_8u", "nuqch", library<uint8_t>(+[] { return NUQ_EXPORT(nuqsConcat_8u); }));
  peers<uint8_t>("Concat_8u");
  contender<uint16_t>("Concat_16u", "nuqch",
                      library<uint16_t>(+[] { return NUQ_EXPORT(nuqsConcat_16u); }));
  peers<uint16_t>("Concat_16u");
}

}  // namespace
}  // namespace nuqbench
