// Latin case mapping kernels of the v2 variant.
//
// Assumptions: AVX2 (256-bit lane compares, unsigned minimum, vpmovmskb) and
// BMI1 (tzcnt, blsr); the caller has tested the pointers and a length of 0
// or more. 16-bit strings may start at odd addresses: every access is an
// unaligned one.
//
// Core algorithm: strings of up to 64 bytes take a short path inlined into
// the export; longer ones go block by block, out of line.
//   Short, to a copy: overlapping loads that cover the source exactly, the
//   letters mapped in registers, stores that cover the destination exactly
//   (case_lanes_v2.h, mapShortCopy). All loads come first, which is what
//   the plain loop gives unless the destination starts inside the source
//   and above it; such a copy runs the plain loop.
//   Short, in place: the same loads find which units change. Nothing
//   changes: nothing is stored. Every unit changes: the mapped registers
//   are stored as for a copy (the units of the overlap get their changed
//   value twice). Otherwise strings below 32 bytes run the plain loop, and
//   32 to 64 bytes go as one or two blocks of the long pass (both loaded
//   first). Strings of 1 to 3 bytes run the plain loop.
// A block is 32 bytes (32 or 16 units). The letters of the other case are
// found lane-wise (an unsigned range test of the whole unit) and mapped by
// flipping the case-distance bit in their lanes.
//   In place: only the letters that change are written, as in the plain
//   loop. A block without one is not stored; a block that changes in every
//   unit is stored whole; in any other block each changed unit is stored on
//   its own, taken from the mapped register by the bits of the change mask:
//   by a loop over those bits when they are few, else by one store per unit
//   of the block whose address is its place or a scratch block.
//   The last block ends at the string's end; its units already done hold
//   no letter to change any more and are masked off besides.
//   To a copy: 65 to 128 bytes go as four blocks loaded before any store,
//   where a short copy may; otherwise every destination unit is written, a
//   block at a time, with
//   a last block that ends at the end, where the overlap rule of
//   case_lanes_v2.h allows it; the remaining units, and every unit of a
//   destination 1 to 31 bytes above the source, go one at a time as in the
//   plain loop.
// Nothing outside the string, source or destination is read or written.
#include "case/latin_case.h"

#include <bit>

#include "case/case_lanes_v2.h"

namespace nuq::v2 {
namespace {

using U8 = unsigned char;

// The first unit of the letters that change under the mapping.
template <LatinCase C>
inline constexpr uint32_t kFromFirst = C == LatinCase::Upper ? 'a' : 'A';

template <LatinCase C, class U>
inline U mapUnit(U u) {
  if constexpr (C == LatinCase::Upper)
    return latinToUpper(u);
  else
    return latinToLower(u);
}

template <LatinCase C, class U>
inline void plainInPlace(U* str, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    const U u = loadUnit(str + i);
    if (mapUnit<C>(u) != u) storeUnit(str + i, mapUnit<C>(u));
  }
}

template <LatinCase C, class U>
inline void plainCopy(const U* src, U* dst, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) storeUnit(dst + i, mapUnit<C>(loadUnit(src + i)));
}

// Blocks with at most this many units to change store them one by one, a
// loop of one pass per unit; blocks with more store every unit of the
// block without a branch per unit (see mapBlockInPlace). Text that changes
// in few units (lower casing of prose) keeps to the loop, text that
// changes in most (upper casing of prose) to the branch-free stores.
constexpr int kFewChanges = 8;

// Maps the block at p in place, storing only the units whose bit (the lowest
// of a 16-bit unit's two) is set in `keep`, a mask of units to consider.
//
// In a block with many units to change, every unit is stored, each either
// to its own place when it changes or to a scratch block on the stack when
// it does not: the address is selected, not branched on, so that the units
// of mixed text cost no mispredicted branches. Stores of single units are
// what bounds this path; a masked store (vpmaskmovd) was measured slower
// still on the processors it was tuned on.
//
// The block's units come as loaded (v): a block that overlaps the one
// before is loaded before that one's stores, since a load of units just
// stored one at a time waits until those stores are done.
template <LatinCase C, class U>
inline void mapBlockInPlace(U* p, __m256i v, uint32_t keep) {
  constexpr int32_t E = kBlock<U>;
  const __m256i lanes = letterLanes<U>(v, kFromFirst<C>);
  uint32_t changed = byteMask(lanes) & keep;
  if (changed == 0) return;
  const __m256i mapped = flipCase<U>(v, lanes);
  if (changed == ~0u) {  // only a whole block considered can change whole
    storeBlock(p, mapped);
    return;
  }
  alignas(kBlockBytes) U units[E];
  _mm256_store_si256(reinterpret_cast<__m256i*>(units), mapped);
  // One bit per unit: the lowest of the two a 16-bit unit's lanes set.
  if constexpr (sizeof(U) == 2) changed &= 0x55555555u;
  if (std::popcount(changed) <= kFewChanges) {
    for (; changed != 0; changed &= changed - 1) {
      const int32_t k = std::countr_zero(changed) / int32_t{sizeof(U)};
      storeUnit(p + k, units[k]);
    }
    return;
  }
  alignas(kBlockBytes) U scratch[E];
#pragma GCC unroll 32
  for (int32_t k = 0; k < E; ++k) {
    U* const to = (changed >> (k * sizeof(U))) & 1 ? p + k : scratch + k;
    storeUnit(to, units[k]);
  }
}

