// The three hashes against the plain loop of each formula (what a caller
// would write; there is no library routine for these formulas).
//
// Case "text": English text, which holds no zero element, so that the
// multiply-by-33 hash runs to the end. Bytes count the string.
#include <vector>

#include "harness.h"

namespace nuqbench {
namespace {

constexpr const char* kFamily = "hash";

template <class U>
uint32_t shiftXor(const U* s, int32_t n) {
  uint32_t h = 0;
  for (int32_t i = 0; i < n; ++i) h = (h << 1) ^ s[i];
  return h;
}

template <class U>
uint32_t times31(const U* s, int32_t n) {
  uint32_t h = 0;
  for (int32_t i = 0; i < n; ++i) h = 31 * h + s[i];
  return h;
}

template <class U>
uint32_t times33Xor(const U* s, int32_t n) {
  uint32_t h = 5381;
  for (int32_t i = 0; i < n && s[i] != 0; ++i) h = (33 * h) ^ s[i];
  return h;
}

template <class U>
void contenders(const char* exportName, uint32_t (*loop)(const U*, int32_t), auto resolveExport) {
  auto body = [loop](auto makeHash) {
    return [=](benchmark::State& state, int64_t bytes) {
      auto hash = makeHash(state);
      if (state.error_occurred()) return;
      Buffer<U> text(englishText<U>(elems<U>(bytes)));
      const uint64_t want = loop(text.data(), text.len());
      measure(state, bytes, [&] { return hash(text.data(), text.len()); }, equals(want));
    };
  };
  add(kFamily, exportName, "text", "nuqch", body([resolveExport](benchmark::State& state) {
        auto f = resolveExport();
        built(state, f);
        return [f](const U* s, int32_t n) -> uint64_t {
          uint32_t h = 0;
          return f(s, n, &h) == nuqStatusOk ? h : UINT64_MAX;
        };
      }));
  add(kFamily, exportName, "text", "loop",
      body(always([loop](const U* s, int32_t n) -> uint64_t { return loop(s, n); })));
}

NUQ_BENCH_FAMILY(hash) {
  contenders<uint8_t>("Hash_8u32u", shiftXor<uint8_t>, [] { return NUQ_EXPORT(nuqsHash_8u32u); });
  contenders<uint16_t>("Hash_16u32u", shiftXor<uint16_t>,
                       [] { return NUQ_EXPORT(nuqsHash_16u32u); });
  contenders<uint8_t>("HashSJ2_8u32u", times31<uint8_t>,
                      [] { return NUQ_EXPORT(nuqsHashSJ2_8u32u); });
  contenders<uint16_t>("HashSJ2_16u32u", times31<uint16_t>,
                       [] { return NUQ_EXPORT(nuqsHashSJ2_16u32u); });
  contenders<uint8_t>("HashMSCS_8u32u", times33Xor<uint8_t>,
                      [] { return NUQ_EXPORT(nuqsHashMSCS_8u32u); });
  contenders<uint16_t>("HashMSCS_16u32u", times33Xor<uint16_t>,
                       [] { return NUQ_EXPORT(nuqsHashMSCS_16u32u); });
}

}  // namespace
}  // namespace nuqbench
