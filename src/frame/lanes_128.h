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
NUQ_LANE Reg splat8(uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
NUQ_LANE Reg splat16(uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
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
// -- trims --
// -- compare --
// -- case --
// -- hashes --
// -- substring --
// -- edits --
// Orders the non-temporal stores before every later store (sfence).
NUQ_LANE void storeFence() { _mm_sfence(); }
// The low 16 bytes of a block (no instruction).
NUQ_LANE __m128i low16(Reg v) { return v; }
// Copies up to this many bytes go inline in the frames (frame/copy_engine.h):
// eight 16-byte moves from both ends, all loads first, in the eight vector
// registers that the 32-bit targets have.
inline constexpr std::size_t kInlineCopyBytes = 128;

}  // namespace nuq::NUQ_VARIANT::lanes
