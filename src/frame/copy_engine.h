// The copy and move engine behind every copying export.
//
// copyElems: forward copy of count elements; the variant's copyBytes picks
//   its kernel by the byte count. Source and destination must not overlap,
//   except that both may be the same range (every store then writes back the
//   value just loaded).
// moveElems: overlap-safe move; the variant's moveBytes gives the result of
//   copying the source to a temporary and then to the destination.
//
// Both take (source, destination, count), double a 16-bit count into bytes
// and return a status that every caller discards: its callers have already
// tested the pointers, so what they rely on is that a count of 0 copies
// nothing. Write `(void)copyElems(...)` so the discard shows.
//
// Ranges of up to kInlineCopyBytes bytes are copied right here, inlined
// into the export, instead of through a call of the variant's kernel: the
// pieces of a split and the strings of a set are mostly that short, and a
// call, its argument passing and the kernel's size tests cost more than
// the copy itself. The short copy is two loads that overlap in the middle
// (the first from the start, the second ending exactly at the end), then
// two stores: it reads and writes nothing outside the two ranges, and with
// every load before the first store it also moves overlapping ranges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/frame.h"

namespace nuq {
namespace NUQ_VARIANT {

// Forward copy of bytes (at least 1) bytes between ranges that do not
// overlap or are the same range.
void copyBytes(const void* src, void* dst, std::size_t bytes);

// Move of bytes (at least 1) bytes between ranges that may overlap in any
// way.
void moveBytes(const void* src, void* dst, std::size_t bytes);

}  // namespace NUQ_VARIANT

// Copies up to this many bytes go inline; longer ones to the kernel.
inline constexpr std::size_t kInlineCopyBytes = 32;

namespace copy_detail {

// Fixed-size blocks moved through memcpy of a constant size, which the
// compiler turns into single loads and stores of that width at any address.
template <std::size_t N>
struct Bytes {
  unsigned char b[N];
};

// Two moves of N bytes, one from the start and one ending at the end of n
// bytes (N <= n <= 2N); both loads before either store.
template <std::size_t N>
inline void moveEnds(const unsigned char* s, unsigned char* d, std::size_t n) {
  Bytes<N> head, tail;
  __builtin_memcpy(&head, s, N);
  __builtin_memcpy(&tail, s + n - N, N);
  __builtin_memcpy(d, &head, N);
  __builtin_memcpy(d + n - N, &tail, N);
}

}  // namespace copy_detail

// 1 to kInlineCopyBytes bytes, overlap-safe: every load before the first
// store. The lengths that real strings have most come first.
inline void moveShortBytes(const void* src, void* dst, std::size_t n) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  unsigned char* d = static_cast<unsigned char*>(dst);
  if (n >= 8) {
    if (n >= 16) return copy_detail::moveEnds<16>(s, d, n);
    return copy_detail::moveEnds<8>(s, d, n);
  }
  if (n >= 4) return copy_detail::moveEnds<4>(s, d, n);
  // 1 to 3 bytes: the first, the middle and the last one (the same byte
  // more than once for n below 3), loaded before they are stored.
  const unsigned char a = s[0], b = s[n / 2], c = s[n - 1];
  d[0] = a;
  d[n / 2] = b;
  d[n - 1] = c;
}

template <class U>
inline NuqStatus copyElems(const U* src, U* dst, int32_t count) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (count < 1) return nuqStatusBadSize;
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(U);
  if (bytes <= kInlineCopyBytes)
    moveShortBytes(src, dst, bytes);
  else
    kern::copyBytes(src, dst, bytes);
  return nuqStatusOk;
}

template <class U>
inline NuqStatus moveElems(const U* src, U* dst, int32_t count) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (count < 1) return nuqStatusBadSize;
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(U);
  if (bytes <= kInlineCopyBytes)
    moveShortBytes(src, dst, bytes);
  else
    kern::moveBytes(src, dst, bytes);
  return nuqStatusOk;
}

}  // namespace nuq
