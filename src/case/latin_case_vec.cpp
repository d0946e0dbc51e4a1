// Latin case mapping kernels of the vector classes, one source over the
// lane vocabulary (frame/lanes.h): a block is kBytes bytes, 32 on v2
// (AVX2), 16 on s4 (SSE4.2).
//
// Assumptions: the class's instruction sets (unsigned minimum of 16-bit
// lanes, SSE4.1 at least); the caller has tested the pointers and a length
// of 0 or more. 16-bit strings may start at odd addresses: every access is
// an unaligned one.
//
// Core algorithm: strings of up to 64 bytes take a short path inlined into
// the export; longer ones go block by block, out of line.
//   Short, to a copy: overlapping loads that cover the source exactly, the
//   letters mapped in registers, stores that cover the destination exactly
//   (case_lanes.h, mapShortCopy). All loads come first, which is what the
//   plain loop gives unless the destination starts inside the source and
//   above it; such a copy runs the plain loop.
//   Short, in place: the same loads find which units change. Nothing
//   changes: nothing is stored. Every unit changes: the mapped registers
//   are stored as for a copy (the units of the overlap get their changed
//   value twice). Otherwise strings below 32 bytes run the plain loop, and
//   32 to 64 bytes go as the blocks of the long pass that cover their first
//   and last 32 bytes, all loaded first (32 bytes loaded again as blocks).
//   Strings of 1 to 3 bytes run the plain loop.
// The letters of the other case are found lane-wise (an unsigned range
// test of the whole unit) and mapped by flipping the case-distance bit in
// their lanes.
//   In place: only the letters that change are written, as in the plain
//   loop. A block without one is not stored; a block that changes in every
//   unit is stored whole; in any other block each changed unit is stored on
//   its own, taken from the mapped register by the bits of the change mask:
//   by a loop over those bits when they are few, else by one store per unit
//   of the block whose address is its place or a scratch block. A pass
//   tests 64 bytes of blocks at once.
//   The last block ends at the string's end; its units already done hold
//   no letter to change any more and are masked off besides.
//   To a copy: 65 to 128 bytes go as the blocks of their first and last 64
//   bytes, all loaded before any store, where a short copy may; otherwise
//   every destination unit is written, a block at a time, with a last
//   block that ends at the end, where the overlap rule of case_lanes.h
//   allows it; the remaining units, and every unit of a destination 1 to
//   kBytes - 1 bytes above the source, go one at a time as in the plain
//   loop.
// Nothing outside the string, source or destination is read or written.
#include "case/latin_case.h"

#include <bit>

#include "case/case_lanes.h"

namespace nuq::NUQ_VARIANT {
namespace {

using U8 = unsigned char;
using lanes::kBlock;
using lanes::loadUnit;
using lanes::storeUnit;

// The first unit of the letters that change under the mapping.
template <LatinCase C>
inline constexpr uint32_t kFromFirst = C == LatinCase::Upper ? 'a' : 'A';

// The unit in case C: a letter of the other case moved by the case
// distance, every other unit as it is.
template <LatinCase C, class U>
inline U toLatinCase(U u) {
  if constexpr (C == LatinCase::Upper)
    return latinToUpper(u);
  else
    return latinToLower(u);
}

template <LatinCase C, class U>
inline void plainInPlace(U* str, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    const U u = loadUnit<U>(str + i);
    if (toLatinCase<C>(u) != u) storeUnit<U>(str + i, toLatinCase<C>(u));
  }
}

template <LatinCase C, class U>
inline void plainCopy(const U* src, U* dst, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) storeUnit<U>(dst + i, toLatinCase<C>(loadUnit<U>(src + i)));
}

// Blocks of a pass: 64 bytes tested at once (two blocks on v2, four on s4),
// one branch for the lot on text with nothing to change.
constexpr int32_t kPassBlocks = static_cast<int32_t>(64 / kBytes);

