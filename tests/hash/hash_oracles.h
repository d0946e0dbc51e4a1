// Plain loops for the three string hashes, straight from their formulas.
// Never linked into the library.
#pragma once

#include <cstdint>
#include <cstring>

namespace nuqtest::oracle {

template <class U>
uint32_t hashShiftXor(const U* s, int32_t n) {
  uint32_t h = 0;
  for (int32_t i = 0; i < n; ++i) h = (h << 1) ^ s[i];
  return h;
}

template <class U>
uint32_t hashTimes31(const U* s, int32_t n) {
  uint32_t h = 0;
  for (int32_t i = 0; i < n; ++i) h = 31u * h + s[i];
  return h;
}

template <class U>
uint32_t hashTimes33Xor(const U* s, int32_t n) {
  uint32_t h = 5381;
  for (int32_t i = 0; i < n && s[i] != 0; ++i) h = 33u * h ^ s[i];
  return h;
}

// The multiply-by-31 hash with its stores: 0 to out first, then the running
// value after every element, each element read only after the store before
// it. out may lie inside s (at any byte address); byte copies keep the
// accesses in order whatever the types.
template <class U>
void hashTimes31Stores(const U* s, int32_t n, void* out) {
  uint32_t h = 0;
  std::memcpy(out, &h, sizeof h);
  for (int32_t i = 0; i < n; ++i) {
    U c;
    std::memcpy(&c, reinterpret_cast<const unsigned char*>(s) + i * sizeof(U), sizeof c);
    h = 31u * h + c;
    std::memcpy(out, &h, sizeof h);
  }
}

}  // namespace nuqtest::oracle
