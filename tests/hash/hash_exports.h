// The three hashes' exports by width, for the tests that run them all.
#pragma once

#include <cstdint>

#include "common/module.h"

namespace nuqtest {

template <class U>
using HashFn = NuqStatus(NUQ_CALL*)(const U*, int32_t, uint32_t*);

template <class U>
struct Exports;
template <>
struct Exports<uint8_t> {
  static HashFn<uint8_t> shiftXor() { return NUQ(nuqsHash_8u32u); }
  static HashFn<uint8_t> times31() { return NUQ(nuqsHashSJ2_8u32u); }
  static HashFn<uint8_t> times33Xor() { return NUQ(nuqsHashMSCS_8u32u); }
};
template <>
struct Exports<uint16_t> {
  static HashFn<uint16_t> shiftXor() { return NUQ(nuqsHash_16u32u); }
  static HashFn<uint16_t> times31() { return NUQ(nuqsHashSJ2_16u32u); }
  static HashFn<uint16_t> times33Xor() { return NUQ(nuqsHashMSCS_16u32u); }
};

}  // namespace nuqtest
