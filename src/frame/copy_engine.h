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
#pragma once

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

template <class U>
inline NuqStatus copyElems(const U* src, U* dst, int32_t count) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (count < 1) return nuqStatusBadSize;
  kern::copyBytes(src, dst, static_cast<std::size_t>(count) * sizeof(U));
  return nuqStatusOk;
}

template <class U>
inline NuqStatus moveElems(const U* src, U* dst, int32_t count) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (count < 1) return nuqStatusBadSize;
  kern::moveBytes(src, dst, static_cast<std::size_t>(count) * sizeof(U));
  return nuqStatusOk;
}

}  // namespace nuq
