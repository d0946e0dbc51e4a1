// The lane vocabulary's registers for the classes with 128-bit integer
// lanes (s4: SSE4.2 and popcnt): one block is one xmm register of 16
// bytes. The same names as frame/lanes_256.h; every vector kernel reaches
// these instructions through frame/lanes.h only. Loads and stores are
// unaligned unless named so; a 16-bit string may start at an odd address.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "nuq_variant.h"

namespace nuq::NUQ_VARIANT::lanes {

#define NUQ_LANE [[gnu::always_inline]] inline

inline constexpr std::uintptr_t kBytes = 16;  // one block
using Reg = __m128i;
using Bits = uint32_t;  // one bit per byte of a block (the low 16)

NUQ_LANE Reg load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
NUQ_LANE Reg loadAligned(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
NUQ_LANE void store(void* p, Reg v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
NUQ_LANE void storeAligned(void* p, Reg v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
// A non-temporal store to a block-aligned address (a fence must follow
// before the kernel returns).
NUQ_LANE void stream(void* p, Reg v) { _mm_stream_si128(static_cast<__m128i*>(p), v); }

NUQ_LANE Reg zero() { return _mm_setzero_si128(); }
// The broadcasts widen the unit in a general register first: GCC's own
// forms load 32 bits from where a 32-bit caller may have stored only the
// unit, a store the load cannot take its bytes from.
NUQ_LANE Reg splat8(uint8_t v) {
  return _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
}
NUQ_LANE Reg splat16(uint16_t v) {
  return _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_cvtsi32_si128(static_cast<int>(v)), 0), 0);
}
NUQ_LANE Reg splat32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }

NUQ_LANE Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
NUQ_LANE Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
NUQ_LANE Reg xor_(Reg a, Reg b) { return _mm_xor_si128(a, b); }
NUQ_LANE Reg andNot(Reg a, Reg b) { return _mm_andnot_si128(a, b); }  // ~a & b

NUQ_LANE Reg eq8(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
NUQ_LANE Reg eq16(Reg a, Reg b) { return _mm_cmpeq_epi16(a, b); }
NUQ_LANE Reg eq32(Reg a, Reg b) { return _mm_cmpeq_epi32(a, b); }
NUQ_LANE Reg gt8(Reg a, Reg b) { return _mm_cmpgt_epi8(a, b); }  // signed
NUQ_LANE Reg gt16(Reg a, Reg b) { return _mm_cmpgt_epi16(a, b); }
NUQ_LANE Reg gt32(Reg a, Reg b) { return _mm_cmpgt_epi32(a, b); }
NUQ_LANE Reg min8(Reg a, Reg b) { return _mm_min_epu8(a, b); }  // unsigned
NUQ_LANE Reg max8(Reg a, Reg b) { return _mm_max_epu8(a, b); }
NUQ_LANE Reg min16(Reg a, Reg b) { return _mm_min_epu16(a, b); }  // SSE4.1
NUQ_LANE Reg max16(Reg a, Reg b) { return _mm_max_epu16(a, b); }
NUQ_LANE Reg add8(Reg a, Reg b) { return _mm_add_epi8(a, b); }
NUQ_LANE Reg add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
NUQ_LANE Reg add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
NUQ_LANE Reg sub8(Reg a, Reg b) { return _mm_sub_epi8(a, b); }
NUQ_LANE Reg sub16(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
NUQ_LANE Reg sub32(Reg a, Reg b) { return _mm_sub_epi32(a, b); }
NUQ_LANE Reg mul32(Reg a, Reg b) { return _mm_mullo_epi32(a, b); }  // low halves (SSE4.1)
template <int n>
NUQ_LANE Reg shr16(Reg a) { return _mm_srli_epi16(a, n); }
template <int n>
NUQ_LANE Reg shl16(Reg a) { return _mm_slli_epi16(a, n); }
// Per byte: b where sel's byte has its top bit set, a elsewhere (SSE4.1).
NUQ_LANE Reg blend8(Reg a, Reg b, Reg sel) { return _mm_blendv_epi8(a, b, sel); }
// Per byte: table[idx & 15], or 0 where idx's top bit is set (SSSE3).
NUQ_LANE Reg lookup16(Reg table, Reg idx) { return _mm_shuffle_epi8(table, idx); }
// A 16-byte table in a block (the block is one).
NUQ_LANE Reg repeat16(__m128i t) { return t; }

// One bit per byte: the top bit of each.
NUQ_LANE Bits bits(Reg v) { return static_cast<Bits>(_mm_movemask_epi8(v)); }
// Whether every bit of v is clear; of a & b (SSE4.1 ptest).
NUQ_LANE bool none(Reg v) { return _mm_testz_si128(v, v) != 0; }
NUQ_LANE bool noneBoth(Reg a, Reg b) { return _mm_testz_si128(a, b) != 0; }

// 16-bit lanes of a and b to bytes (unsigned saturation), in element order.
NUQ_LANE Reg narrow16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }

// Added for the families (each family its own section, so that merges of
// families touch different lines):
// -- search --
// The byte mask in reverse order: bit k for byte kBytes - 1 - k, so that a
// forward bit scan finds the last byte; bsr, the backward scan, takes
// several cycles on some processors (pshufb, SSSE3).
NUQ_LANE Bits bitsReversed(Reg v) {
  const Reg rev = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return static_cast<Bits>(_mm_movemask_epi8(_mm_shuffle_epi8(v, rev)));
}
// -- set search --
// 16-bit lanes of a and b to bytes with signed or unsigned saturation:
// a0-7, b0-7, already in element order (inOrder and packedOrder keep it).
NUQ_LANE Reg pack16(Reg a, Reg b) { return _mm_packs_epi16(a, b); }
NUQ_LANE Reg packU16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
NUQ_LANE Reg inOrder(Reg packed) { return packed; }
NUQ_LANE Bits packedOrder(Bits m) { return m; }
NUQ_LANE int32_t packedElementOf(int32_t k) { return k; }
// A 32-byte table held in 32 / kBytes blocks (here two) to its two 16-byte
// halves, each in a block of its own (for lookup16).
inline constexpr int32_t kTableBlocks = 2;
NUQ_LANE void tableHalves(const Reg (&t)[kTableBlocks], Reg& low, Reg& high) {
  low = t[0];
  high = t[1];
}
// 32 bytes from two 16-byte loads that may overlap (a window of the short
// paths): two blocks here.
struct Halves {
  Reg lo, hi;
};
NUQ_LANE Halves loadHalves(const void* lo, const void* hi) { return {load(lo), load(hi)}; }
NUQ_LANE Halves eqHalves8(Halves w, Reg value) { return {eq8(w.lo, value), eq8(w.hi, value)}; }
NUQ_LANE Halves eqHalves16(Halves w, Reg value) { return {eq16(w.lo, value), eq16(w.hi, value)}; }
NUQ_LANE Halves orHalves(Halves a, Halves b) { return {or_(a.lo, b.lo), or_(a.hi, b.hi)}; }
// Bit b for byte b of the window (lo's bytes, then hi's).
NUQ_LANE uint32_t bitsHalves(Halves w) { return bits(w.lo) | bits(w.hi) << 16; }
// Per unit of a 16-byte register: the unsigned maximum with 1, so that a
// 0 unit becomes 1 (pmaxub, pmaxuw).
NUQ_LANE __m128i atLeastOne8(__m128i v) { return _mm_max_epu8(v, _mm_set1_epi8(1)); }
NUQ_LANE __m128i atLeastOne16(__m128i v) { return _mm_max_epu16(v, _mm_set1_epi16(1)); }
// -- trims --
// -- compare --
// A block holds one 16-byte half only: there is no block of two, and code
// that names joinHalves does so under `if constexpr (kWide)` (declared, never
// defined, so that such code compiles for this class too).
NUQ_LANE Reg joinHalves(__m128i lo, __m128i hi);
// A 16-byte register is a block.
NUQ_LANE Reg fromHalf(__m128i v) { return v; }
// A 32-bit value in every lane of a register of type R (the block, the
// one register type here).
template <class R>
NUQ_LANE R splat32In(uint32_t v) {
  return splat32(v);
}
// -- case --
// -- hashes --
// The first kBytes / 4 elements at p (4 bytes of 8-bit ones, 8 bytes of
// 16-bit ones), each zero-extended to a 32-bit lane (SSE4.1 pmovzxbd,
// pmovzxwd).
NUQ_LANE Reg widen8To32(const void* p) {
  int32_t four;
  __builtin_memcpy(&four, p, sizeof four);
  return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four));
}
NUQ_LANE Reg widen16To32(const void* p) {
  return _mm_cvtepu16_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}
