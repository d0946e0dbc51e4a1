// The test program of a variant runs its tests only on a processor of that
// variant's class. Elsewhere each test is marked skipped as it starts, before
// its fixture's SetUp or body can reach the module's kernels, and the
// instructions that lack are named once at the start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cpu_class.h"

namespace {

class ProcessorClass : public ::testing::EmptyTestEventListener {
 public:
  void OnTestIterationStart(const ::testing::UnitTest&, int) override {
    if (runs()) return;
    std::printf("this processor lacks %s: the %s tests of %s are skipped\n", missing_, NUQ_TEST_VARIANT,
                NUQ_TEST_MODULE_FILE);
    std::fflush(stdout);
  }
  void OnTestStart(const ::testing::TestInfo&) override {
    if (runs()) return;
    GTEST_SKIP() << "this processor lacks " << missing_ << ", which the " NUQ_TEST_VARIANT " kernels use";
  }

 private:
  bool runs() {
    if (known_ == 0) known_ = nuqProcessorRuns(NUQ_TEST_VARIANT, missing_, sizeof missing_) == 0 ? -1 : 1;
    return known_ > 0;
  }
  int known_ = 0;  // 1 runs, -1 cannot, 0 not asked yet
  char missing_[128] = {};
};

[[maybe_unused]] const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessorClass);
  return true;
}();

}  // namespace
