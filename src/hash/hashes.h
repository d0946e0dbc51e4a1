// String hashes: the kernels of the shift-and-xor, multiply-by-31 and
// multiply-by-33 hashes. Elements enter as their unsigned values widened to
// 32 bits, so the 8-bit and the 16-bit form of each hash agree on the same
// element values; all arithmetic is modulo 2^32.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// h = (h << 1) ^ c over all len elements, from 0. len >= 0.
template <class U>
uint32_t hashShiftXor(const U* src, int32_t len);

// h = 31h + c over all len elements, from 0. Writes 0 to *out first, then
// the running value after every element, each time to memory: an *out that
// lies inside src changes the elements not yet read. len >= 0.
template <class U>
void hashTimes31(const U* src, int32_t len, uint32_t* out);

// h = 33h ^ c from 5381, over the elements before the first zero element
// or all len elements, whichever ends first. len >= 0.
template <class U>
uint32_t hashTimes33Xor(const U* src, int32_t len);

}  // namespace NUQ_VARIANT
}  // namespace nuq
