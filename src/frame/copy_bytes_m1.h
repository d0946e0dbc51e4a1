// Byte kernels of the forward copy for the m1 processor class, declared in
// the namespace of the variant being built (every variant without byte copy
// kernels of its own compiles the m1 ones).
//
// Every copy kernel takes a source, a destination and a byte count and
// returns the destination. Contract shared by all three copy kernels:
//  - source and destination address `bytes` valid bytes each;
//  - the ranges do not overlap, except that they may be exactly the same
//    range, in which case the buffer is left unchanged;
//  - no byte outside the source range is read and none outside the
//    destination range is written;
//  - the 64-bit SIMD state is clear when they return.
// Any byte count works, 0 included; the dispatcher `copyBytes` sends each
// count to the kernel built for it.
#pragma once

#include <cstddef>

#include "nuq_variant.h"
#include "nuqch.h"

namespace nuq::NUQ_VARIANT {

// Below this many bytes the copy keeps the destination in the cache.
inline constexpr std::size_t kStreamedFromBytes = 8192;
// From this many bytes the source is also read ahead, block by block.
inline constexpr std::size_t kPagedFromBytes = 16384;
// The paged copy reads ahead only if at least this much remains after its
// destination alignment; shorter copies are streamed in one piece.
inline constexpr std::size_t kPagedMinRemaining = 20480;
// The unit in which the paged copy reads the source ahead.
inline constexpr std::size_t kPageBlock = 4096;

// Ordinary stores; for copies below kStreamedFromBytes.
void* copyBytesCached(const void* src, void* dst, std::size_t bytes);

// Non-temporal stores on the destination, closed by a store fence; for
// copies from kStreamedFromBytes up to kPagedFromBytes.
void* copyBytesStreamed(const void* src, void* dst, std::size_t bytes);

// Streamed copy of kPageBlock-byte source blocks, each read ahead with
// prefetchPage first; for copies of kPagedFromBytes and more.
void* copyBytesPaged(const void* src, void* dst, std::size_t bytes);

// Touches the first and last byte of each kPageBlock-byte block of the
// range and issues non-temporal prefetches across it. Reads nothing
// outside the range; a count of 0 does nothing.
void prefetchPage(const void* src, std::size_t bytes);

// The forward copy of this variant: picks the kernel by byte count;
// returns nuqStatusOk.
NuqStatus copyBytes(const void* src, void* dst, std::size_t bytes);

// The overlap-safe move of this variant: the C runtime's memmove; returns
// nuqStatusOk.
NuqStatus moveBytes(const void* src, void* dst, std::size_t bytes);

}  // namespace nuq::NUQ_VARIANT
