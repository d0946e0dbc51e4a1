// Character replacement kernel of the m1 variant.
//
// Assumptions:
//  - MMX: 64-bit loads and stores, packed equality compare of 8-bit and
//    16-bit lanes, AND, AND-NOT, OR and emms; SSE: the prefetch into all
//    cache levels. On x86-64 the compiler maps the MMX intrinsics onto SSE2
//    registers; emms runs regardless.
//  - The caller has tested the pointers and passes a length of 0 or more.
//    A 16-bit string may start at an odd address.
//
// Core algorithm:
//  - Buffers whose byte ranges overlap or merely touch (the test is
//    inclusive, so a destination equal to the source counts) go element by
//    element, upwards, each source element read just before its
//    destination element is written.
//  - Otherwise a head of single elements brings the destination to an
//    8-byte boundary; a 16-bit destination at an odd address never gets
//    there and goes element by element.
//  - With at least one 32-byte block behind the head, the blocks follow:
//    a prefetch two blocks ahead on the source, then four 8-byte groups,
//    each loaded at any alignment, compared lane by lane with the old
//    value, merged as (new AND mask) OR (loaded AND NOT mask) and stored
//    aligned. Shorter strings go element by element.
//  - emms after the last block, then the tail element by element. No
//    source byte at or beyond the length is loaded; the prefetch may point
//    past the end, which never faults.
#include "edit/replace.h"

#include <mmintrin.h>
#include <xmmintrin.h>

namespace nuq::NUQ_VARIANT {
namespace {

// 8-byte views of memory of any type; the unaligned one for the loads.
typedef __m64 Mmx64 __attribute__((__may_alias__));
typedef __m64 Mmx64Unaligned __attribute__((__may_alias__, __aligned__(1)));

constexpr uintptr_t kGroupBytes = 8;   // one 64-bit SIMD register
constexpr int32_t kGroupsPerBlock = 4;
constexpr uintptr_t kBlockBytes = kGroupBytes * kGroupsPerBlock;
// The prefetch runs two blocks ahead of the block being replaced.
constexpr uintptr_t kPrefetchAhead = 2 * kBlockBytes;

// Elements per block: 32 of 8 bits, 16 of 16 bits.
template <class U>
inline constexpr int32_t kBlockElems = static_cast<int32_t>(kBlockBytes / sizeof(U));

inline uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// A register holding v in every lane: eight 8-bit or four 16-bit lanes.
template <class U>
inline __m64 lanesOf(U v) {
  if constexpr (sizeof(U) == 1)
    return _mm_set1_pi8(static_cast<char>(v));
  else
    return _mm_set1_pi16(static_cast<short>(v));
}

// All ones in each lane where a and b are equal, zero elsewhere.
template <class U>
inline __m64 equalLanes(__m64 a, __m64 b) {
  if constexpr (sizeof(U) == 1)
    return _mm_cmpeq_pi8(a, b);
  else
    return _mm_cmpeq_pi16(a, b);
}

// One 32-byte block; d is a multiple of 8.
template <class U>
inline void replaceBlock(const unsigned char* s, unsigned char* d, __m64 oldLanes, __m64 newLanes) {
  _mm_prefetch(reinterpret_cast<const char*>(addressOf(s) + kPrefetchAhead), _MM_HINT_T0);
#pragma GCC unroll 4
  for (int32_t g = 0; g < kGroupsPerBlock; ++g) {
    const __m64 v = *reinterpret_cast<const Mmx64Unaligned*>(s + g * kGroupBytes);
    const __m64 mask = equalLanes<U>(v, oldLanes);
    *reinterpret_cast<Mmx64*>(d + g * kGroupBytes) =
        _mm_or_si64(_mm_and_si64(newLanes, mask), _mm_andnot_si64(mask, v));
  }
}

}  // namespace

template <class U>
void replaceChar(const U* src, U* dst, int32_t len, U oldValue, U newValue) {
  const uintptr_t s = addressOf(src);
  const uintptr_t d = addressOf(dst);
  const uintptr_t bytes = static_cast<uintptr_t>(len) * sizeof(U);

  // Inclusive: ranges that only touch, and dst == src, count as overlap.
  const bool overlap = d <= s + bytes && s <= d + bytes;
  // No head brings an odd address to a multiple of 2, let alone 8.
  const bool unalignable = sizeof(U) == 2 && (d & 1) != 0;
  if (overlap || unalignable) {
    replaceElems(src, dst, 0, len, oldValue, newValue);
    return;
  }

  // Elements up to the destination's next 8-byte boundary: 0 to 7 of
  // 8 bits, 0 to 3 of 16 bits.
  const int32_t head = static_cast<int32_t>(((kGroupBytes - d % kGroupBytes) % kGroupBytes) / sizeof(U));
  const int32_t rest = len - head;  // negative when the string ends inside the head
  if (rest < kBlockElems<U>) {
    replaceElems(src, dst, 0, len, oldValue, newValue);
    return;
  }

  replaceElems(src, dst, 0, head, oldValue, newValue);
  const __m64 oldLanes = lanesOf(oldValue);
  const __m64 newLanes = lanesOf(newValue);
  const int32_t blocks = rest / kBlockElems<U>;
  int32_t i = head;
  for (int32_t k = 0; k < blocks; ++k, i += kBlockElems<U>)
    replaceBlock<U>(reinterpret_cast<const unsigned char*>(src + i), reinterpret_cast<unsigned char*>(dst + i),
                    oldLanes, newLanes);
  // The SIMD registers are the x87 registers: free them for the caller.
  _mm_empty();
  replaceElems(src, dst, i, len, oldValue, newValue);
}

template void replaceChar<uint8_t>(const uint8_t*, uint8_t*, int32_t, uint8_t, uint8_t);
template void replaceChar<uint16_t>(const uint16_t*, uint16_t*, int32_t, uint16_t, uint16_t);

}  // namespace nuq::NUQ_VARIANT
