// Character replacement exports: copy a string and put the new value in
// place of every element equal to the old one.
#include "edit/replace.h"

namespace nuq {
namespace {

template <class U>
NuqStatus replaceCharFrame(const U* src, U* dst, int32_t len, uint32_t oldValue, uint32_t newValue) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  if (len == 0) return nuqStatusOk;
  kern::replaceChar(src, dst, len, unitOf<U>(oldValue), unitOf<U>(newValue));
  return nuqStatusOk;
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsReplaceC_8u(const uint8_t* src, uint8_t* dst, int32_t len, uint32_t oldValue,
                                   uint32_t newValue) {
  return nuq::replaceCharFrame(src, dst, len, oldValue, newValue);
}
NuqStatus NUQ_CALL nuqsReplaceC_16u(const uint16_t* src, uint16_t* dst, int32_t len, uint32_t oldValue,
                                    uint32_t newValue) {
  return nuq::replaceCharFrame(src, dst, len, oldValue, newValue);
}

}  // extern "C"
