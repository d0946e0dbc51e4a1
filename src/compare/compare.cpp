// Compare and equality exports: the argument tests, the shared scan, and
// what each makes of the index it returns.
#include "compare/compare.h"

namespace nuq {
namespace {

// The difference reaches the caller through result, which is written only in the callback, so a
// failed check leaves *result as it was.
template <class U>
NuqStatus compare(const U* first, const U* second, int32_t len, int32_t* result) {
  // A status other than zero ends the call here. Pointers are tested before the length, so a null
  // pointer together with a bad length reports the pointer's status.
  if (NuqStatus st = checkPointers(first, second, result)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  // -255..255 or -65535..65535.
  return kern::orderThen(first, second, len, [result](int32_t difference) {
    *result = difference;
    return nuqStatusOk;
  });
}

template <class U>
NuqStatus equal(const U* first, const U* second, int32_t len, int32_t* result) {
  if (NuqStatus st = checkPointers(first, second, result)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  // Inside the callback the parameter equal hides the function template of that name; its value is
  // stored unchanged.
  return kern::equalThen(first, second, len, [result](int32_t equal) {
    *result = equal;
    return nuqStatusOk;
  });
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsCompare_8u(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result) {
  return nuq::compare(first, second, len, result);
}
// U is deduced as uint16_t from the pointers, which selects the wider of the two difference
// ranges.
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
