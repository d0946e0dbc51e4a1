// The lane vocabulary's registers for the classes with 256-bit integer
// lanes (v2: AVX2): one block is one ymm register of 32 bytes. Every vector
// kernel reaches these instructions through frame/lanes.h only; the 128-bit
// classes define the same names in frame/lanes_128.h. Loads and stores are
// unaligned unless named so; a 16-bit string may start at an odd address.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "nuq_variant.h"

namespace nuq::NUQ_VARIANT::lanes {

#define NUQ_LANE [[gnu::always_inline]] inline

inline constexpr std::uintptr_t kBytes = 32;  // one block
using Reg = __m256i;
using Bits = uint32_t;  // one bit per byte of a block

NUQ_LANE Reg load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
NUQ_LANE Reg loadAligned(const void* p) { return _mm256_load_si256(static_cast<const __m256i*>(p)); }
NUQ_LANE void store(void* p, Reg v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
NUQ_LANE void storeAligned(void* p, Reg v) { _mm256_store_si256(static_cast<__m256i*>(p), v); }
// A non-temporal store to a block-aligned address (a fence must follow
// before the kernel returns).
NUQ_LANE void stream(void* p, Reg v) { _mm256_stream_si256(static_cast<__m256i*>(p), v); }

NUQ_LANE Reg zero() { return _mm256_setzero_si256(); }
NUQ_LANE Reg splat8(uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
NUQ_LANE Reg splat16(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
NUQ_LANE Reg splat32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }

NUQ_LANE Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
NUQ_LANE Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
NUQ_LANE Reg xor_(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
NUQ_LANE Reg andNot(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }  // ~a & b

NUQ_LANE Reg eq8(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
NUQ_LANE Reg eq16(Reg a, Reg b) { return _mm256_cmpeq_epi16(a, b); }
NUQ_LANE Reg eq32(Reg a, Reg b) { return _mm256_cmpeq_epi32(a, b); }
NUQ_LANE Reg gt8(Reg a, Reg b) { return _mm256_cmpgt_epi8(a, b); }  // signed
NUQ_LANE Reg gt16(Reg a, Reg b) { return _mm256_cmpgt_epi16(a, b); }
NUQ_LANE Reg gt32(Reg a, Reg b) { return _mm256_cmpgt_epi32(a, b); }
NUQ_LANE Reg min8(Reg a, Reg b) { return _mm256_min_epu8(a, b); }  // unsigned
NUQ_LANE Reg max8(Reg a, Reg b) { return _mm256_max_epu8(a, b); }
NUQ_LANE Reg min16(Reg a, Reg b) { return _mm256_min_epu16(a, b); }
NUQ_LANE Reg max16(Reg a, Reg b) { return _mm256_max_epu16(a, b); }
NUQ_LANE Reg add8(Reg a, Reg b) { return _mm256_add_epi8(a, b); }
NUQ_LANE Reg add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
NUQ_LANE Reg add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
NUQ_LANE Reg sub8(Reg a, Reg b) { return _mm256_sub_epi8(a, b); }
NUQ_LANE Reg sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
NUQ_LANE Reg sub32(Reg a, Reg b) { return _mm256_sub_epi32(a, b); }
NUQ_LANE Reg mul32(Reg a, Reg b) { return _mm256_mullo_epi32(a, b); }  // low halves
template <int n>
NUQ_LANE Reg shr16(Reg a) { return _mm256_srli_epi16(a, n); }
template <int n>
NUQ_LANE Reg shl16(Reg a) { return _mm256_slli_epi16(a, n); }
// Per byte: b where sel's byte has its top bit set, a elsewhere.
NUQ_LANE Reg blend8(Reg a, Reg b, Reg sel) { return _mm256_blendv_epi8(a, b, sel); }
// Per byte, within each 16-byte lane: table[idx & 15], or 0 where idx's top
// bit is set (the table repeats in each 16-byte lane).
NUQ_LANE Reg lookup16(Reg table, Reg idx) { return _mm256_shuffle_epi8(table, idx); }
// A 16-byte table repeated in each 16-byte lane of a block.
NUQ_LANE Reg repeat16(__m128i t) { return _mm256_broadcastsi128_si256(t); }

// One bit per byte: the top bit of each.
NUQ_LANE Bits bits(Reg v) { return static_cast<Bits>(_mm256_movemask_epi8(v)); }
// Whether every bit of v is clear; of a & b.
NUQ_LANE bool none(Reg v) { return _mm256_testz_si256(v, v) != 0; }
NUQ_LANE bool noneBoth(Reg a, Reg b) { return _mm256_testz_si256(a, b) != 0; }

// 16-bit lanes of a and b to bytes (unsigned saturation), in element order
// (the two 128-bit halves of the packed result put back in order).
NUQ_LANE Reg narrow16(Reg a, Reg b) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
}

// Each register bank's state must be clean before returning to code of
// another class (the callers' SSE code runs slowly after a dirty upper
// half): the compiler adds vzeroupper itself at the end of every function
// that used a ymm register.

// Added for the families (each family its own section, so that merges of
// families touch different lines):
// -- search --
// The byte mask in reverse order: bit k for byte kBytes - 1 - k, so that a
// forward bit scan (tzcnt) finds the last byte; bsr, the backward scan, takes
// several cycles on some processors. Each 16-byte lane reversed by vpshufb,
// then the mask's halves swapped.
NUQ_LANE Bits bitsReversed(Reg v) {
  const Reg rev = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                   15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const uint32_t m = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi8(v, rev)));
  return m >> 16 | m << 16;
}
// -- set search --
// 16-bit lanes of a and b to bytes with signed or unsigned saturation, per
// 16-byte lane: a0-7, b0-7, a8-15, b8-15 (inOrder puts them in element
// order; where only the mask is needed, packedOrder puts its bits in order).
NUQ_LANE Reg pack16(Reg a, Reg b) { return _mm256_packs_epi16(a, b); }
NUQ_LANE Reg packU16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
NUQ_LANE Reg inOrder(Reg packed) { return _mm256_permute4x64_epi64(packed, 0xD8); }
// The mask of a packed block in element order: bytes 8-15 and 16-23 swap.
NUQ_LANE Bits packedOrder(Bits m) {
  return (m & 0xFF0000FFu) | ((m >> 8) & 0x0000FF00u) | ((m << 8) & 0x00FF0000u);
}
// The element of bit k of a packed block's mask: bits 3 and 4 of k swapped.
NUQ_LANE int32_t packedElementOf(int32_t k) { return (k & ~0x18) | ((k & 0x08) << 1) | ((k & 0x10) >> 1); }
// A 32-byte table held in 32 / kBytes blocks (here one) to its two 16-byte
// halves, each repeated in every 16-byte lane of a block (for lookup16).
inline constexpr int32_t kTableBlocks = 1;
NUQ_LANE void tableHalves(const Reg (&t)[kTableBlocks], Reg& low, Reg& high) {
  low = _mm256_permute2x128_si256(t[0], t[0], 0x00);
  high = _mm256_permute2x128_si256(t[0], t[0], 0x11);
}
// 32 bytes from two 16-byte loads that may overlap (a window of the short
// paths): one block here.
struct Halves {
  Reg v;
};
NUQ_LANE Halves loadHalves(const void* lo, const void* hi) {
  return {_mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
                                  _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1)};
}
NUQ_LANE Halves eqHalves8(Halves w, Reg value) { return {eq8(w.v, value)}; }
NUQ_LANE Halves eqHalves16(Halves w, Reg value) { return {eq16(w.v, value)}; }
NUQ_LANE Halves orHalves(Halves a, Halves b) { return {or_(a.v, b.v)}; }
// Bit b for byte b of the window (lo's bytes, then hi's).
NUQ_LANE uint32_t bitsHalves(Halves w) { return bits(w.v); }
// Per unit of a 16-byte register: the unsigned maximum with 1, so that a
// 0 unit becomes 1 (pmaxub, pmaxuw).
NUQ_LANE __m128i atLeastOne8(__m128i v) { return _mm_max_epu8(v, _mm_set1_epi8(1)); }
NUQ_LANE __m128i atLeastOne16(__m128i v) { return _mm_max_epu16(v, _mm_set1_epi16(1)); }
// -- trims --
// -- compare --
// A block of two 16-byte halves: lo in the low lanes, hi in the high ones.
NUQ_LANE Reg joinHalves(__m128i lo, __m128i hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}
// A 16-byte register as the low half of a block whose high half is
// undefined (only the low lanes' results may be used).
NUQ_LANE Reg fromHalf(__m128i v) { return _mm256_castsi128_si256(v); }
// The operations of the compare classifiers on a 16-byte register (the
// short paths), under the names of the block's, so that a classifier is
// written once over the register type R (a block or __m128i).
NUQ_LANE __m128i and_(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
NUQ_LANE __m128i or_(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
NUQ_LANE __m128i xor_(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
template <class U>
NUQ_LANE __m128i eq(__m128i a, __m128i b) {
  return sizeof(U) == 1 ? _mm_cmpeq_epi8(a, b) : _mm_cmpeq_epi16(a, b);
}
template <class U>
NUQ_LANE __m128i add(__m128i a, __m128i b) {
  return sizeof(U) == 1 ? _mm_add_epi8(a, b) : _mm_add_epi16(a, b);
}
template <class U>
NUQ_LANE __m128i gt(__m128i a, __m128i b) {  // signed
  return sizeof(U) == 1 ? _mm_cmpgt_epi8(a, b) : _mm_cmpgt_epi16(a, b);
}
// A 32-bit value in every lane of a register of type R.
template <class R>
NUQ_LANE R splat32In(uint32_t v) {
  if constexpr (sizeof(R) == kBytes)
    return splat32(v);
  else
    return _mm_set1_epi32(static_cast<int>(v));
}
// -- case --
// -- hashes --
// The first kBytes / 4 elements at p (8 bytes of 8-bit ones, 16 bytes of
// 16-bit ones), each zero-extended to a 32-bit lane (vpmovzxbd, vpmovzxwd).
NUQ_LANE Reg widen8To32(const void* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(static_cast<const __m128i*>(p)));
}
NUQ_LANE Reg widen16To32(const void* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(static_cast<const __m128i*>(p)));
}
// 0, 1, 2, ... in the 32-bit lanes.
NUQ_LANE Reg index32() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
// 32-bit lane j shifted left by top - j (top >= kBytes / 4 - 1, so that
// every count is 0 to 31 when top < 32).
NUQ_LANE Reg shlDescending32(Reg a, int32_t top) { return _mm256_sllv_epi32(a, _mm256_sub_epi32(_mm256_set1_epi32(top), index32())); }
// Per 16-bit lane: the unsigned bytes of a times the signed bytes of b, the
// pair summed with signed saturation (vpmaddubsw).
NUQ_LANE Reg mulAddBytes(Reg a, Reg b) { return _mm256_maddubs_epi16(a, b); }
// Per 32-bit lane: the signed 16-bit lanes of a times those of b, the pair
// summed (vpmaddwd).
NUQ_LANE Reg mulAdd16(Reg a, Reg b) { return _mm256_madd_epi16(a, b); }
// The sum and the xor of all 32-bit lanes.
NUQ_LANE uint32_t sumLanes32(Reg v) {
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));  // lanes 2,3,0,1
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));  // lanes 1,0,3,2
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}
NUQ_LANE uint32_t xorLanes32(Reg v) {
  __m128i s = _mm_xor_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_xor_si128(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_xor_si128(s, _mm_shuffle_epi32(s, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}
// -- substring --
// The bits of a mask but its lowest set one (blsr).
NUQ_LANE uint32_t dropLowest(uint32_t mask) { return _blsr_u32(mask); }
// The bits of a mask below bit `bit` (bzhi).
NUQ_LANE uint32_t keepBelow(uint32_t mask, uint32_t bit) { return _bzhi_u32(mask, bit); }
// -- edits --
// The 16-bit compare results of two 16-byte registers to one byte each, a's
// lanes first (packsswb): the split's masks of one bit per element.
NUQ_LANE __m128i packMasks16(__m128i a, __m128i b) { return _mm_packs_epi16(a, b); }
// Orders the non-temporal stores before every later store (sfence).
NUQ_LANE void storeFence() { _mm_sfence(); }
// The low 16 bytes of a block (no instruction).
NUQ_LANE __m128i low16(Reg v) { return _mm256_castsi256_si128(v); }
// Copies up to this many bytes go inline in the frames (frame/copy_engine.h):
// eight 32-byte moves from both ends, all loads first, in the eight vector
// registers that the 32-bit targets have.
inline constexpr std::size_t kInlineCopyBytes = 256;

}  // namespace nuq::NUQ_VARIANT::lanes
