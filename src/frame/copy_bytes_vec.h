// Byte kernels of the forward copy and the move for the vector classes (v2
// with 32-byte blocks, s4 with 16-byte ones), in the namespace of the class
// being built.
//
// Every copy kernel takes a source, a destination and a byte count and
// returns the destination. Contract shared by both copy kernels (and, but
// for the overlap, by the move):
//  - source and destination address `bytes` valid bytes each;
//  - the ranges do not overlap, except that they may be exactly the same
//    range, in which case the buffer is left unchanged;
//  - no byte outside the source range is read and none outside the
//    destination range is written;
//  - the upper halves of the 256-bit registers are clear when they return
//    (a 128-bit class uses none).
// Any byte count works, 0 included; the dispatcher `copyBytes` sends each
// count to the kernel built for it.
#pragma once

#include <cstddef>

#include "nuq_variant.h"
#include "nuqch.h"

namespace nuq::NUQ_VARIANT {

// From this many bytes the copy writes its destination with non-temporal
// stores: five sixteenths of a 32 MiB last-level cache (512 KiB of
// second-level cache per core), where source and destination together fill
// five eighths of it. Measured on one core of such a processor, ordinary
// stores against non-temporal ones, medians of repeated copies of one
// buffer: with the other cores quiet, 28 against 23 GB/s at 8 MiB, 25
// against 23 at 10 MiB, 21 against 22 at 12 MiB, 15 against 22 at 16 MiB
// (below the bound the copied data stays where its user reads it next;
// above it ordinary stores evict more than they gain and read every
// destination line before overwriting it); with the other cores busy,
// which leaves less of the shared cache to this one, 17 against 22 at
// 8 MiB and 15 against 22 at 10 MiB. The bound takes the quiet crossing,
// a little above 10 MiB, rounded down towards the busy one. It is a matter
// of the cache, not of the register width: both vector classes use it.
inline constexpr std::size_t kStreamedFromBytes = std::size_t{10} << 20;

// Loads and stores whose addresses agree in their low 12 bits are taken as
// possibly the same by the processor until the full addresses are known.
inline constexpr std::size_t kAliasPeriod = 4096;
// The ascending loop keeps the stores of its last few passes in flight
// behind each load. A destination from 1 to kAliasWindow - 1 bytes above
// the source modulo kAliasPeriod puts those stores on the low address bits
// of the loads, so the cached copy runs such ranges descending. Measured on
// 16 KiB copies with 32-byte blocks: a destination 128 or 192 bytes above gave 35 and 39 GB/s
// ascending against 50 and 54 descending, 320 bytes above still 52
// against 55, and from 576 bytes on both directions ran alike; a
// destination 1 byte below (4095 above) gave 44 ascending against 28
// descending, which is why only destinations above are turned round.
inline constexpr std::size_t kAliasWindow = 512;

// Ordinary stores; for copies below kStreamedFromBytes. Ascending, or
// descending where the addresses call for it (see kAliasWindow).
void* copyBytesCached(const void* src, void* dst, std::size_t bytes);

// Non-temporal stores on the destination, closed by a store fence; for
// copies of kStreamedFromBytes and more.
void* copyBytesStreamed(const void* src, void* dst, std::size_t bytes);

// The forward copy of this variant: picks the kernel by byte count;
// returns nuqStatusOk.
NuqStatus copyBytes(const void* src, void* dst, std::size_t bytes);

// The overlap-safe move of this variant: the result of copying the source
// to a temporary and then to the destination, for any overlap. Ranges that
// do not overlap go through copyBytes; overlapping ones move with ordinary
// stores, ascending when the destination lies below the source and
// descending when above.
NuqStatus moveBytes(const void* src, void* dst, std::size_t bytes);

}  // namespace nuq::NUQ_VARIANT
