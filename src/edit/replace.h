// Character replacement: the kernel behind nuqsReplaceC_8u and
// nuqsReplaceC_16u.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// For every i < len: dst[i] = (src[i] == oldValue) ? newValue : src[i].
// Each destination element is written once; nothing outside dst[0..len) is
// written and nothing outside src[0..len) is read. len >= 0, both pointers
// non-null. The buffers may overlap; the result is then that of a strictly
// ascending pass reading src[i] just before writing dst[i] (so dst == src
// replaces in place). A 16-bit string may start at an odd address. The
// 64-bit SIMD state is clear on return.
template <class U>
void replaceChar(const U* src, U* dst, int32_t len, U oldValue, U newValue);

}  // namespace NUQ_VARIANT
}  // namespace nuq
