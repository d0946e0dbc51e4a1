// Character replacement: the kernel behind nuqsReplaceC_8u and
// nuqsReplaceC_16u.
#pragma once

#include "frame/frame.h"

namespace nuq {

// The single-element path over [from, to), shared by every variant's
// kernel: source element i read just before destination element i is
// written, upwards, so overlapping buffers give the ascending-pass result.
// The loads and stores assume no alignment (a 16-bit string may start at an
// odd address).
template <class U>
inline void replaceElems(const U* src, U* dst, int32_t from, int32_t to, U oldValue, U newValue) {
  for (int32_t i = from; i < to; ++i) {
    U e;
    __builtin_memcpy(&e, src + i, sizeof e);
    if (e == oldValue) e = newValue;
    __builtin_memcpy(dst + i, &e, sizeof e);
  }
}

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
