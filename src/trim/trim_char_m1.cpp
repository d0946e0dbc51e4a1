// Single-character trim kernels of the m1 variant: the leading and trailing
// scans, and the in-place trim's move of the kept part.
//
// Assumptions:
//  - The scans are scalar code: ordinary 32-bit loads compared with the
//    broadcast word, no SIMD registers. The move's blocks go through the
//    MMX registers mm0 to mm3 (movq, written out in assembly: for a plain
//    __m64 move the compiler would pick an SSE or general register), then
//    emms; the prefetch is SSE's non-temporal one. No SSE2.
//  - The caller has tested the pointers and the length. The move is called
//    only with dst <= src inside one buffer (dst is the buffer's start, src
//    its first kept element).
//
// Core algorithm:
//  - Scans: ranges below 16 elements go element by element. Longer ones
//    take the head elements up to a 4-byte boundary, then 32-bit words
//    against the broadcast word, and rescan by elements from the first word
//    that differs, so an element comparison always decides: the result is
//    exactly that of a plain element loop. The trailing scan runs the same
//    pieces from the top down. Every loop takes five units per pass while
//    enough remain.
//  - Move: source and destination sharing their address modulo 4 (and at
//    least 16 elements) go as head elements, body words and tail elements;
//    otherwise as one run of elements. A run goes one unit at a time, first
//    unit first, unless its source lies more than its length beyond its
//    destination; then its destination is brought to an 8-byte boundary
//    and whole 32-byte blocks go through four MMX registers, with a
//    prefetch 64 bytes ahead of the source.
#include "trim/trim_char.h"

#include <cstddef>
#include <mmintrin.h>
#include <xmmintrin.h>

#include "frame/words.h"

namespace nuq::NUQ_VARIANT {
namespace {

// Every scan loop takes this many units per pass while enough remain.
constexpr int32_t kUnitsPerPass = 5;
// Forward loops: a pass while at least this many units remain.
constexpr int32_t kForwardPassFrom = 6;
// Backward loops: a pass while the current index, counted from the first
// unit of the range, is at least this (at least seven units remain).
constexpr int32_t kBackwardPassFromIndex = 6;

// Lowest i in [from, to) with differs(i), or `to` when there is none.
template <class Differs>
inline int32_t scanForward(int32_t from, int32_t to, Differs differs) {
  int32_t i = from;
  for (; to - i >= kForwardPassFrom; i += kUnitsPerPass) {
    for (int32_t u = 0; u < kUnitsPerPass; ++u)
      if (differs(i + u)) return i + u;
  }
  for (; i < to; ++i)
    if (differs(i)) return i;
  return to;
}

// Highest i in [lo, hi] with differs(i), or lo - 1 when there is none.
template <class Differs>
inline int32_t scanBackward(int32_t lo, int32_t hi, Differs differs) {
  int32_t i = hi;
  for (; i - lo >= kBackwardPassFromIndex; i -= kUnitsPerPass) {
    for (int32_t u = 0; u < kUnitsPerPass; ++u)
      if (differs(i - u)) return i - u;
  }
  for (; i >= lo; --i)
    if (differs(i)) return i;
  return lo - 1;
}

// Head, body words and the index of the first tail element of a range of
// n elements at src, all counted in elements from src.
template <class U>
struct WordSplit {
  int32_t head;
  int32_t words;
  int32_t tailFrom;

