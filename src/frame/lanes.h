// The lane vocabulary of the vector kernels, written once for every vector
// class: the class's registers (a block of kBytes, from the header its
// description names: frame/lanes_256.h for v2, frame/lanes_128.h for s4),
// the same operations typed by element (8-bit or 16-bit units), the 16-byte
// register forms that short paths use on every class, the element indices a
// lane mask gives and the boundary arithmetic of the block walks.
//
// Everything lives in nuq::<class>::lanes, so that no inline function of
// one class can be folded into another's module or dispatcher part. The
// kernels that use it are *_vec.cpp files, compiled once per vector class.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "nuq_variant.h"
#include NUQ_LANES_HEADER

namespace nuq::NUQ_VARIANT::lanes {

// Elements of unit type U in one block.
template <class U>
inline constexpr int32_t kBlock = static_cast<int32_t>(kBytes / sizeof(U));

// Whether the block is 256 bits wide: for the few choices (a measured
// crossover, a step count) that differ by width. Instructions of one class
// only belong in its lanes header, not behind this test.
inline constexpr bool kWide = kBytes == 32;

// -- operations typed by element ------------------------------------------

template <class U>
NUQ_LANE Reg splat(U v) {
  if constexpr (sizeof(U) == 1)
    return splat8(static_cast<uint8_t>(v));
  else
    return splat16(static_cast<uint16_t>(v));
}
template <class U>
NUQ_LANE Reg eq(Reg a, Reg b) {
  if constexpr (sizeof(U) == 1)
    return eq8(a, b);
  else
    return eq16(a, b);
}
template <class U>
NUQ_LANE Reg gt(Reg a, Reg b) {  // signed
  if constexpr (sizeof(U) == 1)
    return gt8(a, b);
  else
    return gt16(a, b);
}
template <class U>
NUQ_LANE Reg minU(Reg a, Reg b) {
  if constexpr (sizeof(U) == 1)
    return min8(a, b);
  else
    return min16(a, b);
}
template <class U>
NUQ_LANE Reg maxU(Reg a, Reg b) {
  if constexpr (sizeof(U) == 1)
    return max8(a, b);
  else
    return max16(a, b);
}
template <class U>
NUQ_LANE Reg add(Reg a, Reg b) {
  if constexpr (sizeof(U) == 1)
    return add8(a, b);
  else
    return add16(a, b);
}
template <class U>
NUQ_LANE Reg sub(Reg a, Reg b) {
  if constexpr (sizeof(U) == 1)
    return sub8(a, b);
  else
    return sub16(a, b);
}
// All ones in each lane of the block at p equal to the splat value.
template <class U>
NUQ_LANE Reg equalLanes(const U* p, Reg value) {
  return eq<U>(load(p), value);
}

// -- element indices and units -------------------------------------------

// Element index of the lowest or highest set bit of a byte mask that is not
// 0 (bits 2k and 2k+1 stand for 16-bit element k). The masks of a block or
// of two blocks joined (64 bits).
template <class U, class M>
NUQ_LANE int32_t firstIn(M mask) {
  return static_cast<int32_t>(std::countr_zero(mask) / sizeof(U));
}
template <class U, class M>
NUQ_LANE int32_t lastIn(M mask) {
  return static_cast<int32_t>((sizeof(M) * 8 - 1 - std::countl_zero(mask)) / sizeof(U));
}

// Unit access through memcpy: a 16-bit string may sit at an odd address.
template <class U>
NUQ_LANE U loadUnit(const void* p) {
  U u;
  std::memcpy(&u, p, sizeof(U));
  return u;
}
template <class U>
NUQ_LANE void storeUnit(void* p, U u) {
  std::memcpy(p, &u, sizeof(U));
}

// -- boundary arithmetic --------------------------------------------------

// Elements from p to the next block boundary (p itself excluded), or a whole
// block where no element lies on such a boundary (a 16-bit string at an
// odd address).
template <class U>
NUQ_LANE int32_t elementsToBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0) return kBlock<U>;
  return static_cast<int32_t>((kBytes - a % kBytes) / sizeof(U));
}
// Elements from the last block boundary before p (p itself excluded) to p,
// or a whole block where no element lies on such a boundary.
template <class U>
NUQ_LANE int32_t elementsFromBoundary(const U* p) {
  const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
  if (a % sizeof(U) != 0 || a % kBytes == 0) return kBlock<U>;
  return static_cast<int32_t>((a % kBytes) / sizeof(U));
}

