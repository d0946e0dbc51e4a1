// Which variant the dispatcher runs: the best processor class (the last of
// frame/processor_classes.h) whose needs the processor and the operating
// system meet, the base class elsewhere. The decision is a pure function of
// the processor's answers to cpuid and xgetbv, so that a table of answers
// can test it; readProcessor() asks the processor itself (instructions
// only, no system call).
#pragma once

#include <cstdint>

#include "frame/processor_classes.h"

namespace nuq::dispatch {

#define NUQ_CHOICE_ENUM(code, kernels, lanes, flags, needs) code,
enum class Variant { NUQ_PROCESSOR_CLASSES(NUQ_CHOICE_ENUM) };
#undef NUQ_CHOICE_ENUM

using ProcessorBits = NuqProcessorBits;

// What each class needs, in the order of Variant.
#define NUQ_CHOICE_NEEDS(code, kernels, lanes, flags, needs) (needs),
inline constexpr int kClassNeeds[] = {NUQ_PROCESSOR_CLASSES(NUQ_CHOICE_NEEDS)};
#undef NUQ_CHOICE_NEEDS
inline constexpr int kClassCount = sizeof kClassNeeds / sizeof kClassNeeds[0];

// cpuid leaf 1, ecx.
inline constexpr uint32_t kSse3 = 1u << 0;
inline constexpr uint32_t kSsse3 = 1u << 9;
inline constexpr uint32_t kSse41 = 1u << 19;
inline constexpr uint32_t kSse42 = 1u << 20;
inline constexpr uint32_t kPopcnt = 1u << 23;
inline constexpr uint32_t kOsxsave = 1u << 27;  // the system enabled xgetbv
inline constexpr uint32_t kAvx = 1u << 28;
// cpuid leaf 1, edx.
inline constexpr uint32_t kMmx = 1u << 23;
inline constexpr uint32_t kSse = 1u << 25;
inline constexpr uint32_t kSse2 = 1u << 26;
// cpuid leaf 7, ebx.
inline constexpr uint32_t kBmi1 = 1u << 3;
inline constexpr uint32_t kAvx2 = 1u << 5;
inline constexpr uint32_t kBmi2 = 1u << 8;
// XCR0: the system saves the SSE (bit 1) and the upper AVX (bit 2) state.
inline constexpr uint32_t kXcr0SseAvx = (1u << 1) | (1u << 2);

constexpr Variant chooseVariant(const ProcessorBits& p) {
  const int have = nuqCpuFeaturesOf(p);
  for (int i = kClassCount - 1; i > 0; --i)
    if ((kClassNeeds[i] & ~have) == 0) return static_cast<Variant>(i);
  return static_cast<Variant>(0);
}

inline ProcessorBits readProcessor() { return nuqReadProcessor(); }

}  // namespace nuq::dispatch
