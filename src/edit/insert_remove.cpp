// Insertion and removal exports, in a copy form and an in-place form.
//
// Every step is one copy or move of the engine (inline for short strings);
// which of the two serves a step, and the order of the steps, decide which
// overlaps work:
//   insert, copy form:     copy head, move tail up, copy inserted string
//                          (so the destination may be the source itself;
//                          the head, which no other step writes, may also
//                          go last);
//   insert, in place:      move tail up, copy inserted string;
//   remove, copy form:     copy head, copy tail (no overlap at all);
//   remove, in place:      move tail down.
// A step of 0 elements does nothing. In-place forms write the new length
// last, and only on success; after a removal the elements between the new
// and the old length keep what they held.
#include "frame/copy_engine.h"

// Each export starts on a 64-byte boundary, so that the branch targets of
// its short paths sit where they were measured whatever code lies before.
#pragma GCC optimize("align-functions=64")

namespace nuq {
namespace {

// A removal bound pos + count <= len taken at its true value: pos and count
// are already known to be 0 or more, and their sum can pass INT32_MAX,
// which must fail rather than wrap to a small or negative number. Once pos
// <= len, len - pos lies in [0, INT32_MAX], so the second test cannot wrap
// either (and needs no 64-bit sum on the 32-bit targets).
constexpr bool removalFits(int32_t pos, int32_t count, int32_t len) {
  return pos <= len && count <= len - pos;
}

// The steps of each form through the engine, for strings longer than the
// inline short copy; out of line where that lets the short forms run
// without a call and a stack frame (NUQ_FRAME_STEPS).
template <class U>
NUQ_FRAME_STEPS NuqStatus insertCopySteps(const U* src, int32_t srcLen, const U* ins, int32_t insLen, U* dst,
                                            int32_t pos) {
  pos = stepsOwn(pos);
  // The head goes last, where its kernel call ends the frame: the other
  // steps write only behind it, and with the destination the source itself
  // it is copied onto itself.
  (void)moveStep(src + pos, dst + pos + insLen, srcLen - pos);
  (void)copyStep(ins, dst + pos, insLen);
  return copyStep(src, dst, pos);
}

template <class U>
NUQ_FRAME_STEPS NuqStatus insertInPlaceSteps(const U* ins, int32_t insLen, U* str, int32_t* len, int32_t n,
                                               int32_t pos) {
  pos = stepsOwn(pos);
  (void)moveStep(str + pos, str + pos + insLen, n - pos);
  (void)copyStep(ins, str + pos, insLen);
  *len = n + insLen;
  return nuqStatusOk;
}

template <class U>
NUQ_FRAME_STEPS NuqStatus removeCopySteps(const U* src, int32_t srcLen, U* dst, int32_t pos, int32_t count) {
  pos = stepsOwn(pos);
  (void)copyStep(src, dst, pos);
  return copyStep(src + pos + count, dst + pos, srcLen - pos - count);
}

template <class U>
NUQ_FRAME_STEPS NuqStatus removeInPlaceSteps(U* str, int32_t* len, int32_t n, int32_t pos, int32_t count) {
  pos = stepsOwn(pos);
  (void)moveStep(str + pos + count, str + pos, n - pos - count);
  *len = n - count;
  return nuqStatusOk;
}

template <class U>
NuqStatus insertCopy(const U* src, int32_t srcLen, const U* ins, int32_t insLen, U* dst, int32_t pos) {
  if (NuqStatus st = checkPointers(src, ins, dst)) return st;
  if (NuqStatus st = checkLengths(srcLen, insLen, pos)) return st;
  if (pos > srcLen) return nuqStatusBadLength;
  if (isShortCopy<U>(srcLen) && isShortCopy<U>(insLen)) {
    moveShortElems(src, dst, pos);
    moveShortElems(src + pos, dst + pos + insLen, srcLen - pos);
    moveShortElems(ins, dst + pos, insLen);
    return nuqStatusOk;
  }
  return insertCopySteps(src, srcLen, ins, insLen, dst, pos);
}

template <class U>
NuqStatus insertInPlace(const U* ins, int32_t insLen, U* str, int32_t* len, int32_t pos) {
  if (NuqStatus st = checkPointers(ins, str, len)) return st;
  const int32_t n = *len;
  if (NuqStatus st = checkLengths(insLen, n, pos)) return st;
  if (pos > n) return nuqStatusBadLength;
  // The new length must fit the caller's 32-bit length variable.
  if (insLen > INT32_MAX - n) return nuqStatusBadLength;
  if (isShortCopy<U>(n - pos) && isShortCopy<U>(insLen)) {
    moveShortElems(str + pos, str + pos + insLen, n - pos);
    moveShortElems(ins, str + pos, insLen);
    *len = n + insLen;
    return nuqStatusOk;
  }
  return insertInPlaceSteps(ins, insLen, str, len, n, pos);
}

// The source length has no test of its own: a negative one fails the bound,
// since pos + count is at least 0.
template <class U>
NuqStatus removeCopy(const U* src, int32_t srcLen, U* dst, int32_t pos, int32_t count) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (NuqStatus st = checkLengths(count, pos)) return st;
  if (!removalFits(pos, count, srcLen)) return nuqStatusBadLength;
  const int32_t tail = srcLen - pos - count;
  if (isShortCopy<U>(pos) && isShortCopy<U>(tail)) {
    moveShortElems(src, dst, pos);
    moveShortElems(src + pos + count, dst + pos, tail);
    return nuqStatusOk;
  }
  return removeCopySteps(src, srcLen, dst, pos, count);
}

template <class U>
NuqStatus removeInPlace(U* str, int32_t* len, int32_t pos, int32_t count) {
  if (NuqStatus st = checkPointers(str, len)) return st;
  const int32_t n = *len;
  if (NuqStatus st = checkLengths(count, n, pos)) return st;
  if (!removalFits(pos, count, n)) return nuqStatusBadLength;
  if (isShortCopy<U>(n - pos - count)) {
    moveShortElems(str + pos + count, str + pos, n - pos - count);
    *len = n - count;
    return nuqStatusOk;
  }
  return removeInPlaceSteps(str, len, n, pos, count);
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsInsert_8u(const uint8_t* src, int32_t srcLen, const uint8_t* ins, int32_t insLen, uint8_t* dst, int32_t pos) {
  return nuq::insertCopy(src, srcLen, ins, insLen, dst, pos);
}
NuqStatus NUQ_CALL nuqsInsert_16u(const uint16_t* src, int32_t srcLen, const uint16_t* ins, int32_t insLen, uint16_t* dst, int32_t pos) {
  return nuq::insertCopy(src, srcLen, ins, insLen, dst, pos);
}
NuqStatus NUQ_CALL nuqsInsert_8u_I(const uint8_t* ins, int32_t insLen, uint8_t* str, int32_t* len, int32_t pos) {
  return nuq::insertInPlace(ins, insLen, str, len, pos);
}
NuqStatus NUQ_CALL nuqsInsert_16u_I(const uint16_t* ins, int32_t insLen, uint16_t* str, int32_t* len, int32_t pos) {
  return nuq::insertInPlace(ins, insLen, str, len, pos);
}
NuqStatus NUQ_CALL nuqsRemove_8u(const uint8_t* src, int32_t srcLen, uint8_t* dst, int32_t pos, int32_t count) {
  return nuq::removeCopy(src, srcLen, dst, pos, count);
}
NuqStatus NUQ_CALL nuqsRemove_16u(const uint16_t* src, int32_t srcLen, uint16_t* dst, int32_t pos, int32_t count) {
  return nuq::removeCopy(src, srcLen, dst, pos, count);
}
NuqStatus NUQ_CALL nuqsRemove_8u_I(uint8_t* str, int32_t* len, int32_t pos, int32_t count) {
  return nuq::removeInPlace(str, len, pos, count);
}
NuqStatus NUQ_CALL nuqsRemove_16u_I(uint16_t* str, int32_t* len, int32_t pos, int32_t count) {
  return nuq::removeInPlace(str, len, pos, count);
}

}  // extern "C"
