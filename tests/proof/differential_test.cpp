// Seeded random calls of every export, library against model: statuses,
// outputs, every byte around each destination, the pointer arrays, and the
// x87 state after each call. A module built with partial exports may lack
// some exports: those are skipped; a complete module must have every one.
//
// A failure prints the seed, the call number and the call; rerun with
//   NUQ_SEED=<seed> NUQ_CALL=<n> nuqch_tests_m1 --gtest_filter=<the test's full name>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/module.h"
#include "model/calls.h"
#include "proof/proof_env.h"

namespace {

using nuqproof::Entry;

// Calls per export in the default run: enough to reach every path many
// times (each threshold length comes up in about one call in twenty), small
// enough for the whole run to stay within seconds, under wine too.
constexpr int64_t kCallsPerExport = 2500;
constexpr int kMaxReportedFailures = 5;

// The full name of the running test, for the replay line.
std::string currentTest() {
  const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(t->test_suite_name()) + "." + t->name();
}

class Differential : public ::testing::TestWithParam<const Entry*> {};

TEST_P(Differential, AgreesWithModel) {
  const Entry& e = *GetParam();
  NUQ_PROOF_EXPORT_OR_SKIP(lib, e.name);
  const uint64_t seed = nuqproof::baseSeed();
  const uint64_t stream = seed ^ nuqproof::hashName(e.name);
  const int64_t only = nuqproof::onlyCall();
  const int64_t calls = nuqproof::scaled(kCallsPerExport);
  int failures = 0;
  for (int64_t k = only >= 0 ? only : 0; k < (only >= 0 ? only + 1 : calls); ++k) {
    nuqproof::RandomChooser ch(nuqproof::mix(stream, static_cast<uint64_t>(k)));
    const nuqproof::Call c = nuqproof::build(ch, e);
    const std::string err = nuqproof::compareRuns(c, lib);
    if (err.empty()) continue;
    ADD_FAILURE() << err << "\n  call: " << c.describe() << "\n  replay: NUQ_SEED=0x" << std::hex
                  << seed << std::dec << " NUQ_CALL=" << k << " --gtest_filter=" << currentTest();
    if (++failures >= kMaxReportedFailures) break;
  }
}

// Every pair of alignments modulo 16: the first string (the source) at one,
// every other string (destinations, second sources, sets) at the other, with
// valid arguments and the usual random lengths and contents.
class DifferentialAlignment : public ::testing::TestWithParam<const Entry*> {};

TEST_P(DifferentialAlignment, EveryPairOfAlignments) {
  const Entry& e = *GetParam();
  NUQ_PROOF_EXPORT_OR_SKIP(lib, e.name);
  const uint64_t seed = nuqproof::baseSeed();
  const uint64_t stream = seed ^ nuqproof::hashName(e.name) ^ 0xA11Eull;
  const int64_t only = nuqproof::onlyCall();
  int failures = 0;
  for (int64_t k = only >= 0 ? only : 0; k < (only >= 0 ? only + 1 : 256); ++k) {
    nuqproof::RandomChooser ch(nuqproof::mix(stream, static_cast<uint64_t>(k)));
    nuqproof::BuildOptions opts;
    opts.allowBad = false;
    opts.firstMod = static_cast<int>(k / 16);
    opts.otherMod = static_cast<int>(k % 16);
    const nuqproof::Call c = nuqproof::build(ch, e, opts);
    const std::string err = nuqproof::compareRuns(c, lib);
    if (err.empty()) continue;
    ADD_FAILURE() << err << "\n  call: " << c.describe() << "\n  replay: NUQ_SEED=0x" << std::hex
                  << seed << std::dec << " NUQ_CALL=" << k << " --gtest_filter=" << currentTest();
    if (++failures >= kMaxReportedFailures) break;
  }
}

std::vector<const Entry*> allEntries() {
  std::vector<const Entry*> v;
  for (const Entry& e : nuqproof::entries()) v.push_back(&e);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Exports, Differential, ::testing::ValuesIn(allEntries()),
                         [](const ::testing::TestParamInfo<const Entry*>& info) {
                           return std::string(info.param->name);
                         });

INSTANTIATE_TEST_SUITE_P(Exports, DifferentialAlignment, ::testing::ValuesIn(allEntries()),
                         [](const ::testing::TestParamInfo<const Entry*>& info) {
                           return std::string(info.param->name);
                         });

// The one export that is not a string operation: a constant record, the same
// address every time, and the x87 state untouched.
TEST(DifferentialVersion, ConstantRecord) {
  void* lib = nuqtest::moduleSymbolOrNull("nuqchGetLibVersion");
  ASSERT_NE(lib, nullptr);
  const auto get = reinterpret_cast<decltype(&::nuqchGetLibVersion)>(lib);
  const NuqLibVersion* v = get();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(nuqtest::x87StackEmpty());
  EXPECT_EQ(get(), v);
  EXPECT_EQ(v->versionMajor, 4);
  EXPECT_EQ(v->versionMinor, 0);
  EXPECT_EQ(v->buildHigh, 19);
  EXPECT_EQ(v->buildLow, 14);
  EXPECT_EQ(std::string(v->cpuCode, 4), std::string(nuqtest::variantCode()) + std::string(2, '\0'));
  EXPECT_STREQ(v->moduleName, nuqtest::moduleRecordName());
  EXPECT_STREQ(v->versionText, "v4.0");
  EXPECT_STREQ(v->buildDateText, "Oct 13 2003");
}

// The table names every export but the version query once, in the byte-wise
// sorted order of the module definition: 65 string operations.
TEST(DifferentialTable, NamesEveryExportOnce) {
  const auto& t = nuqproof::entries();
  EXPECT_EQ(t.size() + 1, 66u);
  for (std::size_t i = 1; i < t.size(); ++i)
    EXPECT_LT(std::strcmp(t[i - 1].name, t[i].name), 0) << t[i].name;
}

}  // namespace
