// Element-set search exports. All four write -1 to the position first and
// the index afterwards, so an output placed inside the source or the set is
// seen by the scan that follows.
#include "search/find_any.h"

namespace nuq {
namespace {

template <class U>
NuqStatus findAnyFirst(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  if (NuqStatus st = checkPointers(src, set, pos)) return st;
  if (NuqStatus st = checkLengths(len, setLen)) return st;
  *pos = -1;
  if (len == 0) return nuqStatusOk;
  return kern::findAnyForwardTo(src, len, set, setLen, pos);
}

template <class U>
NuqStatus findAnyLast(const U* src, int32_t len, const U* set, int32_t setLen, int32_t* pos) {
  if (NuqStatus st = checkPointers(src, set, pos)) return st;
  if (NuqStatus st = checkLengths(len, setLen)) return st;
  *pos = -1;
  if (len == 0) return nuqStatusOk;
  return kern::findAnyBackwardTo(src, len, set, setLen, pos);
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsFindCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, int32_t* pos) {
  return nuq::findAnyFirst(src, srcLen, set, setLen, pos);
}
NuqStatus NUQ_CALL nuqsFindCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, int32_t* pos) {
  return nuq::findAnyFirst(src, srcLen, set, setLen, pos);
}
NuqStatus NUQ_CALL nuqsFindRevCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, int32_t* pos) {
  return nuq::findAnyLast(src, srcLen, set, setLen, pos);
}
NuqStatus NUQ_CALL nuqsFindRevCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, int32_t* pos) {
  return nuq::findAnyLast(src, srcLen, set, setLen, pos);
}

}  // extern "C"
