// Case-insensitive comparison: the kernel that the Latin-folding comparisons
// of both widths and the table-folding 16-bit comparison share.
#pragma once

#include "frame/frame.h"

namespace nuq {

// How a unit is folded to lower case before the comparison.
//   Latin: 0x41..0x5A gain 0x20 (the whole unit is tested), all else stays;
//   Table: the lowercase mapping of the Unicode case table (16-bit only).
enum class CaseFold { Latin, Table };

namespace NUQ_VARIANT {

// fold(first[i]) - fold(second[i]) at the lowest i < len where it is not 0,
// else 0. Reads both strings up to that index and nothing beyond. len >= 0.
template <class U, CaseFold F>
int32_t compareIgnoreCase(const U* first, const U* second, int32_t len);

}  // namespace NUQ_VARIANT
}  // namespace nuq
