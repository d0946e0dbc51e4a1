// Character-set trim exports: both ends, the start only or the end only,
// into a destination.
//
// The pointers are tested first (source, destination, set, destination
// length), then the source and set lengths. The kept part is found by the
// leading scan, the trailing scan or both; the trailing scan of the
// both-ends trim stops at the first kept index, so the elements that the
// leading scan passed are not examined again. The kept length is written
// always, the copy made only when something is kept.
#include "trim/trim_any.h"

#include "frame/copy_engine.h"

namespace nuq {
namespace {

enum class Ends { Both, Start, End };

template <Ends E, class U>
NuqStatus trimAny(const U* src, int32_t srcLen, const U* set, int32_t setLen, U* dst, int32_t* dstLen) {
  if (NuqStatus st = checkPointers(src, dst, set, dstLen)) return st;
  if (NuqStatus st = checkLengths(srcLen, setLen)) return st;
  int32_t first = 0;
  if constexpr (E != Ends::End) first = kern::firstNonMember(src, srcLen, set, setLen);
  int32_t last = srcLen - 1;
  if constexpr (E != Ends::Start) last = kern::lastNonMember(src, first, srcLen, set, setLen);
  // 0 when every element is a member: then first = srcLen, last = srcLen - 1.
  const int32_t m = last - first + 1;
  *dstLen = m;
  // With m >= 1 and the pointers tested the copy's status is nuqStatusOk.
  if (m >= 1) return copyElems(src + first, dst, m);
  return nuqStatusOk;
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsTrimCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen) {
  return nuq::trimAny<nuq::Ends::Both>(src, srcLen, set, setLen, dst, dstLen);
}
NuqStatus NUQ_CALL nuqsTrimCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen) {
  return nuq::trimAny<nuq::Ends::Both>(src, srcLen, set, setLen, dst, dstLen);
}
NuqStatus NUQ_CALL nuqsTrimStartCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen) {
  return nuq::trimAny<nuq::Ends::Start>(src, srcLen, set, setLen, dst, dstLen);
}
NuqStatus NUQ_CALL nuqsTrimStartCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen) {
  return nuq::trimAny<nuq::Ends::Start>(src, srcLen, set, setLen, dst, dstLen);
}
NuqStatus NUQ_CALL nuqsTrimEndCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen) {
  return nuq::trimAny<nuq::Ends::End>(src, srcLen, set, setLen, dst, dstLen);
}
NuqStatus NUQ_CALL nuqsTrimEndCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen) {
  return nuq::trimAny<nuq::Ends::End>(src, srcLen, set, setLen, dst, dstLen);
}

}  // extern "C"
