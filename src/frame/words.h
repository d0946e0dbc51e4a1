// Building blocks of the word-wise scans: 32-bit words holding four 8-bit or
// two 16-bit elements. The comparison and the trims compose these in their
// own forms; the constants derive from the element type, so one body serves
// both widths.
#pragma once

#include <cstdint>
#include <limits>

namespace nuq {

// 0x01010101 for 8-bit elements, 0x00010001 for 16-bit ones.
template <class U>
inline constexpr uint32_t kOnes = 0xFFFFFFFFu / std::numeric_limits<U>::max();

// Elements held by one 32-bit word.
template <class U>
inline constexpr int32_t kPerWord = 4 / sizeof(U);

// Ranges shorter than this go element by element; longer ones with the
// alignment the scan needs go a word at a time.
inline constexpr int32_t kWordScanFrom = 16;

// A word holding c in every element position.
template <class U>
constexpr uint32_t broadcast(U c) {
  return c * kOnes<U>;
}

// Head of a range at address p: the elements that bring it up to a multiple
// of 4 bytes. 8-bit: (4 - p mod 4) mod 4, 0 to 3. 16-bit: half of that,
// rounded down, so one element when p is 1 or 2 modulo 4 and none otherwise
// (at an odd address the words that follow are read unaligned).
template <class U>
inline int32_t headCount(const U* p) {
  uintptr_t toBoundary = (4 - (reinterpret_cast<uintptr_t>(p) & 3)) & 3;
  return static_cast<int32_t>(toBoundary / sizeof(U));
}

// 32-bit load at any address; only equality of the bytes is ever used, so
// byte order plays no part.
inline uint32_t loadWord(const void* p) {
  uint32_t w;
  __builtin_memcpy(&w, p, sizeof w);
  return w;
}

inline void storeWord(void* p, uint32_t w) {
  __builtin_memcpy(p, &w, sizeof w);
}

}  // namespace nuq