template <LatinCase C, class U>
[[gnu::noinline]] void mapLongInPlace(U* str, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  // The last block ends at len; its units below i are done by the blocks
  // before, and the others are not written before it.
  const int32_t last = len - E;
  const __m256i tail = loadBlock(str + last);
  // Two blocks a step, with one test for both: text with nothing to change
  // passes at one branch per 64 bytes, laid out as the loop's straight path
  // (blocks with changes cost their unit stores, far more than a jump).
  int32_t i = 0;
  for (; len - i >= 2 * E; i += 2 * E) {
    const __m256i v0 = loadBlock(str + i), v1 = loadBlock(str + i + E);
    const __m256i any = _mm256_or_si256(letterLanes<U>(v0, kFromFirst<C>), letterLanes<U>(v1, kFromFirst<C>));
    if (__builtin_expect(byteMask(any) == 0, 1)) continue;
    mapBlockInPlace<C>(str + i, v0, ~0u);
    mapBlockInPlace<C>(str + i + E, v1, ~0u);
  }
  if (len - i >= E) {
    mapBlockInPlace<C>(str + i, loadBlock(str + i), ~0u);
    i += E;
  }
  if (i < len) mapBlockInPlace<C>(str + last, tail, ~0u << ((i - last) * sizeof(U)));
}

template <LatinCase C, class U>
[[gnu::noinline]] void mapLongCopy(const U* src, U* dst, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  const uint32_t bytes = static_cast<uint32_t>(len) * sizeof(U);
  if (bytes <= 4 * kBlockBytes && shortCopyMayLoadFirst(src, dst, bytes)) {
    // 65 to 128 bytes: four blocks, the last two ending at the end, all
    // loaded before the first store (as a short copy).
    const auto* s = reinterpret_cast<const U8*>(src);
    auto* d = reinterpret_cast<U8*>(dst);
    auto map = [](__m256i v) { return mapLetters<U>(v, kFromFirst<C>); };
    const __m256i v0 = loadBlock(s), v1 = loadBlock(s + 32), v2 = loadBlock(s + bytes - 64),
                  v3 = loadBlock(s + bytes - 32);
    storeBlock(d, map(v0));
    storeBlock(d + 32, map(v1));
    storeBlock(d + bytes - 64, map(v2));
    storeBlock(d + bytes - 32, map(v3));
    return;
  }
  const BlockOverlap overlap = blockOverlap(src, dst, len);
  if (!overlap.blocks) {
    plainCopy<C>(src, dst, 0, len);
    return;
  }
  auto mapBlock = [src, dst](int32_t at) {
    const __m256i v = loadBlock(src + at);
    storeBlock(dst + at, flipCase<U>(v, letterLanes<U>(v, kFromFirst<C>)));
  };
  // Two blocks per step: a loop of one block a step ran slower, bound by
  // its own overhead rather than by the loads and stores.
  int32_t i = 0;
  for (; len - i >= 2 * E; i += 2 * E) {
    mapBlock(i);
    mapBlock(i + E);
  }
  if (len - i >= E) {
    mapBlock(i);
    i += E;
  }
  if (i < len) {
    if (overlap.lastBlock)
      mapBlock(len - E);
    else
      plainCopy<C>(src, dst, i, len);
  }
}

