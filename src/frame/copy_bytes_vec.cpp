// Forward byte copy and overlap-safe move kernels for the vector classes:
// block moves (32 bytes for v2, 16 for s4) with aligned destination
// stores, in either direction, and a streamed form with non-temporal
// stores for the largest copies. One source over the lane vocabulary
// (frame/lanes.h); kB below is the class's block.
//
// Assumptions:
//  - The class's unaligned block loads and stores, its non-temporal block
//    store (vmovntdq or movntdq, which need a kB-aligned destination),
//    16-byte moves (SSE2), sfence. The compiler closes every function that
//    uses 256-bit registers with vzeroupper.
//  - The caller has checked the pointers; both ranges hold `bytes` valid
//    bytes. For the copy they either do not overlap or are exactly the same
//    range; the move takes any overlap.
//
// Core algorithm:
//  - Up to eight blocks: two (four, eight) moves of the widest size that
//    fits, the first ones from the start, the last ones ending exactly at
//    the end, so that they overlap in the middle instead of looping over a
//    tail: 1, 2+2, 4+4, 8+8, 16+16, then 2, 4 or 8 blocks. All loads come
//    before the first store, so this also moves overlapping ranges. Eight
//    registers, which the 32-bit targets have.
//  - Longer ranges, ascending: the first block is loaded and kept in a
//    register; the destination goes on from its next block boundary, four
//    aligned block stores per pass while more than four blocks remain; the
//    rest (1 byte to four blocks) goes as a short copy from exactly where
//    the loop stopped, and the kept first block is stored last.
//  - Descending, the mirror image: the last block kept, the loop from the
//    destination's last block boundary down, the short copy of what is
//    left at the start, the kept block stored last.
//  - Why that is overlap-safe: every pass loads before it stores, and in
//    the direction chosen the stores stay behind the loads (ascending when
//    the destination lies below the source, descending when above), so no
//    load sees a byte that this call has already overwritten; the bytes
//    kept in registers and the exact rest are never read after a store
//    could have reached them.
//  - The copy runs ascending, except when the destination lies a little
//    above the source modulo 4096: there each load would wait on a store
//    just made to an address with the same low 12 bits, and the descending
//    loop, whose stores lie on the other side of its loads, avoids that.
//  - The streamed copy runs the ascending shape with non-temporal stores in
//    the loop and a store fence behind it.
//  - No software prefetch: on the processors the 32-byte form was measured
//    on, the hardware prefetchers keep both streams ahead (reading the
//    source or claiming the destination 512 to 2048 bytes ahead gained
//    nothing from 256 KiB to 4 MiB). The 32-byte form uses no string move
//    either (`rep movsb` was no faster than its loop at any size from 2 KiB
//    to 16 MiB and slower below 4 KiB); the 16-byte form's cached copy
//    takes it from 2 KiB, where it measured as fast as the C library's
//    SSE2 copy or faster (at 4 KiB 63 against 85 ns, 16-byte moves 80),
//    with the destination first brought to a block boundary; not where
//    the destination lies a little above the source modulo 4096, where
//    the string move measured ten times slower (the descending loop
//    takes those).
#include "frame/copy_bytes_vec.h"

#include <cstdint>

#include "frame/lanes.h"

// The block loops start on a 64-byte boundary: where other code moves
// them across one, their four loads and four stores take two fetch lines
// and the loop runs up to a tenth slower.
#pragma GCC optimize("align-loops=64")

