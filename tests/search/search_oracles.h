// Plain loops for the substring and element-set searches: every candidate
// and every set entry, one element at a time. Never linked into the library.
#pragma once

#include <cstdint>

namespace nuqtest::oracle {

template <class U>
bool occursAt(const U* s, const U* p, int32_t m, int32_t c) {
  for (int32_t j = 0; j < m; ++j)
    if (s[c + j] != p[j]) return false;
  return true;
}

template <class U>
int32_t findSubstringFirst(const U* s, int32_t n, const U* p, int32_t m) {
  if (m == 0) return -1;
  for (int32_t c = 0; c + m <= n; ++c)
    if (occursAt(s, p, m, c)) return c;
  return -1;
}

template <class U>
int32_t findSubstringLast(const U* s, int32_t n, const U* p, int32_t m) {
  if (m == 0) return -1;
  for (int32_t c = n - m; c >= 0; --c)
    if (occursAt(s, p, m, c)) return c;
  return -1;
}

template <class U>
bool inSet(U e, const U* set, int32_t k) {
  for (int32_t j = 0; j < k; ++j)
    if (set[j] == e) return true;
  return false;
}

template <class U>
int32_t findAnyFirst(const U* s, int32_t n, const U* set, int32_t k) {
  for (int32_t i = 0; i < n; ++i)
    if (inSet(s[i], set, k)) return i;
  return -1;
}

template <class U>
int32_t findAnyLast(const U* s, int32_t n, const U* set, int32_t k) {
  for (int32_t i = n - 1; i >= 0; --i)
    if (inSet(s[i], set, k)) return i;
  return -1;
}

}  // namespace nuqtest::oracle
