// Substring search kernels of the vector classes, written once over the
// lane vocabulary (frame/lanes.h): a block is one register of the class,
// 32 bytes for v2 (AVX2; tzcnt, blsr and bzhi from BMI) and 16 bytes for
// s4 (SSE4.2, where bit scans are bsf/bsr). The caller has tested the
// pointers and lengths of 0 or more. 16-bit strings may start at an odd
// address: every load is an unaligned one, so any element address works.
//
// Core algorithm: with n source and m pattern elements the candidates are
// 0 to n - m. A block is the kBytes bytes (kBytes or kBytes / 2
// candidates) starting at candidate c; a window is a run of blocks. A table
// of byte ranks says how common an element is in ordinary text; the rarer
// of the pattern's first and last elements is its rare end. The filters:
// the rare end alone, where its rank says the text seldom holds it; else
// three elements, the ends and the middle. The ranks change only the
// speed, never a result.
// Each candidate the filter passes is compared in full, lowest first
// forwards and highest first backwards, one block per step with an
// overlapping last step, or with two overlapping loads of 16, 8, 4 or 2
// bytes for shorter patterns.
//   Fewer candidates than one block (the short path, inline in the export):
//   masks of the source elements equal to the first and to the last pattern
//   element, from two overlapping loads of a block, 16, 8 or 4 bytes that
//   cover the source exactly (single elements below 4 bytes), the second mask
//   shifted back by the pattern's length; their AND holds the candidates.
//   A source as long as the pattern, backwards: one compare.
//   One to two blocks: the block from the first candidate and the block
//   that ends at the last, with one branch; two to four blocks: four such
//   blocks, overlapping, with one branch; on the rare end alone or on the
//   three elements.
//   From four blocks on, stage one compares only a rare end, in windows of
//   four blocks: the first window at the first candidates in the search's
//   order, then windows whose rare-element loads lie on block boundaries,
//   two per branch, and a last window that ends at the end of the
//   candidates. Only a window with a matching lane looks at the other end
//   and the middle. When windows hit too often (the rare end is not rare in
//   this source), stage two takes the rest: the three elements for every
//   block, in windows of two blocks, the last again ending at the end. A
//   common rare end starts in stage two.
//   Windows and blocks overlap only over candidates already rejected, or
//   try a candidate twice with the same answer, so the first candidate
//   found is the answer.
// No load reaches outside [src, src + n) or [pat, pat + m).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "frame/lanes.h"
#include "nuq_variant.h"
#include "search/find_substring.h"

