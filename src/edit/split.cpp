// Split exports: cut a string at every delimiter and copy the pieces, in
// order, into the caller's destinations.
//
// The capacities in the length array are replaced by the lengths written,
// and the count of destinations by the number of pieces written. Each
// destination's pointer and capacity are tested only when a piece is due
// for it; an error there keeps the pieces already written and leaves the
// count alone. Two warnings qualify a finished split:
//   nuqStatusSplitIncomplete: every destination used, source left over;
//   nuqStatusSplitTruncated:  a piece was cut to its capacity (and nothing
//                             is left over, else the first warning wins).
// The variant's PieceFinder finds where each piece ends; the engine copies
// it.
#include "edit/split.h"
#include "frame/copy_engine.h"

namespace nuq {
namespace {

template <class U>
NuqStatus splitChar(const U* src, int32_t srcLen, uint32_t delimiter, U* const* dsts, int32_t* dstLens,
                    int32_t* count) {
  if (NuqStatus st = checkPointers(src, dsts, dstLens, count)) return st;
  if (NuqStatus st = checkLengths(srcLen)) return st;
  const int32_t destinations = *count;
  if (NuqStatus st = checkCount(destinations)) return st;

  kern::PieceFinder<U> finder(src, srcLen, unitOf<U>(delimiter));
  NuqStatus result = nuqStatusOk;
  int32_t at = 0;  // read position in the source
  int32_t i = 0;   // destination index, and pieces written
  // A piece that runs to the end of the source leaves at past srcLen; a
  // delimiter in the last position leaves it at srcLen, so it starts no
  // further piece.
  while (at < srcLen) {
    if (i == destinations) {
      // Every destination holds a piece and source is left over.
      result = nuqStatusSplitIncomplete;
      break;
    }
    U* dst = dsts[i];
    if (dst == nullptr) return nuqStatusNullPointer;
    const int32_t capacity = dstLens[i];
    if (capacity < 0) return nuqStatusBadLength;

    const int32_t end = finder.next();
    const int32_t piece = end - at;
    int32_t copied = piece;
    if (capacity >= piece) {
      dstLens[i] = piece;
    } else {
      // The capacity stays in the length entry as the number written.
      result = nuqStatusSplitTruncated;
      copied = capacity;
    }
    (void)copyStep(src + at, dst, copied);
    ++i;
    // The piece and the delimiter behind it are consumed, also when the
    // piece was cut: the rest of a cut piece is dropped.
    at = end + 1;
  }
  *count = i;
  return result;
}

}  // namespace
}  // namespace nuq

extern "C" {

// Each export starts on a 64-byte line, so that where its piece loop falls
// does not move with unrelated code (it changed the loop's speed by up to a
// tenth on 32-bit targets).
[[gnu::aligned(64)]] NuqStatus NUQ_CALL nuqsSplitC_8u_D2L(const uint8_t* src, int32_t srcLen, uint32_t delimiter, uint8_t* const* dsts,
                                     int32_t* dstLens, int32_t* count) {
  return nuq::splitChar(src, srcLen, delimiter, dsts, dstLens, count);
}
[[gnu::aligned(64)]] NuqStatus NUQ_CALL nuqsSplitC_16u_D2L(const uint16_t* src, int32_t srcLen, uint32_t delimiter,
                                      uint16_t* const* dsts, int32_t* dstLens, int32_t* count) {
  return nuq::splitChar(src, srcLen, delimiter, dsts, dstLens, count);
}

}  // extern "C"
