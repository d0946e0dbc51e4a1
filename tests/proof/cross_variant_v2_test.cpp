// The v2 module against the base-class module (nuqchm1, loaded from beside
// this program): seeded random calls of every export run on both, each in a
// fresh copy of the same arena, and status, outputs and every byte around
// them must be equal. The two modules share the frames and differ only in
// their kernels, so this catches a v2 kernel that strays from m1 even where
// the model itself were wrong (the differential test checks both against
// the model).
//
// A failure prints the seed, the call number and the call; rerun with
//   NUQ_SEED=<seed> NUQ_CALL=<n> nuqch_tests_v2 --gtest_filter=<the test's full name>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/module.h"
#include "model/calls.h"
#include "proof/proof_env.h"

namespace {

using nuqproof::Entry;

constexpr int64_t kRandomCalls = 2500;
// Every length up to here once, with random contents and alignments: each
// vector tail and every element loop below one vector.
constexpr int32_t kSweptLengths = 320;
constexpr int kMaxReportedFailures = 5;

std::string currentTest() {
  const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(t->test_suite_name()) + "." + t->name();
}

class CrossVariant : public ::testing::TestWithParam<const Entry*> {
 protected:
  // Runs calls first..last-1 of a stream, built by `make`; reports the
  // first few differences.
  template <class Make>
  void runCalls(uint64_t salt, int64_t count, Make make) {
    const Entry& e = *GetParam();
    void* v2 = nuqtest::moduleSymbolOrNull(e.name);
    void* m1 = nuqtest::baseModuleSymbolOrNull(e.name);
    if (!v2 || !m1) {
      if (nuqproof::kPartialExports) GTEST_SKIP() << e.name << " is not defined by both modules yet";
      FAIL() << e.name << " is missing from " << (v2 ? nuqtest::baseModuleFile() : nuqtest::moduleFile());
    }
    const uint64_t seed = nuqproof::baseSeed();
    const uint64_t stream = seed ^ nuqproof::hashName(e.name) ^ salt;
    const int64_t only = nuqproof::onlyCall();
    int failures = 0;
    for (int64_t k = only >= 0 ? only : 0; k < (only >= 0 ? only + 1 : count); ++k) {
      nuqproof::RandomChooser ch(nuqproof::mix(stream, static_cast<uint64_t>(k)));
      const nuqproof::Call c = make(ch, e, k);
      const std::string err = nuqproof::compareModules(c, m1, "m1", v2, "v2", /*withModel=*/false);
      if (err.empty()) continue;
      ADD_FAILURE() << err << "\n  call: " << c.describe() << "\n  replay: NUQ_SEED=0x" << std::hex
                    << seed << std::dec << " NUQ_CALL=" << k << " --gtest_filter=" << currentTest();
      if (++failures >= kMaxReportedFailures) break;
    }
  }
};

// Random calls as the differential test makes them (bad arguments and
// overlaps included), from a stream of their own.
TEST_P(CrossVariant, RandomCalls) {
  runCalls(0xC705ull, nuqproof::scaled(kRandomCalls),
           [](nuqproof::Chooser& ch, const Entry& e, int64_t) { return nuqproof::build(ch, e); });
}

// Valid calls at every length 0..kSweptLengths-1.
TEST_P(CrossVariant, EveryShortLength) {
  runCalls(0x1E46ull, kSweptLengths, [](nuqproof::Chooser& ch, const Entry& e, int64_t k) {
    nuqproof::BuildOptions opts;
    opts.allowBad = false;
    opts.length = static_cast<int32_t>(k);
    return nuqproof::build(ch, e, opts);
  });
}

// Valid calls at every pair of alignments modulo 32 of the first string and
// the others: a 256-bit load straddles a line at every offset.
TEST_P(CrossVariant, EveryPairOfAlignments) {
  runCalls(0xA132ull, 32 * 32, [](nuqproof::Chooser& ch, const Entry& e, int64_t k) {
    nuqproof::BuildOptions opts;
    opts.allowBad = false;
    opts.firstMod = static_cast<int>(k / 32);
    opts.otherMod = static_cast<int>(k % 32);
    opts.modulus = 32;
    return nuqproof::build(ch, e, opts);
  });
}

std::vector<const Entry*> allEntries() {
  std::vector<const Entry*> v;
  for (const Entry& e : nuqproof::entries()) v.push_back(&e);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Exports, CrossVariant, ::testing::ValuesIn(allEntries()),
                         [](const ::testing::TestParamInfo<const Entry*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
