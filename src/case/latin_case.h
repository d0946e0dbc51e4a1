// Case mapping of the 26 basic Latin letters, in place and into a copy; one
// kernel pair over both widths and both directions.
#pragma once

#include "frame/frame.h"

namespace nuq {

// Which way a pass maps the letters.
enum class LatinCase { Upper, Lower };

namespace NUQ_VARIANT {

// Maps every unit of str[0..len) that is a letter of the other case; other
// units are read and not written. len >= 0.
template <LatinCase C, class U>
void mapLatinInPlace(U* str, int32_t len);

// dst[i] = the mapped src[i] for i in [0, len), one unit per step upwards,
// each source unit read just before its destination unit is written, so
// that an overlapping destination gives a defined result (see
// latin_case_m1.cpp). len >= 0.
template <LatinCase C, class U>
void mapLatinCopy(const U* src, U* dst, int32_t len);

}  // namespace NUQ_VARIANT
}  // namespace nuq
