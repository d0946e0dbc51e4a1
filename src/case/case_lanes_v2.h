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

// The same test on a 128-bit register (the short strings' halves).
template <class U>
inline __m128i letterLanes(__m128i v, uint32_t first) {
  if constexpr (sizeof(U) == 1) {
    const __m128i off = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(first)));
    return _mm_cmpeq_epi8(_mm_min_epu8(off, _mm_set1_epi8(kLatinLetters - 1)), off);
  } else {
    const __m128i off = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(first)));
    return _mm_cmpeq_epi16(_mm_min_epu16(off, _mm_set1_epi16(kLatinLetters - 1)), off);
  }
}

// The letters of either case differ only in the case-distance bit, so
// flipping it in the selected lanes maps them either way.
template <class U>
inline __m256i flipCase(__m256i v, __m256i lanes) {
  return _mm256_xor_si256(v, _mm256_and_si256(lanes, broadcast(static_cast<U>(kLatinCaseDistance))));
}

template <class U>
inline __m128i flipCase(__m128i v, __m128i lanes) {
  const __m128i bit = sizeof(U) == 1 ? _mm_set1_epi8(kLatinCaseDistance) : _mm_set1_epi16(kLatinCaseDistance);
  return _mm_xor_si128(v, _mm_and_si128(lanes, bit));
}

// The Latin mapping whose letters start at `first`, on every lane of v.
template <class U, class V>
inline V mapLetters(V v, uint32_t first) {
  return flipCase<U>(v, letterLanes<U>(v, first));
}

// The same on the units packed in a 32-bit word, for strings of a few
// bytes: no vector constants to build. Each unit's top bit is set aside;
// below it, adding per-unit constants sets the top bit of the units from
// `first` on and of those past the last letter, without a carry into the
// next unit. A letter has the first and neither of the others.
template <class U>
inline uint32_t mapLetters(uint32_t w, uint32_t first) {
  constexpr uint32_t kTop = sizeof(U) == 1 ? 0x80808080u : 0x80008000u;
  constexpr uint32_t kOnes = sizeof(U) == 1 ? 0x01010101u : 0x00010001u;
  const uint32_t low = w & ~kTop;  // each unit without its top bit
  const uint32_t fromFirst = low + ((kTop / kOnes) - first) * kOnes;
  const uint32_t pastLast = low + ((kTop / kOnes) - 1 - (first + kLatinLetters - 1)) * kOnes;
  const uint32_t letters = fromFirst & ~pastLast & ~w & kTop;
  return w ^ (letters >> (8 * sizeof(U) - 1 - 5));  // the top bit onto the case bit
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

// Loads and stores of a short string's halves: every access unaligned.
inline __m128i loadLow64(const unsigned char* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline void storeLow64(unsigned char* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

inline void storeHigh64(unsigned char* p, __m128i v) {
  _mm_storeh_pd(reinterpret_cast<double*>(p), _mm_castsi128_pd(v));
}

template <class T>
inline T loadBytes(const unsigned char* p) {
  T t;
  std::memcpy(&t, p, sizeof t);
  return t;
}

template <class T>
inline void storeBytes(unsigned char* p, T t) {
  std::memcpy(p, &t, sizeof t);
}

inline __m128i load128(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store128(unsigned char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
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

// A short copy may load the whole source before it stores anything unless
// the destination starts 1 byte to bytes - 1 bytes above the source: then
// the plain pass reads units it has already written. (A destination equal
// to the source or below it gets what separate buffers get.)
template <class U>
inline bool shortCopyMayLoadFirst(const U* src, const U* dst, std::uintptr_t bytes) {
  const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src);
  return k - 1 >= bytes - 1;
}

// Maps the string of 1 to 64 bytes from src to dst with loads that cover
// exactly [src, src + bytes), overlapping in the middle: two 32-byte ones
// for 33 to 64 bytes, two 16-byte ones for 16 to 32, two 8-byte ones (the
// halves of one register) for 8 to 15, two 4-byte ones for 4 to 7, and
// below that the first, middle and last byte, or the one 16-bit unit; the
// last two classes in general registers (packed in 32-bit words). All
// loads come before the first store; the stores cover exactly
// [dst, dst + bytes), the units of the overlap twice with the same value.
// map(v) maps the lanes of a 128- or 256-bit register or the units of a
// 32-bit word. When accept(v), on the loaded units (the two loads' OR),
// says no, nothing is written and the answer is false.
template <class U, class Map, class Accept>
[[gnu::always_inline]] inline bool mapShortCopy(const U* src, U* dst, std::uintptr_t bytes, Map map,
                                                Accept accept) {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dst);
  if (bytes <= 16) {
    if (bytes >= 8) {
      __m128i v = _mm_unpacklo_epi64(loadLow64(s), loadLow64(s + bytes - 8));
      if (!accept(v)) return false;
      v = map(v);
      storeLow64(d, v);
      storeHigh64(d + bytes - 8, v);
    } else if (bytes >= 4) {
      const uint32_t lo = loadBytes<uint32_t>(s), hi = loadBytes<uint32_t>(s + bytes - 4);
      if (!accept(lo | hi)) return false;
      const uint32_t mlo = map(lo), mhi = map(hi);
      storeBytes<uint32_t>(d, mlo);
      storeBytes<uint32_t>(d + bytes - 4, mhi);
    } else if constexpr (sizeof(U) == 1) {  // 1 to 3 bytes
      if (bytes == 1) {  // the commonest of them, alone
        const uint32_t w = s[0];
        if (!accept(w)) return false;
        d[0] = static_cast<unsigned char>(map(w));
        return true;
      }
      const std::uintptr_t mid = bytes >> 1;
      const uint32_t w = s[0] | s[mid] << 8 | s[bytes - 1] << 16;
      if (!accept(w)) return false;
      const uint32_t r = map(w);
      d[0] = static_cast<unsigned char>(r);
      d[mid] = static_cast<unsigned char>(r >> 8);
      d[bytes - 1] = static_cast<unsigned char>(r >> 16);
    } else {  // one 16-bit unit
      const uint32_t w = loadBytes<uint16_t>(s);
      if (!accept(w)) return false;
      storeBytes<uint16_t>(d, static_cast<uint16_t>(map(w)));
    }
  } else if (bytes <= 32) {
    __m128i a = load128(s), b = load128(s + bytes - 16);
    if (!accept(_mm_or_si128(a, b))) return false;
    a = map(a);
    b = map(b);
    store128(d, a);
    store128(d + bytes - 16, b);
  } else {
    __m256i a = loadBlock(s), b = loadBlock(s + bytes - 32);
    if (!accept(_mm256_or_si256(a, b))) return false;
    a = map(a);
    b = map(b);
    storeBlock(d, a);
    storeBlock(d + bytes - 32, b);
  }
  return true;
}

}  // namespace nuq::v2
