// Forward byte copy kernels for the m1 processor class: a cached copy for
// small and medium sizes, a streamed copy with non-temporal stores, and a
// paged copy that reads the source ahead one 4096-byte block at a time.
//
// Assumptions:
//  - MMX (64-bit moves, movntq, emms) and SSE (movups/movaps on 16 bytes,
//    sfence, prefetchnta); no SSE2, so 128-bit moves go through __m128.
//    The compiler picks the register for a plain __m64 move (an SSE
//    register on 32-bit x86, a general one on x86-64); only movntq needs
//    an MMX register, and emms runs on every path regardless.
//  - The caller has checked the pointers; both ranges hold `bytes` valid
//    bytes and either do not overlap or are exactly the same range.
//
// Core algorithm:
//  - Copies of fewer than 64 bytes go straight to the tail: 16 bytes per
//    step as two 8-byte moves, then 8, 4, 2 and 1 byte by the bits of the
//    count. The tail never touches a byte beyond the count.
//  - Otherwise one unaligned 16-byte move aligns the destination to 16;
//    the bytes it copies past the boundary are copied again later with the
//    same values, which is why the ranges may not overlap (or must be equal).
//  - The cached copy then picks its 64-byte loop by the source alignment,
//    so that its loads are aligned: four 16-byte moves, eight 8-byte moves,
//    or 4+8+4 bytes per 16 for a source at 4 mod 8; a source off a 4-byte
//    boundary is first brought to an 8-byte boundary by one 8-byte move.
//  - The streamed copy aligns the source instead (one more 16-byte move)
//    and stores each 8-byte load with a non-temporal store; a store fence
//    orders those stores before anything the caller does next.
//  - The paged copy aligns the destination to 8 bytewise, steers the source
//    to within 8 bytes past a 4096-byte boundary, then prefetches and
//    streams one block at a time.
//  - Each alignment copy happens only while at least 64 bytes remain, so
//    no byte outside either range is ever read or written.
//  - The overlap-safe move is the C runtime's memmove.
#include "frame/copy_bytes_m1.h"

#include <cstdint>
#include <cstring>
#include <mmintrin.h>
#include <xmmintrin.h>

