// String hash kernels of the v2 variant.
//
// Assumptions: AVX2 (256-bit loads, vpmaddubsw, vpmaddwd, vpmulld, vpsllvd,
// byte and 16-bit lane compares with vpmovmskb); the caller has tested the
// pointers and a length of 0 or more. 16-bit strings may start at an odd
// address: every load is an unaligned one. The multiply-by-31 output may lie
// anywhere, also inside the source.
//
// Core algorithm:
//   shift-and-xor: only the last 32 elements can reach the result (proof
//   below); from 32 elements on, those 32 are widened into 32-bit lanes,
//   each shifted by its own distance from the end, and xor-folded. From 8
//   to 31 elements the same with groups of eight from the start and from
//   the end, the elements a group shares with one before it shifted out.
//   multiply-by-31: h is the sum of c_i * 31^(len-1-i). A block of 32 bytes
//   becomes eight 32-bit lane sums of four bytes (two pmadd steps), each
//   multiplied by its power of 31 within the block; eight running sums are
//   advanced by 31^(elements) per group of blocks and added up at the end.
//   The last partial block is a load ending at len with the elements
//   already counted masked to 0. Below one block, from 8 elements, groups
//   of eight elements from both ends, each weighted by its own power, the
//   elements a group shares with one before it masked to 0. When the output lies inside the source the
//   stores change the elements still to be read, and the element loop with
//   its store after every element runs instead.
//   multiply-by-33: the chain h = 33h ^ c over segments of the string, each
//   first searched for a zero element with 256-bit compares (strings of up
//   to two passes with the short walks of the single-element search), so
//   that the chain itself tests nothing.
// No load reaches outside [src, src + len).
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "frame/words.h"
#include "hash/hashes.h"
#include "search/find_char_v2.h"

namespace nuq::v2 {
namespace {

constexpr int32_t kBlockSize = static_cast<int32_t>(kBlockBytes);  // bytes of one 256-bit register

template <class U>
constexpr uint32_t widen(U c) {
  return static_cast<uint32_t>(c);
}

inline __m256i loadBlock(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

inline uint32_t addLanes(__m256i v) {
  __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));  // lanes 2,3,0,1
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));  // lanes 1,0,3,2
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

