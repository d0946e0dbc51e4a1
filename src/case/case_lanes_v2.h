// The two 256-bit helpers that the v2 case-insensitive comparison took from
// the case kernels before they moved onto the lane vocabulary
// (case/case_lanes.h); kept for it until it moves too. v2 only.
#pragma once

#include <cstdint>

#include "frame/lanes.h"
#include "frame/lanes_v2.h"

namespace nuq::v2 {

inline __m256i loadBlock(const void* p) { return lanes::load(p); }

// One bit per byte of the register, from its lanes' top bits.
inline uint32_t byteMask(__m256i v) { return lanes::bits(v); }

}  // namespace nuq::v2
