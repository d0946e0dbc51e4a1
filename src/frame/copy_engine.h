// The copy and move engine behind every copying export.
//
// copyElems: forward copy of count elements; the variant's copyBytes picks
//   its kernel by the byte count. Source and destination must not overlap,
//   except that both may be the same range (every store then writes back the
//   value just loaded).
// moveElems: overlap-safe move; the variant's moveBytes gives the result of
//   copying the source to a temporary and then to the destination.
//
// Both take (source, destination, count), double a 16-bit count into bytes
// and return a status: their callers have already tested the pointers, so
// what they rely on is that a count of 0 copies nothing. Write
// `(void)copyElems(...)` so a discard shows; a frame whose last step copies
// a count of 1 or more may return that step's status, nuqStatusOk.
//
// Ranges of up to kInlineCopyBytes bytes are copied right here, inlined
// into the export, instead of through a call of the variant's kernel: the
// pieces of a split and the strings of a set are mostly that short, and a
// call, its argument passing and the kernel's size tests cost more than
// the copy itself. The short copy is two loads (four, eight) that overlap
// in the middle, the first from the start and the last ending exactly at
// the end, then the stores: it reads and writes nothing outside the two
// ranges, and with every load before the first store it also moves
// overlapping ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/frame.h"
#include "nuq_variant.h"
#if NUQ_LANES
// (Test programs built for the base class include it for its constants
// only, and without the class's instruction sets GCC warns of the ABI of
// its 256-bit register functions, which they never call.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/lanes.h"
#pragma GCC diagnostic pop
#endif

namespace nuq {
namespace NUQ_VARIANT {

// Both live in this module (hidden, as everything here is): declared so,
// the 32-bit frames call them directly instead of setting up the global
// offset table for a call that could be bound elsewhere.

// Forward copy of bytes (at least 1) bytes between ranges that do not
// overlap or are the same range. Both kernels return nuqStatusOk, so that a
// frame whose last step is a kernel's call ends on it with a jump instead
// of a call and a return of its own.
[[gnu::visibility("hidden")]] NuqStatus copyBytes(const void* src, void* dst, std::size_t bytes);

// Move of bytes (at least 1) bytes between ranges that may overlap in any
// way.
[[gnu::visibility("hidden")]] NuqStatus moveBytes(const void* src, void* dst, std::size_t bytes);

}  // namespace NUQ_VARIANT

// Copies up to this many bytes go inline; longer ones to the kernel. The
// class's lane vocabulary says how many its registers move (eight blocks:
// 256 bytes with 32-byte blocks, 128 with 16-byte ones); a class without
// one moves up to two 16-byte moves.
#if NUQ_LANES
inline constexpr std::size_t kInlineCopyBytes = kern::lanes::kInlineCopyBytes;
// The widest move of the inline copy: one block.
inline constexpr std::size_t kInlineMoveBytes = kern::lanes::kBytes;
#else
inline constexpr std::size_t kInlineCopyBytes = 32;
inline constexpr std::size_t kInlineMoveBytes = 16;
#endif

namespace copy_detail {

// Blocks of N bytes as the compiler's generic vectors, so that a constant
// size memcpy through them becomes one load or store of the widest
// register the variant's processor class has (or a few narrower ones).
template <std::size_t N>
struct Block {
  typedef unsigned char type __attribute__((vector_size(N), aligned(1)));
};
template <>
struct Block<4> {
  using type = uint32_t;
};

// Two moves of N bytes, one from the start and one ending at the end of n
// bytes (N <= n <= 2N); both loads before either store.
template <std::size_t N>
[[gnu::always_inline]] inline void moveEnds(const unsigned char* s, unsigned char* d, std::size_t n) {
  typename Block<N>::type head, tail;
  __builtin_memcpy(&head, s, N);
  __builtin_memcpy(&tail, s + n - N, N);
  __builtin_memcpy(d, &head, N);
  __builtin_memcpy(d + n - N, &tail, N);
}

// Four moves of N bytes, two from the start and two ending at the end of
// n bytes (2N <= n <= 4N); every load before the first store.
template <std::size_t N>
[[gnu::always_inline]] inline void moveEnds4(const unsigned char* s, unsigned char* d, std::size_t n) {
  typename Block<N>::type a, b, c, e;
  __builtin_memcpy(&a, s, N);
  __builtin_memcpy(&b, s + N, N);
  __builtin_memcpy(&c, s + n - 2 * N, N);
  __builtin_memcpy(&e, s + n - N, N);
  __builtin_memcpy(d, &a, N);
  __builtin_memcpy(d + N, &b, N);
  __builtin_memcpy(d + n - 2 * N, &c, N);
  __builtin_memcpy(d + n - N, &e, N);
}

// Eight bytes: a general register on 64-bit targets; on 32-bit ones the
// low half of a 16-byte register where the compiler may use SSE2, else
// two 4-byte moves each (an 8-byte vector could land in the 64-bit SIMD
// registers of the m1 class, whose state the frames must not touch).
template <>
[[gnu::always_inline]] inline void moveEnds<8>(const unsigned char* s, unsigned char* d, std::size_t n) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  uint64_t head, tail;
  __builtin_memcpy(&head, s, 8);
  __builtin_memcpy(&tail, s + n - 8, 8);
  __builtin_memcpy(d, &head, 8);
  __builtin_memcpy(d + n - 8, &tail, 8);
#elif defined(__SSE2__)
  const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
  const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + n - 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), head);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d + n - 8), tail);
