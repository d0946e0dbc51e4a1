// Split at a delimiter: the kernel that finds where each piece ends.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// Index of the first element of src[at, len) equal to the delimiter, or len
// when there is none. 0 <= at < len; src is not null. Reads nothing outside
// src[0, len), and reads the source afresh at every call (a piece copied
// earlier may have written into it).
template <class U>
int32_t pieceEnd(const U* src, int32_t len, int32_t at, U delimiter);

}  // namespace NUQ_VARIANT
}  // namespace nuq