// The short path in place: 4 to 64 bytes.
template <LatinCase C, class U>
[[gnu::always_inline]] inline void mapShortInPlace(U* str, uint32_t bytes) {
  auto* p = reinterpret_cast<U8*>(str);
  uint32_t m;
  __m128i a32 = _mm_setzero_si128(), b32 = a32;  // the halves of 16 to 32 bytes
  if (bytes <= 16) {
    if (bytes >= 8) {
      const __m128i v = _mm_unpacklo_epi64(loadLow64(p), loadLow64(p + bytes - 8));
      const __m128i lanes = letterLanes<U>(v, kFromFirst<C>);
      const uint32_t two = static_cast<uint32_t>(_mm_movemask_epi8(lanes));
      m = (two & 0xFF) | (two >> 8) << (bytes - 8);
      if (m == 0) return;
      if (m == (1u << bytes) - 1) {
        const __m128i r = flipCase<U>(v, lanes);
        storeLow64(p, r);
        storeHigh64(p + bytes - 8, r);
        return;
      }
    } else {
      const __m128i v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(loadBytes<int32_t>(p)),
                                           _mm_cvtsi32_si128(loadBytes<int32_t>(p + bytes - 4)));
      const __m128i lanes = letterLanes<U>(v, kFromFirst<C>);
      const uint32_t two = static_cast<uint32_t>(_mm_movemask_epi8(lanes));
      m = (two & 0xF) | (two >> 4) << (bytes - 4);
      if (m == 0) return;
      if (m == (1u << bytes) - 1) {
        const __m128i r = flipCase<U>(v, lanes);
        storeBytes<int32_t>(p, _mm_cvtsi128_si32(r));
        storeBytes<int32_t>(p + bytes - 4, _mm_extract_epi32(r, 1));
        return;
      }
    }
  } else if (bytes <= 32) {
    a32 = load128(p);
    b32 = load128(p + bytes - 16);
    const __m128i la = letterLanes<U>(a32, kFromFirst<C>), lb = letterLanes<U>(b32, kFromFirst<C>);
    m = static_cast<uint32_t>(_mm_movemask_epi8(la)) |
        static_cast<uint32_t>(_mm_movemask_epi8(lb)) << (bytes - 16);
    if (m == 0) return;
    if (m == ~0u >> (32 - bytes)) {
      store128(p, flipCase<U>(a32, la));
      store128(p + bytes - 16, flipCase<U>(b32, lb));
      return;
    }
  } else {
    const __m256i a = loadBlock(p), b = loadBlock(p + bytes - 32);
    const __m256i la = letterLanes<U>(a, kFromFirst<C>), lb = letterLanes<U>(b, kFromFirst<C>);
    const uint32_t ma = byteMask(la), mb = byteMask(lb);
    if ((ma | mb) == 0) return;
    if ((ma & mb) == ~0u) {
      storeBlock(p, flipCase<U>(a, la));
      storeBlock(p + bytes - 32, flipCase<U>(b, lb));
      return;
    }
    // As two blocks of the long pass; the second one's units below byte 32
    // are the first's.
    mapBlockInPlace<C>(str, a, ~0u);
    mapBlockInPlace<C>(reinterpret_cast<U*>(p + bytes - 32), b, ~0u << (64 - bytes));
    return;
  }
  if (bytes == 32) {
    mapBlockInPlace<C>(str, _mm256_set_m128i(b32, a32), ~0u);
    return;
  }
  // Below 32 bytes the plain loop, from unit 0 rather than the first unit
  // that changes, so that it need not wait for the change mask: with the
  // tests on the mask predicted, it runs alongside them. (Storing from the
  // mapped registers unit by unit measured no faster at these lengths.)
  plainInPlace<C>(str, 0, static_cast<int32_t>(bytes / sizeof(U)));
}

}  // namespace

// Strings of up to 64 bytes go through the short paths, inlined here (and
// so into the export, in the same translation unit).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // always_inline on an instantiated template

template <LatinCase C, class U>
[[gnu::always_inline]] void mapLatinInPlace(U* str, int32_t len) {
  const uint32_t bytes = static_cast<uint32_t>(len) * sizeof(U);
  if (bytes <= 64) {
    if (bytes >= 4)
      mapShortInPlace<C>(str, bytes);
    else
      plainInPlace<C>(str, 0, len);
    return;
  }
  mapLongInPlace<C>(str, len);
}

template <LatinCase C, class U>
[[gnu::always_inline]] void mapLatinCopy(const U* src, U* dst, int32_t len) {
  const uint32_t bytes = static_cast<uint32_t>(len) * sizeof(U);
  if (bytes <= 64) {
    if (bytes == 0) return;
    if (shortCopyMayLoadFirst(src, dst, bytes))
      mapShortCopy(src, dst, bytes, [](auto v) { return mapLetters<U>(v, kFromFirst<C>); },
                   [](auto) { return true; });
    else
      plainCopy<C>(src, dst, 0, len);
    return;
  }
  mapLongCopy<C>(src, dst, len);
}

#pragma GCC diagnostic pop

template void mapLatinInPlace<LatinCase::Upper, uint8_t>(uint8_t*, int32_t);
template void mapLatinInPlace<LatinCase::Lower, uint8_t>(uint8_t*, int32_t);
template void mapLatinInPlace<LatinCase::Upper, uint16_t>(uint16_t*, int32_t);
template void mapLatinInPlace<LatinCase::Lower, uint16_t>(uint16_t*, int32_t);
template void mapLatinCopy<LatinCase::Upper, uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void mapLatinCopy<LatinCase::Lower, uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void mapLatinCopy<LatinCase::Upper, uint16_t>(const uint16_t*, uint16_t*, int32_t);
template void mapLatinCopy<LatinCase::Lower, uint16_t>(const uint16_t*, uint16_t*, int32_t);

}  // namespace nuq::v2