namespace nuq::NUQ_VARIANT {
namespace {

using Byte = std::uint8_t;

// Views through which the kernels read and write memory of any type: they
// may alias anything, so type-based alias analysis cannot reorder them
// against the caller's accesses, and the unaligned ones make no alignment
// promise the compiler could exploit.
typedef __m64 Mmx64Unaligned __attribute__((__may_alias__, __aligned__(1)));
typedef std::uint32_t Word32 __attribute__((__may_alias__));
typedef std::uint32_t Word32Unaligned __attribute__((__may_alias__, __aligned__(1)));
typedef std::uint16_t Word16Unaligned __attribute__((__may_alias__, __aligned__(1)));

constexpr std::size_t kVectorBytes = 16;  // one 128-bit SIMD register
constexpr std::size_t kMmxBytes = 8;      // one 64-bit SIMD register
constexpr std::size_t kWordBytes = 4;     // one 32-bit general register
// Bytes per pass of every main loop; below this the tail takes over, and
// the alignment copies (at most 16 bytes each) are made only from here up.
constexpr std::size_t kLoopBytes = 64;
// One prefetch per 32-byte line.
constexpr std::size_t kPrefetchStride = 32;
// Offset of an address within a 4096-byte block:          bits 11..0.
constexpr std::uintptr_t kBlockOffsetMask = kPageBlock - 1;
// The same with the offset within an 8-byte unit dropped: bits 11..3.
constexpr std::uintptr_t kBlockOffsetMask8 = kBlockOffsetMask & ~std::uintptr_t{kMmxBytes - 1};

inline std::uintptr_t addressOf(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Source, destination and the bytes still to copy, advanced together.
struct Cursor {
    const Byte* s;
    Byte* d;
    std::size_t b;

    void advance(std::size_t n) {
        s += n;
        d += n;
        b -= n;
    }
};

inline void move16Unaligned(const Byte* s, Byte* d) {
    _mm_storeu_ps(reinterpret_cast<float*>(d), _mm_loadu_ps(reinterpret_cast<const float*>(s)));
}

inline void move16Aligned(const Byte* s, Byte* d) {
    _mm_store_ps(reinterpret_cast<float*>(d), _mm_load_ps(reinterpret_cast<const float*>(s)));
}

inline void move8(const Byte* s, Byte* d) {
    *reinterpret_cast<Mmx64Unaligned*>(d) = *reinterpret_cast<const Mmx64Unaligned*>(s);
}

// Aligned 8-byte load, non-temporal store (movntq takes any address).
inline void stream8(const Byte* s, Byte* d) {
    _mm_stream_pi(reinterpret_cast<__m64*>(d), *reinterpret_cast<const __m64*>(s));
}

inline void move4Aligned(const Byte* s, Byte* d) {
    *reinterpret_cast<Word32*>(d) = *reinterpret_cast<const Word32*>(s);
}

inline void move4(const Byte* s, Byte* d) {
    *reinterpret_cast<Word32Unaligned*>(d) = *reinterpret_cast<const Word32Unaligned*>(s);
}

inline void move2(const Byte* s, Byte* d) {
    *reinterpret_cast<Word16Unaligned*>(d) = *reinterpret_cast<const Word16Unaligned*>(s);
}

// Fewer than kLoopBytes remain: 16 bytes per step, then one move per bit
// of the count, largest first, so exactly the bytes left are copied.
inline void copyTail(Cursor& c) {
    while (c.b >= kVectorBytes) {
        move8(c.s, c.d);
        move8(c.s + kMmxBytes, c.d + kMmxBytes);
        c.advance(kVectorBytes);
    }
    if (c.b & 8) {
        move8(c.s, c.d);
        c.advance(8);
    }
    if (c.b & 4) {
        move4(c.s, c.d);
        c.advance(4);
    }
    if (c.b & 2) {
        move2(c.s, c.d);
        c.advance(2);
    }
    if (c.b & 1) *c.d = *c.s;
}

// Needs c.b >= kLoopBytes. One unaligned 16-byte move, then step only to
// the destination's next 16-byte boundary; the overlap is copied twice.
inline void alignDestination(Cursor& c) {
    if (std::size_t mis = addressOf(c.d) % kVectorBytes) {
        move16Unaligned(c.s, c.d);
        c.advance(kVectorBytes - mis);
    }
}

// Source and destination 16-aligned.
inline void copyLoop16(Cursor& c) {
    while (c.b >= kLoopBytes) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < kLoopBytes; i += kVectorBytes) move16Aligned(c.s + i, c.d + i);
        c.advance(kLoopBytes);
    }
}

// Source 8-aligned; the destination may be anywhere.
inline void copyLoop8(Cursor& c) {
    while (c.b >= kLoopBytes) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLoopBytes; i += kMmxBytes) move8(c.s + i, c.d + i);
        c.advance(kLoopBytes);
    }
}

// Source at 4 mod 8, destination 16-aligned: per 16 bytes a 4-byte word,
// an 8-byte MMX move and a 4-byte word, so that every load is aligned.
inline void copyLoop484(Cursor& c) {
    while (c.b >= kLoopBytes) {
#pragma GCC unroll 4
        for (std::size_t i = 0; i < kLoopBytes; i += kVectorBytes) {
            move4Aligned(c.s + i, c.d + i);
            move8(c.s + i + kWordBytes, c.d + i + kWordBytes);
            move4Aligned(c.s + i + kWordBytes + kMmxBytes, c.d + i + kWordBytes + kMmxBytes);
        }
        c.advance(kLoopBytes);
    }
}

// Source 8-aligned: each 8-byte load goes out with a non-temporal store.
inline void streamLoop8(Cursor& c) {
    while (c.b >= kLoopBytes) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLoopBytes; i += kMmxBytes) stream8(c.s + i, c.d + i);
        c.advance(kLoopBytes);
    }
}

}  // namespace

