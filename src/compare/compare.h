// Ordinal comparison and equality of two strings of one common length: the
// scan for the lowest index at which they differ, shared by all four
// exports.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// Lowest index i < len with a[i] != b[i], or len when the strings are equal.
// len >= 0; nothing at or beyond index len is read in either string. The
// strings may be the same buffer or overlap.
template <class U>
int32_t lowestDifference(const U* a, const U* b, int32_t len);

}  // namespace NUQ_VARIANT
}  // namespace nuq