inline uint32_t xorLanes(__m256i v) {
  __m128i s = _mm_xor_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  s = _mm_xor_si128(s, _mm_shuffle_epi32(s, 0x4E));
  s = _mm_xor_si128(s, _mm_shuffle_epi32(s, 0xB1));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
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
inline constexpr int32_t kLanes = 8;  // 32-bit lanes per register

// Eight elements from p, each widened to a 32-bit lane.
template <class U>
inline __m256i widenEight(const U* p) {
  if constexpr (sizeof(U) == 1)
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  else
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Below 8 elements the chain of shifts is short enough to run as it is.
inline constexpr int32_t kShiftXorGroupsFrom = kLanes;

// The terms c_i << (len - 1 - i) of the eight elements from index g, in
// 32-bit lanes; lanes of elements below `counted`, which another group
// already brings in, are shifted by 32 or more, which clears them.
template <class U>
inline __m256i shiftXorGroup(const U* src, int32_t len, int32_t g, int32_t counted) {
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i shifts = _mm256_sub_epi32(_mm256_set1_epi32(len - 1 - g), laneIndex);
  if (counted != 0) {
    const __m256i again = _mm256_cmpgt_epi32(_mm256_set1_epi32(counted - g), laneIndex);
    shifts = _mm256_or_si256(shifts, _mm256_and_si256(again, _mm256_set1_epi32(kShiftXorWindow)));
  }
  return _mm256_sllv_epi32(widenEight(src + g), shifts);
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
  if (len < kShiftXorGroupsFrom) {
    uint32_t h = 0;
    for (int32_t i = 0; i < len; ++i) h = (h << 1) ^ widen(src[i]);
    return h;
  }
  if (len < kShiftXorWindow) {
    // Groups of eight from the start and groups that end at len, the
    // latter without the elements the former hold: 8 to 15 elements take
    // one of each, 16 to 31 two of each.
    if (len < 2 * kLanes)
      return xorLanes(_mm256_xor_si256(shiftXorGroup(src, len, 0, 0), shiftXorGroup(src, len, len - kLanes, kLanes)));
    const __m256i front = _mm256_xor_si256(shiftXorGroup(src, len, 0, 0), shiftXorGroup(src, len, kLanes, 0));
    const __m256i back = _mm256_xor_si256(shiftXorGroup(src, len, len - 2 * kLanes, 2 * kLanes),
                                          shiftXorGroup(src, len, len - kLanes, 2 * kLanes));
    return xorLanes(_mm256_xor_si256(front, back));
  }
  // Element k of the window (index len - 32 + k) is shifted by 31 - k.
  const U* w = src + len - kShiftXorWindow;
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i x = _mm256_setzero_si256();
#pragma GCC unroll 4
  for (int32_t g = 0; g < kShiftXorWindow / kLanes; ++g) {
    const __m256i shifts = _mm256_sub_epi32(_mm256_set1_epi32(kShiftXorWindow - 1 - kLanes * g), laneIndex);
    x = _mm256_xor_si256(x, _mm256_sllv_epi32(widenEight(w + kLanes * g), shifts));
  }
  return xorLanes(x);
}
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------
// Multiply-by-31.

namespace {

inline constexpr int32_t kTimesShift = 5;  // 32h
// Blocks per pass of the main loop: the multiplication that carries the
// running sums from pass to pass is a latency chain, so each pass brings
// in several blocks whose products are independent of it.
inline constexpr int32_t kGroup = 4;
// 16-bit elements enter vpmaddwd, which multiplies signed lanes, as
// c - 32768 (c xor 0x8000); a pair c0, c1 then sums to its true value
// 31 c0 + c1 less 32 * 32768.
inline constexpr uint32_t kPairBias = 32u * 32768u;

constexpr uint32_t pow31(int32_t k) {
  uint32_t p = 1;
  for (int32_t i = 0; i < k; ++i) p *= 31u;
  return p;
}

// 31^0 .. 31^32, modulo 2^32.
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
  alignas(32) uint32_t weight[kGroup][kLanes];
  alignas(32) uint32_t passOffset[kLanes];
  alignas(32) uint32_t blockOffset[kLanes];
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

// 32 zero bytes, then 32 bytes 0xFF: the 32 bytes from kKeepLast + 32 - n
// clear the first n bytes of a block and keep the rest.
struct KeepMask {
  alignas(64) uint8_t b[2 * kBlockSize];
};
constexpr KeepMask makeKeepMask() {
  KeepMask m{};
  for (int32_t i = kBlockSize; i < 2 * kBlockSize; ++i) m.b[i] = 0xFF;
  return m;
}
inline constexpr KeepMask kKeepLast = makeKeepMask();

inline __m256i loadTable(const uint32_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// 31^31 down to 31^0: the eight entries from 32 - len + g weight the eight
// elements from index g of a string of len < 32 elements.
struct Descending {
  uint32_t p[kBlockSize];
};
constexpr Descending makeDescending() {
  Descending d{};
  for (int32_t t = 0; t < kBlockSize; ++t) d.p[t] = pow31(kBlockSize - 1 - t);
  return d;
}
inline constexpr Descending kPow31Down = makeDescending();

// The weighted elements c_i * 31^(len - 1 - i) of the eight elements from
// index g (len < 32), in 32-bit lanes; elements below `counted`, which
// another group already brings in, give 0.
template <class U>
inline __m256i times31Group(const U* src, int32_t len, int32_t g, int32_t counted) {
  __m256i c = widenEight(src + g);
  if (counted != 0) {
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    c = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(counted - g), laneIndex), c);
  }
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kPow31Down.p + kBlockSize - len + g));
  return _mm256_mullo_epi32(c, w);
}

