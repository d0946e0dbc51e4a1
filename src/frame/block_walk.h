// The block walk of the vector kernels, written once for every vector class
// and every scan that looks for the first or the last element of a string
// that a classifier picks: the single-value search ("equals v"), the trims
// of one value ("differs from v"), the set search and the set trims (their
// own classifiers). Forward and backward are mirror images of one walk.
//
// The classifier
// --------------
// A classifier C of the elements of unit type U (uint8_t or uint16_t) is a
// small struct, passed by const reference; every member is forced inline
// (NUQ_LANE), and a member that needs a broadcast makes it where it is
// called, so that the 16-byte paths never touch a register of the block
// width and no broadcast is kept across a call:
//
//   using Unit = U;
//   static constexpr int32_t kStep;    // elements that lanes(p) classifies:
//                                      // lanes::kBlock<U> (one register), or
//                                      // for 16-bit units 2 * kBlock<U> (two
//                                      // registers packed to one byte each,
//                                      // in element order)
//   static constexpr bool kComplement; // false: lanes mark the elements looked
//                                      // for (several steps merge by OR);
//                                      // true: lanes mark the others (merge
//                                      // by AND, the hits are the clear bits)
//   Reg lanes(const U* p) const;       // the lanes of the kStep elements at p
//                                      // (unaligned; each byte all ones or all
//                                      // zeros, the bytes of one element alike)
//   x16::R lanes16(x16::R x) const;    // the same for a 16-byte register of
//                                      // units in memory order (short paths;
//                                      // sizeof(U) bytes per element)
//   bool element(U u) const;           // whether u is looked for (strings of
//                                      // fewer than 4 bytes)
//
// and, optionally, uint32_t bits16(x16::R x) const: the 16 byte bits of
// lanes16(x) (one per byte, both bits of a 16-bit element alike) when the
// classifier has them without a movemask (pcmpestrm's bit mask, say).
//
// The single-value classifiers are here: EqualTo<U>, DiffersFrom<U>.
//
// The walk
// --------
//   first(src, len, c, longer) / last(src, len, c, longer): the index of the
//     first (last) element looked for in src[0, len), or -1; len >= 0. Inline:
//     strings of up to kShort<C> elements (two passes) take the short paths
//     below; longer ones call longer(), the caller's out-of-line loop.
//   forwardLong(src, len, c) / backwardLong(src, len, c): the pass loops, for
//     len >= kPass<C>; also inline, so that a kernel may put blocks of its
//     own in front of them. inPasses<kForward, C>(src, len, args...): the
//     same out of line, for the classifier C{args...}.
//   stepHits, stepTailHits, stepFirst, stepLast: one step's hit mask, its
//     tail mask (reversed, for the backward picks), the first hit of the one,
//     the last of the other: for the kernels' own inline blocks in front of
//     their loops.
//
// The paths (E = kStep elements, a pass P = 4 steps), by the string's bytes b:
//   - b < 4: the first, middle and last element, one at a time;
//   - 4 <= b <= 32: two loads of the largest width that fits (4, 8 or 16
//     bytes), one at the start, one ending at the end, in 16-byte registers;
//     their lane masks join into one mask of the string's bytes (one block
//     on 256-bit classes, two on 128-bit ones);
//   - up to 64 bytes where one step is longer than 32 bytes: four 16-byte
//     loads the same way;
//   - E < len <= 2E: the step at the start and the one ending at the end;
//   - 2E < len <= P: two steps at each end, one test for all four;
//   - P < len <= 2P: the pass at the start (at the end, backward), then the
//     pass at the other end (64-bit targets) or the rest as above (32-bit);
//   - longer: the pass at the start, passes that start on a block boundary
//     two at a time (one test for eight steps), the one pass that may still
//     fit, and last one pass that ends at the length; backward the mirror.
// Loads cover the string exactly and overlap only each other, never reading
// outside [src, src + len). Where they overlap, the part seen twice holds no
// element looked for or gives the same bit twice, so the bit found is the
// element a plain element loop finds.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "frame/lanes.h"

