// The module of each vector class (s4, v2: this program's) against the
// base-class module (nuqchm1), the module of every vector class below it in
// the class description that this processor runs (the v2 program checks v2
// against s4 too) and the model, all loaded from beside this program: seeded
// random calls of every export run on each, in a fresh copy of the same
// arena, and status, outputs and every byte around them must be equal. The
// modules share the frames and differ only in their kernels, so this
// catches a vector kernel that strays from m1, or from the other class's
// compile of the same vector source, even where the model itself were
// wrong; the sweeps over every short length and every pair of alignments
// reach each class's block boundaries and short paths.
//
// A failure prints the seed, the call number and the call; rerun with
//   NUQ_SEED=<seed> NUQ_CALL=<n> nuqch_tests_<class> --gtest_filter=<the test's full name>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/module.h"
#include "model/calls.h"
#include "proof/cross_variant_modules.h"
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

// The modules this program compares, the base first and its own last: the
// handles of the vector classes below its own that this processor runs.
struct Peers {
  std::vector<std::pair<std::string, void*>> handles;
};

const Peers& peers() {
  static const Peers p = [] {
    Peers out;
    const std::string own = nuqtest::variantCode();
    for (int i = 1; i < nuqproof::kProcessorClassCount; ++i) {
      const nuqproof::ProcessorClass& k = nuqproof::kProcessorClasses[i];
      if (own == k.code) break;
      if (!k.vector || !nuqproof::processorRuns(k.code)) continue;
      out.handles.emplace_back(k.code,
                               nuqproof::loadBeside(nuqproof::classModuleFile(nuqtest::baseModuleFile(), k.code)));
    }
    return out;
  }();
  return p;
}

class CrossVariant : public ::testing::TestWithParam<const Entry*> {
 protected:
  // Runs calls first..last-1 of a stream, built by `make`; reports the
  // first few differences.
  template <class Make>
  void runCalls(uint64_t salt, int64_t count, Make make) {
    const Entry& e = *GetParam();
    std::vector<nuqproof::Contender> all;
    all.push_back({nuqproof::kProcessorClasses[0].code, nuqtest::baseModuleSymbolOrNull(e.name)});
    for (const auto& [code, handle] : peers().handles) all.push_back({code, nuqproof::symbolIn(handle, e.name)});
    all.push_back({nuqtest::variantCode(), nuqtest::moduleSymbolOrNull(e.name)});
    for (const nuqproof::Contender& k : all) {
      if (k.fn) continue;
      if (nuqproof::kPartialExports) GTEST_SKIP() << e.name << " is not defined by every module yet";
      FAIL() << e.name << " is missing from the " << k.name << " module";
    }
    const uint64_t seed = nuqproof::baseSeed();
    const uint64_t stream = seed ^ nuqproof::hashName(e.name) ^ salt;
    const int64_t only = nuqproof::onlyCall();
    int failures = 0;
    for (int64_t k = only >= 0 ? only : 0; k < (only >= 0 ? only + 1 : count); ++k) {
      nuqproof::RandomChooser ch(nuqproof::mix(stream, static_cast<uint64_t>(k)));
      const nuqproof::Call c = make(ch, e, k);
      const std::string err = nuqproof::compareAll(c, all);
      if (err.empty()) continue;
      ADD_FAILURE() << err << "\n  call: " << c.describe() << "\n  replay: NUQ_SEED=0x" << std::hex
                    << seed << std::dec << " NUQ_CALL=" << k << " nuqch_tests_" << nuqtest::variantCode()
                    << " --gtest_filter=" << currentTest();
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

// Valid calls at every pair of alignments of the first string modulo 64
// (a cache line, two v2 blocks, four s4 blocks) and of the others modulo 32
// (a v2 block, two s4 blocks): a 128- or 256-bit load straddles a line at
// every offset, and every offset of one string against the other's blocks.
constexpr int kFirstModulus = 64;
constexpr int kOtherModulus = 32;
TEST_P(CrossVariant, EveryPairOfAlignments) {
  runCalls(0xA132ull, kFirstModulus * kOtherModulus, [](nuqproof::Chooser& ch, const Entry& e, int64_t k) {
    nuqproof::BuildOptions opts;
    opts.allowBad = false;
    opts.firstMod = static_cast<int>(k / kOtherModulus);
    opts.otherMod = static_cast<int>(k % kOtherModulus);
    opts.modulus = kFirstModulus;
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