namespace nuq::NUQ_VARIANT {
namespace {

using Byte = std::uint8_t;
using lanes::Reg;

constexpr std::size_t kB = lanes::kBytes;  // one block
// Ranges up to this size are a fixed set of moves from both ends.
constexpr std::size_t kShortBytes = 8 * kB;
// One pass of the loops: four block moves.
constexpr std::size_t kLoopBytes = 4 * kB;
inline std::uintptr_t addressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Two moves of T bytes, one from the start and one ending at the end of n
// bytes (sizeof(T) <= n <= 2 sizeof(T)); both loads come first.
template <class T>
inline void moveEnds(const Byte* s, Byte* d, std::size_t n) {
  T a, b;
  __builtin_memcpy(&a, s, sizeof a);
  __builtin_memcpy(&b, s + n - sizeof b, sizeof b);
  __builtin_memcpy(d, &a, sizeof a);
  __builtin_memcpy(d + n - sizeof b, &b, sizeof b);
}

inline void moveEnds16(const Byte* s, Byte* d, std::size_t n) {
  const lanes::x16::R a = lanes::x16::load(s);
  const lanes::x16::R b = lanes::x16::load(s + n - 16);
  lanes::x16::store(d, a);
  lanes::x16::store(d + n - 16, b);
}

// 0 to 32 bytes: two moves of the widest size that fits.
inline void copyUpTo32(const Byte* s, Byte* d, std::size_t n) {
  if (n >= 16) return moveEnds16(s, d, n);
  if (n >= 8) return moveEnds<std::uint64_t>(s, d, n);
  if (n >= 4) return moveEnds<std::uint32_t>(s, d, n);
  if (n >= 2) return moveEnds<std::uint16_t>(s, d, n);
  if (n == 1) *d = *s;
}

// 0 to kShortBytes bytes; every load before the first store. The engine
// copies the shortest ranges inline and sends only longer ones here, so
// those are tested first.
inline void copyShort(const Byte* s, Byte* d, std::size_t n) {
  if (n <= kB) return copyUpTo32(s, d, n);
  if (n <= 2 * kB) {
    const Reg a = lanes::load(s);
    const Reg b = lanes::load(s + n - kB);
    lanes::store(d, a);
    lanes::store(d + n - kB, b);
    return;
  }
  if (n <= 4 * kB) {
    const Reg a = lanes::load(s);
    const Reg b = lanes::load(s + kB);
    const Reg c = lanes::load(s + n - 2 * kB);
    const Reg e = lanes::load(s + n - kB);
    lanes::store(d, a);
    lanes::store(d + kB, b);
    lanes::store(d + n - 2 * kB, c);
    lanes::store(d + n - kB, e);
    return;
  }
  // Four to eight blocks: four moves from the start, four ending at the
  // end; eight registers, which the 32-bit targets have.
  const Reg a0 = lanes::load(s);
  const Reg a1 = lanes::load(s + kB);
  const Reg a2 = lanes::load(s + 2 * kB);
  const Reg a3 = lanes::load(s + 3 * kB);
  const Reg b0 = lanes::load(s + n - 4 * kB);
  const Reg b1 = lanes::load(s + n - 3 * kB);
  const Reg b2 = lanes::load(s + n - 2 * kB);
  const Reg b3 = lanes::load(s + n - kB);
  lanes::store(d, a0);
  lanes::store(d + kB, a1);
  lanes::store(d + 2 * kB, a2);
  lanes::store(d + 3 * kB, a3);
  lanes::store(d + n - 4 * kB, b0);
  lanes::store(d + n - 3 * kB, b1);
  lanes::store(d + n - 2 * kB, b2);
  lanes::store(d + n - kB, b3);
}

// Four block moves to a kB-aligned destination, all loads first.
template <bool kStream>
inline void movePass(const Byte* s, Byte* d) {
  const Reg a = lanes::load(s);
  const Reg b = lanes::load(s + kB);
  const Reg c = lanes::load(s + 2 * kB);
  const Reg e = lanes::load(s + 3 * kB);
  if constexpr (kStream) {
    lanes::stream(d, a);
    lanes::stream(d + kB, b);
    lanes::stream(d + 2 * kB, c);
    lanes::stream(d + 3 * kB, e);
  } else {
    lanes::storeAligned(d, a);
    lanes::storeAligned(d + kB, b);
    lanes::storeAligned(d + 2 * kB, c);
    lanes::storeAligned(d + 3 * kB, e);
  }
}

// The head of every ascending copy of more than kShortBytes bytes: the
// first block is loaded and kept, the destination steps to its next block
// boundary (0 to kB - 1 bytes on, which leaves more than seven blocks),
// `middle` copies from there to the end, and the kept block, loaded before
// anything was stored, goes last.
template <class Middle>
inline void keepingFirstBlock(const Byte* s, Byte* d, std::size_t n, Middle middle) {
  const Reg first = lanes::load(s);
  const std::size_t skip = (kB - addressOf(d) % kB) % kB;
  middle(s + skip, d + skip, n - skip);
  lanes::store(d, first);
}

// Ascending block passes; the destination may also lie below an
// overlapping source. The loop runs while more than kLoopBytes remain and
// copyShort moves the exact rest.
template <bool kStream>
inline void copyAscending(const Byte* s, Byte* d, std::size_t n) {
  keepingFirstBlock(s, d, n, [](const Byte* from, Byte* to, std::size_t left) {
    for (; left > kLoopBytes; from += kLoopBytes, to += kLoopBytes, left -= kLoopBytes) movePass<kStream>(from, to);
    // Order the non-temporal stores before whatever the caller does next.
    if constexpr (kStream) lanes::storeFence();
    copyShort(from, to, left);
  });
}

// More than kShortBytes bytes, descending; the destination may also lie
// above an overlapping source. The mirror image of copyAscending: the last
// block is kept, the loop stores below the destination's last block
// boundary, copyShort moves the exact rest at the start.
inline void copyDescending(const Byte* s, Byte* d, std::size_t n) {
  const Reg last = lanes::load(s + n - kB);
  Byte* const end = d + n;
  n -= addressOf(end) % kB;
  for (; n > kLoopBytes; n -= kLoopBytes) movePass<false>(s + n - kLoopBytes, d + n - kLoopBytes);
  copyShort(s, d, n);
  lanes::store(end - kB, last);
}

// True when an ascending copy from s to d would make its loads wait on its
// own recent stores (see kAliasWindow).
inline bool storesAliasLoads(const Byte* s, Byte* d) {
  const std::size_t above = (addressOf(d) - addressOf(s)) % kAliasPeriod;
  return above != 0 && above < kAliasWindow;
}

// The 128-bit classes copy from kStringMoveFromBytes on with the string
// move (rep movsb), which the processor runs in whole lines and with more
// bytes per cycle than 16-byte moves reach; the destination is first
// brought to a block boundary, the first block kept in a register and
// stored last.
constexpr std::size_t kStringMoveFromBytes = 2048;

inline void copyByStringMove(const Byte* s, Byte* d, std::size_t n) {
  keepingFirstBlock(s, d, n, [](const Byte* from, Byte* to, std::size_t left) {
    // The string move (an instruction of its own: no vector form reaches it).
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(left) : : "memory");
  });
}

// The cached copy, inlined into both of its callers.
inline void copyCached(const Byte* s, Byte* d, std::size_t n) {
  if (n <= kShortBytes)
    copyShort(s, d, n);
  else if (storesAliasLoads(s, d))
    copyDescending(s, d, n);
  else if (!lanes::kWide && n >= kStringMoveFromBytes)
    copyByStringMove(s, d, n);
  else
    copyAscending<false>(s, d, n);
}

}  // namespace

