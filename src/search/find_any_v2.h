// The set scan of the v2 variant, shared by the set search and the set
// trims: one walk over the source that looks for the first or the last
// element that is (the search) or is not (the trims) a member of the set.
#pragma once

#include <cstdint>

namespace nuq::v2 {

// Forward: the lowest index i < len; backward: the highest. Member: src[i]
// equals an entry of set[0..setLen); otherwise it equals none. -1 when no
// element qualifies. len, setLen >= 0; a set of length 0 has no members.
template <bool Forward, bool Member, class U>
int32_t scanSet(const U* src, int32_t len, const U* set, int32_t setLen);

}  // namespace nuq::v2