void* copyBytesCached(const void* src, void* dst, std::size_t bytes) {
    Cursor c{static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes};
    if (c.b >= kLoopBytes) {
        alignDestination(c);
        if (c.b >= kLoopBytes) {
            const std::uintptr_t s = addressOf(c.s);
            if (s % kWordBytes != 0) {
                // One unaligned 8-byte move brings the source to an 8-byte
                // boundary; the destination loses its alignment, which the
                // 8-byte loop does not need.
                move8(c.s, c.d);
                c.advance(kMmxBytes - s % kMmxBytes);
                copyLoop8(c);
            } else if (s % kMmxBytes == kWordBytes) {
                copyLoop484(c);
            } else if (s % kVectorBytes == kMmxBytes) {
                copyLoop8(c);
            } else {
                copyLoop16(c);
            }
        }
    }
    copyTail(c);
    _mm_empty();
    return dst;
}

void* copyBytesStreamed(const void* src, void* dst, std::size_t bytes) {
    Cursor c{static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes};
    if (c.b >= kLoopBytes) {
        alignDestination(c);
        if (c.b >= kLoopBytes) {
            const std::uintptr_t s = addressOf(c.s);
            if (s % kMmxBytes != 0) {
                // Align the source to 16 for the loads; the non-temporal
                // stores accept the destination misaligned again.
                move16Unaligned(c.s, c.d);
                c.advance(kVectorBytes - s % kVectorBytes);
            }
            streamLoop8(c);
        }
    }
    copyTail(c);
    // Order the non-temporal stores before whatever the caller does next.
    _mm_sfence();
    _mm_empty();
    return dst;
}

void* copyBytesPaged(const void* src, void* dst, std::size_t bytes) {
    Cursor c{static_cast<const Byte*>(src), static_cast<Byte*>(dst), bytes};
    // Single bytes up to the destination's next 8-byte boundary (at most 7,
    // and never more than the count).
    std::size_t head = (kMmxBytes - addressOf(c.d) % kMmxBytes) % kMmxBytes;
    if (head > c.b) head = c.b;
    for (; head != 0; --head) {
        *c.d = *c.s;
        c.advance(1);
    }
    if (c.b < kPagedMinRemaining) {
        (void)copyBytesStreamed(c.s, c.d, c.b);
        return dst;
    }
    // Distance to the next block boundary with the source's low three bits
    // ignored: afterwards the source sits at its old offset mod 8 into a
    // block, so every block copy meets the same source alignment.
    const std::size_t toBlock = (kPageBlock - (addressOf(c.s) & kBlockOffsetMask8)) & kBlockOffsetMask;
    if (toBlock != 0) {
        (void)copyBytesStreamed(c.s, c.d, toBlock);
        c.advance(toBlock);
    }
    while (c.b >= kPageBlock) {
        prefetchPage(c.s, kPageBlock);
        (void)copyBytesStreamed(c.s, c.d, kPageBlock);
        c.advance(kPageBlock);
    }
    if (c.b != 0) (void)copyBytesStreamed(c.s, c.d, c.b);
    return dst;
}

void prefetchPage(const void* src, std::size_t bytes) {
    const Byte* p = static_cast<const Byte*>(src);
    while (bytes != 0) {
        // Whole blocks while more than one block remains, then the rest.
        const std::size_t k = bytes < kPageBlock ? bytes : kPageBlock;
        // Touching the block's ends brings its translations in; prefetches
        // that miss the translation buffer may be dropped.
        static_cast<void>(*static_cast<const volatile Byte*>(p));
        static_cast<void>(*static_cast<const volatile Byte*>(p + k - 1));
        for (std::size_t off = 0; off < k; off += kPrefetchStride)
            _mm_prefetch(reinterpret_cast<const char*>(p + off), _MM_HINT_NTA);
        p += k;
        bytes -= k;
    }
}

NuqStatus copyBytes(const void* src, void* dst, std::size_t bytes) {
    if (bytes < kStreamedFromBytes)
        (void)copyBytesCached(src, dst, bytes);
    else if (bytes < kPagedFromBytes)
        (void)copyBytesStreamed(src, dst, bytes);
    else
        (void)copyBytesPaged(src, dst, bytes);
    return nuqStatusOk;
}

NuqStatus moveBytes(const void* src, void* dst, std::size_t bytes) {
    std::memmove(dst, src, bytes);
    return nuqStatusOk;
}

}  // namespace nuq::NUQ_VARIANT
