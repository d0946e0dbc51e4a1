// Substring search: the kernels of the forward and backward searches.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// Lowest start index c of an occurrence of pat[0..m) in src[0..n), that is
// src[c + j] == pat[j] for every j < m, or -1. An empty pattern is never
// found, and neither is a pattern longer than the source. n, m >= 0.
template <class U>
int32_t findSubstringForward(const U* src, int32_t n, const U* pat, int32_t m);

// As findSubstringForward, but the highest start index.
template <class U>
int32_t findSubstringBackward(const U* src, int32_t n, const U* pat, int32_t m);

}  // namespace NUQ_VARIANT
}  // namespace nuq
