// String hash kernels of the vector classes, written once over the lane
// vocabulary (frame/lanes.h): a block is one register of kBytes (32 bytes
// for v2, 16 for s4), holding kLanes = kBytes / 4 lanes of 32 bits.
//
// Assumptions: the class's registers (widening of 8/16-bit elements to
// 32-bit lanes, 32-bit multiplies, pmaddubsw and pmaddwd, byte and 16-bit
// lane compares with a byte mask); the caller has tested the pointers and a
// length of 0 or more. 16-bit strings may start at an odd address: every
// load is an unaligned one. The multiply-by-31 output may lie anywhere,
// also inside the source.
//
// Core algorithm:
//   shift-and-xor: only the last 32 elements can reach the result (proof
//   below); from 32 elements on, those 32 are widened into 32-bit lanes,
//   each shifted by its own distance from the end, and xor-folded. From
//   kLanes to 31 elements the same with groups of kLanes from the start and
//   from the end, the elements a group shares with one before it cleared.
//   multiply-by-31: h is the sum of c_i * 31^(len-1-i). A block becomes
//   kLanes 32-bit lane sums of four bytes (two pmadd steps), each
//   multiplied by its power of 31 within the block; kLanes running sums are
//   advanced by 31^(elements) per group of blocks and added up at the end.
//   The last partial block is a load ending at len with the elements
//   already counted masked to 0. Below one block (16-byte blocks: below 16
//   elements of either width), from kLanes elements, groups of kLanes
//   elements from both ends, each weighted by its own power, the elements
//   a group shares with one before it masked to 0.
//   When the output lies inside the source the stores change the elements
//   still to be read, and the element loop with its store after every
//   element runs instead.
//   multiply-by-33: the chain h = 33h ^ c over segments of the string, each
//   first searched for a zero element with block compares (strings of up to
//   32 bytes with two overlapping 16-byte-register loads, up to two passes
//   of four blocks inline), so that the chain itself tests nothing.
// No load reaches outside [src, src + len).
#include <bit>
#include <cstdint>

#include "frame/lanes.h"
#include "frame/words.h"
#include "hash/hash_steps.h"
#include "hash/hashes.h"