// The eight lane sums of one block, unweighted. 8-bit: vpmaddubsw with the
// bytes 31, 1 forms 31 c0 + c1 per pair (at most 8160, no saturation), then
// vpmaddwd with the words 961, 1 forms 31^3 c0 + 31^2 c1 + 31 c2 + c3 per
// lane. 16-bit: vpmaddwd of the biased elements with the words 31, 1 forms
// 31 c0 + c1 - kPairBias per lane.
template <class U>
inline __m256i laneSums(__m256i v) {
  if constexpr (sizeof(U) == 1) {
    const __m256i pairs = _mm256_maddubs_epi16(v, _mm256_set1_epi16(0x011F));
    return _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x000103C1));
  } else {
    const __m256i biased = _mm256_xor_si256(v, _mm256_set1_epi16(static_cast<short>(0x8000)));
    return _mm256_madd_epi16(biased, _mm256_set1_epi32(0x0001001F));
  }
}

// The multiply-by-31 hash of a string that no store can change, shorter
// than one block.
template <class U>
[[gnu::always_inline]] inline uint32_t times31Short(const U* src, int32_t len) {
  if (len < kLanes) {
    // Independent products, so that they overlap in the pipeline.
    uint32_t h = 0;
    for (int32_t i = 0; i < len; ++i) h += widen(src[i]) * kPow31.p[len - 1 - i];
    return h;
  }
  // Groups of eight from the start and groups that end at len, without the
  // elements the former hold (as for the shift-and-xor hash): 8 to 15
  // elements take one of each, 16 to 31 (8-bit only) two of each.
  if (len < 2 * kLanes)
    return addLanes(_mm256_add_epi32(times31Group(src, len, 0, 0), times31Group(src, len, len - kLanes, kLanes)));
  const __m256i front = _mm256_add_epi32(times31Group(src, len, 0, 0), times31Group(src, len, kLanes, 0));
  const __m256i back = _mm256_add_epi32(times31Group(src, len, len - 2 * kLanes, 2 * kLanes),
                                        times31Group(src, len, len - kLanes, 2 * kLanes));
  return addLanes(_mm256_add_epi32(front, back));
}

// The same from one block on.
template <class U>
[[gnu::noinline]] uint32_t times31Blocks(const U* src, int32_t len) {
  constexpr int32_t E = kBlock<U>;
  const Times31Table<U>& t = kTimes31<U>;
  const __m256i lastWeight = loadTable(t.weight[kGroup - 1]);
  __m256i acc = _mm256_setzero_si256();
  int32_t i = 0;
  if (len >= kGroup * E) {
    const __m256i passFactor = _mm256_set1_epi32(static_cast<int>(pow31(kGroup * E)));
    for (; len - i >= kGroup * E; i += kGroup * E) {
      __m256i s = _mm256_mullo_epi32(laneSums<U>(loadBlock(src + i)), loadTable(t.weight[0]));
#pragma GCC unroll 4
      for (int32_t g = 1; g < kGroup; ++g)
        s = _mm256_add_epi32(
            s, _mm256_mullo_epi32(laneSums<U>(loadBlock(src + i + g * E)), loadTable(t.weight[g])));
      if constexpr (sizeof(U) != 1) s = _mm256_add_epi32(s, loadTable(t.passOffset));
      acc = _mm256_add_epi32(_mm256_mullo_epi32(acc, passFactor), s);
    }
  }
  const __m256i blockFactor = _mm256_set1_epi32(static_cast<int>(pow31(E)));
  for (; len - i >= E; i += E) {
    __m256i s = _mm256_mullo_epi32(laneSums<U>(loadBlock(src + i)), lastWeight);
    if constexpr (sizeof(U) != 1) s = _mm256_add_epi32(s, loadTable(t.blockOffset));
    acc = _mm256_add_epi32(_mm256_mullo_epi32(acc, blockFactor), s);
  }
  if (i < len) {
    // The block ending at len (len >= E) with its first E - r elements, all
    // counted already, cleared: a 0 element adds nothing (16-bit: its biased
    // form adds exactly the bias that blockOffset puts back).
    const int32_t r = len - i;
    const __m256i keep =
        loadBlock(kKeepLast.b + kBlockSize - (E - r) * static_cast<int32_t>(sizeof(U)));
    const __m256i v = _mm256_and_si256(loadBlock(src + len - E), keep);
    __m256i s = _mm256_mullo_epi32(laneSums<U>(v), lastWeight);
    if constexpr (sizeof(U) != 1) s = _mm256_add_epi32(s, loadTable(t.blockOffset));
    acc = _mm256_add_epi32(_mm256_mullo_epi32(acc, _mm256_set1_epi32(static_cast<int>(kPow31.p[r]))), s);
  }
  return addLanes(acc);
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
    h = (h << kTimesShift) - h + widen(src[i]);
    storeWord(out, h);
  }
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // see hashShiftXor
template <class U>
[[gnu::always_inline]] void hashTimes31(const U* src, int32_t len, uint32_t* out) {
  if (!outputInSource(src, len, out)) [[likely]] {
    storeWord(out, len < kBlock<U> ? times31Short(src, len) : times31Blocks(src, len));
    return;
  }
  times31InSource(src, len, out);
}
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------
// Multiply-by-33.