namespace nuq::NUQ_VARIANT::walk {

using lanes::Bits;
using lanes::kBytes;
using lanes::Reg;

// Bits of a block mask that stand for bytes.
inline constexpr Bits kFullBits = kBytes == 32 ? ~Bits{0} : Bits{0xFFFF};

inline constexpr int32_t kPassSteps = 4;

template <class C>
inline constexpr int32_t kStep = C::kStep;
template <class C>
inline constexpr int32_t kPass = kPassSteps * C::kStep;
// The longest string of the short paths: two passes.
template <class C>
inline constexpr int32_t kShort = 2 * kPass<C>;
// Mask bits per element of a step.
template <class C>
inline constexpr int32_t kBitsPer = static_cast<int32_t>(kBytes) / C::kStep;

// -- the single-value classifiers -----------------------------------------

template <class U, bool kDiffer>
struct ValueClassifier {
  using Unit = U;
  static constexpr int32_t kStep = lanes::kBlock<U>;
  static constexpr bool kComplement = kDiffer;  // lanes are the equal ones either way
  U value;

  NUQ_LANE Reg lanes(const U* p) const { return lanes::eq<U>(lanes::load(p), lanes::splat<U>(value)); }
  NUQ_LANE lanes::x16::R lanes16(lanes::x16::R x) const {
    return lanes::x16::eq<U>(x, lanes::x16::splat<U>(value));
  }
  NUQ_LANE bool element(U u) const { return (u == value) != kDiffer; }
};

template <class U>
using EqualTo = ValueClassifier<U, false>;
template <class U>
using DiffersFrom = ValueClassifier<U, true>;

// -- masks ----------------------------------------------------------------

// Lanes of several steps merged, so that hits() of the result is not 0 when
// any of them holds an element looked for.
template <class C>
NUQ_LANE Reg merge(Reg a, Reg b) {
  if constexpr (C::kComplement)
    return lanes::and_(a, b);
  else
    return lanes::or_(a, b);
}
template <class C>
NUQ_LANE Reg merge(Reg a, Reg b, Reg c, Reg d) {
  return merge<C>(merge<C>(a, b), merge<C>(c, d));
}

// The hits of a lane mask m of `full`'s bits: its set bits, or for a
// complement classifier its clear ones.
template <class C, class M>
NUQ_LANE M marked(M m, M full) {
  if constexpr (C::kComplement)
    return ~m & full;
  else
    return m;
}

// The hit mask of lanes: a bit for each byte of an element looked for.
template <class C>
NUQ_LANE Bits hits(Reg l) {
  return marked<C>(lanes::bits(l), kFullBits);
}

template <class C>
NUQ_LANE Bits stepHits(const C& c, const typename C::Unit* p) {
  return hits<C>(c.lanes(p));
}

// The tail mask of lanes, for the backward picks: on 64-bit targets the hit
// mask in reverse order, bit k for the byte k places before the end of the
// step, so that the last hit is the lowest bit (a forward bit scan: bsr, the
// backward one, takes several cycles on some processors); on 32-bit ones
// the hit mask itself (the reversal's constant would cost the exports a
// base register for position-independent code, set up on every call).
inline constexpr bool kTailReversed = sizeof(void*) == 8;

template <class C>
NUQ_LANE Bits tailHits(Reg l) {
  if constexpr (!kTailReversed) return hits<C>(l);
  return marked<C>(lanes::bitsReversed(l), kFullBits);
}
template <class C>
NUQ_LANE Bits stepTailHits(const C& c, const typename C::Unit* p) {
  return tailHits<C>(c.lanes(p));
}

// Index of the highest set bit of a mask that is not 0: one bit scan (bsr,
// or lzcnt and a xor), where std::countl_zero would also handle 0 and cost
// a test and a subtraction more.
NUQ_LANE int32_t highestBit(uint32_t m) { return 31 ^ __builtin_clz(m); }
NUQ_LANE int32_t highestBit(uint64_t m) { return 63 ^ __builtin_clzll(m); }

// Element of the lowest bit of a step's hit mask that is not 0; of the
// lowest bit of a step's tail mask that is not 0 (its last hit).
template <class C>
NUQ_LANE int32_t stepFirst(Bits m) {
  return static_cast<int32_t>(std::countr_zero(m)) / kBitsPer<C>;
}
template <class C>
NUQ_LANE int32_t stepLast(Bits tail) {
  if constexpr (!kTailReversed) return highestBit(tail) / kBitsPer<C>;
  return C::kStep - 1 - static_cast<int32_t>(std::countr_zero(tail)) / kBitsPer<C>;
}

// The hit mask of a 16-byte register: bit b for byte b (16 bits).
template <class C>
NUQ_LANE uint32_t hits16(const C& c, lanes::x16::R x) {
  uint32_t m;
  if constexpr (requires { c.bits16(x); })
    m = c.bits16(x);
  else
    m = lanes::x16::bits(c.lanes16(x));
  return marked<C>(m, 0xFFFFu);
}

// Whether the classifier's 16-byte lanes give a tail mask (bit k for byte
// 15 - k) as cheaply as a hit mask: those without a bit mask of their own.
template <class C>
inline constexpr bool kTail16 = kTailReversed && !requires(const C& c, lanes::x16::R x) { c.bits16(x); };

template <class C>
NUQ_LANE uint32_t tailHits16(const C& c, lanes::x16::R x) {
  return marked<C>(lanes::x16::bitsReversed(c.lanes16(x)), 0xFFFFu);
}

// -- short paths ----------------------------------------------------------

// Below 4 bytes (one to three 8-bit elements, or one 16-bit element): the
// first, middle and last element; -1 when none is looked for, or len is 0.
template <bool kForward, class C>
NUQ_LANE int32_t inTiny(const typename C::Unit* src, int32_t len, const C& c) {
  using U = typename C::Unit;
  if constexpr (sizeof(U) == 1) {
    if (len == 0) return -1;
    const int32_t mid = len >> 1;
    const int32_t last = len - 1;
    if constexpr (kForward)
      return c.element(src[0]) ? 0 : c.element(src[mid]) ? mid : c.element(src[last]) ? last : -1;
    else
      return c.element(src[last]) ? last : c.element(src[mid]) ? mid : c.element(src[0]) ? 0 : -1;
  } else {
    return len != 0 && c.element(lanes::loadUnit<U>(src)) ? 0 : -1;
  }
}

// Hit mask of a string of 16 to 32 bytes: bit b for byte b of the string.
template <class C>
NUQ_LANE uint32_t halvesHits(const typename C::Unit* src, int32_t len, const C& c) {
  namespace x16 = lanes::x16;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const uint32_t b = static_cast<uint32_t>(len) * sizeof(typename C::Unit);
  return hits16(c, x16::load(p)) | hits16(c, x16::load(p + b - 16)) << (b - 16);
}

// The same for 4 to 15 bytes.
template <class C>
NUQ_LANE uint32_t pairHits(const typename C::Unit* src, int32_t len, const C& c) {
  namespace x16 = lanes::x16;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const uint32_t b = static_cast<uint32_t>(len) * sizeof(typename C::Unit);
  if (b < 8) return x16::joinPair<4>(hits16(c, x16::load4Pair(p, p + b - 4)), b);
  return x16::joinPair<8>(hits16(c, x16::load8Pair(p, p + b - 8)), b);
}

// The tail masks of the same loads (kTail16<C>): bit k for byte b - 1 - k
// of the string's b bytes. Reversed, the register of two loads holds the
// reversed string's first and last bytes in the same places as the string's
// own (4-byte pairs: in its high 8 bytes).
template <class C>
NUQ_LANE uint32_t halvesTail(const typename C::Unit* src, int32_t len, const C& c) {
  namespace x16 = lanes::x16;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const uint32_t b = static_cast<uint32_t>(len) * sizeof(typename C::Unit);
  return tailHits16(c, x16::load(p + b - 16)) | tailHits16(c, x16::load(p)) << (b - 16);
}
template <class C>
NUQ_LANE uint32_t pairTail(const typename C::Unit* src, int32_t len, const C& c) {
  namespace x16 = lanes::x16;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const uint32_t b = static_cast<uint32_t>(len) * sizeof(typename C::Unit);
  if (b < 8) return x16::joinPair<4>(tailHits16(c, x16::load4Pair(p, p + b - 4)) >> 8, b);
  return x16::joinPair<8>(tailHits16(c, x16::load8Pair(p, p + b - 8)), b);
}

// 32 to 64 bytes, for classifiers whose step is longer than 32 bytes: four
// 16-byte loads, two at each end.
template <bool kForward, class C>
NUQ_LANE int32_t inQuad(const typename C::Unit* src, int32_t len, const C& c) {
  namespace x16 = lanes::x16;
  using U = typename C::Unit;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const uint32_t b = static_cast<uint32_t>(len) * sizeof(U);
  const uint32_t lo = hits16(c, x16::load(p)) | hits16(c, x16::load(p + 16)) << 16;
  const uint32_t hi = hits16(c, x16::load(p + b - 32)) | hits16(c, x16::load(p + b - 16)) << 16;
  const int32_t at = static_cast<int32_t>((b - 32) / sizeof(U));
  if ((lo | hi) == 0) return -1;
  if constexpr (kForward)
    return lo ? lanes::firstIn<U>(lo) : at + lanes::firstIn<U>(hi);
  else
    return hi ? at + lanes::lastIn<U>(hi) : lanes::lastIn<U>(lo);
}

// The pick of the first (last) hit of two steps' masks a (at 0) and b (at
// `at`), of which one is not 0: hit masks forward, tail masks backward.
template <bool kForward, class C>
NUQ_LANE int32_t pickTwo(Bits a, Bits b, int32_t at) {
  if constexpr (kForward)
    return a ? stepFirst<C>(a) : at + stepFirst<C>(b);
  else
    return b ? at + stepLast<C>(b) : stepLast<C>(a);
}

// Index of the first (last) hit in four steps of lanes at 0, E, at2 and
// at2 + E (at2 >= E), of which one holds one. Forward, where a mask of two
// steps fits a register (128-bit classes; 256-bit ones on 64-bit targets),
// one select picks the answer; otherwise, and backward (four tail masks
// would cost a shuffle each), one test on a pair picks it, a second the
// step.
template <bool kForward, class C>
NUQ_LANE int32_t pickFour(Reg l0, Reg l1, Reg l2, Reg l3, int32_t at2) {
  constexpr int32_t E = C::kStep;
  using Pair = std::conditional_t<kBytes == 16, uint32_t, uint64_t>;
  if constexpr (kForward && sizeof(Pair) <= sizeof(void*)) {
    const Pair lo = hits<C>(l0) | static_cast<Pair>(hits<C>(l1)) << kBytes;
    const Pair hi = hits<C>(l2) | static_cast<Pair>(hits<C>(l3)) << kBytes;
    return lo ? static_cast<int32_t>(std::countr_zero(lo)) / kBitsPer<C>
              : at2 + static_cast<int32_t>(std::countr_zero(hi)) / kBitsPer<C>;
  } else if constexpr (kForward) {
    if (hits<C>(merge<C>(l0, l1))) return pickTwo<true, C>(hits<C>(l0), hits<C>(l1), E);
    return at2 + pickTwo<true, C>(hits<C>(l2), hits<C>(l3), E);
  } else {
    const auto two = [](Bits a, Bits b) { return b ? E + highestBit(b) / kBitsPer<C> : highestBit(a) / kBitsPer<C>; };
    if (hits<C>(merge<C>(l2, l3))) return at2 + two(hits<C>(l2), hits<C>(l3));
    return two(hits<C>(l0), hits<C>(l1));
  }
}

// E < len <= P: the step at each end, or two at each end.
template <bool kForward, class C>
NUQ_LANE int32_t inPass(const typename C::Unit* src, int32_t len, const C& c) {
  constexpr int32_t E = C::kStep;
  const auto* end = src + len;
  if (len <= 2 * E) [[unlikely]] {
    const Reg la = c.lanes(src);
    const Reg lb = c.lanes(end - E);
    using Pair = std::conditional_t<kBytes == 16, uint32_t, uint64_t>;
    if constexpr (sizeof(Pair) <= sizeof(void*)) {
      // Both masks joined in one register, as the string's bytes (backward
      // the tail masks, as the reversed string's): one test, one bit scan,
      // no branch on which step holds the hit.
      if constexpr (kForward) {
        const Pair m = hits<C>(la) | static_cast<Pair>(hits<C>(lb)) << ((len - E) * kBitsPer<C>);
        if (m == 0) return -1;
        return static_cast<int32_t>(std::countr_zero(m)) / kBitsPer<C>;
      } else if constexpr (kTailReversed) {
        const Pair m = tailHits<C>(lb) | static_cast<Pair>(tailHits<C>(la)) << ((len - E) * kBitsPer<C>);
        if (m == 0) return -1;
        return len - 1 - static_cast<int32_t>(std::countr_zero(m)) / kBitsPer<C>;
      } else {
        const Pair m = hits<C>(la) | static_cast<Pair>(hits<C>(lb)) << ((len - E) * kBitsPer<C>);
        if (m == 0) return -1;
        return highestBit(m) / kBitsPer<C>;
      }
    } else {
      const Bits a = kForward ? hits<C>(la) : tailHits<C>(la);
      const Bits b = kForward ? hits<C>(lb) : tailHits<C>(lb);
      if ((a | b) == 0) return -1;
      return pickTwo<kForward, C>(a, b, len - E);
    }
  }
  // Steps at 0, E, len - 2E and len - E: the inner two may overlap, but the
  // one that is looked into second is looked into only when the other pair
  // holds nothing.
  const Reg l0 = c.lanes(src);
  const Reg l1 = c.lanes(src + E);
  const Reg l2 = c.lanes(end - 2 * E);
  const Reg l3 = c.lanes(end - E);
  if (hits<C>(merge<C>(l0, l1, l2, l3)) == 0) return -1;
  return pickFour<kForward, C>(l0, l1, l2, l3, len - 2 * E);
}

// P < len <= 2P: the pass at the start (forward) or at the end (backward),
// then the rest. On 64-bit targets the rest is the pass at the other end,
// which overlaps the first (the part seen twice holds no hit by then): no
// test on the length. On 32-bit ones (eight vector registers, where the
// eight steps' lanes of a trim's two scans would spill) the rest is a walk
// of its own, of one to four steps.
template <bool kForward, class C>
NUQ_LANE int32_t inTwoPasses(const typename C::Unit* src, int32_t len, const C& c) {
  constexpr int32_t E = C::kStep;
  constexpr int32_t P = kPass<C>;
  const int32_t rest = len - P;
  const auto* near = kForward ? src : src + rest;
  const auto* far = kForward ? src + rest : src;
  {
    const Reg l0 = c.lanes(near);
    const Reg l1 = c.lanes(near + E);
    const Reg l2 = c.lanes(near + 2 * E);
    const Reg l3 = c.lanes(near + 3 * E);
    if (hits<C>(merge<C>(l0, l1, l2, l3)))
      return static_cast<int32_t>(near - src) + pickFour<kForward, C>(l0, l1, l2, l3, 2 * E);
  }
  if constexpr (sizeof(void*) == 4) {
    if (rest <= E) {
      // One step at the other end, reaching into the pass.
      const Bits m = kForward ? stepHits(c, src + len - E) : stepTailHits(c, src);
      if (m == 0) return -1;
      return kForward ? len - E + stepFirst<C>(m) : stepLast<C>(m);
    }
    if constexpr (kForward) {
      const int32_t i = inPass<true>(src + P, rest, c);
      return i < 0 ? -1 : P + i;
    } else {
      return inPass<false>(src, rest, c);
    }
  } else {
    const Reg l0 = c.lanes(far);
    const Reg l1 = c.lanes(far + E);
    const Reg l2 = c.lanes(far + 2 * E);
    const Reg l3 = c.lanes(far + 3 * E);
    if (hits<C>(merge<C>(l0, l1, l2, l3)) == 0) return -1;
    return static_cast<int32_t>(far - src) + pickFour<kForward, C>(l0, l1, l2, l3, 2 * E);
  }
}

// The first (last) element of a mask of a string's bytes (bit b for byte
// b), or -1 when it is 0: a select, not a branch, so that the short paths
// end in one straight run.
template <bool kForward, class U>
NUQ_LANE int32_t pickMask(uint32_t m) {
  constexpr int32_t kPer = static_cast<int32_t>(sizeof(U));
  if constexpr (kForward)
    return m != 0 ? static_cast<int32_t>(__builtin_ctz(m)) / kPer : -1;
  else
    return m != 0 ? highestBit(m) / kPer : -1;
}

// The last element of a string of n elements from its tail mask (bit k for
// its byte k places before the end), or -1 when it is 0.
template <class U>
NUQ_LANE int32_t pickTail(uint32_t tail, uint32_t n) {
  constexpr int32_t kPer = static_cast<int32_t>(sizeof(U));
  return tail != 0 ? static_cast<int32_t>(n) - 1 - static_cast<int32_t>(__builtin_ctz(tail)) / kPer : -1;
}

// Strings of up to 32 bytes (kTiny<C> elements); -1 where none is looked
// for. On 32-bit targets the backward paths keep the bit scan: the reversal's
// constant would take the export a base register for position-independent
// code, and with it a frame.
template <class C>
inline constexpr int32_t kTiny = static_cast<int32_t>(32 / sizeof(typename C::Unit));

template <bool kForward, class C>
NUQ_LANE int32_t inShort(const typename C::Unit* src, int32_t len, const C& c) {
  using U = typename C::Unit;
  constexpr uint32_t kHalf = 16 / sizeof(U);  // elements of 16 bytes
  constexpr bool kTail = !kForward && kTail16<C> && sizeof(void*) == 8;
  const uint32_t n = static_cast<uint32_t>(len);
  if (n >= kHalf) [[likely]] {
    if constexpr (kTail) return pickTail<U>(halvesTail(src, len, c), n);
    return pickMask<kForward, U>(halvesHits(src, len, c));
  }
  if (n < 4 / sizeof(U)) [[unlikely]]
    return inTiny<kForward>(src, len, c);
  if constexpr (kTail) return pickTail<U>(pairTail(src, len, c), n);
  return pickMask<kForward, U>(pairHits(src, len, c));
}

// The walk of strings up to kShort<C>, and longer() beyond.
template <bool kForward, class C, class Longer>
NUQ_LANE int32_t scan(const typename C::Unit* src, int32_t len, const C& c, Longer longer) {
  using U = typename C::Unit;
  constexpr uint32_t kPairMax = 32 / sizeof(U);  // elements of the 16-byte pair paths
  // Up to 32 bytes, each class a branch off one chain of compares, with no
  // branch on the result: 16 to 32 bytes take two branches, neither taken;
  // shorter strings one more. Longer strings leave first, as a whole.
  if (static_cast<uint32_t>(len) <= kPairMax) [[likely]]
    return inShort<kForward>(src, len, c);
  if constexpr (C::kStep > static_cast<int32_t>(kPairMax)) {
    if (len <= static_cast<int32_t>(2 * kPairMax)) return inQuad<kForward>(src, len, c);
  }
  if (len <= kPass<C>) [[likely]]
    return inPass<kForward>(src, len, c);
  if (len <= kShort<C>) [[likely]]
    return inTwoPasses<kForward>(src, len, c);
  return longer();
}

template <class C, class Longer>
NUQ_LANE int32_t first(const typename C::Unit* src, int32_t len, const C& c, Longer longer) {
  return scan<true>(src, len, c, longer);
}
template <class C, class Longer>
NUQ_LANE int32_t last(const typename C::Unit* src, int32_t len, const C& c, Longer longer) {
  return scan<false>(src, len, c, longer);
}

// -- the pass loops -------------------------------------------------------

template <class C>
NUQ_LANE Reg passLanes(const C& c, const typename C::Unit* p) {
  constexpr int32_t E = C::kStep;
  return merge<C>(c.lanes(p), c.lanes(p + E), c.lanes(p + 2 * E), c.lanes(p + 3 * E));
}
template <class C>
NUQ_LANE bool passHits(const C& c, const typename C::Unit* p) {
  return hits<C>(passLanes(c, p)) != 0;
}
// Whether the two passes from p on hold a hit: one test for eight steps.
template <class C>
NUQ_LANE bool twoPassHits(const C& c, const typename C::Unit* p) {
  return hits<C>(merge<C>(passLanes(c, p), passLanes(c, p + kPass<C>))) != 0;
}
// Index in the pass at p of its first (last) hit; the pass holds one. One
// test on two steps picks the half, a second the step.
template <bool kForward, class C>
NUQ_LANE int32_t inHitPass(const C& c, const typename C::Unit* p) {
  constexpr int32_t E = C::kStep;
  constexpr int32_t kNear = kForward ? 0 : 2 * E;  // the half looked into first
  constexpr int32_t kFar = 2 * E - kNear;
  constexpr auto step = [](const C& k, const typename C::Unit* q) {
    if constexpr (kForward)
      return stepHits(k, q);
    else
      return stepTailHits(k, q);
  };
  if (hits<C>(merge<C>(c.lanes(p + kNear), c.lanes(p + kNear + E))))
    return kNear + pickTwo<kForward, C>(step(c, p + kNear), step(c, p + kNear + E), E);
  return kFar + pickTwo<kForward, C>(step(c, p + kFar), step(c, p + kFar + E), E);
}

// On the hit path of a pass loop: the lanes are loaded and compared again
// rather than kept from the loop's test, which would cost a register copy
// per block on every step on 128-bit classes (two-operand instructions) and
// spills on 32-bit targets (eight vector registers).
NUQ_LANE void freshLanes() {
  if constexpr (!lanes::kWide || sizeof(void*) == 4) asm volatile("" ::: "memory");
}

// Forward, len >= kPass<C>: the first pass; then passes that start on a
// block boundary (where an element can lie on one), two per step, one test
// for both; the one pass that may still fit; last the pass that ends at len.
// Only the pass that holds a hit is looked into.
template <class C>
NUQ_LANE int32_t forwardLong(const typename C::Unit* src, int32_t len, const C& c) {
  using U = typename C::Unit;
  constexpr int32_t E = C::kStep;
  constexpr int32_t P = kPass<C>;
  if (passHits(c, src)) return inHitPass<true>(c, src);
  const U* const lastPass = src + (len - P);
  if (len <= 2 * P) return passHits(c, lastPass) ? len - P + inHitPass<true>(c, lastPass) : -1;
  // Elements [0, i) hold no hit: i is the last block boundary inside the
  // first pass (or that pass's end), so the passes that follow may overlap
  // the first one, never skip past it.
  const U* p = src + (P - E + lanes::elementsToBoundary(src));
  for (; lastPass - p >= P; p += 2 * P) {
    if (twoPassHits(c, p)) {
      freshLanes();
      const int32_t i = static_cast<int32_t>(p - src);
      if (passHits(c, p)) return i + inHitPass<true>(c, p);
      return i + P + inHitPass<true>(c, p + P);
    }
  }
  if (p <= lastPass) {
    if (passHits(c, p)) return static_cast<int32_t>(p - src) + inHitPass<true>(c, p);
    p += P;
  }
  // The last pass ends at len and starts at or before p, inside the string.
  if (p < lastPass + P && passHits(c, lastPass)) return len - P + inHitPass<true>(c, lastPass);
  return -1;
}

// Backward, len >= kPass<C>: the mirror image, the last pass starting at 0.
template <class C>
NUQ_LANE int32_t backwardLong(const typename C::Unit* src, int32_t len, const C& c) {
  using U = typename C::Unit;
  constexpr int32_t P = kPass<C>;
  const U* const end = src + len;
  if (passHits(c, end - P)) return len - P + inHitPass<false>(c, end - P);
  if (len <= 2 * P) return passHits(c, src) ? inHitPass<false>(c, src) : -1;
  // Elements [j, len) hold no hit: j is the first block boundary at or above
  // the last pass's start (the start itself where no element lies on one);
  // a pass is a whole number of blocks, so that start lies as far below a
  // boundary as the string's end. q is the end of the part still to search.
  const U* q = end - P + (lanes::kBlock<U> - lanes::elementsFromBoundary(end));
  const U* const firstPassEnd = src + P;
  for (; q - firstPassEnd >= P; q -= 2 * P) {
    if (twoPassHits(c, q - 2 * P)) {
      freshLanes();
      const int32_t j = static_cast<int32_t>(q - src);
      if (passHits(c, q - P)) return j - P + inHitPass<false>(c, q - P);
      return j - 2 * P + inHitPass<false>(c, q - 2 * P);
    }
  }
  if (q >= firstPassEnd) {
    if (passHits(c, q - P)) return static_cast<int32_t>(q - src) - P + inHitPass<false>(c, q - P);
    q -= P;
  }
  // The first pass starts at 0 and ends at or behind q, inside the string.
  if (q > src && passHits(c, src)) return inHitPass<false>(c, src);
  return -1;
}

// The pass loops out of line, one function per classifier and direction:
// the kernels' longer() calls it. It takes what the classifier is made of
// (for the single-value ones, the value: one register, also on 32-bit
// targets), not the classifier or a broadcast, and makes C{args...} itself,
// so that the export keeps nothing of the classifier across the call.
// Internal to each kernel's unit (static), as a function of the unit's own
// would be: the compiler then knows both sides of the call, which on 32-bit
// targets keeps the export's frame the simpler one. It starts on a 64-byte
// line, so that where its loops fall does not move with the code before it.
// On x86-64 the labels reached only by jumps start on 64-byte lines too:
// the pass loops are entered that way (GCC's loop alignment applies only
// to loops entered by falling through), and a forward pass loop of about
// 115 bytes otherwise spans three lines of code where it fits in two. The
// padding lies after a jump or a return, never on a path.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define NUQ_WALK_PASSES [[gnu::noinline, gnu::aligned(64), gnu::optimize("align-jumps=64")]]
#else
#define NUQ_WALK_PASSES [[gnu::noinline, gnu::aligned(64)]]
#endif
template <bool kForward, class C, class... A>
NUQ_WALK_PASSES static int32_t inPasses(const typename C::Unit* src, int32_t len, A... args) {
  const C c{args...};
  if constexpr (kForward)
    return forwardLong(src, len, c);
  else
    return backwardLong(src, len, c);
}

}  // namespace nuq::NUQ_VARIANT::walk
