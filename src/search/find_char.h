// Single-element search: the kernels of the forward and backward scans and
// the internal 16-bit forward search that the 16-bit split calls directly.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// Lowest index i < len with src[i] == value, or -1. len >= 0.
template <class U>
int32_t findCharForward(const U* src, int32_t len, U value);

// Highest index i < len with src[i] == value, or -1. len >= 0.
template <class U>
int32_t findCharBackward(const U* src, int32_t len, U value);

}  // namespace NUQ_VARIANT

// The 16-bit forward search without tests (its callers pass a non-null
// source and output and a length of 0 or more): writes the index or -1 to
// *pos exactly once and returns nuqStatusOk.
NuqStatus findChar_16u(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos);

}  // namespace nuq