#else
  moveEnds4<4>(s, d, n);
#endif
}

// Eight moves of N bytes, four from the start and four ending at the end
// of n bytes (4N < n <= 8N); every load before the first store.
template <std::size_t N>
[[gnu::always_inline]] inline void moveEnds8(const unsigned char* s, unsigned char* d, std::size_t n) {
  typename Block<N>::type a0, a1, a2, a3, b0, b1, b2, b3;
  __builtin_memcpy(&a0, s, N);
  __builtin_memcpy(&a1, s + N, N);
  __builtin_memcpy(&a2, s + 2 * N, N);
  __builtin_memcpy(&a3, s + 3 * N, N);
  __builtin_memcpy(&b0, s + n - 4 * N, N);
  __builtin_memcpy(&b1, s + n - 3 * N, N);
  __builtin_memcpy(&b2, s + n - 2 * N, N);
  __builtin_memcpy(&b3, s + n - N, N);
  __builtin_memcpy(d, &a0, N);
  __builtin_memcpy(d + N, &a1, N);
  __builtin_memcpy(d + 2 * N, &a2, N);
  __builtin_memcpy(d + 3 * N, &a3, N);
  __builtin_memcpy(d + n - 4 * N, &b0, N);
  __builtin_memcpy(d + n - 3 * N, &b1, N);
  __builtin_memcpy(d + n - 2 * N, &b2, N);
  __builtin_memcpy(d + n - N, &b3, N);
}

}  // namespace copy_detail

// 1 to kInlineCopyBytes bytes, overlap-safe: every load before the first
// store.
[[gnu::always_inline]] inline void moveShortBytes(const void* src, void* dst, std::size_t n) {
  const unsigned char* s = static_cast<const unsigned char*>(src);
  unsigned char* d = static_cast<unsigned char*>(dst);
  if constexpr (kInlineCopyBytes > 32) {
    // 33 to kInlineCopyBytes bytes: two, four or eight moves of a block.
    constexpr std::size_t B = kInlineMoveBytes;
    if (n > 32) {
      if (B >= 32 && n <= 2 * B) return copy_detail::moveEnds<B>(s, d, n);
      if (n <= 4 * B) return copy_detail::moveEnds4<B>(s, d, n);
      return copy_detail::moveEnds8<B>(s, d, n);
    }
  }
  if (n >= 8) {
    if (n >= 16) return copy_detail::moveEnds<16>(s, d, n);
    return copy_detail::moveEnds<8>(s, d, n);
  }
  if (n >= 4) return copy_detail::moveEnds<4>(s, d, n);
  // 1 to 3 bytes: the first, the middle and the last one (the same byte
  // more than once for n below 3), loaded before they are stored.
  const unsigned char a = s[0], b = s[n / 2], c = s[n - 1];
  d[0] = a;
  d[n / 2] = b;
  d[n - 1] = c;
}

