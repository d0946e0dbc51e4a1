// String hash kernels of the m1 variant.
//
// Assumptions: scalar code only; the caller has tested the pointers and a
// length of 0 or more. The multiply-by-31 output may lie anywhere, also
// inside the source.
//
// Core algorithm: one pass over the elements in index order, each read once,
// nothing at or beyond index len:
//   shift-and-xor: nine elements per pass while at least nine remain;
//   multiply-by-31 and multiply-by-33: five per pass while the index is at
//   most len - 6;
// then one per pass, each element through the hash's step (hash_steps.h,
// which the vector kernels share; 31h is formed as 32h - h and 33h as
// 32h + h). The
// multiply-by-33 hash tests every element for zero, in the unrolled body
// too, and stops there. The multiply-by-31 hash stores its running value
// after every element through a store that may alias anything, so the next
// element is read only after the store.
#include "frame/words.h"
#include "hash/hash_steps.h"
#include "hash/hashes.h"

namespace nuq::NUQ_VARIANT {
namespace {

inline constexpr int32_t kShiftXorPass = 9;
// The multiplying hashes: elements per pass, and how many must remain.
inline constexpr int32_t kTimesPass = 5;
inline constexpr int32_t kTimesPassFrom = 6;
using hash::kTimes33Start;
using hash::shiftXorStep;
using hash::times31Step;
using hash::times33Step;

}  // namespace

template <class U>
uint32_t hashShiftXor(const U* src, int32_t len) {
  uint32_t h = 0;
  int32_t i = 0;
  for (; len - i >= kShiftXorPass; i += kShiftXorPass) {
#pragma GCC unroll 9
    for (int32_t k = 0; k < kShiftXorPass; ++k) h = shiftXorStep(h, src[i + k]);
  }
  for (; i < len; ++i) h = shiftXorStep(h, src[i]);
  return h;
}

// The stores go through storeWord, a byte-wise copy that the compiler must
// assume can reach every element of src: it may neither keep h in a
// register across elements nor read an element ahead of the store before it.
template <class U>
void hashTimes31(const U* src, int32_t len, uint32_t* out) {
  storeWord(out, 0);
  uint32_t h = 0;
  int32_t i = 0;
  for (; len - i >= kTimesPassFrom; i += kTimesPass) {
#pragma GCC unroll 5
    for (int32_t k = 0; k < kTimesPass; ++k) {
      h = times31Step(h, src[i + k]);
      storeWord(out, h);
    }
  }
  for (; i < len; ++i) {
    h = times31Step(h, src[i]);
    storeWord(out, h);
  }
}

template <class U>
uint32_t hashTimes33Xor(const U* src, int32_t len) {
  uint32_t h = kTimes33Start;
  int32_t i = 0;
  for (; len - i >= kTimesPassFrom; i += kTimesPass) {
#pragma GCC unroll 5
    for (int32_t k = 0; k < kTimesPass; ++k) {
      const U c = src[i + k];
      if (c == 0) return h;
      h = times33Step(h, c);
    }
  }
  for (; i < len; ++i) {
    const U c = src[i];
    if (c == 0) return h;
    h = times33Step(h, c);
  }
  return h;
}

template uint32_t hashShiftXor<uint8_t>(const uint8_t*, int32_t);
template uint32_t hashShiftXor<uint16_t>(const uint16_t*, int32_t);
template void hashTimes31<uint8_t>(const uint8_t*, int32_t, uint32_t*);
template void hashTimes31<uint16_t>(const uint16_t*, int32_t, uint32_t*);
template uint32_t hashTimes33Xor<uint8_t>(const uint8_t*, int32_t);
template uint32_t hashTimes33Xor<uint16_t>(const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
