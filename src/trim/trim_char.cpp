// Single-character trim exports, in place and to a copy.
//
// Both find the kept part with the same two scans: the leading count k and
// the end e of the kept part, from which the kept length m = e - k. The in-place trim writes m to the
// caller's length and moves the kept part down itself (when there is a
// leading part to close up); the copy writes m to the destination length
// and hands the kept part to the copy engine. When nothing is kept the
// length becomes 0 and no element is written.
#include "trim/trim_char.h"

#include "frame/copy_engine.h"

namespace nuq {
namespace {

template <class U>
NuqStatus trimCharInPlace(U* str, int32_t* len, uint32_t value) {
  if (NuqStatus st = checkPointers(str, len)) return st;
  const int32_t n = *len;
  if (NuqStatus st = checkLengths(n)) return st;
  const U c = unitOf<U>(value);
  const int32_t k = kern::leadingCount(str, n, c);
  if (k == n) {
    *len = 0;
    return nuqStatusOk;
  }
  const int32_t m = kern::keptLength(str, n, c) - k;
  *len = m;
  // With no leading characters the kept part is already in place: the move
  // would store each element back where it was read from.
  if (k > 0) kern::moveKept(str + k, str, m);
  return nuqStatusOk;
}

template <class U>
NuqStatus trimCharCopy(const U* src, int32_t srcLen, uint32_t value, U* dst, int32_t* dstLen) {
  if (NuqStatus st = checkPointers(src, dst, dstLen)) return st;
  if (NuqStatus st = checkLengths(srcLen)) return st;
  const U c = unitOf<U>(value);
  const int32_t k = kern::leadingCount(src, srcLen, c);
  if (k == srcLen) {
    *dstLen = 0;
    return nuqStatusOk;
  }
  const int32_t m = kern::keptLength(src, srcLen, c) - k;
  *dstLen = m;
  // m >= 1 and the pointers are tested: the copy's status is nuqStatusOk,
  // and a long copy ends the frame with a jump to the kernel.
  return copyElems(src + k, dst, m);
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsTrimC_8u_I(uint8_t* str, int32_t* len, uint32_t c) {
  return nuq::trimCharInPlace(str, len, c);
}
NuqStatus NUQ_CALL nuqsTrimC_16u_I(uint16_t* str, int32_t* len, uint32_t c) {
  return nuq::trimCharInPlace(str, len, c);
}
NuqStatus NUQ_CALL nuqsTrimC_8u(const uint8_t* src, int32_t srcLen, uint32_t c, uint8_t* dst, int32_t* dstLen) {
  return nuq::trimCharCopy(src, srcLen, c, dst, dstLen);
}
NuqStatus NUQ_CALL nuqsTrimC_16u(const uint16_t* src, int32_t srcLen, uint32_t c, uint16_t* dst, int32_t* dstLen) {
  return nuq::trimCharCopy(src, srcLen, c, dst, dstLen);
}

}  // extern "C"