  WordSplit(const U* src, int32_t n)
      : head(headCount(src)),
        words((n - head) / kPerWord<U>),
        tailFrom(head + words * kPerWord<U>) {}
};

// The move works on addresses: a run's units are elements or, on the word
// path, 32-bit words.
using Byte = unsigned char;

inline uintptr_t addressOf(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The block copy's destination alignment, and its block: four 64-bit moves.
constexpr uintptr_t kBlockAlign = 8;
constexpr std::size_t kBlockBytes = 32;
// How far ahead of a block's start the source is prefetched.
constexpr std::size_t kPrefetchAhead = 64;

template <class T>
inline void copyUnit(const Byte* s, Byte* d) {
  T v;
  __builtin_memcpy(&v, s, sizeof v);
  __builtin_memcpy(d, &v, sizeof v);
}

// Ascending, one unit at a time: with d <= s every unit is read before a
// later unit's store can reach it, also when the ranges overlap.
template <class T>
inline void copyUnits(const Byte* s, Byte* d, std::size_t units) {
  for (std::size_t i = 0; i < units; ++i) copyUnit<T>(s + i * sizeof(T), d + i * sizeof(T));
}

// Four 8-byte loads into mm0..mm3, then four 8-byte stores (ordinary ones,
// the kept part is used right after the trim); d is 8-byte aligned, s
// anywhere. Only for ranges that lie apart. The caller clears the MMX state
// after its last block.
inline void copyBlock(const Byte* s, Byte* d) {
  asm volatile(
      "movq    (%[s]), %%mm0\n\t"
      "movq   8(%[s]), %%mm1\n\t"
      "movq  16(%[s]), %%mm2\n\t"
      "movq  24(%[s]), %%mm3\n\t"
      "movq  %%mm0,   (%[d])\n\t"
      "movq  %%mm1,  8(%[d])\n\t"
      "movq  %%mm2, 16(%[d])\n\t"
      "movq  %%mm3, 24(%[d])"
      :
      : [s] "r"(s), [d] "r"(d)
      : "memory", "mm0", "mm1", "mm2", "mm3");
}

// One run of `units` units of T from s down to d (d <= s). Sizes are kept
// in size_t: a run of 2^29 words or 2^30 16-bit elements already has more
// bytes than int32_t holds.
template <class T>
void copyRun(const Byte* s, Byte* d, int32_t count) {
  const std::size_t units = static_cast<std::size_t>(count);
  const std::size_t bytes = units * sizeof(T);
  // Ranges that overlap or just touch go one unit at a time, so the run has
  // the effect of an ascending copy.
  if (addressOf(s) - addressOf(d) <= bytes) return copyUnits<T>(s, d, units);
  // Units up to the destination's next 8-byte boundary; none can bring a
  // destination there that is off by a part of a unit (a 16-bit element at
  // an odd address, a word at 2 mod 4), and those runs go unit by unit.
  const std::size_t leadBytes = (kBlockAlign - addressOf(d) % kBlockAlign) % kBlockAlign;
  if (leadBytes % sizeof(T) != 0) return copyUnits<T>(s, d, units);
  const std::size_t lead = leadBytes / sizeof(T);
  // Fewer than one block's worth of units behind the lead: not worth it.
  if (units < lead || (units - lead) * sizeof(T) < kBlockBytes) return copyUnits<T>(s, d, units);

  copyUnits<T>(s, d, lead);
  s += leadBytes;
  d += leadBytes;
  const std::size_t behindBytes = bytes - leadBytes;
  const std::size_t blocks = behindBytes / kBlockBytes;
  for (std::size_t b = 0; b < blocks; ++b) {
    // A prefetch never faults, so it may point past the source's end.
    _mm_prefetch(reinterpret_cast<const char*>(addressOf(s) + kPrefetchAhead), _MM_HINT_NTA);
    copyBlock(s, d);
    s += kBlockBytes;
    d += kBlockBytes;
  }
  // The caller's floating-point code needs the x87 registers back.
  _mm_empty();
  copyUnits<T>(s, d, (behindBytes - blocks * kBlockBytes) / sizeof(T));
}

}  // namespace

template <class U>
int32_t leadingCount(const U* src, int32_t n, U c) {
  auto differs = [src, c](int32_t i) { return src[i] != c; };
  if (n < kWordScanFrom) return scanForward(0, n, differs);

  const WordSplit<U> r(src, n);
  const int32_t k = scanForward(0, r.head, differs);
  if (k < r.head) return k;
  const uint32_t word = broadcast(c);
  const U* body = src + r.head;
  const int32_t w = scanForward(0, r.words, [body, word](int32_t i) {
    return loadWord(body + i * kPerWord<U>) != word;
  });
  // From the first element of the differing word, where the scan stops, or
  // from the first tail element when every word held trim characters only.
  return scanForward(r.head + w * kPerWord<U>, n, differs);
}

template <class U>
int32_t keptLength(const U* src, int32_t n, U c) {
  auto differs = [src, c](int32_t i) { return src[i] != c; };
  // Some element differs, so every path below finds one.
  if (n < kWordScanFrom) return scanBackward(0, n - 1, differs) + 1;

  const WordSplit<U> r(src, n);
  const int32_t j = scanBackward(r.tailFrom, n - 1, differs);
  if (j >= r.tailFrom) return j + 1;
  const uint32_t word = broadcast(c);
  const U* body = src + r.head;
  const int32_t w = scanBackward(0, r.words - 1, [body, word](int32_t i) {
    return loadWord(body + i * kPerWord<U>) != word;
  });
  // Within the differing word, or the head when every word held trim
  // characters only.
  if (w >= 0) {
    const int32_t lo = r.head + w * kPerWord<U>;
    return scanBackward(lo, lo + kPerWord<U> - 1, differs) + 1;
  }
  return scanBackward(0, r.head - 1, differs) + 1;
}

template <class U>
void moveKept(const U* src, U* dst, int32_t m) {
  const Byte* s = reinterpret_cast<const Byte*>(src);
  Byte* d = reinterpret_cast<Byte*>(dst);
  constexpr uintptr_t kWordBytes = sizeof(uint32_t);
  if (m < kWordScanFrom || (addressOf(s) - addressOf(d)) % kWordBytes != 0)
    return copyRun<U>(s, d, m);

  // The head brings both to a 4-byte boundary (for 16-bit elements at odd
  // addresses to 3 mod 4, and the words go unaligned).
  const WordSplit<U> r(src, m);
  const uintptr_t headBytes = static_cast<uintptr_t>(r.head) * sizeof(U);
  const uintptr_t bodyBytes = static_cast<uintptr_t>(r.words) * kWordBytes;
  copyRun<U>(s, d, r.head);
  copyRun<uint32_t>(s + headBytes, d + headBytes, r.words);
  copyRun<U>(s + headBytes + bodyBytes, d + headBytes + bodyBytes, m - r.tailFrom);
}

template int32_t leadingCount<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t leadingCount<uint16_t>(const uint16_t*, int32_t, uint16_t);
template int32_t keptLength<uint8_t>(const uint8_t*, int32_t, uint8_t);
template int32_t keptLength<uint16_t>(const uint16_t*, int32_t, uint16_t);
template void moveKept<uint8_t>(const uint8_t*, uint8_t*, int32_t);
template void moveKept<uint16_t>(const uint16_t*, uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
