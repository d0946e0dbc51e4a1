// Single-element search exports.
//
// The 8-bit forward search and both backward searches write -1 to the
// position first and the index afterwards; the 16-bit forward search writes
// once, as findChar_16u does, which the 16-bit split calls.
#include "search/find_char.h"

namespace nuq {
namespace {

// The 16-bit forward search after the tests: one write.
[[gnu::always_inline]] inline NuqStatus findCharOnce(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos) {
  *pos = kern::findCharForward(src, len, unitOf<uint16_t>(value));
  return nuqStatusOk;
}

// Both pointers in one test: one branch where the fold of the frame takes
// two (the status is the same).
template <class U>
[[gnu::always_inline]] inline NuqStatus checkBoth(const U* src, const int32_t* pos) {
  return (src == nullptr) | (pos == nullptr) ? nuqStatusNullPointer : nuqStatusOk;
}

template <class U>
NuqStatus findCharFirst(const U* src, int32_t len, uint32_t value, int32_t* pos) {
  if (NuqStatus st = checkBoth(src, pos)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  if constexpr (sizeof(U) == 2) {
    return findCharOnce(src, len, value, pos);
  } else {
    *pos = -1;
    // The index, or -1 again (also at length 0, which the walk answers
    // without a load): the same output, and no branch on the result.
    *pos = kern::findCharForward(src, len, unitOf<U>(value));
    return nuqStatusOk;
  }
}

template <class U>
NuqStatus findCharLast(const U* src, int32_t len, uint32_t value, int32_t* pos) {
  if (NuqStatus st = checkBoth(src, pos)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  *pos = -1;
  *pos = kern::findCharBackward(src, len, unitOf<U>(value));
  return nuqStatusOk;
}

}  // namespace

NuqStatus findChar_16u(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos) {
  return findCharOnce(src, len, value, pos);
}

}  // namespace nuq

#define NUQ_FIND_ALIGN [[gnu::aligned(64), gnu::optimize("no-crossjumping")]]

extern "C" {

// Each export starts on a 64-byte line: its short paths then lie in the
// fewest lines and fetch windows, and no compare and branch pair that the
// processor fuses straddles a line wherever the linker puts the unit.
NUQ_FIND_ALIGN NuqStatus NUQ_CALL nuqsFindC_8u(const uint8_t* src, int32_t len, uint32_t value, int32_t* pos) {
  return nuq::findCharFirst(src, len, value, pos);
}
NUQ_FIND_ALIGN NuqStatus NUQ_CALL nuqsFindC_16u(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos) {
  return nuq::findCharFirst(src, len, value, pos);
}
NUQ_FIND_ALIGN NuqStatus NUQ_CALL nuqsFindRevC_8u(const uint8_t* src, int32_t len, uint32_t value, int32_t* pos) {
  return nuq::findCharLast(src, len, value, pos);
}
NUQ_FIND_ALIGN NuqStatus NUQ_CALL nuqsFindRevC_16u(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos) {
  return nuq::findCharLast(src, len, value, pos);
}

}  // extern "C"
