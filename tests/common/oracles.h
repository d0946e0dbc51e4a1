// Plain element loops: the obvious answer that every clever kernel is
// checked against. Never linked into the library.
#pragma once

#include <cstdint>

namespace nuqtest::oracle {

template <class U>
int32_t findFirst(const U* s, int32_t n, U v) {
  for (int32_t i = 0; i < n; ++i)
    if (s[i] == v) return i;
  return -1;
}

template <class U>
int32_t findLast(const U* s, int32_t n, U v) {
  for (int32_t i = n - 1; i >= 0; --i)
    if (s[i] == v) return i;
  return -1;
}

}  // namespace nuqtest::oracle
