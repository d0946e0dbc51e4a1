// Latin case mapping kernels of the v2 variant.
//
// Assumptions: AVX2 (256-bit lane compares, unsigned minimum, vpmovmskb) and
// BMI1 (tzcnt, blsr); the caller has tested the pointers and a length of 0
// or more. 16-bit strings may start at odd addresses: every access is an
// unaligned one.
//
// Core algorithm: a block is 32 bytes (32 or 16 units). The letters of the
// other case are found lane-wise (an unsigned range test of the whole unit)
// and mapped by flipping the case-distance bit in their lanes.
//   In place: only the letters that change are written, as in the plain
//   loop. A block without one is not stored; a block that changes in every
//   unit is stored whole; in any other block each changed unit is stored on
//   its own, taken from the mapped register by the bits of the change mask:
//   by a loop over those bits when they are few, else by one store per unit
//   of the block whose address is its place or a scratch block.
//   The last block ends at the string's end; its units already done hold
//   no letter to change any more and are masked off besides.
//   To a copy: every destination unit is written, a block at a time, with
//   a last block that ends at the end, where the overlap rule of
//   case_lanes_v2.h allows it; the remaining units, and every unit of a
//   destination 1 to 31 bytes above the source, go one at a time as in the
//   plain loop.
// Strings shorter than one block run the plain loop. Nothing outside the
// string, source or destination is read or written.
#include "case/latin_case.h"

#include <bit>

#include "case/case_lanes_v2.h"

namespace nuq::v2 {
namespace {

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
template <LatinCase C, class U>
inline void mapBlockInPlace(U* p, uint32_t keep) {
  constexpr int32_t E = kBlock<U>;
  const __m256i v = loadBlock(p);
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

}  // namespace

template <LatinCase C, class U>
void mapLatinInPlace(U* str, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  if (len < E) {
    plainInPlace<C>(str, 0, len);
    return;
  }
  int32_t i = 0;
  for (; len - i >= E; i += E) mapBlockInPlace<C>(str + i, ~0u);
  if (i < len) {
    // The last block ends at len; its units below i are done already.
    const int32_t last = len - E;
    mapBlockInPlace<C>(str + last, ~0u << ((i - last) * sizeof(U)));
  }
}

template <LatinCase C, class U>
void mapLatinCopy(const U* src, U* dst, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  const BlockOverlap overlap = blockOverlap(src, dst, len);
  if (len < E || !overlap.blocks) {
    plainCopy<C>(src, dst, 0, len);
    return;
  }
  auto mapBlock = [src, dst](int32_t at) {
    const __m256i v = loadBlock(src + at);
    storeBlock(dst + at, flipCase<U>(v, letterLanes<U>(v, kFromFirst<C>)));
  };
  int32_t i = 0;
  for (; len - i >= E; i += E) mapBlock(i);
  if (i < len) {
    if (overlap.lastBlock)
      mapBlock(len - E);
    else
      plainCopy<C>(src, dst, i, len);
  }
}

template void mapLatinInPlace<LatinCase::Upper, uint8_t>(uint8_t*, int32_t);
template void mapLatinInPlace<LatinCase::Lower, uint8_t>(uint8_t*, int32_t);
template void mapLatinInPlace<LatinCase::Upper, uint16_t>(uint16_t*, int32_t);
template void mapLatinInPlace<LatinCase::Lower, uint16_t>(uint16_t*, int32_t);
template void mapLatinCopy<LatinCase::Upper, uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void mapLatinCopy<LatinCase::Lower, uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void mapLatinCopy<LatinCase::Upper, uint16_t>(const uint16_t*, uint16_t*, int32_t);
template void mapLatinCopy<LatinCase::Lower, uint16_t>(const uint16_t*, uint16_t*, int32_t);

}  // namespace nuq::v2