namespace nuq::NUQ_VARIANT {
namespace {

using namespace lanes;

constexpr int32_t kBytes = static_cast<int32_t>(lanes::kBytes);

// One mask bit per candidate: bit sizeof(U) * k for candidate k of a block.
// The compare sets both bits of a 16-bit lane; keeping the low one lets the
// candidates be taken one at a time.
template <class U>
inline constexpr uint32_t kCandidateBits =
    (sizeof(U) == 1 ? 0xFFFFFFFFu : 0x55555555u) >> (32 - kBytes);

// Blocks per window of stage one (the rare element alone) and of stage
// two (all three filter elements).
constexpr int32_t kRareWindowBlocks = 4;
constexpr int32_t kAllWindowBlocks = 2;
// Stage one ends once more than one window in kWindowsPerHit has hit,
// beyond kFreeHits. A window that hits costs a mispredicted branch and the
// confirming loads, several clean windows' worth; stage two costs about
// twice what a clean window of stage one does per block, whatever the
// source holds.
constexpr int32_t kWindowsPerHit = 8;
constexpr int32_t kFreeHits = 4;

// The out-of-line passes. On x86-64 their loops start on 64-byte
// boundaries: a pass loop of 80 to 110 bytes otherwise spans three 64-byte
// lines of code or two by the chance of its place, which moved the speed of
// whole searches by 10 % from one build to the next. (GCC's loop alignment
// by attribute; the 32-bit code measured slower with it, other compilers
// keep their own.)
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define NUQ_PASS [[gnu::noinline, gnu::optimize("align-loops=64")]]
#else
#define NUQ_PASS [[gnu::noinline]]
#endif

// How common a byte is in ordinary text, 0 for the rarest: control bytes,
// then bytes of 0x80 and more (the lead and continuation bytes of UTF-8
// text), tab and carriage return, digits and punctuation, capitals, then
// the lowercase letters in English order of frequency with the line feed,
// period and comma after the four rarest (z, q, x, j), the space last.
constexpr std::array<uint8_t, 256> byteRanks() {
  std::array<uint8_t, 256> rank{};
  for (int b = 0x80; b < 0x100; ++b) rank[b] = 40;
  for (int b = 0x21; b < 0x7F; ++b) rank[b] = 60;  // digits, punctuation
  rank['\t'] = rank['\r'] = 50;
  rank['\n'] = 137;
  rank['.'] = rank[','] = 138;
  constexpr char kLettersRareFirst[] = "zqxjkvbpygfwmucldrhsnioate";
  for (int i = 0; i < 26; ++i) {
    const int lower = kLettersRareFirst[i];
    rank[lower] = static_cast<uint8_t>(120 + 5 * i);
    rank[lower - 'a' + 'A'] = static_cast<uint8_t>(64 + i);
  }
  rank[' '] = 255;
  return rank;
}
constexpr std::array<uint8_t, 256> kByteRank = byteRanks();

// 16-bit elements beyond the byte range rank with the high bytes.
template <class U>
inline uint8_t rankOf(U u) {
  return u < kByteRank.size() ? kByteRank[u] : kByteRank[0x80];
}

template <class U>
inline uint32_t laneMask(Reg lanes) {
  return bits(lanes) & kCandidateBits<U>;
}

// A pattern element in every lane. The 128-bit classes broadcast it as a
// 32-bit product: GCC builds their byte broadcast from a byte it has stored
// to the stack, a load the store cannot forward (a stall of about 20 cycles
// at every search).
template <class U>
[[gnu::always_inline]] inline Reg splatUnit(U u) {
  if constexpr (kWide)
    return splat(u);
  else
    return splat32(uint32_t{u} * (sizeof(U) == 1 ? 0x01010101u : 0x00010001u));
}

// The filter: three pattern positions and their broadcast values: the
// ends and the middle, for stage one the rare end first, for the
// three-element windows the rarest of the three. Patterns of one or two
// elements repeat a position; only the speed depends on the choice, never
// a result.
template <class U>
struct Filter {
  int32_t rare;
  int32_t second;
  int32_t third;
  Reg rareValue;
  Reg secondValue;
  Reg thirdValue;

