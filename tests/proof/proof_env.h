// Settings of the proof tests from the environment, so that a failure
// replays and a long campaign needs no rebuild:
//   NUQ_SEED   base seed of every random call (decimal or 0x hex)
//   NUQ_CALL   run only this call number of each export (from a failure)
//   NUQ_SCALE  multiply the number of calls (e.g. 50 for a long run)
#pragma once

#include <cstdint>
#include <cstdlib>

#include "common/module.h"

namespace nuqproof {

constexpr uint64_t kDefaultSeed = 0x6E7571636820ull;

inline uint64_t baseSeed() {
  const char* s = std::getenv("NUQ_SEED");
  return s && *s ? std::strtoull(s, nullptr, 0) : kDefaultSeed;
}

// -1 when every call runs.
inline int64_t onlyCall() {
  const char* s = std::getenv("NUQ_CALL");
  return s && *s ? std::strtoll(s, nullptr, 0) : -1;
}

inline double scale() {
  const char* s = std::getenv("NUQ_SCALE");
  const double v = s && *s ? std::strtod(s, nullptr) : 1.0;
  return v > 0 ? v : 1.0;
}

inline int64_t scaled(int64_t n) { return static_cast<int64_t>(static_cast<double>(n) * scale()); }

// True in a build that links modules with only some of the exports.
constexpr bool kPartialExports = NUQ_TEST_PARTIAL_EXPORTS;

}  // namespace nuqproof

// The export `name` of the module, in `lib`: a module built with partial
// exports may lack it, and the test is then skipped; a complete module must
// have it.
#define NUQ_PROOF_EXPORT_OR_SKIP(lib, name)                                      \
  void* lib = ::nuqtest::moduleSymbolOrNull(name);                               \
  if (!lib) {                                                                    \
    if (::nuqproof::kPartialExports) GTEST_SKIP() << name << " is not defined by the module yet"; \
    FAIL() << "the module does not export " << name;                             \
  }

namespace nuqproof {

}  // namespace nuqproof
