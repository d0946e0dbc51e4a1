// Substring search exports: the argument tests, then one kernel call whose
// result is the position, written once at the end of the search.
#include "search/find_substring.h"

namespace nuq {
namespace {

// A search without a match still returns nuqStatusOk and stores -1, so callers must test *pos as
// well as the status.
template <class U>
[[gnu::flatten]] NuqStatus findSubstringFirst(const U* src, int32_t n, const U* pat, int32_t m, int32_t* pos) {
  // Any nonzero status returns here, before the kernel runs, and leaves *pos unwritten.
  if (NuqStatus st = checkPointers(src, pat, pos)) return st;
  // The kernels require lengths of 0 or more, so this test has to precede the call.
  if (NuqStatus st = checkLengths(n, m)) return st;
  *pos = kern::findSubstringForward(src, n, pat, m);
  return nuqStatusOk;
}

// Finds the highest start index: "ab" in "abab" gives 2, where findSubstringFirst gives 0.
template <class U>
[[gnu::flatten]] NuqStatus findSubstringLast(const U* src, int32_t n, const U* pat, int32_t m, int32_t* pos) {
  if (NuqStatus st = checkPointers(src, pat, pos)) return st;
  if (NuqStatus st = checkLengths(n, m)) return st;
  *pos = kern::findSubstringBackward(src, n, pat, m);
  return nuqStatusOk;
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsFind_8u(const uint8_t* src, int32_t srcLen, const uint8_t* pattern, int32_t patternLen, int32_t* pos) {
  return nuq::findSubstringFirst(src, srcLen, pattern, patternLen, pos);
}
// Lengths and the position count 16-bit elements, not bytes.
NuqStatus NUQ_CALL nuqsFind_16u(const uint16_t* src, int32_t srcLen, const uint16_t* pattern, int32_t patternLen, int32_t* pos) {
  return nuq::findSubstringFirst(src, srcLen, pattern, patternLen, pos);
}
NuqStatus NUQ_CALL nuqsFindRev_8u(const uint8_t* src, int32_t srcLen, const uint8_t* pattern, int32_t patternLen, int32_t* pos) {
  return nuq::findSubstringLast(src, srcLen, pattern, patternLen, pos);
}
// The position still counts from the start of src, although candidates are tried from srcLen -
// patternLen down.
NuqStatus NUQ_CALL nuqsFindRev_16u(const uint16_t* src, int32_t srcLen, const uint16_t* pattern, int32_t patternLen, int32_t* pos) {
  return nuq::findSubstringLast(src, srcLen, pattern, patternLen, pos);
}

}  // extern "C"