// 0, 1, 2, ... in the 32-bit lanes.
NUQ_LANE Reg index32() { return _mm_setr_epi32(0, 1, 2, 3); }
// 32-bit lane j shifted left by top - j (top >= 3, every count 0 to 31 when
// top < 32). No per-lane shift here: a multiply by 8, 4, 2, 1 and one shift
// by top - 3 for all lanes, which folds into one constant factor when top
// is one.
NUQ_LANE Reg shlDescending32(Reg a, int32_t top) {
  return _mm_mullo_epi32(a, _mm_sll_epi32(_mm_setr_epi32(8, 4, 2, 1), _mm_cvtsi32_si128(top - 3)));
}
// Per 16-bit lane: the unsigned bytes of a times the signed bytes of b, the
// pair summed with signed saturation (SSSE3 pmaddubsw).
NUQ_LANE Reg mulAddBytes(Reg a, Reg b) { return _mm_maddubs_epi16(a, b); }
// Per 32-bit lane: the signed 16-bit lanes of a times those of b, the pair
// summed (pmaddwd).
NUQ_LANE Reg mulAdd16(Reg a, Reg b) { return _mm_madd_epi16(a, b); }
// The sum and the xor of all 32-bit lanes.
NUQ_LANE uint32_t sumLanes32(Reg v) {
  Reg s = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));  // lanes 2,3,0,1
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));      // lanes 1,0,3,2
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}
NUQ_LANE uint32_t xorLanes32(Reg v) {
  Reg s = _mm_xor_si128(v, _mm_shuffle_epi32(v, 0x4E));
  s = _mm_xor_si128(s, _mm_shuffle_epi32(s, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}
// -- substring --
// The bits of a mask but its lowest set one.
NUQ_LANE uint32_t dropLowest(uint32_t mask) { return mask & (mask - 1u); }
// The bits of a mask below bit `bit` (bit < 32; no BMI2 in this class).
NUQ_LANE uint32_t keepBelow(uint32_t mask, uint32_t bit) { return mask & ((1u << bit) - 1u); }
// -- edits --
// The 16-bit compare results of two 16-byte registers to one byte each, a's
// lanes first (packsswb): the split's masks of one bit per element.
NUQ_LANE __m128i packMasks16(__m128i a, __m128i b) { return _mm_packs_epi16(a, b); }
// Orders the non-temporal stores before every later store (sfence).
NUQ_LANE void storeFence() { _mm_sfence(); }
// The low 16 bytes of a block (no instruction).
NUQ_LANE __m128i low16(Reg v) { return v; }
// Copies up to this many bytes go inline in the frames (frame/copy_engine.h):
// eight 16-byte moves from both ends, all loads first, in the eight vector
// registers that the 32-bit targets have.
inline constexpr std::size_t kInlineCopyBytes = 128;

}  // namespace nuq::NUQ_VARIANT::lanes
