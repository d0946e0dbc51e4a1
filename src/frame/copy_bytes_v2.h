// Byte kernels of the forward copy for the v2 processor class.
//
// Every copy kernel takes a source, a destination and a byte count and
// returns the destination. Contract shared by both copy kernels:
//  - source and destination address `bytes` valid bytes each;
//  - the ranges do not overlap, except that they may be exactly the same
//    range, in which case the buffer is left unchanged;
//  - no byte outside the source range is read and none outside the
//    destination range is written;
//  - the upper halves of the 256-bit registers are clear when they return.
// Any byte count works, 0 included; the dispatcher `copyBytes` sends each
// count to the kernel built for it.
#pragma once

#include <cstddef>

#include "nuq_variant.h"

namespace nuq::v2 {

// From this many bytes the copy writes its destination with non-temporal
// stores: a quarter of a 32 MiB last-level cache, so that below it source
// and destination together fill at most half of it. Measured on one core of
// such a processor, ordinary stores copy as fast as non-temporal ones at
// 8 MiB (about 20 GB/s each), faster below (31 against 21 GB/s at 1 MiB:
// the copied data stays where its user reads it next) and ever slower above
// (8.5 against 18 GB/s at 16 MiB), where they evict more than they gain.
inline constexpr std::size_t kStreamedFromBytes = std::size_t{8} << 20;

// Ordinary stores; for copies below kStreamedFromBytes.
void* copyBytesCached(const void* src, void* dst, std::size_t bytes);

// Non-temporal stores on the destination, closed by a store fence; for
// copies of kStreamedFromBytes and more.
void* copyBytesStreamed(const void* src, void* dst, std::size_t bytes);

// The forward copy of this variant: picks the kernel by byte count.
void copyBytes(const void* src, void* dst, std::size_t bytes);

}  // namespace nuq::v2
