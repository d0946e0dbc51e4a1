// Character-set trims: the two scans over the source. Membership is the
// set search's linear test of the caller's set (isMember); no table is
// built from it.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// Index of the first of the n source elements that is not a member, or n
// when all are. n >= 0.
template <class U>
int32_t firstNonMember(const U* src, int32_t n, const U* set, int32_t setLen);

// Index of the last element at or above `from` (up to n - 1) that is not a
// member, or from - 1 when there is none. 0 <= from <= n.
template <class U>
int32_t lastNonMember(const U* src, int32_t from, int32_t n, const U* set, int32_t setLen);

}  // namespace NUQ_VARIANT
}  // namespace nuq
