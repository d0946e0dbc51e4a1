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

// The exports' entry to the scan: finish(a, b, len, lowestDifference(a, b,
// len)), whose result it returns. A vector class reaches finish from the
// part of its scan that runs out of line, entered by a jump, so that the
// short lengths run in the export without a frame.
template <class U, class Finish>
NuqStatus differenceThen(const U* a, const U* b, int32_t len, Finish finish);
// finish(a, b, len, 1 where the strings are equal, else 0), likewise.
template <class U, class Finish>
NuqStatus equalThen(const U* a, const U* b, int32_t len, Finish finish);

}  // namespace NUQ_VARIANT
}  // namespace nuq