void* copyBytesCached(const void* src, void* dst, std::size_t bytes) {
  copyCached(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
  return dst;
}

void* copyBytesStreamed(const void* src, void* dst, std::size_t bytes) {
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dst);
  if (bytes <= kShortBytes)
    copyShort(s, d, bytes);
  else
    copyAscending<true>(s, d, bytes);
  return dst;
}

NuqStatus copyBytes(const void* src, void* dst, std::size_t bytes) {
  if (bytes < kStreamedFromBytes)
    copyCached(static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes);
  else
    (void)copyBytesStreamed(src, dst, bytes);
  return nuqStatusOk;
}

NuqStatus moveBytes(const void* src, void* dst, std::size_t bytes) {
  const Byte* s = static_cast<const Byte*>(src);
  Byte* d = static_cast<Byte*>(dst);
  // Unsigned distances: each is below `bytes` only when the destination
  // starts inside the source range (above) or the source inside the
  // destination range (below).
  const std::uintptr_t above = addressOf(d) - addressOf(s);
  const std::uintptr_t below = addressOf(s) - addressOf(d);
  if (bytes <= kShortBytes)
    copyShort(s, d, bytes);
  else if (above == 0)
    return nuqStatusOk;
  else if (above < bytes)
    copyDescending(s, d, bytes);
  else if (below < bytes)
    copyAscending<false>(s, d, bytes);
  else
    return copyBytes(src, dst, bytes);
  return nuqStatusOk;
}

}  // namespace nuq::NUQ_VARIANT
