// Helpers of the vector case-mapping tests: the block of the program's
// class, and the plain mapping pass replayed on a byte buffer, step by
// step, as the answer for every overlap of a copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/elements.h"

// The tests are built for the base class and call none of the vocabulary's
// register functions; they take only the block's size from it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/lanes.h"
#pragma GCC diagnostic pop

namespace nuqtest::casepages {

// The class's block in bytes: 32 on v2, 16 on s4.
constexpr std::size_t kBlockBytes = nuq::kern::lanes::kBytes;

constexpr std::size_t kPage = 4096;

// The plain pass from src to dst (byte addresses inside one buffer), one
// unit per step upwards, each source unit read just before its destination
// unit is written.
template <class U, class Map>
void replayCopy(const std::byte* src, std::byte* dst, std::size_t n, Map map) {
  for (std::size_t i = 0; i < n; ++i) putElement<U>(dst, i, map(getElement<U>(src, i)));
}

}  // namespace nuqtest::casepages
