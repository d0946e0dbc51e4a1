// Element-set search: the membership test and the kernels of the forward and
// backward searches. The set trims use the same membership test.
#pragma once

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// Whether e equals one of set[0..setLen), scanning the set from its first
// entry on (no table of the set is built). setLen >= 0; a set of length 0
// has no members and is not read.
template <class U>
bool isMember(U e, const U* set, int32_t setLen);

// Lowest index i < len whose element is a member of the set, or -1.
// len, setLen >= 0.
template <class U>
int32_t findAnyForward(const U* src, int32_t len, const U* set, int32_t setLen);

// Highest index i < len whose element is a member of the set, or -1.
template <class U>
int32_t findAnyBackward(const U* src, int32_t len, const U* set, int32_t setLen);

// The searches as the exports run them: the index stored to *pos when there
// is one (the caller has written -1 there), nuqStatusOk returned; len >= 1.
// A kernel whose long sources run out of line takes them there with the
// store, so that the export reaches them by a jump and its short paths pay
// for no frame of the long ones.
template <class U>
NuqStatus findAnyForwardTo(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos);
template <class U>
NuqStatus findAnyBackwardTo(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos);

}  // namespace NUQ_VARIANT
}  // namespace nuq