namespace {

inline constexpr uint32_t kTimes33Start = 5381;
// Elements searched for a zero ahead of the chain: small enough to stay in
// the first-level cache for the chain's read, large enough that the search
// costs next to nothing per element.
inline constexpr int32_t kZeroScanBytes = 2048;

// Bit 2k (and 2k+1 for 16-bit elements) is set when element k of the block
// at p is 0.
template <class U>
inline uint32_t zeroMask(const U* p) {
  const __m256i v = loadBlock(p);
  const __m256i z = _mm256_setzero_si256();
  const __m256i eq = sizeof(U) == 1 ? _mm256_cmpeq_epi8(v, z) : _mm256_cmpeq_epi16(v, z);
  return static_cast<uint32_t>(_mm256_movemask_epi8(eq));
}

// The first zero element in [from, to), or to; to is one block or more.
// Elements [0, from) are known not to be 0, so the last block may start
// before from.
template <class U>
int32_t firstZero(const U* src, int32_t from, int32_t to) {
  constexpr int32_t E = kBlock<U>;
  int32_t i = from;
  for (; to - i >= 2 * E; i += 2 * E) {
    const uint32_t m0 = zeroMask(src + i);
    const uint32_t m1 = zeroMask(src + i + E);
    if (m0 | m1) return m0 ? i + firstIn<U>(m0) : i + E + firstIn<U>(m1);
  }
  if (to - i >= E) {
    if (uint32_t m = zeroMask(src + i)) return i + firstIn<U>(m);
    i += E;
  }
  if (i < to) {
    // The block ending at to starts at or before i, at 0 or behind.
    if (uint32_t m = zeroMask(src + to - E)) return to - E + firstIn<U>(m);
  }
  return to;
}

}  // namespace

namespace {

// The chain over the elements [i, stop).
template <class U>
[[gnu::always_inline]] inline uint32_t times33Chain(uint32_t h, const U* src, int32_t i, int32_t stop) {
#pragma GCC unroll 4
  for (; i < stop; ++i) h = ((h << kTimesShift) + h) ^ widen(src[i]);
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

// Up to two passes: the zero element by the short walks of the
// single-element search, inline, then the chain.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"  // see hashShiftXor
template <class U>
[[gnu::always_inline]] uint32_t hashTimes33Xor(const U* src, int32_t len) {
  if (len <= kShortWalk<U>) {
    const int32_t z = firstInWalk(src, len, ValueWalk<U, true>{U(0)}, [] { return -1; });
    return times33Chain(kTimes33Start, src, 0, z < 0 ? len : z);
  }
  return times33Segments(src, len);
}
#pragma GCC diagnostic pop

template uint32_t hashShiftXor<uint8_t>(const uint8_t*, int32_t);
template uint32_t hashShiftXor<uint16_t>(const uint16_t*, int32_t);
template void hashTimes31<uint8_t>(const uint8_t*, int32_t, uint32_t*);
template void hashTimes31<uint16_t>(const uint16_t*, int32_t, uint32_t*);
template uint32_t hashTimes33Xor<uint8_t>(const uint8_t*, int32_t);
template uint32_t hashTimes33Xor<uint16_t>(const uint16_t*, int32_t);

}  // namespace nuq::v2
