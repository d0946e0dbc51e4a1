// Single-element search kernels of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and a
// length of 0 or more.
//
// Core algorithm: compare one element at a time with the value, unrolled:
//   8-bit forward: five elements per pass while at least six remain;
//   16-bit forward: eight per pass while at least eight remain;
//   backward: five per pass while the current index is at least 6;
// then one element per pass. Unrolling changes no result: each element is
// read at most once, in index order, and nothing outside the string is read.
#include "search/find_char.h"

namespace nuq::NUQ_VARIANT {
namespace {

// Forward unrolling: elements per pass, and how many must remain for one.
template <class U>
inline constexpr int32_t kForwardPass = sizeof(U) == 1 ? 5 : 8;
template <class U>
inline constexpr int32_t kForwardPassFrom = sizeof(U) == 1 ? 6 : 8;

inline constexpr int32_t kBackwardPass = 5;
inline constexpr int32_t kBackwardPassFromIndex = 6;

}  // namespace

template <class U>
int32_t findCharForward(const U* src, int32_t len, U value) {
  int32_t i = 0;
  for (; len - i >= kForwardPassFrom<U>; i += kForwardPass<U>) {
    for (int32_t k = 0; k < kForwardPass<U>; ++k)
      if (src[i + k] == value) return i + k;
  }
  for (; i < len; ++i)
    if (src[i] == value) return i;
  return -1;
}

template <class U>
int32_t findCharBackward(const U* src, int32_t len, U value) {
  int32_t i = len - 1;
  for (; i >= kBackwardPassFromIndex; i -= kBackwardPass) {
    for (int32_t k = 0; k < kBackwardPass; ++k)
      if (src[i - k] == value) return i - k;
  }
  for (; i >= 0; --i)
    if (src[i] == value) return i;
  return -1;
}

template int32_t findCharForward<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t findCharForward<uint16_t>(const uint16_t*, int32_t, uint16_t);
template int32_t findCharBackward<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t findCharBackward<uint16_t>(const uint16_t*, int32_t, uint16_t);

}  // namespace nuq::NUQ_VARIANT
