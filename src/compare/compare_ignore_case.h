// Case-insensitive comparison: the kernel that the Latin-folding comparisons
// of both widths and the table-folding 16-bit comparison share.
#pragma once

#include "case/case_props.h"
#include "case/latin_letters.h"
#include "frame/frame.h"

namespace nuq {

// How a unit is folded to lower case before the comparison.
//   Latin: 0x41..0x5A gain 0x20 (the whole unit is tested), all else stays;
//   Table: the lowercase mapping of the Unicode case table (16-bit only).
enum class CaseFold { Latin, Table };

namespace NUQ_VARIANT {

// The folded unit, widened so that two of them subtract without wrapping:
// the plain fold of every variant's kernel. Always inlined: the vector
// kernels look at a unit on their paths out, where a call would cost more
// than the fold.
template <CaseFold F, class U>
[[gnu::always_inline]] inline int32_t foldUnit(U unit) {
  if constexpr (F == CaseFold::Latin) {
    return latinToLower(unit);
  } else {
    static_assert(sizeof(U) == 2, "the case table folds 16-bit units only");
    return lowerUnit(unit);
  }
}

// fold(first[i]) - fold(second[i]) at the lowest i < len where it is not 0,
// else 0. Reads both strings up to that index and nothing beyond. len >= 0.
template <class U, CaseFold F>
int32_t compareIgnoreCase(const U* first, const U* second, int32_t len);

// The exports' entry: finish(compareIgnoreCase(first, second, len)), whose
// result it returns (reached by a jump from the part of a vector class's
// scan that runs out of line).
template <class U, CaseFold F, class Finish>
NuqStatus compareIgnoreCaseThen(const U* first, const U* second, int32_t len, Finish finish);

}  // namespace NUQ_VARIANT
}  // namespace nuq
