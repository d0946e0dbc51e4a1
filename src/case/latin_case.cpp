// Latin case mapping exports: in place and into a copy, upper and lower
// casing, 8-bit and 16-bit units.
#include "case/latin_case.h"

namespace nuq {
namespace {

template <LatinCase C, class U>
NuqStatus mapInPlace(U* str, int32_t len) {
  // A status other than zero ends the call before the string is touched. Pointers are tested ahead
  // of the length, so when both are bad the pointer status is the one returned.
  if (NuqStatus st = checkPointers(str)) return st;
  // The kernels rely on this test: the v2 one casts len to unsigned, so -1 would become 4294967295
  // and take the long path.
  if (NuqStatus st = checkLengths(len)) return st;
  kern::mapLatinInPlace<C>(str, len);
  return nuqStatusOk;
}

template <LatinCase C, class U>
NuqStatus mapCopy(const U* src, U* dst, int32_t len) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  // Overlapping buffers are not refused here, as the kernel defines their result: upper casing
  // "abc" to one unit above its start writes "AAA".
  kern::mapLatinCopy<C>(src, dst, len);
  return nuqStatusOk;
}

constexpr LatinCase kUpper = LatinCase::Upper;
constexpr LatinCase kLower = LatinCase::Lower;

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsUppercaseLatin_8u_I(uint8_t* str, int32_t len) {
  return nuq::mapInPlace<nuq::kUpper>(str, len);
}
NuqStatus NUQ_CALL nuqsLowercaseLatin_8u_I(uint8_t* str, int32_t len) {
  return nuq::mapInPlace<nuq::kLower>(str, len);
}
// len counts 16-bit units, not bytes. Unit 0x0161 stays as it is, though its low byte 0x61 is 'a'.
NuqStatus NUQ_CALL nuqsUppercaseLatin_16u_I(uint16_t* str, int32_t len) {
  return nuq::mapInPlace<nuq::kUpper>(str, len);
}
NuqStatus NUQ_CALL nuqsLowercaseLatin_16u_I(uint16_t* str, int32_t len) {
  return nuq::mapInPlace<nuq::kLower>(str, len);
}
NuqStatus NUQ_CALL nuqsUppercaseLatin_8u(const uint8_t* src, uint8_t* dst, int32_t len) {
  return nuq::mapCopy<nuq::kUpper>(src, dst, len);
}
NuqStatus NUQ_CALL nuqsLowercaseLatin_8u(const uint8_t* src, uint8_t* dst, int32_t len) {
  return nuq::mapCopy<nuq::kLower>(src, dst, len);
}
NuqStatus NUQ_CALL nuqsUppercaseLatin_16u(const uint16_t* src, uint16_t* dst, int32_t len) {
  return nuq::mapCopy<nuq::kUpper>(src, dst, len);
}
NuqStatus NUQ_CALL nuqsLowercaseLatin_16u(const uint16_t* src, uint16_t* dst, int32_t len) {
  return nuq::mapCopy<nuq::kLower>(src, dst, len);
}

}  // extern "C"
