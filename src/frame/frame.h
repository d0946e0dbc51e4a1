// The frame every export runs: the argument tests, in their three classes,
// and the truncation of element values passed in 32 bits.
//
// An export is: its tests in the order pointers, lengths, counts (the first
// failing test decides the status), one kernel call, the status. Kernels
// live in the variant namespace (see nuq_variant.h) and make no tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "nuqch.h"
#include "nuq_variant.h"

namespace nuq {

// Null pointers give nuqStatusNullPointer. Within a class the order of the
// tests cannot be seen from outside, so one fold serves them all.
template <class... P>
constexpr NuqStatus checkPointers(const P*... p) {
  return ((p == nullptr) || ...) ? nuqStatusNullPointer : nuqStatusOk;
}

// Negative lengths (and lengths read through in-out pointers) give
// nuqStatusBadLength.
template <class... L>
constexpr NuqStatus checkLengths(L... n) {
  return ((n < 0) || ...) ? nuqStatusBadLength : nuqStatusOk;
}

// A number of strings below 1 gives nuqStatusBadSize.
constexpr NuqStatus checkCount(int32_t count) {
  return count < 1 ? nuqStatusBadSize : nuqStatusOk;
}

// Element values travel in 32 bits; the 8-bit exports use the low 8 bits and
// the 16-bit exports the low 16 bits.
template <class U>
constexpr U unitOf(uint32_t value) {
  return static_cast<U>(value);
}

}  // namespace nuq
