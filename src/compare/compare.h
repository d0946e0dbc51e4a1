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

// The exports' entries to the scan, each returning the result of finish,
// which writes the export's output. A vector class reaches finish from the
// part of its scan that runs out of line, entered by a jump, so that the
// short lengths run in the export without a frame.
// finish(a[i] - b[i] at the lowest difference i (both widened to int as
// unsigned values), 0 where none).
template <class U, class Finish>
NuqStatus orderThen(const U* a, const U* b, int32_t len, Finish finish);
// finish(1 where the strings are equal, else 0).
template <class U, class Finish>
NuqStatus equalThen(const U* a, const U* b, int32_t len, Finish finish);

}  // namespace NUQ_VARIANT
}  // namespace nuq
