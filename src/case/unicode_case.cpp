// Unicode case mapping exports.
//
// The in-place forms run the copy kernel with the string as both source and
// destination, so every unit is written back, changed or not.
#include "case/unicode_case.h"

namespace nuq {
namespace {

template <UnicodeCase C>
NuqStatus mapCaseInPlace(uint16_t* str, int32_t len) {
  if (NuqStatus st = checkPointers(str)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  kern::mapUnicodeCase<C>(str, str, len);
  return nuqStatusOk;
}

template <UnicodeCase C>
NuqStatus mapCaseCopy(const uint16_t* src, uint16_t* dst, int32_t len) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  kern::mapUnicodeCase<C>(src, dst, len);
  return nuqStatusOk;
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsLowercase_16u_I(uint16_t* str, int32_t len) {
  return nuq::mapCaseInPlace<nuq::UnicodeCase::Lower>(str, len);
}
NuqStatus NUQ_CALL nuqsUppercase_16u_I(uint16_t* str, int32_t len) {
  return nuq::mapCaseInPlace<nuq::UnicodeCase::Upper>(str, len);
}
NuqStatus NUQ_CALL nuqsLowercase_16u(const uint16_t* src, uint16_t* dst, int32_t len) {
  return nuq::mapCaseCopy<nuq::UnicodeCase::Lower>(src, dst, len);
}
NuqStatus NUQ_CALL nuqsUppercase_16u(const uint16_t* src, uint16_t* dst, int32_t len) {
  return nuq::mapCaseCopy<nuq::UnicodeCase::Upper>(src, dst, len);
}

}  // extern "C"