  // Lanes of the block at c whose rare element matches, and those whose
  // three elements match. Every candidate of the block is one
  // (c + kBlock - 1 <= n - m), so the loads end inside the source.
  Reg rareLanes(const U* src, int32_t c) const { return equalLanes(src + c + rare, rareValue); }
  // With kThree false only the first two (a pattern of two elements).
  template <bool kThree = true>
  Reg allLanes(const U* src, int32_t c) const {
    const Reg a = and_(rareLanes(src, c), equalLanes(src + c + second, secondValue));
    if constexpr (!kThree) return a;
    return and_(a, equalLanes(src + c + third, thirdValue));
  }
};

template <class U>
[[gnu::always_inline]] inline Filter<U> filterAt(const U* pat, int32_t rare, int32_t second, int32_t third) {
  return {rare, second, third, splatUnit(pat[rare]), splatUnit(pat[second]), splatUnit(pat[third])};
}

// The filter of the three-element windows: the ends and the middle, the
// rarest of them first. (A middle picked by rank from a few inner places
// filtered worse on ordinary text and costs a chain of dependent loads.)
template <class U>
[[gnu::always_inline]] inline Filter<U> filterFor(const U* pat, int32_t m) {
  const int32_t inner = m / 2;
  const int32_t rFirst = rankOf(pat[0]);
  const int32_t rLast = rankOf(pat[m - 1]);
  const int32_t rInner = rankOf(pat[inner]);
  if (rFirst < rLast && rFirst <= rInner) return filterAt(pat, 0, m - 1, inner);
  if (rInner < rLast && rInner < rFirst) return filterAt(pat, inner, 0, m - 1);
  return filterAt(pat, m - 1, 0, inner);
}

// The rarer end, the last on a tie: the rare element of stage one.
template <class U>
[[gnu::always_inline]] inline int32_t rareEnd(const U* pat, int32_t m) {
  return rankOf(pat[m - 1]) <= rankOf(pat[0]) ? m - 1 : 0;
}

// The rare element's rank from which the rare-element scan does not pay:
// the element is expected in most windows of ordinary text (the line feed,
// period and comma, the lowercase letters from k on, the space).
constexpr int32_t kCommonRank = 136;

template <class T>
inline T loadAs(const uint8_t* p) {
  T v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// Two overlapping loads of T from each side cover 1 to 2 * sizeof(T) bytes
// from a and b, the second ending at a + bytes.
template <class T>
inline bool equalEnds(const uint8_t* a, const uint8_t* b, int32_t bytes) {
  return loadAs<T>(a) == loadAs<T>(b) && loadAs<T>(a + bytes - sizeof(T)) == loadAs<T>(b + bytes - sizeof(T));
}

// a[0..bytes) == b[0..bytes), reading only inside both ranges.
[[gnu::always_inline]] inline bool bytesEqual(const uint8_t* a, const uint8_t* b, int32_t bytes) {
  if (bytes >= kBytes) {
    // Whole blocks while more than one remains, then the block ending at
    // `bytes`, which overlaps the one before unless bytes is a multiple of
    // the block.
    int32_t i = 0;
    for (; bytes - i > kBytes; i += kBytes)
      if (!none(xor_(load(a + i), load(b + i)))) return false;
    return none(xor_(load(a + bytes - kBytes), load(b + bytes - kBytes)));
  }
  if constexpr (kWide)  // 16 to 31 bytes: two 16-byte halves
    if (bytes >= 16) {
      const x16::R x = x16::xor_(x16::load(a), x16::load(b));
      const x16::R y = x16::xor_(x16::load(a + bytes - 16), x16::load(b + bytes - 16));
      return x16::none(x16::or_(x, y));
    }
  if (bytes >= 8) return equalEnds<uint64_t>(a, b, bytes);
  if (bytes >= 4) return equalEnds<uint32_t>(a, b, bytes);
  if (bytes >= 2) return equalEnds<uint16_t>(a, b, bytes);
  return bytes == 0 || a[0] == b[0];
}

// Candidate c holds the whole pattern. Two of its elements are known equal
// already; the full compare is simply the cheapest form.
template <class U>
[[gnu::always_inline]] inline bool holds(const U* src, int32_t c, const U* pat, int32_t m) {
  return bytesEqual(reinterpret_cast<const uint8_t*>(src + c), reinterpret_cast<const uint8_t*>(pat),
                    m * static_cast<int32_t>(sizeof(U)));
}

// The path from a window's hit to the answer (resolveRare, resolve,
// firstHolding, holds, bytesEqual) is written into the search itself: a call
// out of the stage-one loop would spill the broadcast pattern elements
// around it, and every search would pay for the stack frame they need.
//
// Candidate k holds the pattern. With kChecked its three filter elements
// are known to match; otherwise only the rare one is, and the elements at
// the other two filter positions settle most candidates before the full
// compare (up to 16 bytes the full compare is two loads as well).
template <bool kChecked, class U>
[[gnu::always_inline]] inline bool holding(const U* src, int32_t k, const U* pat, int32_t m, int32_t second, int32_t third) {
  if constexpr (!kChecked)
    if (m * static_cast<int32_t>(sizeof(U)) > 16 && (src[k + second] != pat[second] || src[k + third] != pat[third]))
      return false;
  return holds(src, k, pat, m);
}

// The candidate of the mask taken from the block at c that the search
// reports first (the lowest forwards, the highest backwards) among those
// holding the pattern, or -1.
template <bool Forward, bool kChecked, class U>
[[gnu::always_inline]] inline int32_t firstHolding(uint32_t mask, const U* src, int32_t c, const U* pat, int32_t m,
                                                   int32_t second, int32_t third) {
  if constexpr (Forward) {
    for (; mask != 0; mask = dropLowest(mask)) {
      const int32_t k = c + firstIn<U>(mask);
      if (holding<kChecked>(src, k, pat, m, second, third)) return k;
    }
  } else {
    while (mask != 0) {
      const uint32_t bit = 31u - static_cast<uint32_t>(std::countl_zero(mask));
      const int32_t k = c + static_cast<int32_t>(bit / sizeof(U));
      if (holding<kChecked>(src, k, pat, m, second, third)) return k;
      mask = keepBelow(mask, bit);  // the bits below this candidate's
    }
  }
  return -1;
}

// One search over count >= kBlock candidates. Window functions return the
// candidate found, or -1.
template <bool Forward, class U>
struct Search {
  static constexpr int32_t E = kBlock<U>;
  static constexpr int32_t kRareWindow = kRareWindowBlocks * E;

  const U* src;
  const U* pat;
  int32_t m;
  int32_t count;
  Filter<U> filter;

  template <bool kChecked>
  [[gnu::always_inline]] int32_t resolve(uint32_t mask, int32_t c) const {
    return firstHolding<Forward, kChecked>(mask, src, c, pat, m, filter.second, filter.third);
  }

  // A window of kBlocks blocks from candidate s, three elements per block,
  // one branch on the OR of their lanes. With 16 vector registers (x86-64)
  // a window that hits makes its blocks' lanes again: kept from the loop,
  // they would be stored on every step. With 8 (32-bit x86) the loads and
  // filter values of that again cost more than the stores.
  static constexpr bool kKeepLanes = sizeof(void*) < 8;
  template <int32_t kBlocks, bool kThree>
  [[gnu::always_inline]] int32_t allWindow(int32_t s) const {
    Reg lanes[kBlocks];
    Reg any = lanes[0] = filter.template allLanes<kThree>(src, s);
    for (int32_t j = 1; j < kBlocks; ++j)
      any = or_(any, lanes[j] = filter.template allLanes<kThree>(src, s + j * E));
    if (none(any)) [[likely]]
      return -1;
    for (int32_t i = 0; i < kBlocks; ++i) {
      const int32_t j = Forward ? i : kBlocks - 1 - i;
      const Reg hit = kKeepLanes ? lanes[j] : filter.template allLanes<kThree>(src, s + j * E);
      if (const int32_t k = resolve<true>(laneMask<U>(hit), s + j * E); k >= 0) return k;
    }
    return -1;
  }

  // Windows of kBlocks blocks over the candidates from `from` up (forwards)
  // or below `from` (backwards), the last one ending at the end of the
  // candidates; count >= kBlocks * E.
  template <int32_t kBlocks, bool kThree>
  [[gnu::always_inline]] int32_t allWindows(int32_t from) const {
    constexpr int32_t W = kBlocks * E;
    if constexpr (Forward) {
      int32_t s = from;
      for (; s <= count - W; s += W)
        if (const int32_t k = allWindow<kBlocks, kThree>(s); k >= 0) return k;
      return s < count ? allWindow<kBlocks, kThree>(count - W) : -1;
    } else {
      int32_t e = from;  // candidates [0, e) are left
      for (; e >= W; e -= W)
        if (const int32_t k = allWindow<kBlocks, kThree>(e - W); k >= 0) return k;
      return e > 0 ? allWindow<kBlocks, kThree>(0) : -1;
    }
  }

  // allWindows over the candidates from `from` (see there) in a function of
  // its own, with its search made again from the filter positions: stage
  // one then holds its state in registers and needs no copy of it in memory.
  NUQ_PASS static int32_t stageTwo(const U* src, const U* pat, int32_t m, int32_t count, int32_t from) {
    // A pattern of two elements needs no third compare: its two are exact.
    const Search search{src, pat, m, count, filterFor(pat, m)};
    if (m == 2) return search.template allWindows<kAllWindowBlocks, false>(from);
    return search.template allWindows<kAllWindowBlocks, true>(from);
  }
  int32_t toStageTwo(int32_t from) const { return stageTwo(src, pat, m, count, from); }

  // The candidates of a stage-one window from s that hit, given the rare
  // lane masks of its four blocks, in the search's order.
  [[gnu::always_inline]] int32_t resolveRare(uint32_t mask0, uint32_t mask1, uint32_t mask2, uint32_t mask3, int32_t s) const {
    int32_t k;
    if constexpr (Forward) {
      if ((k = resolve<false>(mask0, s)) >= 0 || (k = resolve<false>(mask1, s + E)) >= 0 ||
          (k = resolve<false>(mask2, s + 2 * E)) >= 0)
        return k;
      return resolve<false>(mask3, s + 3 * E);
    } else {
      if ((k = resolve<false>(mask3, s + 3 * E)) >= 0 || (k = resolve<false>(mask2, s + 2 * E)) >= 0 ||
          (k = resolve<false>(mask1, s + E)) >= 0)
        return k;
      return resolve<false>(mask0, s);
    }
  }

  // A stage-one window of four blocks from candidate s: the rare lanes of
  // all four and one branch on their OR. kNone when no lane matched, so
  // that the caller learns of a hit; -1 when one did but no candidate held.
  static constexpr int32_t kNone = -2;
  [[gnu::always_inline]] int32_t rareWindow(int32_t s) const {
    static_assert(kRareWindowBlocks == 4, "the window is written out for four blocks");
    const Reg lanes0 = filter.rareLanes(src, s);
    const Reg lanes1 = filter.rareLanes(src, s + E);
    const Reg lanes2 = filter.rareLanes(src, s + 2 * E);
    const Reg lanes3 = filter.rareLanes(src, s + 3 * E);
    const Reg any = or_(or_(lanes0, lanes1), or_(lanes2, lanes3));
    if (bits(any) == 0) [[likely]]
      return kNone;
    return resolveRare(laneMask<U>(lanes0), laneMask<U>(lanes1), laneMask<U>(lanes2), laneMask<U>(lanes3), s);
  }

  // The first window start from s on, in steps of a window towards `end`
  // (up forwards, down backwards), whose rare lanes match, or the first
  // start past `end`. The loop steps a pointer and holds nothing else, so
  // that its few values stay in registers.
  [[gnu::always_inline]] int32_t nextHit(int32_t s, int32_t end) const {
    const U* const base = src + filter.rare;
    const U* p = base + s;
    const U* const stop = base + end;
    // Two windows per step, one branch for both; the window that hit is
    // told apart after the loop.
    constexpr int32_t W = kRareWindow;
    // The loops step the middle of their eight blocks, which the loads
    // address with one-byte displacements: a loop short enough to stay
    // within two 64-byte lines of code at most 16-byte alignments.
    if constexpr (Forward) {
      for (p += W; stop - p >= 0; p += 2 * W)
        if (anyRare2(p)) [[unlikely]]
          return static_cast<int32_t>(p - base) - (anyRare(p - W) ? W : 0);
      p -= W;
      if (stop - p >= 0 && !anyRare(p)) p += W;
    } else {
      for (; p - stop >= W; p -= 2 * W)
        if (anyRare2(p)) [[unlikely]]
          return static_cast<int32_t>(p - base) - (anyRare(p) ? 0 : W);
      if (p - stop >= 0 && !anyRare(p)) p -= W;
    }
    return static_cast<int32_t>(p - base);
  }
  // Whether any rare lane of the eight blocks from p - 4 blocks matches.
  [[gnu::always_inline]] bool anyRare2(const U* p) const {
    const Reg v = filter.rareValue;
    const Reg a = or_(equalLanes(p - 4 * E, v), equalLanes(p - 3 * E, v));
    const Reg b = or_(equalLanes(p - 2 * E, v), equalLanes(p - E, v));
    const Reg c = or_(equalLanes(p, v), equalLanes(p + E, v));
    const Reg d = or_(equalLanes(p + 2 * E, v), equalLanes(p + 3 * E, v));
    return bits(or_(or_(a, b), or_(c, d))) != 0;
  }
  // Whether any rare lane of the four blocks from p (the rare element's
  // place of the window's first candidate) matches.
  [[gnu::always_inline]] bool anyRare(const U* p) const {
    const Reg v = filter.rareValue;
    const Reg a = or_(equalLanes(p, v), equalLanes(p + E, v));
    const Reg b = or_(equalLanes(p + 2 * E, v), equalLanes(p + 3 * E, v));
    return bits(or_(a, b)) != 0;
  }

  static int32_t found(int32_t k) { return k >= 0 ? k : -1; }

  // Stage one gives way once its hits exceed the free ones by more than one
  // in kWindowsPerHit of the windows made.
  static bool tooManyHits(int32_t hits, int32_t windows) { return hits - kFreeHits > windows / kWindowsPerHit; }

  // Stage one, then stage two if stage one gives way; count >= kRareWindow.
  int32_t runRare() const {
    constexpr int32_t W = kRareWindow;
    if constexpr (Forward) {
      if (const int32_t k = rareWindow(0); k >= 0) return k;
      // The next window starts 3E + 1 to 4E candidates on, where the rare
      // element's address is on a block boundary (or anywhere for a 16-bit
      // source at an odd address): no candidate is skipped.
      const int32_t aligned = 3 * E + elementsToBoundary(src + 3 * E + filter.rare);
      int32_t s = aligned;
      int32_t hits = 0;  // windows whose rare lanes matched
      while ((s = nextHit(s, count - W)) <= count - W) {
        if (const int32_t k = rareWindow(s); k >= 0) return k;
        // About s / W windows are made.
        if (tooManyHits(++hits, s / W + 1)) return toStageTwo(s + W);
        s += W;
      }
      return s < count ? found(rareWindow(count - W)) : -1;
    } else {
      const int32_t first = count - W;
      if (const int32_t k = rareWindow(first); k >= 0) return k;
      // The next window ends 0 to E - 1 candidates above the first one's
      // start, where the rare element's address is on a block boundary (the
      // same residue as 3E candidates further up).
      const int32_t aligned = first - 3 * E - elementsFromBoundary(src + first + filter.rare);
      int32_t s = aligned;
      int32_t hits = 0;  // windows whose rare lanes matched
      while ((s = nextHit(s, 0)) >= 0) {
        if (const int32_t k = rareWindow(s); k >= 0) return k;
        // About (count - s) / W windows are made.
        if (tooManyHits(++hits, (count - s) / W)) return toStageTwo(s);
        s -= W;
      }
      return s + W > 0 ? found(rareWindow(0)) : -1;
    }
  }
};

// One to four blocks of candidates (kBlock <= count < 4 kBlock): the blocks
// from 0, kBlock and 2 kBlock, each moved back to end at the end of the
// candidates where it would pass it, and the block that ends there, so
// that the four always cover the candidates, some twice (a candidate tried
// twice gives the same answer twice); one branch serves the four. Below two
// blocks (kTwo) the first and the last block alone cover them.
template <bool Forward, bool kTwo, class U>
NUQ_PASS int32_t fewBlocks(const U* src, int32_t count, const U* pat, int32_t m) {
  constexpr int32_t E = kBlock<U>;
  const int32_t last = count - E;
  const int32_t s1 = std::min(E, last);
  const int32_t s2 = std::min(2 * E, last);
  int32_t k;
  // A rare end that the text seldom holds: its lanes alone, as in stage
  // one, and the candidates they pass tried one by one.
  if (const int32_t rare = rareEnd(pat, m); rankOf(pat[rare]) < kCommonRank) {
    const U* p = src + rare;
    const Reg v = splatUnit(pat[rare]);
    if constexpr (kTwo) {
      const Reg l0 = equalLanes(p, v);
      const Reg l3 = equalLanes(p + last, v);
      if (bits(or_(l0, l3)) == 0) return -1;
      const int32_t other = m - 1 - rare;
      const int32_t mid = m / 2;
      if ((k = firstHolding<Forward, false>(laneMask<U>(Forward ? l0 : l3), src, Forward ? 0 : last, pat, m, other, mid)) >= 0)
        return k;
      return firstHolding<Forward, false>(laneMask<U>(Forward ? l3 : l0), src, Forward ? last : 0, pat, m, other, mid);
    }
    const Reg l0 = equalLanes(p, v);
    const Reg l1 = equalLanes(p + s1, v);
    const Reg l2 = equalLanes(p + s2, v);
    const Reg l3 = equalLanes(p + last, v);
    if (bits(or_(or_(l0, l1), or_(l2, l3))) == 0) return -1;
    const int32_t other = m - 1 - rare;
    const int32_t mid = m / 2;
    if constexpr (Forward) {
      if ((k = firstHolding<true, false>(laneMask<U>(l0), src, 0, pat, m, other, mid)) >= 0 ||
          (k = firstHolding<true, false>(laneMask<U>(l1), src, s1, pat, m, other, mid)) >= 0 ||
          (k = firstHolding<true, false>(laneMask<U>(l2), src, s2, pat, m, other, mid)) >= 0)
        return k;
      return firstHolding<true, false>(laneMask<U>(l3), src, last, pat, m, other, mid);
    } else {
      if ((k = firstHolding<false, false>(laneMask<U>(l3), src, last, pat, m, other, mid)) >= 0 ||
          (k = firstHolding<false, false>(laneMask<U>(l2), src, s2, pat, m, other, mid)) >= 0 ||
          (k = firstHolding<false, false>(laneMask<U>(l1), src, s1, pat, m, other, mid)) >= 0)
        return k;
      return firstHolding<false, false>(laneMask<U>(l0), src, 0, pat, m, other, mid);
    }
  }
  // Otherwise the three filter elements, the ends and the middle.
  const Filter<U> f = filterAt(pat, m - 1, 0, m / 2);
  if constexpr (kTwo) {
    const uint32_t m0 = laneMask<U>(f.allLanes(src, 0));
    const uint32_t m3 = laneMask<U>(f.allLanes(src, last));
    if ((m0 | m3) == 0) return -1;
    if ((k = firstHolding<Forward, true>(Forward ? m0 : m3, src, Forward ? 0 : last, pat, m, 0, 0)) >= 0) return k;
    return firstHolding<Forward, true>(Forward ? m3 : m0, src, Forward ? last : 0, pat, m, 0, 0);
  }
  const uint32_t m0 = laneMask<U>(f.allLanes(src, 0));
  const uint32_t m1 = laneMask<U>(f.allLanes(src, s1));
  const uint32_t m2 = laneMask<U>(f.allLanes(src, s2));
  const uint32_t m3 = laneMask<U>(f.allLanes(src, last));
  if ((m0 | m1 | m2 | m3) == 0) return -1;
  if constexpr (Forward) {
    if ((k = firstHolding<true, true>(m0, src, 0, pat, m, 0, 0)) >= 0 ||
        (k = firstHolding<true, true>(m1, src, s1, pat, m, 0, 0)) >= 0 ||
        (k = firstHolding<true, true>(m2, src, s2, pat, m, 0, 0)) >= 0)
      return k;
    return firstHolding<true, true>(m3, src, last, pat, m, 0, 0);
  } else {
    if ((k = firstHolding<false, true>(m3, src, last, pat, m, 0, 0)) >= 0 ||
        (k = firstHolding<false, true>(m2, src, s2, pat, m, 0, 0)) >= 0 ||
        (k = firstHolding<false, true>(m1, src, s1, pat, m, 0, 0)) >= 0)
      return k;
    return firstHolding<false, true>(m0, src, 0, pat, m, 0, 0);
  }
}

// The search over four blocks of candidates or more, out of line: the
// short path inlines into the caller and keeps its few registers.
template <bool Forward, class U>
NUQ_PASS int32_t blockSearch(const U* src, int32_t n, const U* pat, int32_t m) {
  using S = Search<Forward, U>;
  const int32_t count = n - m + 1;
  // A rare end that most windows would hold: the three elements from the
  // start.
  const int32_t rare = rareEnd(pat, m);
  if (rankOf(pat[rare]) >= kCommonRank) {
    const S search{src, pat, m, count, filterFor(pat, m)};
    if (m == 2) return search.template allWindows<kAllWindowBlocks, false>(Forward ? 0 : count);
    return search.template allWindows<kAllWindowBlocks, true>(Forward ? 0 : count);
  }
  return S{src, pat, m, count, filterAt(pat, rare, m - 1 - rare, m / 2)}.runRare();
}

// The short path: fewer candidates than one block (count < kBlock). Masks
// of the bytes equal to the pattern's first and to its last element, the
// second shifted back by the pattern's length, give the candidates whose
// two ends match; those are compared in full in the search's order. The
// loads cover the source exactly, overlapping in the middle.
template <bool Forward, class U>
[[gnu::always_inline]] inline int32_t shortSearch(const U* src, int32_t n, const U* pat, int32_t m, int32_t count) {
  constexpr int32_t S = sizeof(U);
  const auto* p = reinterpret_cast<const uint8_t*>(src);
  const int32_t bytes = n * S;
  const U first = pat[0];
  const U last = pat[m - 1];
  uint32_t mask;
  if (bytes >= kBytes) {
    // One block from the start holds every candidate's first element, one
    // ending at the end every candidate's last element: lane i of it is
    // candidate i - (kBytes - count * S).
    const uint32_t f = bits(equalLanes(src, splatUnit(first)));
    const uint32_t l = bits(equalLanes(reinterpret_cast<const U*>(p + bytes - kBytes), splatUnit(last)));
    mask = f & (l >> (kBytes - count * S));
  } else {
    uint32_t f;
    uint32_t l;
    // (A block of the 128-bit classes is a 16-byte register.)
    x16::R firsts, lasts;
    if constexpr (kWide) {
      firsts = x16::splat(first);
      lasts = x16::splat(last);
    } else {
      firsts = splatUnit(first);
      lasts = splatUnit(last);
    }
    const auto masks = [&](x16::R v) {
      f = x16::bits(x16::eq<U>(v, firsts));
      l = x16::bits(x16::eq<U>(v, lasts));
    };
    if (kWide && bytes >= 16) {
      // Two 16-byte halves (a block of v2 is 32 bytes).
      const x16::R a = x16::load(p);
      const x16::R b = x16::load(p + bytes - 16);
      masks(a);
      const uint32_t fa = f, la = l;
      masks(b);
      f = fa | f << (bytes - 16);
      l = la | l << (bytes - 16);
    } else if (bytes >= 8) {
      masks(x16::load8Pair(p, p + bytes - 8));
      f = x16::joinPair<8>(f, bytes);
      l = x16::joinPair<8>(l, bytes);
    } else if (bytes >= 4) {
      masks(x16::load4Pair(p, p + bytes - 4));
      f = x16::joinPair<4>(f, bytes);
      l = x16::joinPair<4>(l, bytes);
    } else {
      // One to three bytes, or one 16-bit element.
      f = 0;
      l = 0;
      for (int32_t i = 0; i < n; ++i) {
        const U u = loadUnit<U>(src + i);
        f |= uint32_t{u == first} << (i * S);
        l |= uint32_t{u == last} << (i * S);
      }
    }
    mask = f & (l >> ((m - 1) * S));
  }
  mask &= kCandidateBits<U>;
  // Patterns of one or two elements are settled by the masks.
  if (m <= 2) {
    if (mask == 0) return -1;
    return Forward ? firstIn<U>(mask) : lastIn<U>(mask);
  }
  return firstHolding<Forward, true>(mask, src, 0, pat, m, 0, 0);
}

// A source as long as the pattern: one compare, out of line so that the
// short path inlined into the export keeps its registers.
template <class U>
NUQ_PASS int32_t wholeSource(const U* src, const U* pat, int32_t m) {
  return holds(src, 0, pat, m) ? 0 : -1;
}

template <bool Forward, class U>
[[gnu::always_inline]] inline int32_t search(const U* src, int32_t n, const U* pat, int32_t m) {
  if (m == 0 || m > n) return -1;
  const int32_t count = n - m + 1;  // candidates
  if (count < kBlock<U>) {
    // Backwards the masks of one candidate cost more than its compare
    // (forwards they cost less than a test on every short search).
    if constexpr (!Forward)
      if (count == 1) return wholeSource(src, pat, m);
    return shortSearch<Forward>(src, n, pat, m, count);
  }
  if (count < 2 * kBlock<U>) return fewBlocks<Forward, true>(src, count, pat, m);
  if (count < 4 * kBlock<U>) return fewBlocks<Forward, false>(src, count, pat, m);
  return blockSearch<Forward>(src, n, pat, m);
}

}  // namespace

template <class U>
int32_t findSubstringForward(const U* src, int32_t n, const U* pat, int32_t m) {
  return search<true>(src, n, pat, m);
}

template <class U>
int32_t findSubstringBackward(const U* src, int32_t n, const U* pat, int32_t m) {
  return search<false>(src, n, pat, m);
}

template int32_t findSubstringForward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findSubstringForward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);
template int32_t findSubstringBackward<uint8_t>(const uint8_t*, int32_t, const uint8_t*, int32_t);
template int32_t findSubstringBackward<uint16_t>(const uint16_t*, int32_t, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
