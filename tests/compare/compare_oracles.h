// Plain element loops for the comparison family: the answers that the
// word-wise scan is checked against. Never linked into the library.
#pragma once

#include <cstdint>
#include <cstring>

namespace nuqtest::oracle {

// Element i of a string that may start at any byte address (16-bit strings
// at odd addresses included), read and written without assuming alignment.
template <class U>
U unitAt(const U* s, int32_t i) {
  U u;
  std::memcpy(&u, reinterpret_cast<const unsigned char*>(s) + static_cast<std::size_t>(i) * sizeof(U), sizeof u);
  return u;
}

template <class U>
void setUnit(U* s, int32_t i, U u) {
  std::memcpy(reinterpret_cast<unsigned char*>(s) + static_cast<std::size_t>(i) * sizeof(U), &u, sizeof u);
}

// Lowest index i < n with a[i] != b[i], or n.
template <class U>
int32_t lowestDifference(const U* a, const U* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (unitAt(a, i) != unitAt(b, i)) return i;
  return n;
}

template <class U>
int32_t compare(const U* a, const U* b, int32_t n) {
  int32_t i = lowestDifference(a, b, n);
  return i == n ? 0 : static_cast<int32_t>(unitAt(a, i)) - static_cast<int32_t>(unitAt(b, i));
}

template <class U>
int32_t equal(const U* a, const U* b, int32_t n) {
  return lowestDifference(a, b, n) == n ? 1 : 0;
}

}  // namespace nuqtest::oracle