namespace nuq::NUQ_VARIANT {
namespace {

using namespace lanes;

constexpr int32_t kBlockSize = static_cast<int32_t>(kBytes);
inline constexpr int32_t kLanes = kBlockSize / 4;  // 32-bit lanes per block

using hash::kTimes33Start;
using hash::shiftXorStep;
using hash::times31Step;
using hash::times33Step;
using hash::widen;

// kLanes elements from p, each widened to a 32-bit lane.
template <class U>
NUQ_LANE Reg widenGroup(const U* p) {
  if constexpr (sizeof(U) == 1)
    return widen8To32(p);
  else
    return widen16To32(p);
}

// The lanes of a group of kLanes elements from index g, those below
// `counted` (which another group already brings in; 0 for none) cleared.
template <class U>
NUQ_LANE Reg groupFrom(const U* src, int32_t g, int32_t counted) {
  const Reg c = widenGroup(src + g);
  if (counted == 0) return c;
  return andNot(gt32(splat32(static_cast<uint32_t>(counted - g)), index32()), c);
}

// The terms of a string of kLanes <= len < 2K * kLanes elements: K groups
// from the start and K ending at len, the latter without the elements the
// former hold, each group's lanes weighed by term(lanes, first index) and
// all joined by join.
template <int K, class U, class Term, class Join>
NUQ_LANE Reg pairedGroups(const U* src, int32_t len, Term term, Join join) {
  Reg front = term(groupFrom(src, 0, 0), 0);
#pragma GCC unroll 4
  for (int32_t j = 1; j < K; ++j) front = join(front, term(groupFrom(src, j * kLanes, 0), j * kLanes));
  Reg back = term(groupFrom(src, len - K * kLanes, K * kLanes), len - K * kLanes);
#pragma GCC unroll 4
  for (int32_t j = 1; j < K; ++j) {
    const int32_t g = len - (K - j) * kLanes;
    back = join(back, term(groupFrom(src, g, K * kLanes), g));
  }
  return join(front, back);
}

// ---------------------------------------------------------------------------
// Shift-and-xor.
//
// Why 32 elements: one step is h -> (h << 1) ^ c. Shifting distributes over
// xor, (a ^ b) << 1 = (a << 1) ^ (b << 1), also modulo 2^32, so by
// induction over the elements the result is
//   h = xor over i of (c_i << (len - 1 - i)) mod 2^32,
// each element shifted once per element that follows it. A 32-bit value
// shifted left by 32 or more places modulo 2^32 is 0, so every c_i with
// len - 1 - i >= 32, that is i < len - 32, contributes nothing: the result
// is that of the last 32 elements alone (fewer when len < 32). Bound is
// tight: c_(len-32) is shifted by 31 and keeps its bit 0 as bit 31.

inline constexpr int32_t kShiftXorWindow = 32;

// The shift-and-xor terms of a string of kLanes to 31 elements.
template <int K, class U>
NUQ_LANE uint32_t shiftXorGroups(const U* src, int32_t len) {
  return xorLanes32(pairedGroups<K>(
      src, len, [len](Reg c, int32_t g) { return shlDescending32(c, len - 1 - g); },
      [](Reg a, Reg b) { return xor_(a, b); }));
}

}  // namespace

// Inline, so that it compiles into the export: a fixed number of steps at
// every length. Like the other two entries, which the family header
// declares, it is defined without `inline`, since other units call it
// through that declaration (an explicit instantiation at the end), and
// inlined into the frame, which the build compiles after this file in one
// unit; GCC warns that a function not declared inline might not be
// inlinable, and here its body is always visible.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
template <class U>
[[gnu::always_inline]] uint32_t hashShiftXor(const U* src, int32_t len) {
  if (len < kLanes) {
    // Below one group the chain of shifts is short enough to run as it is.
    uint32_t h = 0;
    for (int32_t i = 0; i < len; ++i) h = shiftXorStep(h, src[i]);
    return h;
  }
  if (len < kShiftXorWindow) {
    // Groups from the start and groups that end at len: one of each up to
    // 2 kLanes - 1 elements, two up to 4 kLanes - 1, four (16-byte blocks
    // only) up to 31.
    if (len < 2 * kLanes) return shiftXorGroups<1>(src, len);
    if constexpr (4 * kLanes >= kShiftXorWindow) {
      return shiftXorGroups<2>(src, len);
    } else {
      if (len < 4 * kLanes) return shiftXorGroups<2>(src, len);
      return shiftXorGroups<4>(src, len);
    }
  }
  // Element k of the window (index len - 32 + k) is shifted by 31 - k.
  const U* w = src + len - kShiftXorWindow;
  Reg x = shlDescending32(widenGroup(w), kShiftXorWindow - 1);
#pragma GCC unroll 8
  for (int32_t g = kLanes; g < kShiftXorWindow; g += kLanes)
    x = xor_(x, shlDescending32(widenGroup(w + g), kShiftXorWindow - 1 - g));
  return xorLanes32(x);
}
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------
// Multiply-by-31.

namespace {

// Blocks per pass of the main loop: the multiplication that carries the
// running sums from pass to pass is a latency chain, so each pass brings
// in several blocks whose products are independent of it.
inline constexpr int32_t kGroup = 4;
// 16-bit elements enter pmaddwd, which multiplies signed lanes, as
// c - 32768 (c xor 0x8000); a pair c0, c1 then sums to its true value
// 31 c0 + c1 less 32 * 32768.
inline constexpr uint32_t kPairBias = 32u * 32768u;

constexpr uint32_t pow31(int32_t k) {
  uint32_t p = 1;
  for (int32_t i = 0; i < k; ++i) p *= 31u;
  return p;
}

// 31^0 .. 31^kBlockSize, modulo 2^32.
struct Powers {
  uint32_t p[kBlockSize + 1];
};
constexpr Powers makePowers() {
  Powers t{};
  for (int32_t k = 0; k <= kBlockSize; ++k) t.p[k] = pow31(k);
  return t;
}
inline constexpr Powers kPow31 = makePowers();

// Lane j of a block holds the elements of bytes 4j .. 4j+3; the last of
// them lies (j + 1) * perLane elements before the block's end, so the lane
// sum is weighted by 31^(block - (j + 1) * perLane). Block g of a pass of
// kGroup blocks is weighted by another 31^(block * (kGroup - 1 - g)).
// The offsets put back the pair bias of 16-bit elements, weighted alike:
// `pass` for a whole pass, `block` for one block (the last of a pass).
template <class U>
struct Times31Table {
  alignas(kBytes) uint32_t weight[kGroup][kLanes];
  alignas(kBytes) uint32_t passOffset[kLanes];
  alignas(kBytes) uint32_t blockOffset[kLanes];
};

template <class U>
constexpr Times31Table<U> makeTimes31Table() {
  constexpr int32_t perLane = 4 / sizeof(U);
  constexpr uint32_t bias = sizeof(U) == 1 ? 0 : kPairBias;
  Times31Table<U> t{};
  for (int32_t j = 0; j < kLanes; ++j) {
    t.passOffset[j] = 0;
    for (int32_t g = 0; g < kGroup; ++g) {
      t.weight[g][j] = pow31(kBlock<U> * (kGroup - 1 - g) + kBlock<U> - (j + 1) * perLane);
      t.passOffset[j] += bias * t.weight[g][j];
    }
    t.blockOffset[j] = bias * t.weight[kGroup - 1][j];
  }
  return t;
}

template <class U>
inline constexpr Times31Table<U> kTimes31 = makeTimes31Table<U>();

// A block of zero bytes, then a block of bytes 0xFF: the block from
// kKeepLast + kBytes - n clears the first n bytes of a block and keeps the
// rest.
struct KeepMask {
  alignas(2 * kBytes) uint8_t b[2 * kBlockSize];
};
constexpr KeepMask makeKeepMask() {
  KeepMask m{};
  for (int32_t i = kBlockSize; i < 2 * kBlockSize; ++i) m.b[i] = 0xFF;
  return m;
}
inline constexpr KeepMask kKeepLast = makeKeepMask();

// 31^31 down to 31^0: the kLanes entries from 32 - len + g weight the
// elements from index g of a string of len < 32 elements.
inline constexpr int32_t kDescending = 32;
struct Descending {
  uint32_t p[kDescending];
};
constexpr Descending makeDescending() {
  Descending d{};
  for (int32_t t = 0; t < kDescending; ++t) d.p[t] = pow31(kDescending - 1 - t);
  return d;
}
inline constexpr Descending kPow31Down = makeDescending();

// The lane sums of one block, unweighted. 8-bit: pmaddubsw with the bytes
// 31, 1 forms 31 c0 + c1 per pair (at most 8160, no saturation), then
// pmaddwd with the words 961, 1 forms 31^3 c0 + 31^2 c1 + 31 c2 + c3 per
// lane. 16-bit: pmaddwd of the biased elements with the words 31, 1 forms
// 31 c0 + c1 - kPairBias per lane.
template <class U>
NUQ_LANE Reg laneSums(Reg v) {
  if constexpr (sizeof(U) == 1) {
    return mulAdd16(mulAddBytes(v, splat16(0x011F)), splat32(0x000103C1));
  } else {
    return mulAdd16(xor_(v, splat16(0x8000)), splat32(0x0001001F));
  }
}

// The weighted elements c_i * 31^(len - 1 - i) of a string of kLanes to
// 4 kLanes - 1 elements (fewer than 32): one group of each end up to
// 2 kLanes - 1 elements, two beyond.
template <int K, class U>
NUQ_LANE uint32_t times31Groups(const U* src, int32_t len) {
  return sumLanes32(pairedGroups<K>(
      src, len,
      [len](Reg c, int32_t g) { return mul32(c, load(kPow31Down.p + kDescending - len + g)); },
      [](Reg a, Reg b) { return add32(a, b); }));
}

// Strings shorter than this take the groups of kLanes elements: up to one
// block, and on 16-byte blocks up to 4 kLanes - 1 elements (two groups at
// each end) for 16-bit elements too, where that measures faster than the
// block loop.
template <class U>
inline constexpr int32_t kTimes31ShortBelow = kWide ? kBlock<U> : 4 * kLanes;

// The multiply-by-31 hash of a string that no store can change, shorter
// than kTimes31ShortBelow (and than 32) elements.
template <class U>
[[gnu::always_inline]] inline uint32_t times31Short(const U* src, int32_t len) {
  if (len < kLanes) {
    // Independent products, so that they overlap in the pipeline.
    uint32_t h = 0;
    for (int32_t i = 0; i < len; ++i) h += widen(src[i]) * kPow31.p[len - 1 - i];
    return h;
  }
  if (len < 2 * kLanes) return times31Groups<1>(src, len);
  return times31Groups<2>(src, len);
}

// The same from kTimes31ShortBelow (one block or more) on.
template <class U>
[[gnu::noinline]] uint32_t times31Blocks(const U* src, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  const Times31Table<U>& t = kTimes31<U>;
  const Reg lastWeight = loadAligned(t.weight[kGroup - 1]);
  Reg acc = zero();
  int32_t i = 0;
  if (len >= kGroup * E) {
    const Reg passFactor = splat32(pow31(kGroup * E));
    for (; len - i >= kGroup * E; i += kGroup * E) {
      Reg s = mul32(laneSums<U>(load(src + i)), loadAligned(t.weight[0]));
#pragma GCC unroll 4
      for (int32_t g = 1; g < kGroup; ++g)
        s = add32(s, mul32(laneSums<U>(load(src + i + g * E)), loadAligned(t.weight[g])));
      if constexpr (sizeof(U) != 1) s = add32(s, loadAligned(t.passOffset));
      acc = add32(mul32(acc, passFactor), s);
    }
  }
  const Reg blockFactor = splat32(pow31(E));
  for (; len - i >= E; i += E) {
    Reg s = mul32(laneSums<U>(load(src + i)), lastWeight);
    if constexpr (sizeof(U) != 1) s = add32(s, loadAligned(t.blockOffset));
    acc = add32(mul32(acc, blockFactor), s);
  }
  if (i < len) {
    // The block ending at len (len >= E) with its first E - r elements, all
    // counted already, cleared: a 0 element adds nothing (16-bit: its biased
    // form adds exactly the bias that blockOffset puts back).
    const int32_t r = len - i;
    const Reg keep = load(kKeepLast.b + kBlockSize - (E - r) * static_cast<int32_t>(sizeof(U)));
    const Reg v = and_(load(src + len - E), keep);
    Reg s = mul32(laneSums<U>(v), lastWeight);
    if constexpr (sizeof(U) != 1) s = add32(s, loadAligned(t.blockOffset));
    acc = add32(mul32(acc, splat32(kPow31.p[r])), s);
  }
  return sumLanes32(acc);
}

// Whether any byte of the 4-byte output lies inside the source's bytes.
template <class U>
inline bool outputInSource(const U* src, int32_t len, const uint32_t* out) {
  const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
  const std::uintptr_t e = s + static_cast<std::uintptr_t>(len) * sizeof(U);
  const std::uintptr_t o = reinterpret_cast<std::uintptr_t>(out);
  return o < e && s < o + sizeof(uint32_t);
}

}  // namespace

// An output outside the source: no store can change an element, and a
// single thread sees no difference between the 0, the running values and
// the final value written once; the final value is all that remains. An
// output inside the source: 0 first and the running value after every
// element, each store through storeWord (a byte-wise copy the compiler must
// assume reaches every element), each element read after the store before.
namespace {

// The output inside the source: the element loop with its stores.
template <class U>
[[gnu::noinline]] void times31InSource(const U* src, int32_t len, uint32_t* out) {
  storeWord(out, 0);
  uint32_t h = 0;
  for (int32_t i = 0; i < len; ++i) {
    h = times31Step(h, src[i]);
    storeWord(out, h);
  }
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // see hashShiftXor
template <class U>
[[gnu::always_inline]] void hashTimes31(const U* src, int32_t len, uint32_t* out) {
  if (!outputInSource(src, len, out)) [[likely]] {
    storeWord(out, len < kTimes31ShortBelow<U> ? times31Short(src, len) : times31Blocks(src, len));
    return;
  }
  times31InSource(src, len, out);
}
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------
// Multiply-by-33.

namespace {

// Elements searched for a zero ahead of the chain: small enough to stay in
// the first-level cache for the chain's read, large enough that the search
// costs next to nothing per element.
inline constexpr int32_t kZeroScanBytes = 2048;
// Strings of up to this many bytes are searched with 16-byte registers.
inline constexpr int32_t kShortScanBytes = 32;

// The lanes of the block at p that hold a zero element, all ones.
template <class U>
NUQ_LANE Reg zeroLanes(const U* p) {
  return eq<U>(load(p), zero());
}

// Index of the first zero element in four blocks of zero lanes at 0, E,
// at2 and at2 + E (at2 >= E), of which one holds one. Each adjacent pair is
// one 64-bit mask on 64-bit targets, so that one select picks the answer.
template <class U>
NUQ_LANE int32_t firstOfFour(Reg z0, Reg z1, Reg z2, Reg z3, int32_t at2) {
  constexpr int32_t E = kBlock<U>;
  if constexpr (sizeof(void*) == 8) {
    const uint64_t lo = bits(z0) | static_cast<uint64_t>(bits(z1)) << kBytes;
    const uint64_t hi = bits(z2) | static_cast<uint64_t>(bits(z3)) << kBytes;
    return lo ? firstIn<U>(lo) : at2 + firstIn<U>(hi);
  } else {
    if (const Bits m = bits(z0)) return firstIn<U>(m);
    if (const Bits m = bits(z1)) return E + firstIn<U>(m);
    if (const Bits m = bits(z2)) return at2 + firstIn<U>(m);
    return at2 + E + firstIn<U>(bits(z3));
  }
}

// The first zero element in [from, to), or to; to is one block or more.
// Elements [0, from) are known not to be 0, so the last block may start
// before from.
template <class U>
int32_t firstZero(const U* src, int32_t from, int32_t to) {
  constexpr int32_t E = kBlock<U>;
  int32_t i = from;
  for (; to - i >= 4 * E; i += 4 * E) {
    const Reg z0 = zeroLanes(src + i);
    const Reg z1 = zeroLanes(src + i + E);
    const Reg z2 = zeroLanes(src + i + 2 * E);
    const Reg z3 = zeroLanes(src + i + 3 * E);
    if (!none(or_(or_(z0, z1), or_(z2, z3)))) return i + firstOfFour<U>(z0, z1, z2, z3, 2 * E);
  }
  for (; to - i >= E; i += E) {
    if (const Bits m = bits(zeroLanes(src + i))) return i + firstIn<U>(m);
  }
  if (i < to) {
    // The block ending at to starts at or before i, at 0 or behind.
    if (const Bits m = bits(zeroLanes(src + to - E))) return to - E + firstIn<U>(m);
  }
  return to;
}

// The first zero element of a string of 4 to kShortScanBytes bytes, or len:
// two loads of the largest width that fits, one at the start and one ending
// at the end, in one 16-byte register (two for more than 16 bytes); their
// masks join into one mask of the string's bytes.
template <class U>
NUQ_LANE int32_t firstZeroShort(const U* src, int32_t len) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const uint32_t bytes = static_cast<uint32_t>(len) * sizeof(U);
  const x16::R z = x16::splat<U>(U(0));
  uint32_t m;
  if (bytes < 8) {
    m = x16::joinPair<4>(x16::bits(x16::eq<U>(x16::load4Pair(p, p + bytes - 4), z)), bytes);
  } else if (bytes < 16) {
    m = x16::joinPair<8>(x16::bits(x16::eq<U>(x16::load8Pair(p, p + bytes - 8), z)), bytes);
  } else {
    const uint32_t lo = x16::bits(x16::eq<U>(x16::load(p), z));
    const uint32_t hi = x16::bits(x16::eq<U>(x16::load(p + bytes - 16), z));
    m = lo | hi << (bytes - 16);
  }
  return m ? firstIn<U>(m) : len;
}

// The first zero element of a string of one block to one pass (four
// blocks), kBlock < len <= 4 kBlock, or len: the block at the start and the
// one ending at len; from two blocks on two at each end, the third (which
// may overlap the first two) looked into only when they hold none.
template <class U>
NUQ_LANE int32_t firstZeroInPass(const U* src, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  if (len <= 2 * E) {
    const Bits a = bits(zeroLanes(src));
    const Bits b = bits(zeroLanes(src + len - E));
    if ((a | b) == 0) return len;
    return a ? firstIn<U>(a) : len - E + firstIn<U>(b);
  }
  const Reg z0 = zeroLanes(src);
  const Reg z1 = zeroLanes(src + E);
  const Reg z2 = zeroLanes(src + len - 2 * E);
  const Reg z3 = zeroLanes(src + len - E);
  if (none(or_(or_(z0, z1), or_(z2, z3)))) return len;
  return firstOfFour<U>(z0, z1, z2, z3, len - 2 * E);
}

// The same for one to two passes, 4 kBlock < len <= 8 kBlock: the pass at
// the start, then the rest as above (one block ending at len, reaching back
// into the pass, when the rest is one block or less).
template <class U>
NUQ_LANE int32_t firstZeroInTwoPasses(const U* src, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  const Reg z0 = zeroLanes(src);
  const Reg z1 = zeroLanes(src + E);
  const Reg z2 = zeroLanes(src + 2 * E);
  const Reg z3 = zeroLanes(src + 3 * E);
  if (!none(or_(or_(z0, z1), or_(z2, z3)))) return firstOfFour<U>(z0, z1, z2, z3, 2 * E);
  const int32_t rest = len - 4 * E;
  if (rest <= E) {
    const Bits m = bits(zeroLanes(src + len - E));
    return m ? len - E + firstIn<U>(m) : len;
  }
  return 4 * E + firstZeroInPass(src + 4 * E, rest);
}

// The chain over the elements [i, stop).
template <class U>
[[gnu::always_inline]] inline uint32_t times33Chain(uint32_t h, const U* src, int32_t i, int32_t stop) {
#pragma GCC unroll 4
  for (; i < stop; ++i) h = times33Step(h, src[i]);
  return h;
}

// Strings longer than two passes, segment by segment.
template <class U>
[[gnu::noinline]] uint32_t times33Segments(const U* src, int32_t len) {
  constexpr int32_t kSegment = kZeroScanBytes / sizeof(U);
  uint32_t h = kTimes33Start;
  for (int32_t i = 0; i < len;) {
    const int32_t end = len - i > kSegment ? i + kSegment : len;
    const int32_t stop = firstZero(src, i, end);
    h = times33Chain(h, src, i, stop);
    if (stop < end) break;
    i = end;
  }
  return h;
}

}  // namespace

// Below 4 bytes the chain tests each element; up to two passes the zero
// element by the 16-byte loads or the block loads above, inline, then the
// chain.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // see hashShiftXor
template <class U>
[[gnu::always_inline]] uint32_t hashTimes33Xor(const U* src, int32_t len) {
  constexpr int32_t kTiny = 4 / sizeof(U);
  if (len < kTiny) {
    uint32_t h = kTimes33Start;
    for (int32_t i = 0; i < len && src[i] != 0; ++i) h = times33Step(h, src[i]);
    return h;
  }
  constexpr int32_t E = kBlock<U>;
  if (len * static_cast<int32_t>(sizeof(U)) <= kShortScanBytes)
    return times33Chain(kTimes33Start, src, 0, firstZeroShort(src, len));
  if (len <= 4 * E) return times33Chain(kTimes33Start, src, 0, firstZeroInPass(src, len));
  if (len <= 8 * E) return times33Chain(kTimes33Start, src, 0, firstZeroInTwoPasses(src, len));
  return times33Segments(src, len);
}
#pragma GCC diagnostic pop

template uint32_t hashShiftXor<uint8_t>(const uint8_t*, int32_t);
template uint32_t hashShiftXor<uint16_t>(const uint16_t*, int32_t);
template void hashTimes31<uint8_t>(const uint8_t*, int32_t, uint32_t*);
template void hashTimes31<uint16_t>(const uint16_t*, int32_t, uint32_t*);
template uint32_t hashTimes33Xor<uint8_t>(const uint8_t*, int32_t);
template uint32_t hashTimes33Xor<uint16_t>(const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
