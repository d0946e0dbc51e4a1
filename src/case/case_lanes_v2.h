// Building blocks of the 256-bit case kernels of the v2 variant (AVX2): the
// basic Latin letters lane-wise (32 8-bit or 16 16-bit units per register,
// the whole unit tested as in latin_letters.h) and the rule by which a
// mapping into a copy may go block by block. Included only by files
// compiled for v2.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "case/latin_letters.h"
#include "frame/lanes_v2.h"

namespace nuq::v2 {

// All ones in every lane whose unit lies in [first, first + 26): the
// unsigned minimum against 25 keeps u - first exactly when it is in range.
template <class U>
inline __m256i letterLanes(__m256i v, uint32_t first) {
  if constexpr (sizeof(U) == 1) {
    const __m256i off = _mm256_sub_epi8(v, broadcast(static_cast<U>(first)));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(off, broadcast(static_cast<U>(kLatinLetters - 1))), off);
  } else {
    const __m256i off = _mm256_sub_epi16(v, broadcast(static_cast<U>(first)));
    return _mm256_cmpeq_epi16(_mm256_min_epu16(off, broadcast(static_cast<U>(kLatinLetters - 1))), off);
  }
}

// The letters of either case differ only in the case-distance bit, so
// flipping it in the selected lanes maps them either way.
template <class U>
inline __m256i flipCase(__m256i v, __m256i lanes) {
  return _mm256_xor_si256(v, _mm256_and_si256(lanes, broadcast(static_cast<U>(kLatinCaseDistance))));
}

inline __m256i loadBlock(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

inline void storeBlock(void* p, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// One bit per byte of the register, from its lanes' top bits.
inline uint32_t byteMask(__m256i v) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(v));
}

// A copy pass reads source unit i just before it writes destination unit i,
// going up. Going a block at a time (all loads of a block before its
// stores) gives the same result unless a store of the block lands on a
// source unit of the same block that is still to be read, which happens only
// for a destination 1 to 31 bytes above the source. A last block that ends
// at the end and so re-reads units already done is right only where those
// reads see the source as it was: separate buffers, or the string mapped in
// place (the mappings are idempotent, and the units rewritten get the value
// they already hold).
struct BlockOverlap {
  bool blocks;     // whole blocks may go at once
  bool lastBlock;  // the tail may be a block that ends at the end
};

template <class U>
inline BlockOverlap blockOverlap(const U* src, const U* dst, int32_t len) {
  const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
  const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst);
  const std::uintptr_t bytes = static_cast<std::uintptr_t>(len) * sizeof(U);
  const std::uintptr_t distance = d > s ? d - s : s - d;
  return {d <= s || distance >= kBlockBytes, distance == 0 || distance >= bytes};
}

}  // namespace nuq::v2
