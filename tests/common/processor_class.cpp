// The test program of a variant runs only on a processor of that variant's
// class: elsewhere every test is skipped, with the instructions that lack
// named once, before any test touches the module's kernels.
#include <gtest/gtest.h>

#include "cpu_class.h"

namespace {

class ProcessorClass : public ::testing::Environment {
 public:
  void SetUp() override {
    char missing[128];
    if (nuqProcessorRuns(NUQ_TEST_VARIANT, missing, sizeof missing) == 0)
      GTEST_SKIP() << "this processor cannot run the " NUQ_TEST_VARIANT " kernels (lacks " << missing
                   << "): every test of " << NUQ_TEST_MODULE_FILE << " skipped";
  }
};

[[maybe_unused]] ::testing::Environment* const kProcessorClass =
    ::testing::AddGlobalTestEnvironment(new ProcessorClass);

}  // namespace
