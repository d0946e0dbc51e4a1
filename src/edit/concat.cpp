// Concatenation exports: two strings, a set of strings, and a set with one
// separator element between neighbours, each string moved by one forward
// copy of the engine (inline for short strings).
//
// The set forms test their array entries one string at a time, just before
// that string is copied, so a bad entry stops the loop with the strings
// before it (and the separators between those) already in the destination.
// Nothing beyond the failing entry is read or written.
#include "frame/copy_engine.h"

namespace nuq {
namespace {

// The two copies through the engine, for strings longer than the inline
// short copy; out of line, so that short strings are joined without a call
// and need no stack frame.
template <class U>
[[gnu::noinline]] NuqStatus concatTwoSteps(const U* first, int32_t firstLen, const U* second, int32_t secondLen,
                                           U* dst) {
  (void)copyStep(first, dst, firstLen);
  return copyStep(second, dst + firstLen, secondLen);
}

// The destination may be the first source itself: the first copy then
// writes each element back onto itself and the second appends behind it.
template <class U>
NuqStatus concatTwo(const U* first, int32_t firstLen, const U* second, int32_t secondLen, U* dst) {
  if (NuqStatus st = checkPointers(first, second, dst)) return st;
  if (NuqStatus st = checkLengths(firstLen, secondLen)) return st;
  if (isShortCopy<U>(firstLen) && isShortCopy<U>(secondLen)) {
    moveShortElems(first, dst, firstLen);
    moveShortElems(second, dst + firstLen, secondLen);
    return nuqStatusOk;
  }
  return concatTwoSteps(first, firstLen, second, secondLen, dst);
}

// The set loop from string `from` on, through the engine: string `from`
// (s, n) has passed its tests and its separator is written, `out` is where
// it goes. Out of line, entered where the loop below meets its first string
// longer than the inline short copy.
template <class U, bool Separated>
[[gnu::noinline]] NuqStatus concatSetFrom(const U* const* strs, const int32_t* lens, int32_t count, U sep, U* out,
                                          int32_t from, const U* s, int32_t n) {
  (void)copyElems(s, out, n);
  out += n;
  for (int32_t i = from + 1; i < count; ++i) {
    s = strs[i];
    if (s == nullptr) return nuqStatusNullPointer;
    n = lens[i];
    if (n < 0) return nuqStatusBadLength;
    if constexpr (Separated) *out++ = sep;
    (void)copyElems(s, out, n);
    out += n;
  }
  return nuqStatusOk;
}

// Strings 0 .. count-1 back to back, with the separator in front of every
// string but the first when Separated. The separator in front of string i
// is written only once that string's entries have passed their tests, so a
// failing entry never leaves a dangling separator. A zero-length string
// still gets its separators on both sides.
template <class U, bool Separated>
NuqStatus concatSet(const U* const* strs, const int32_t* lens, int32_t count, uint32_t separator, U* dst) {
  if (NuqStatus st = checkPointers(strs, lens, dst)) return st;
  if (NuqStatus st = checkCount(count)) return st;
  const U sep = unitOf<U>(separator);
  U* out = dst;
  for (int32_t i = 0; i < count; ++i) {
    const U* s = strs[i];
    if (s == nullptr) return nuqStatusNullPointer;
    const int32_t n = lens[i];
    if (n < 0) return nuqStatusBadLength;
    if constexpr (Separated) {
      if (i > 0) *out++ = sep;
    }
    if (!isShortCopy<U>(n)) return concatSetFrom<U, Separated>(strs, lens, count, sep, out, i, s, n);
    moveShortElems(s, out, n);
    out += n;
  }
  return nuqStatusOk;
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsConcat_8u(const uint8_t* first, int32_t firstLen, const uint8_t* second, int32_t secondLen, uint8_t* dst) {
  return nuq::concatTwo(first, firstLen, second, secondLen, dst);
}
NuqStatus NUQ_CALL nuqsConcat_16u(const uint16_t* first, int32_t firstLen, const uint16_t* second, int32_t secondLen, uint16_t* dst) {
  return nuq::concatTwo(first, firstLen, second, secondLen, dst);
}
NuqStatus NUQ_CALL nuqsConcat_8u_D2L(const uint8_t* const* strs, const int32_t* lens, int32_t count, uint8_t* dst) {
  return nuq::concatSet<uint8_t, false>(strs, lens, count, 0, dst);
}
NuqStatus NUQ_CALL nuqsConcat_16u_D2L(const uint16_t* const* strs, const int32_t* lens, int32_t count, uint16_t* dst) {
  return nuq::concatSet<uint16_t, false>(strs, lens, count, 0, dst);
}
NuqStatus NUQ_CALL nuqsConcatC_8u_D2L(const uint8_t* const* strs, const int32_t* lens, int32_t count, uint32_t separator, uint8_t* dst) {
  return nuq::concatSet<uint8_t, true>(strs, lens, count, separator, dst);
}
NuqStatus NUQ_CALL nuqsConcatC_16u_D2L(const uint16_t* const* strs, const int32_t* lens, int32_t count, uint32_t separator, uint16_t* dst) {
  return nuq::concatSet<uint16_t, true>(strs, lens, count, separator, dst);
}

}  // extern "C"
