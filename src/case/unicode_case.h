// Unicode case mapping of 16-bit strings through the case table: the kernel
// that the four exports (lower and upper, in place and to a copy) share.
#pragma once

#include "case/case_props.h"
#include "frame/frame.h"

namespace nuq {

// Which of the table's two simple mappings a pass applies.
enum class UnicodeCase { Lower, Upper };

namespace NUQ_VARIANT {

// dst[i] = mapping of src[i] for i = 0 .. len - 1, one unit per step, going
// up, each source unit read just before its destination unit is written.
// So dst == src maps in place (every unit written back, changed or not), and
// a dst k units above src (0 < k < len) receives at unit i the mapping of
// src[i mod k] as it stood before the call (both mappings are idempotent).
// len >= 0.
template <UnicodeCase C>
void mapUnicodeCase(const uint16_t* src, uint16_t* dst, int32_t len);

}  // namespace NUQ_VARIANT
}  // namespace nuq
