// Single-character trims: the leading and trailing scans, which the in-place
// trim and the trim to a copy share, and the in-place trim's move of the
// kept part to the start of the buffer.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// Number of leading elements equal to c, which is the index of the first
// kept element; n when every element equals c (or n is 0). n >= 0.
template <class U>
int32_t leadingCount(const U* src, int32_t n, U c);

// End of the kept part of a range in which some element differs from c:
// one more than the index of its last element that differs from c. n >= 1.
// The trims pass the whole string, so that this scan need not wait for the
// leading count.
template <class U>
int32_t keptLength(const U* src, int32_t n, U c);

// Moves the m kept elements at src down to dst (dst <= src, same buffer)
// with the effect of an ascending element-by-element copy, so overlapping
// ranges keep every kept value; writes dst[0..m-1] and nothing else. m >= 1.
template <class U>
void moveKept(const U* src, U* dst, int32_t m);

}  // namespace NUQ_VARIANT
}  // namespace nuq