// -- 16-byte registers, for the short paths of every class ----------------
//
// A string shorter than a block is covered by two overlapping loads of the
// largest width that fits (16, 8 or 4 bytes), both in one 16-byte register:
// the mask of that register's bytes maps back to the string's bytes through
// joinPair.
namespace x16 {

using R = __m128i;

NUQ_LANE R load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
NUQ_LANE void store(void* p, R v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// Bytes [p, p + 8) in the low half and [q, q + 8) in the high half.
NUQ_LANE R load8Pair(const void* p, const void* q) {
  const R lo = _mm_loadl_epi64(static_cast<const __m128i*>(p));
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lo), static_cast<const double*>(q)));
}
// Bytes [p, p + 4) in lane 0 and [q, q + 4) in lane 1 (of four 32-bit lanes).
NUQ_LANE R load4Pair(const void* p, const void* q) {
  return _mm_insert_epi32(_mm_cvtsi32_si128(loadUnit<int>(p)), loadUnit<int>(q), 1);
}
NUQ_LANE void store8(void* p, R v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
NUQ_LANE void store8High(void* p, R v) { _mm_storeh_pd(static_cast<double*>(p), _mm_castsi128_pd(v)); }

template <class U>
NUQ_LANE R splat(U v) {
  if constexpr (sizeof(U) == 1)
    return _mm_set1_epi8(static_cast<char>(v));
  else
    return _mm_set1_epi16(static_cast<short>(v));
}
template <class U>
NUQ_LANE R eq(R a, R b) {
  if constexpr (sizeof(U) == 1)
    return _mm_cmpeq_epi8(a, b);
  else
    return _mm_cmpeq_epi16(a, b);
}
NUQ_LANE R and_(R a, R b) { return _mm_and_si128(a, b); }
NUQ_LANE R or_(R a, R b) { return _mm_or_si128(a, b); }
NUQ_LANE R xor_(R a, R b) { return _mm_xor_si128(a, b); }
NUQ_LANE R andNot(R a, R b) { return _mm_andnot_si128(a, b); }  // ~a & b
NUQ_LANE uint32_t bits(R v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
NUQ_LANE bool none(R v) { return _mm_testz_si128(v, v) != 0; }

// The mask of a string's `bytes` bytes (width < bytes <= 2 * width) from the
// mask m of a register that holds its first `width` bytes in the low lanes
// and its last `width` bytes in the next ones: bit b stands for byte b.
template <uint32_t width>
NUQ_LANE uint32_t joinPair(uint32_t m, uint32_t bytes) {
  constexpr uint32_t low = (1u << width) - 1;
  return (m & low) | ((m >> width) & low) << (bytes - width);
}


// The 16-byte forms that the families' short paths add to those above.
// 32 bits to and from lane 0 (the rest 0), the low 8 bytes alone or in
// both halves, two 8-byte loads joined in the integer domain (movq, then
// punpcklqdq: no bypass delay from the floating-point domain for a register
// that an integer instruction takes at once), the stores of load4Pair.
NUQ_LANE R fromLow32(uint32_t v) { return _mm_cvtsi32_si128(static_cast<int>(v)); }
NUQ_LANE uint32_t low32(R v) { return static_cast<uint32_t>(_mm_cvtsi128_si32(v)); }
NUQ_LANE R load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
NUQ_LANE R repeatLow8(R v) { return _mm_unpacklo_epi64(v, v); }
NUQ_LANE R load8PairInt(const void* p, const void* q) {
  return _mm_unpacklo_epi64(load8(p), load8(q));
}
NUQ_LANE void store4Pair(void* p, void* q, R v) {
  storeUnit<int>(p, _mm_cvtsi128_si32(v));
  storeUnit<int>(q, _mm_extract_epi32(v, 1));
}

NUQ_LANE R splat32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
template <class U>
NUQ_LANE R add(R a, R b) {
  if constexpr (sizeof(U) == 1)
    return _mm_add_epi8(a, b);
  else
    return _mm_add_epi16(a, b);
}
template <class U>
NUQ_LANE R sub(R a, R b) {
  if constexpr (sizeof(U) == 1)
    return _mm_sub_epi8(a, b);
  else
    return _mm_sub_epi16(a, b);
}
template <class U>
NUQ_LANE R gt(R a, R b) {  // signed
  if constexpr (sizeof(U) == 1)
    return _mm_cmpgt_epi8(a, b);
  else
    return _mm_cmpgt_epi16(a, b);
}
template <class U>
NUQ_LANE R minU(R a, R b) {  // unsigned (SSE4.1 for 16-bit lanes)
  if constexpr (sizeof(U) == 1)
    return _mm_min_epu8(a, b);
  else
    return _mm_min_epu16(a, b);
}
// The byte mask in reverse order: bit k for byte 15 - k (pshufb, SSSE3).
NUQ_LANE uint32_t bitsReversed(R v) {
  const R rev = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_shuffle_epi8(v, rev)));
}
// Whether every bit of a & b is clear (ptest).
NUQ_LANE bool noneBoth(R a, R b) { return _mm_testz_si128(a, b) != 0; }
// Per byte: b where sel's byte has its top bit set, a elsewhere (SSE4.1).
NUQ_LANE R blend8(R a, R b, R sel) { return _mm_blendv_epi8(a, b, sel); }

}  // namespace x16

}  // namespace nuq::NUQ_VARIANT::lanes
