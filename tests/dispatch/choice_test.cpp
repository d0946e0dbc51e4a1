// The dispatcher's choice as a table: the processor's answers to cpuid and
// xgetbv, and the variant they must give. v2 needs every one of its
// instructions and the system's saving of the 256-bit state; anything less
// is m1.
#include <gtest/gtest.h>

#include <cstring>

#include "common/module.h"
#include "cpu_class.h"
#include "dispatch/choice.h"

namespace {

using nuq::dispatch::chooseVariant;
using nuq::dispatch::ProcessorBits;
using nuq::dispatch::Variant;
namespace d = nuq::dispatch;

constexpr uint32_t kLeaf1 = d::kPopcnt | d::kOsxsave | d::kAvx;
constexpr uint32_t kLeaf7 = d::kAvx2 | d::kBmi1 | d::kBmi2;
constexpr ProcessorBits kFull = {7, kLeaf1, kLeaf7, d::kXcr0SseAvx | 1u};

struct Row {
  const char* what;
  ProcessorBits bits;
  Variant want;
};

const Row kRows[] = {
    {"everything", kFull, Variant::v2},
    {"more leaves and more state (AVX-512 saved too)", {0x16, kLeaf1 | 0xFFFF, kLeaf7 | (1u << 16), 0xE7}, Variant::v2},
    {"nothing", {0, 0, 0, 0}, Variant::m1},
    {"no POPCNT", {7, kLeaf1 & ~d::kPopcnt, kLeaf7, 7}, Variant::m1},
    {"no OSXSAVE", {7, kLeaf1 & ~d::kOsxsave, kLeaf7, 7}, Variant::m1},
    {"no AVX", {7, kLeaf1 & ~d::kAvx, kLeaf7, 7}, Variant::m1},
    {"no AVX2", {7, kLeaf1, kLeaf7 & ~d::kAvx2, 7}, Variant::m1},
    {"no BMI1", {7, kLeaf1, kLeaf7 & ~d::kBmi1, 7}, Variant::m1},
    {"no BMI2", {7, kLeaf1, kLeaf7 & ~d::kBmi2, 7}, Variant::m1},
    {"system saves no upper AVX state", {7, kLeaf1, kLeaf7, 0x3}, Variant::m1},
    {"system saves no SSE state", {7, kLeaf1, kLeaf7, 0x5}, Variant::m1},
    {"system saves only x87 state", {7, kLeaf1, kLeaf7, 0x1}, Variant::m1},
    {"leaf 7 beyond the highest leaf", {6, kLeaf1, kLeaf7, 7}, Variant::m1},
    {"instructions without the system's support", {7, d::kPopcnt | d::kAvx, kLeaf7, 0}, Variant::m1},
};

TEST(DispatchChoice, Table) {
  for (const Row& r : kRows)
    EXPECT_EQ(chooseVariant(r.bits), r.want) << r.what;
}

// The choice is a constant expression: nothing is computed at load time.
static_assert(chooseVariant(kFull) == Variant::v2);
static_assert(chooseVariant(ProcessorBits{}) == Variant::m1);

// This processor's answers give the variant that the test programs' own
// check of the processor classes expects, and the module reports it.
TEST(DispatchChoice, ThisProcessor) {
  const Variant v = chooseVariant(nuq::dispatch::readProcessor());
  const bool runsV2 = nuqProcessorRuns("v2", nullptr, 0) == 1;
  EXPECT_EQ(v, runsV2 ? Variant::v2 : Variant::m1);
  const NuqLibVersion* record = NUQ(nuqchGetLibVersion)();
  EXPECT_EQ(std::memcmp(record->cpuCode, runsV2 ? "v2\0" : "m1\0", 4), 0);
  EXPECT_STREQ(record->moduleName, nuqtest::moduleRecordName());
}

}  // namespace
