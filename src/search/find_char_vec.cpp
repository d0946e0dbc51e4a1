// Single-element search kernels of the vector classes (one source for the
// 256-bit and the 128-bit ones).
//
// Assumptions: the class's lanes (frame/lanes.h): byte and 16-bit lane
// compares and their byte mask; the caller has tested the pointers and a
// length of 0 or more. 16-bit strings may start at an odd address: every
// load is an unaligned one, so any element address works.
//
// Core algorithm: the block walk (frame/block_walk.h) with the classifier
// "equals the value": a block compared with the broadcast value gives a
// mask, one bit per byte (two per 16-bit element), whose lowest set bit is
// the first match of the block and whose highest the last. Strings of up to
// two passes take the walk's short paths, inline, so that they compile into
// the export; longer ones its pass loops (eight blocks per test), out of
// line (walk::inPasses), where the value is broadcast once. No load reaches
// outside [src, src + len).
#include "search/find_char.h"

#include <cstdint>

#include "frame/block_walk.h"
#include "nuq_variant.h"

namespace nuq::NUQ_VARIANT {
// The entries (the short paths inline, the loops called) are the kernels
// that the family header declares: defined without `inline`, since other
// units call them through that declaration (an explicit instantiation
// below), and inlined into the frame, which the build compiles after this
// file in one unit. GCC warns that a function not declared inline might not
// be inlinable; here its body is always visible.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

template <class U>
[[gnu::always_inline]] int32_t findCharForward(const U* src, int32_t len, U value) {
  return walk::first(src, len, walk::EqualTo<U>{value},
                     [=] { return walk::inPasses<true, walk::EqualTo<U>>(src, len, value); });
}

template <class U>
[[gnu::always_inline]] int32_t findCharBackward(const U* src, int32_t len, U value) {
  return walk::last(src, len, walk::EqualTo<U>{value},
                    [=] { return walk::inPasses<false, walk::EqualTo<U>>(src, len, value); });
}

#pragma GCC diagnostic pop

template int32_t findCharForward<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t findCharForward<uint16_t>(const uint16_t*, int32_t, uint16_t);
template int32_t findCharBackward<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t findCharBackward<uint16_t>(const uint16_t*, int32_t, uint16_t);

}  // namespace nuq::NUQ_VARIANT
