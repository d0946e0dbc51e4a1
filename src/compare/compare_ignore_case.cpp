// Case-insensitive comparison exports. The result is written once, after
// the pass, and only when every test has passed.
#include "compare/compare_ignore_case.h"

namespace nuq {
namespace {

template <class U, CaseFold F>
NuqStatus compareCaseless(const U* first, const U* second, int32_t len, int32_t* result) {
  // When a pointer and the length are both bad, the pointer's status is the one returned.
  if (NuqStatus st = checkPointers(first, second, result)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  // The kernel relies on len >= 0, so the tests must precede it. The stored value is the folded
  // difference itself, not just its sign: "a" against "C" gives 0x61 - 0x63 = -2.
  return kern::compareIgnoreCaseThen<U, F>(first, second, len, [result](int32_t difference) {
    *result = difference;
    return nuqStatusOk;
  });
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsCompareIgnoreCaseLatin_8u(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result) {
  return nuq::compareCaseless<uint8_t, nuq::CaseFold::Latin>(first, second, len, result);
}
// Only 0x41..0x5A fold here, so 0xC0 against 0xE0 still differs and gives -32.
NuqStatus NUQ_CALL nuqsCompareIgnoreCaseLatin_16u(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result) {
  return nuq::compareCaseless<uint16_t, nuq::CaseFold::Latin>(first, second, len, result);
}
NuqStatus NUQ_CALL nuqsCompareIgnoreCase_16u(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result) {
  return nuq::compareCaseless<uint16_t, nuq::CaseFold::Table>(first, second, len, result);
}

}  // extern "C"
