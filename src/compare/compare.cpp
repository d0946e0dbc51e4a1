// Compare and equality exports: the argument tests, the shared scan, and
// what each makes of the index it returns.
#include "compare/compare.h"

namespace nuq {
namespace {

template <class U>
NuqStatus compare(const U* first, const U* second, int32_t len, int32_t* result) {
  if (NuqStatus st = checkPointers(first, second, result)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  const int32_t i = kern::lowestDifference(first, second, len);
  // Both elements widen to int as unsigned values: -255..255 or
  // -65535..65535, never sign-extended.
  *result = i == len ? 0 : int32_t{first[i]} - int32_t{second[i]};
  return nuqStatusOk;
}

template <class U>
NuqStatus equal(const U* first, const U* second, int32_t len, int32_t* result) {
  if (NuqStatus st = checkPointers(first, second, result)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  *result = kern::lowestDifference(first, second, len) == len ? 1 : 0;
  return nuqStatusOk;
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsCompare_8u(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result) {
  return nuq::compare(first, second, len, result);
}
NuqStatus NUQ_CALL nuqsCompare_16u(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result) {
  return nuq::compare(first, second, len, result);
}
NuqStatus NUQ_CALL nuqsEqual_8u(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result) {
  return nuq::equal(first, second, len, result);
}
NuqStatus NUQ_CALL nuqsEqual_16u(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result) {
  return nuq::equal(first, second, len, result);
}

}  // extern "C"