// Blocks with at most this many units to change store them one by one, a
// loop of one pass per unit; blocks with more store every unit of the
// block without a branch per unit (see mapBlockInPlace). Text that changes
// in few units (lower casing of prose) keeps to the loop, text that
// changes in most (upper casing of prose) to the branch-free stores.
constexpr int kFewChanges = static_cast<int>(kBytes / 4);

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
inline void mapBlockInPlace(U* p, Reg v, Bits keep) {
  constexpr int32_t E = kBlock<U>;
  const Reg letters = letterLanes<U>(v, kFromFirst<C>);
  Bits changed = bitsOf(letters) & keep;
  if (changed == 0) return;
  const Reg mapped = flipCase<U>(v, letters);
  if (changed == kWholeBlock) {  // only a whole block considered can change whole
    lanes::store(p, mapped);
    return;
  }
  alignas(kBytes) U units[E];
  lanes::storeAligned(units, mapped);
  // One bit per unit: the lowest of the two a 16-bit unit's lanes set.
  if constexpr (sizeof(U) == 2) changed &= 0x55555555u;
  if (std::popcount(changed) <= kFewChanges) {
    for (; changed != 0; changed &= changed - 1) {
      const int32_t k = std::countr_zero(changed) / int32_t{sizeof(U)};
      storeUnit<U>(p + k, units[k]);
    }
    return;
  }
  alignas(kBytes) U scratch[E];
#pragma GCC unroll 32
  for (int32_t k = 0; k < E; ++k) {
    U* const to = (changed >> (k * sizeof(U))) & 1 ? p + k : scratch + k;
    storeUnit<U>(to, units[k]);
  }
}

template <LatinCase C, class U>
// The pass loop starts at a 64-byte line, so that it fits in one: where it
// spread over two, the text with nothing to change ran at 0.8 of the speed.
[[gnu::noinline, gnu::optimize("align-loops=64")]] void mapLongInPlace(U* str, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  constexpr int32_t kPass = kPassBlocks * E;
  // The last block ends at len; its units below i are done by the blocks
  // before, and the others are not written before it.
  const int32_t last = len - E;
  const Reg tail = lanes::load(str + last);
  // A pass a step, with one test for its blocks: text with nothing to
  // change passes at one branch per 64 bytes, laid out as the loop's
  // straight path (blocks with changes cost their unit stores, far more
  // than a jump).
  int32_t i = 0;
  for (; len - i >= kPass; i += kPass) {
    Reg v[kPassBlocks];
    Reg any = lanes::zero();
#pragma GCC unroll 4
    for (int32_t j = 0; j < kPassBlocks; ++j) {
      v[j] = lanes::load(str + i + j * E);
      any = lanes::or_(any, letterLanes<U>(v[j], kFromFirst<C>));
    }
    if (__builtin_expect(bitsOf(any) == 0, 1)) continue;
#pragma GCC unroll 4
    for (int32_t j = 0; j < kPassBlocks; ++j) mapBlockInPlace<C>(str + i + j * E, v[j], kWholeBlock);
  }
  // Fewer than a pass left: up to kPassBlocks - 1 whole blocks.
  for (int32_t r = 1; r < kPassBlocks && len - i >= E; ++r, i += E)
    mapBlockInPlace<C>(str + i, lanes::load(str + i), kWholeBlock);
  if (i < len) mapBlockInPlace<C>(str + last, tail, ~Bits{0} << ((i - last) * sizeof(U)));
}

template <LatinCase C, class U>
[[gnu::noinline]] void mapLongCopy(const U* src, U* dst, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  constexpr int32_t kPass = kPassBlocks * E;
  const uint32_t bytes = static_cast<uint32_t>(len) * sizeof(U);
  if (bytes <= 128 && shortCopyMayLoadFirst(src, dst, bytes)) {
    // 65 to 128 bytes: the blocks of the first and the last 64 bytes, all
    // loaded before the first store (as a short copy).
    mapTwoSpans<64>(reinterpret_cast<const U8*>(src), reinterpret_cast<U8*>(dst), bytes,
                    [](Reg v) { return mapLetters<U>(v, kFromFirst<C>); }, [](Reg) { return true; });
    return;
  }
  const BlockOverlap overlap = blockOverlap(src, dst, len);
  if (!overlap.blocks) {
    plainCopy<C>(src, dst, 0, len);
    return;
  }
  auto mapBlock = [src, dst](int32_t at) {
    const Reg v = lanes::load(src + at);
    lanes::store(dst + at, flipCase<U>(v, letterLanes<U>(v, kFromFirst<C>)));
  };
  // A pass of 64 bytes per step: a loop of one block a step ran slower,
  // bound by its own overhead rather than by the loads and stores.
  int32_t i = 0;
  for (; len - i >= kPass; i += kPass) {
#pragma GCC unroll 4
    for (int32_t j = 0; j < kPassBlocks; ++j) mapBlock(i + j * E);
  }
  for (int32_t r = 1; r < kPassBlocks && len - i >= E; ++r, i += E) mapBlock(i);
  if (i < len) {
    if (overlap.lastBlock)
      mapBlock(len - E);
    else
      plainCopy<C>(src, dst, i, len);
  }
}

