// The dispatcher's choice as a table: the processor's answers to cpuid and
// xgetbv, and the variant they must give. v2 needs every one of its
// instructions and the system's saving of the 256-bit state; s4 every one of
// the 128-bit instructions up to SSE4.2 and popcnt; anything less is m1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/module.h"
#include "cpu_class.h"
#include "dispatch/choice.h"

namespace {

using nuq::dispatch::chooseVariant;
using nuq::dispatch::ProcessorBits;
using nuq::dispatch::Variant;
namespace d = nuq::dispatch;

// A processor of each class: s4's 128-bit instructions up to SSE4.2 and
// popcnt; v2 adds AVX2, BMI1, BMI2 and the system's saving of the 256-bit
// state.
constexpr uint32_t kEdx = d::kMmx | d::kSse | d::kSse2;
constexpr uint32_t kS4Ecx = d::kSse3 | d::kSsse3 | d::kSse41 | d::kSse42 | d::kPopcnt;
constexpr uint32_t kLeaf1 = kS4Ecx | d::kOsxsave | d::kAvx;
constexpr uint32_t kLeaf7 = d::kAvx2 | d::kBmi1 | d::kBmi2;
constexpr ProcessorBits kFull = {7, kLeaf1, kLeaf7, d::kXcr0SseAvx | 1u, kEdx};
// An SSE4.2 processor without AVX (a Silvermont Atom, a Westmere): leaf 7
// without AVX2, no XCR0.
constexpr ProcessorBits kS4 = {0xB, kS4Ecx, 0, 0, kEdx};

struct Row {
  const char* what;
  ProcessorBits bits;
  Variant want;
};

const Row kRows[] = {
    {"everything", kFull, Variant::v2},
    {"more leaves and more state (AVX-512 saved too)", {0x16, kLeaf1 | 0xFFFF, kLeaf7 | (1u << 16), 0xE7, ~0u}, Variant::v2},
    {"nothing", {0, 0, 0, 0, 0}, Variant::m1},
    {"leaf 1 beyond the highest leaf", {0, kLeaf1, kLeaf7, 7, kEdx}, Variant::m1},
    {"no POPCNT", {7, kLeaf1 & ~d::kPopcnt, kLeaf7, 7, kEdx}, Variant::m1},
    {"no OSXSAVE", {7, kLeaf1 & ~d::kOsxsave, kLeaf7, 7, kEdx}, Variant::s4},
    {"no AVX", {7, kLeaf1 & ~d::kAvx, kLeaf7, 7, kEdx}, Variant::s4},
    {"no AVX2", {7, kLeaf1, kLeaf7 & ~d::kAvx2, 7, kEdx}, Variant::s4},
    {"no BMI1", {7, kLeaf1, kLeaf7 & ~d::kBmi1, 7, kEdx}, Variant::s4},
    {"no BMI2", {7, kLeaf1, kLeaf7 & ~d::kBmi2, 7, kEdx}, Variant::s4},
    {"system saves no upper AVX state", {7, kLeaf1, kLeaf7, 0x3, kEdx}, Variant::s4},
    {"system saves no SSE state", {7, kLeaf1, kLeaf7, 0x5, kEdx}, Variant::s4},
    {"system saves only x87 state", {7, kLeaf1, kLeaf7, 0x1, kEdx}, Variant::s4},
    {"leaf 7 beyond the highest leaf", {6, kLeaf1, kLeaf7, 7, kEdx}, Variant::s4},
    {"instructions without the system's support", {7, kS4Ecx | d::kAvx, kLeaf7, 0, kEdx}, Variant::s4},
    {"SSE4.2 processor", kS4, Variant::s4},
    {"SSE4.2 processor without POPCNT", {0xB, kS4Ecx & ~d::kPopcnt, 0, 0, kEdx}, Variant::m1},
    {"SSE4.1 processor (Penryn)", {0xA, kS4Ecx & ~(d::kSse42 | d::kPopcnt), 0, 0, kEdx}, Variant::m1},
    {"no SSSE3", {0xB, kS4Ecx & ~d::kSsse3, 0, 0, kEdx}, Variant::m1},
    {"no SSE3", {0xB, kS4Ecx & ~d::kSse3, 0, 0, kEdx}, Variant::m1},
    {"no SSE2", {0xB, kS4Ecx, 0, 0, kEdx & ~d::kSse2}, Variant::m1},
    {"no MMX", {0xB, kS4Ecx, 0, 0, kEdx & ~d::kMmx}, Variant::m1},
    {"AVX2 without SSE4.1 reported", {7, kLeaf1 & ~d::kSse41, kLeaf7, 7, kEdx}, Variant::v2},
};

TEST(DispatchChoice, Table) {
  for (const Row& r : kRows)
    EXPECT_EQ(chooseVariant(r.bits), r.want) << r.what;
}

// The choice is a constant expression: nothing is computed at load time.
static_assert(chooseVariant(kFull) == Variant::v2);
static_assert(chooseVariant(kS4) == Variant::s4);
static_assert(chooseVariant(ProcessorBits{}) == Variant::m1);

// This processor's answers give the variant that the test programs' own
// check of the processor classes expects, and the module reports it.
TEST(DispatchChoice, ThisProcessor) {
  const Variant v = chooseVariant(nuq::dispatch::readProcessor());
  const std::string best = nuqBestClass();
  EXPECT_EQ(v, best == "v2" ? Variant::v2 : best == "s4" ? Variant::s4 : Variant::m1);
  const NuqLibVersion* record = NUQ(nuqchGetLibVersion)();
  EXPECT_EQ(std::string(record->cpuCode, strnlen(record->cpuCode, 4)), best);
  EXPECT_STREQ(record->moduleName, nuqtest::moduleRecordName());
}

}  // namespace
