// The 256-bit lanes that the v2 element scans share: a block of 32 bytes
// (32 or 16 elements), the value broadcast to every lane, the lanes of a
// block equal to it, the element indices that a lane mask and a
// 32-byte boundary give, and single units read and written through memcpy.
// Every load is unaligned, so a 16-bit string may start at an odd address.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace nuq::v2 {

inline constexpr std::uintptr_t kBlockBytes = 32;  // one 256-bit register

template <class U>
inline constexpr int32_t kBlock = kBlockBytes / sizeof(U);  // elements per block

// Unit access through memcpy: a 16-bit string may sit at an odd address.
template <class U>
inline U loadUnit(const U* p) {
  U u;
  std::memcpy(&u, p, sizeof(U));
  return u;
}

template <class U>
inline void storeUnit(U* p, U u) {
  std::memcpy(p, &u, sizeof(U));
}

template <class U>
inline __m256i broadcast(U value) {
  if constexpr (sizeof(U) == 1)
    return _mm256_set1_epi8(static_cast<char>(value));
  else
    return _mm256_set1_epi16(static_cast<short>(value));
}

// All ones in each lane of the block at p that equals the broadcast value.
template <class U>
inline __m256i equalLanes(const U* p, __m256i value) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (sizeof(U) == 1)
    return _mm256_cmpeq_epi8(v, value);
  else
    return _mm256_cmpeq_epi16(v, value);
}

// Element index of the lowest or highest set bit of a byte mask that is not
// 0 (bits 2k and 2k+1 stand for 16-bit element k).
template <class U>
inline int32_t firstIn(uint32_t mask) {
  return static_cast<int32_t>(std::countr_zero(mask) / sizeof(U));
}
template <class U>
inline int32_t lastIn(uint32_t mask) {
  return static_cast<int32_t>((31 - std::countl_zero(mask)) / sizeof(U));
}

// Elements from p to the next 32-byte boundary (p itself excluded), or a
// whole block where no element lies on such a boundary (a 16-bit string at
// an odd address).
template <class U>
inline int32_t elementsToBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0) return kBlock<U>;
  return static_cast<int32_t>((kBlockBytes - a % kBlockBytes) / sizeof(U));
}

// Elements from the last 32-byte boundary before p (p itself excluded) to p,
// or a whole block where no element lies on such a boundary.
template <class U>
inline int32_t elementsFromBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0 || a % kBlockBytes == 0) return kBlock<U>;
  return static_cast<int32_t>((a % kBlockBytes) / sizeof(U));
}

}  // namespace nuq::v2