// In place, H to 2H bytes (H at least a block): the first and the last H
// bytes loaded as blocks before any store. Nothing changes: nothing is
// stored; every unit changes: every block is stored mapped; otherwise the
// blocks go as those of the long pass, the last H bytes' units below byte H
// masked off (the first blocks' units).
template <LatinCase C, class U, std::size_t H>
[[gnu::always_inline]] inline void mapSpansInPlace(U* str, uint32_t bytes) {
  constexpr int N = Span<H>::kBlocks;
  auto* p = reinterpret_cast<U8*>(str);
  const Span<H> a = Span<H>::load(p), b = Span<H>::load(p + bytes - H);
  Bits some = 0, all = kWholeBlock;
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) {
    const Bits ma = bitsOf(letterLanes<U>(a.v[j], kFromFirst<C>));
    const Bits mb = bitsOf(letterLanes<U>(b.v[j], kFromFirst<C>));
    some |= ma | mb;
    all &= ma & mb;
  }
  if (some == 0) return;
  if (all == kWholeBlock) {
    auto map = [](Reg v) { return mapLetters<U>(v, kFromFirst<C>); };
    a.storeMapped(p, map);
    b.storeMapped(p + bytes - H, map);
    return;
  }
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) mapBlockInPlace<C>(reinterpret_cast<U*>(p + j * kBytes), a.v[j], kWholeBlock);
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) {
    const uint32_t at = bytes - static_cast<uint32_t>(H) + static_cast<uint32_t>(j * kBytes);
    if (at + kBytes <= H) continue;  // all of it done by the first blocks
    const Bits keep = at >= H ? kWholeBlock : ~Bits{0} << (H - at);
    mapBlockInPlace<C>(reinterpret_cast<U*>(p + at), b.v[j], keep);
  }
}

// The short path in place: 4 to 64 bytes.
template <LatinCase C, class U>
[[gnu::always_inline]] inline void mapShortInPlace(U* str, uint32_t bytes) {
  namespace x = lanes::x16;
  auto* p = reinterpret_cast<U8*>(str);
  if (bytes <= 16) {
    if (bytes >= 8) {
      const x::R v = x::load8Pair(p, p + bytes - 8);
      const x::R letters = letterLanes<U>(v, kFromFirst<C>);
      const uint32_t m = x::joinPair<8>(x::bits(letters), bytes);
      if (m == 0) return;
      if (m == (1u << bytes) - 1) {
        const x::R r = flipCase<U>(v, letters);
        x::store8(p, r);
        x::store8High(p + bytes - 8, r);
        return;
      }
    } else {
      const x::R v = x::load4Pair(p, p + bytes - 4);
      const x::R letters = letterLanes<U>(v, kFromFirst<C>);
      const uint32_t m = x::joinPair<4>(x::bits(letters), bytes);
      if (m == 0) return;
      if (m == (1u << bytes) - 1) {
        x::store4Pair(p, p + bytes - 4, flipCase<U>(v, letters));
        return;
      }
    }
  } else if (bytes <= 32) {  // 17 to 32 bytes
    const x::R a = x::load(p), b = x::load(p + bytes - 16);
    const x::R la = letterLanes<U>(a, kFromFirst<C>), lb = letterLanes<U>(b, kFromFirst<C>);
    const uint32_t m = x::bits(la) | x::bits(lb) << (bytes - 16);
    if (m == 0) return;
    if (m == ~0u >> (32 - bytes)) {
      x::store(p, flipCase<U>(a, la));
      x::store(p + bytes - 16, flipCase<U>(b, lb));
      return;
    }
    if (bytes == 32) {  // mixed: as the blocks of the long pass
      mapSpansInPlace<C, U, 32>(str, bytes);
      return;
    }
  } else {  // 33 to 64 bytes
    mapSpansInPlace<C, U, 32>(str, bytes);
    return;
  }
  // Below 32 bytes the plain loop, from unit 0 rather
  // than the first unit that changes, so that it need not wait for the
  // change mask: with the tests on the mask predicted, it runs alongside
  // them. (Storing from the mapped registers unit by unit measured no
  // faster at these lengths.)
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

}  // namespace nuq::NUQ_VARIANT
