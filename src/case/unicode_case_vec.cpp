// Unicode case mapping kernel of the vector classes, one source over the
// lane vocabulary (frame/lanes.h): a block is kBytes bytes, 16 units on v2
// (AVX2), 8 on s4 (SSE4.2).
//
// Assumptions: the class's instruction sets (unsigned minimum of 16-bit
// lanes and ptest, SSE4.1 at least); the caller has tested the pointers and
// a length of 0 or more. The destination may be the source itself or
// overlap it at any distance; either may start at an odd address (every
// access is an unaligned one).
//
// Core algorithm: below 0x80 the table maps exactly the basic Latin
// letters, each onto the other case, so a block whose units all lie below
// 0x80 is mapped in registers: the letters of the other case are found by
// an unsigned range test and flipped in the case-distance bit, and the whole
// block is stored, as the plain loop writes every unit. A block holding any
// unit of 0x80 or more goes one unit at a time through the table. Where the
// overlap rule of case_lanes.h allows, the tail is a block that ends at the
// end (rewriting units already done with the values they hold); otherwise
// the tail, and the whole string for a destination 1 to kBytes - 1 bytes
// above the source, go one unit at a time, each source unit read just
// before its destination unit is written. Nothing outside the source or the
// destination is read or written.
//   Strings of up to 32 units take a short path inlined into the export:
// overlapping loads that cover the source exactly (case_lanes.h,
// mapShortCopy); all of it below 0x80 is mapped in registers and stored by
// stores that cover the destination exactly, else the plain loop runs, as
// it does for a destination that starts inside the source and above it
// (where loading everything first would differ from the plain loop).
#include "case/unicode_case.h"

#include "case/case_lanes.h"

namespace nuq::NUQ_VARIANT {
namespace {

using U = uint16_t;
using lanes::kBlock;

// Below this the table and the Latin mapping agree.
constexpr uint32_t kAsciiEnd = 0x80;
constexpr U kAboveAscii = static_cast<U>(~(kAsciiEnd - 1));

template <UnicodeCase C>
inline constexpr uint32_t kFromFirst = C == UnicodeCase::Upper ? 'a' : 'A';

// The unit's simple mapping in direction C, from the case table.
template <UnicodeCase C>
inline U toTableCase(U unit) {
  if constexpr (C == UnicodeCase::Lower)
    return lowerUnit(unit);
  else
    return upperUnit(unit);
}

template <UnicodeCase C>
inline void plainCopy(const U* src, U* dst, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) lanes::storeUnit<U>(dst + i, toTableCase<C>(lanes::loadUnit<U>(src + i)));
}

// Maps the block at src + at into dst + at in registers when all its units
// lie below 0x80; says whether it did.
template <UnicodeCase C>
inline bool mapAsciiBlock(const U* src, U* dst, int32_t at) {
  const Reg v = lanes::load(src + at);
  if (!lanes::noneBoth(v, lanes::splat<U>(kAboveAscii))) return false;
  lanes::store(dst + at, mapLetters<U>(v, kFromFirst<C>));
  return true;
}

// Blocks of a step: 64 bytes (two blocks on v2, four on s4).
constexpr int32_t kStepBlocks = static_cast<int32_t>(64 / kBytes);

template <UnicodeCase C>
[[gnu::noinline]] void mapLong(const uint16_t* src, uint16_t* dst, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  const BlockOverlap overlap = blockOverlap(src, dst, len);
  if (!overlap.blocks) {
    plainCopy<C>(src, dst, 0, len);
    return;
  }
  // 64 bytes a step, as in the Latin copy.
  int32_t i = 0;
  for (; len - i >= kStepBlocks * E; i += kStepBlocks * E) {
#pragma GCC unroll 4
    for (int32_t j = 0; j < kStepBlocks; ++j)
      if (!mapAsciiBlock<C>(src, dst, i + j * E)) plainCopy<C>(src, dst, i + j * E, i + (j + 1) * E);
  }
  for (int32_t r = 1; r < kStepBlocks && len - i >= E; ++r, i += E)
    if (!mapAsciiBlock<C>(src, dst, i)) plainCopy<C>(src, dst, i, i + E);
  if (i < len) {
    if (!overlap.lastBlock || !mapAsciiBlock<C>(src, dst, len - E)) plainCopy<C>(src, dst, i, len);
  }
}

// No unit of 0x80 or more in any lane (or in the two units of a word).
template <class V>
[[gnu::always_inline]] inline bool allAscii(V v) {
  if constexpr (std::is_same_v<V, uint32_t>)
    return (v & 0xFF80FF80u) == 0;
  else if constexpr (kIsBlock<V>)
    return lanes::noneBoth(v, lanes::splat<U>(kAboveAscii));
  else
    return lanes::x16::noneBoth(v, lanes::x16::splat<U>(kAboveAscii));
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // always_inline on an instantiated template

template <UnicodeCase C>
[[gnu::always_inline]] void mapUnicodeCase(const uint16_t* src, uint16_t* dst, int32_t len) {
  const uint32_t bytes = static_cast<uint32_t>(len) * 2;
  if (bytes <= 64) {
    if (bytes == 0) return;
    if (!shortCopyMayLoadFirst(src, dst, bytes) ||
        !mapShortCopy(src, dst, bytes, [](auto v) { return mapLetters<U>(v, kFromFirst<C>); },
                      [](auto v) { return allAscii(v); }))
      plainCopy<C>(src, dst, 0, len);
    return;
  }
  mapLong<C>(src, dst, len);
}

#pragma GCC diagnostic pop

template void mapUnicodeCase<UnicodeCase::Lower>(const uint16_t*, uint16_t*, int32_t);
template void mapUnicodeCase<UnicodeCase::Upper>(const uint16_t*, uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
