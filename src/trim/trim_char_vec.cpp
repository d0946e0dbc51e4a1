// Single-character trim kernels of the vector classes (one source for the
// 256-bit and the 128-bit ones): the leading and trailing scans, and the
// in-place trim's move of the kept part.
//
// Assumptions: the class's lanes (frame/lanes.h): compares of 8-bit and
// 16-bit lanes, their byte mask, unaligned block loads and stores; 16-byte
// moves. The caller has tested the pointers and the length; the move gets
// dst <= src inside one buffer. 16-bit strings may start at an odd address:
// every vector access is unaligned.
//
// Core algorithm:
//  - Scans: the block walk (frame/block_walk.h) with the classifier
//    "differs from the character": a block compared with the broadcast
//    character gives a byte mask (two bits per 16-bit element) whose clear
//    bits mark the elements that differ; the lowest is the first kept
//    element of the block, the highest the last. Ranges of up to two passes
//    take the walk's short paths, inline, so that they compile into the
//    export; beyond them the first (last) block, inline as well (the part
//    trimmed is seldom longer), then the walk's pass loops out of line.
//  - Move: ascending steps of four blocks, one block, then 16 (on 256-bit
//    classes), 8, 4, 2 and 1 bytes, each step loading all its bytes before
//    storing them, and no step going back over bytes already moved. With the
//    destination at or below the source a store then only reaches bytes
//    that are already loaded, so the result is that of an ascending
//    element-by-element copy for any overlap, and exactly the m kept
//    elements at the destination are written, each once.
#include "trim/trim_char.h"

#include <cstddef>
#include <cstdint>

#include "frame/block_walk.h"
#include "frame/lanes.h"
#include "frame/move_ladder.h"
#include "nuq_variant.h"

namespace nuq::NUQ_VARIANT {
// The entries (the short paths inline, the loops called) are the kernels
// that the family header declares: defined without `inline`, since other
// units call them through that declaration (an explicit instantiation
// below), and inlined into the frame, which the build compiles after this
// file in one unit. GCC warns that a function not declared inline might not
// be inlinable; here its body is always visible.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

template <class U>
[[gnu::always_inline]] int32_t leadingCount(const U* src, int32_t n, U c) {
  const walk::DiffersFrom<U> w{c};
  // The lambdas forced inline: beyond them is the call, and a closure
  // left out of line would take the export's arguments through memory.
  const int32_t i = walk::first(src, n, w, [=] [[gnu::always_inline]] {
    if (const lanes::Bits m = walk::stepHits(w, src)) return walk::stepFirst<walk::DiffersFrom<U>>(m);
    return walk::inPasses<true, walk::DiffersFrom<U>>(src, n, c);
  });
  return i < 0 ? n : i;
}

template <class U>
[[gnu::always_inline]] int32_t keptLength(const U* src, int32_t n, U c) {
  using W = walk::DiffersFrom<U>;
  // Some element differs from c: the walk always finds one.
  return walk::last(src, n, W{c}, [=] [[gnu::always_inline]] {
           // Beyond the short paths the last block, inline. The character
           // passes through an empty asm, so that its broadcast is made here
           // and not kept from the leading scan across that scan's call (in
           // memory, on a stack the export would then have to realign).
           constexpr int32_t E = W::kStep;
           uint32_t opaque = c;
           asm("" : "+r"(opaque));
           const W w{static_cast<U>(opaque)};
           if (const lanes::Bits m = walk::stepTailHits(w, src + n - E)) return n - E + walk::stepLast<W>(m);
           return walk::inPasses<false, W>(src, n, c);
         }) + 1;
}

#pragma GCC diagnostic pop

// The kept part moves down by the step ladder of the moves, whose map is
// here the identity: every byte written once, each step's loads before its
// stores.
template <class U>
void moveKept(const U* src, U* dst, int32_t m) {
  // In size_t: 2^30 16-bit elements already have more bytes than int32_t holds.
  ladder::move(reinterpret_cast<const ladder::Byte*>(src), reinterpret_cast<ladder::Byte*>(dst),
               static_cast<std::size_t>(m) * sizeof(U), ladder::Copy{});
}

template int32_t leadingCount<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t leadingCount<uint16_t>(const uint16_t*, int32_t, uint16_t);
template int32_t keptLength<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t keptLength<uint16_t>(const uint16_t*, int32_t, uint16_t);
template void moveKept<uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void moveKept<uint16_t>(const uint16_t*, uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
