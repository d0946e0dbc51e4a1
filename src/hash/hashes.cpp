// String hash exports. The shift-and-xor and multiply-by-33 hashes write
// the output once, at the end; the multiply-by-31 hash hands the output to
// its kernel, which writes 0 first and the running value after every
// element.
#include "hash/hashes.h"

namespace nuq {
namespace {

template <class U>
NuqStatus shiftXorHash(const U* src, int32_t len, uint32_t* hash) {
  if (NuqStatus st = checkPointers(src, hash)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  *hash = kern::hashShiftXor(src, len);
  return nuqStatusOk;
}

template <class U>
NuqStatus times31Hash(const U* src, int32_t len, uint32_t* hash) {
  if (NuqStatus st = checkPointers(src, hash)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  kern::hashTimes31(src, len, hash);
  return nuqStatusOk;
}

template <class U>
NuqStatus times33XorHash(const U* src, int32_t len, uint32_t* hash) {
  if (NuqStatus st = checkPointers(src, hash)) return st;
  if (NuqStatus st = checkLengths(len)) return st;
  *hash = kern::hashTimes33Xor(src, len);
  return nuqStatusOk;
}

}  // namespace
}  // namespace nuq

extern "C" {

NuqStatus NUQ_CALL nuqsHash_8u32u(const uint8_t* src, int32_t len, uint32_t* hash) {
  return nuq::shiftXorHash(src, len, hash);
}
NuqStatus NUQ_CALL nuqsHash_16u32u(const uint16_t* src, int32_t len, uint32_t* hash) {
  return nuq::shiftXorHash(src, len, hash);
}
NuqStatus NUQ_CALL nuqsHashSJ2_8u32u(const uint8_t* src, int32_t len, uint32_t* hash) {
  return nuq::times31Hash(src, len, hash);
}
NuqStatus NUQ_CALL nuqsHashSJ2_16u32u(const uint16_t* src, int32_t len, uint32_t* hash) {
  return nuq::times31Hash(src, len, hash);
}
NuqStatus NUQ_CALL nuqsHashMSCS_8u32u(const uint8_t* src, int32_t len, uint32_t* hash) {
  return nuq::times33XorHash(src, len, hash);
}
NuqStatus NUQ_CALL nuqsHashMSCS_16u32u(const uint16_t* src, int32_t len, uint32_t* hash) {
  return nuq::times33XorHash(src, len, hash);
}

}  // extern "C"
