// The argument tests of every export, as data: one row per export naming the
// kind of each argument in order. One generic walk over a row checks the
// frame's rules: each null pointer gives nuqStatusNullPointer, each negative
// length or position nuqStatusBadLength, each count below 1
// nuqStatusBadSize; pointers are tested before lengths and lengths before
// counts; a failed test writes nothing (every buffer, output and array of
// the call is compared byte for byte with its state before the call).
//
//   NUQ_ARG_ROW(nuqsFindC_8u, In, Len, Value, Out)
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "common/module.h"

namespace nuqtest {

enum class Arg {
  In,        // input string, read only
  Buf,       // string written: a destination or an in-place string
  Out,       // output variable (a position, result, hash or length), written
  Value,     // element value passed by value; never tested
  Len,       // length by value (removed counts too)
  LenPtr,    // in-out length by pointer
  Pos,       // position by value
  Count,     // number of strings by value
  CountPtr,  // in-out number of strings by pointer
  Strs,      // array of string pointers (sources, or a split's destinations)
  Lens,      // array of string lengths (or a split's capacities)
};

// One argument as the walk holds it; converts to whatever type the export
// declares for that argument.
struct Slot {
  intptr_t v;
  template <class T>
  operator T() const {
    if constexpr (std::is_pointer_v<T>)
      return reinterpret_cast<T>(v);
    else
      return static_cast<T>(v);
  }
};

template <class F>
NuqStatus invokeWith(F f, const Slot* s) {
  if constexpr (std::is_invocable_v<F, Slot, Slot>)
    return f(s[0], s[1]);
  else if constexpr (std::is_invocable_v<F, Slot, Slot, Slot>)
    return f(s[0], s[1], s[2]);
  else if constexpr (std::is_invocable_v<F, Slot, Slot, Slot, Slot>)
    return f(s[0], s[1], s[2], s[3]);
  else if constexpr (std::is_invocable_v<F, Slot, Slot, Slot, Slot, Slot>)
    return f(s[0], s[1], s[2], s[3], s[4]);
  else
    return f(s[0], s[1], s[2], s[3], s[4], s[5]);
}

struct ArgRow {
  const char* name;
  std::vector<Arg> args;
  NuqStatus (*call)(const Slot*);
};

// Runs every check of the frame on one export (gtest assertions).
void checkArgumentTests(const ArgRow& row);

}  // namespace nuqtest

#define NUQ_ARG_ROW(name, ...)                                                     \
  ::nuqtest::ArgRow {                                                              \
    #name, {__VA_ARGS__}, [](const ::nuqtest::Slot* s) -> NuqStatus {              \
      return ::nuqtest::invokeWith(NUQ(name), s);                                  \
    }                                                                              \
  }