// Element counts whose bytes the inline short copy takes, 0 included.
template <class U>
constexpr bool isShortCopy(int32_t count) {
  return static_cast<uint32_t>(count) <= kInlineCopyBytes / sizeof(U);
}

// The inline short copy of count elements (isShortCopy(count); 0 copies
// nothing), overlap-safe. Frames whose every step is this short run them
// all inline and call nothing, so they need no stack frame of their own;
// only longer ones go through copyElems and moveElems.
template <class U>
[[gnu::always_inline]] inline void moveShortElems(const U* src, U* dst, int32_t count) {
  if (count > 0) moveShortBytes(src, dst, static_cast<std::size_t>(count) * sizeof(U));
}

// The parts of the frames that run the engine's steps for strings longer
// than the inline copies. Where general registers are 64 bits wide they
// stay out of line, entered by a jump, so that the short paths run without
// a stack frame or saved registers. On 32-bit targets they are inlined:
// there the export realigns its stack for the inline copies anyway (the
// caller promises 4 bytes), and an out-of-line part would add a second
// realigned frame and a call between the export and the kernel.
#if UINTPTR_MAX > 0xFFFFFFFFu
#define NUQ_FRAME_STEPS [[gnu::noinline]]
#else
#define NUQ_FRAME_STEPS [[gnu::always_inline]] inline
#endif

// A value that the compiler must take as unknown from here on. The inlined
// steps pass the position through it, so that the addresses they derive
// from it are not shared with the short paths: computed once ahead of the
// branch, they would be kept in registers (or spilled) on every path.
template <class T>
[[gnu::always_inline]] inline T stepsOwn(T v) {
  asm("" : "+r"(v));
  return v;
}

// The byte kernel behind a step, kern::copyBytes or kern::moveBytes, named
// by a type: a call through a pointer given as a template argument would
// be an indirect call to a checking compiler (clang's function sanitizer
// instruments it).
struct CopyKernel {
  [[gnu::always_inline]] static NuqStatus run(const void* src, void* dst, std::size_t bytes) {
    return kern::copyBytes(src, dst, bytes);
  }
};
struct MoveKernel {
  [[gnu::always_inline]] static NuqStatus run(const void* src, void* dst, std::size_t bytes) {
    return kern::moveBytes(src, dst, bytes);
  }
};

// One step of a frame that runs once some step is longer than the inline
// copy (count >= 0; 0 copies nothing): short ones inline, longer ones
// through the kernel. Both return nuqStatusOk, so that the last step ends
// the frame with a jump to the kernel instead of a call and a return of
// its own.
template <class Kernel, class U>
[[gnu::always_inline]] inline NuqStatus engineStep(const U* src, U* dst, int32_t count) {
  const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(U);
  if (bytes > kInlineCopyBytes) return Kernel::run(src, dst, bytes);
  if (count > 0) moveShortBytes(src, dst, bytes);
  return nuqStatusOk;
}

template <class U>
[[gnu::always_inline]] inline NuqStatus copyStep(const U* src, U* dst, int32_t count) {
  return engineStep<CopyKernel>(src, dst, count);
}

template <class U>
[[gnu::always_inline]] inline NuqStatus moveStep(const U* src, U* dst, int32_t count) {
  return engineStep<MoveKernel>(src, dst, count);
}

// A whole copy or move with its own argument tests (count >= 1).
template <class Kernel, class U>
[[gnu::always_inline]] inline NuqStatus checkedStep(const U* src, U* dst, int32_t count) {
  if (NuqStatus st = checkPointers(src, dst)) return st;
  if (count < 1) return nuqStatusBadSize;
  return engineStep<Kernel>(src, dst, count);
}

template <class U>
[[gnu::always_inline]] inline NuqStatus copyElems(const U* src, U* dst, int32_t count) {
  return checkedStep<CopyKernel>(src, dst, count);
}

template <class U>
[[gnu::always_inline]] inline NuqStatus moveElems(const U* src, U* dst, int32_t count) {
  return checkedStep<MoveKernel>(src, dst, count);
}

}  // namespace nuq
