// Substring search kernels of the v2 variant.
//
// Assumptions: AVX2 (256-bit byte and 16-bit lane compares, vpmovmskb,
// vptest), BMI1 (tzcnt, blsr) and BMI2 (bzhi); the caller has tested the
// pointers and lengths of 0 or more. 16-bit strings may start at an odd
// address: every load is an unaligned one, so any element address works.
//
// Core algorithm: with n source and m pattern elements the candidates are
// 0 to n - m. A block is the 32 bytes (32 or 16 candidates) starting at
// candidate c; a window is a run of blocks. The filter looks at the
// pattern's first and last elements: the one that is rarer in ordinary text
// (a table of byte ranks decides; the choice changes only the speed, never
// a result) is the rare element, the other one confirms. Each candidate
// that matches both is compared in full, lowest first forwards and highest
// first backwards, 32 bytes per step with an overlapping last step, or with
// two overlapping loads of 16, 8, 4 or 2 bytes for shorter patterns.
//   Stage one compares only the rare element, in windows of four blocks
//   with one branch each: the first window at the first candidates in the
//   search's order, then windows whose rare-element loads lie on 32-byte
//   boundaries, and a last window that ends at the end of the candidates.
//   Only a window with a matching lane looks at the confirming element.
//   When windows hit too often (the rare element is not rare in this
//   source), stage two takes the rest: both elements for every block, in
//   windows of two blocks, the last again ending at the end.
//   Windows overlap only over candidates already rejected, so trying them
//   again changes nothing, and the first candidate found is the answer.
// Fewer candidates than one block go through the plain candidate loop.
// No load reaches outside [src, src + n) or [pat, pat + m).
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>

#include "frame/lanes_v2.h"
#include "search/find_substring.h"

namespace nuq::v2 {
namespace {

constexpr int32_t kBytes = static_cast<int32_t>(kBlockBytes);

// One mask bit per candidate: bit sizeof(U) * k for candidate k of a block.
// The compare sets both bits of a 16-bit lane; keeping the low one lets the
// candidates be taken one at a time.
template <class U>
inline constexpr uint32_t kCandidateBits = sizeof(U) == 1 ? 0xFFFFFFFFu : 0x55555555u;

// Blocks per window of stage one (the rare element alone) and of stage
// two (both elements).
constexpr int32_t kRareWindowBlocks = 4;
constexpr int32_t kPairWindowBlocks = 2;
// Stage one ends once more than one window in kWindowsPerHit has hit,
// beyond kFreeHits. A window that hits costs a mispredicted branch and the
// confirming loads, several clean windows' worth; stage two costs about
// twice what a clean window of stage one does per block, whatever the
// source holds.
constexpr int32_t kWindowsPerHit = 8;
constexpr int32_t kFreeHits = 4;

// How common a byte is in ordinary text, 0 for the rarest: control bytes,
// then bytes of 0x80 and more (the lead and continuation bytes of UTF-8
// text), tab and carriage return, digits and punctuation, capitals, line
// feed, period and comma, then the lowercase letters in English order of
// frequency, the space last.
constexpr std::array<uint8_t, 256> byteRanks() {
  std::array<uint8_t, 256> rank{};
  for (int b = 0x80; b < 0x100; ++b) rank[b] = 40;
  for (int b = 0x21; b < 0x7F; ++b) rank[b] = 60;  // digits, punctuation
  rank['\t'] = rank['\r'] = 50;
  rank['\n'] = 80;
  rank['.'] = rank[','] = 90;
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
inline uint32_t laneMask(__m256i lanes) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(lanes)) & kCandidateBits<U>;
}

// The filter: the rare element's and the confirming element's pattern
// positions (0 and m - 1, either way round; both 0 when m == 1) and their
// broadcast values.
template <class U>
struct Filter {
  int32_t rare;
  int32_t other;
  __m256i rareValue;
  __m256i otherValue;

  // Lanes of the block at c whose rare element matches, and the candidates
  // of that block whose both elements match. Every candidate of the block
  // is one (c + kBlock - 1 <= n - m), so the loads end inside the source.
  __m256i rareLanes(const U* src, int32_t c) const { return equalLanes(src + c + rare, rareValue); }
  uint32_t pairMask(const U* src, int32_t c) const {
    return laneMask<U>(_mm256_and_si256(rareLanes(src, c), equalLanes(src + c + other, otherValue)));
  }
};

// The rarer end is the rare element, the last one on a tie.
template <class U>
inline Filter<U> filterFor(const U* pat, int32_t m) {
  const bool lastRarer = rankOf(pat[m - 1]) <= rankOf(pat[0]);
  const int32_t rare = lastRarer ? m - 1 : 0;
  const int32_t other = lastRarer ? 0 : m - 1;
  return {rare, other, broadcast(pat[rare]), broadcast(pat[other])};
}

inline __m256i load32(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
inline __m128i load16(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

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
    // `bytes`, which overlaps the one before unless bytes is a multiple of 32.
    int32_t i = 0;
    for (; bytes - i > kBytes; i += kBytes) {
      const __m256i x = _mm256_xor_si256(load32(a + i), load32(b + i));
      if (!_mm256_testz_si256(x, x)) return false;
    }
    const __m256i x = _mm256_xor_si256(load32(a + bytes - kBytes), load32(b + bytes - kBytes));
    return _mm256_testz_si256(x, x);
  }
  if (bytes >= 16) {
    const __m128i x = _mm_xor_si128(load16(a), load16(b));
    const __m128i y = _mm_xor_si128(load16(a + bytes - 16), load16(b + bytes - 16));
    const __m128i z = _mm_or_si128(x, y);
    return _mm_testz_si128(z, z);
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

// Fewer candidates than one block: each in order, first and last element,
// then the rest.
template <class U>
inline bool holdsPlain(const U* src, int32_t c, const U* pat, int32_t m) {
  return src[c] == pat[0] && src[c + m - 1] == pat[m - 1] && holds(src, c, pat, m);
}

// The path from a window's hit to the answer (resolveRare, resolve,
// firstHolding, holds, bytesEqual) is written into the search itself: a call
// out of the stage-one loop would spill the broadcast pattern elements
// around it, and every search would pay for the stack frame they need.
//
// The candidate of the mask taken from the block at c that the search
// reports first (the lowest forwards, the highest backwards) among those
// holding the pattern, or -1. The element at the second filter position
// settles most candidates that only the rare element let through.
template <bool Forward, class U>
[[gnu::always_inline]] inline int32_t firstHolding(uint32_t mask, const U* src, int32_t c, const U* pat, int32_t m, int32_t other) {
  const U otherElem = pat[other];
  if constexpr (Forward) {
    for (; mask != 0; mask = _blsr_u32(mask)) {
      const int32_t k = c + firstIn<U>(mask);
      if (src[k + other] == otherElem && holds(src, k, pat, m)) return k;
    }
  } else {
    while (mask != 0) {
      const uint32_t bit = 31u - static_cast<uint32_t>(std::countl_zero(mask));
      const int32_t k = c + static_cast<int32_t>(bit / sizeof(U));
      if (src[k + other] == otherElem && holds(src, k, pat, m)) return k;
      mask = _bzhi_u32(mask, bit);  // the bits below this candidate's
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

  [[gnu::always_inline]] int32_t resolve(uint32_t mask, int32_t c) const { return firstHolding<Forward>(mask, src, c, pat, m, filter.other); }

  // A window of kBlocks blocks from candidate s, both elements per block.
  template <int32_t kBlocks>
  [[gnu::always_inline]] int32_t pairWindow(int32_t s) const {
    uint32_t masks[kBlocks];
    uint32_t any = 0;
    for (int32_t j = 0; j < kBlocks; ++j) any |= masks[j] = filter.pairMask(src, s + j * E);
    if (any != 0)
      for (int32_t i = 0; i < kBlocks; ++i) {
        const int32_t j = Forward ? i : kBlocks - 1 - i;
        if (const int32_t k = resolve(masks[j], s + j * E); k >= 0) return k;
      }
    return -1;
  }

  // Windows of kBlocks blocks over the candidates from `from` up (forwards)
  // or below `from` (backwards), the last one ending at the end of the
  // candidates; count >= kBlocks * E.
  template <int32_t kBlocks>
  [[gnu::always_inline]] int32_t pairWindows(int32_t from) const {
    constexpr int32_t W = kBlocks * E;
    if constexpr (Forward) {
      int32_t s = from;
      for (; s <= count - W; s += W)
        if (const int32_t k = pairWindow<kBlocks>(s); k >= 0) return k;
      return s < count ? pairWindow<kBlocks>(count - W) : -1;
    } else {
      int32_t e = from;  // candidates [0, e) are left
      for (; e >= W; e -= W)
        if (const int32_t k = pairWindow<kBlocks>(e - W); k >= 0) return k;
      return e > 0 ? pairWindow<kBlocks>(0) : -1;
    }
  }

  // pairWindows<kBlocks>(from) in a function of its own, with its search
  // made again from the arguments (the same filter): stage one then holds
  // its state in registers and needs no copy of it in memory.
  template <int32_t kBlocks>
  [[gnu::noinline]] static int32_t stageTwo(const U* src, const U* pat, int32_t m, int32_t count, int32_t from) {
    return Search{src, pat, m, count, filterFor(pat, m)}.template pairWindows<kBlocks>(from);
  }

  // The candidates of a stage-one window from s that hit, given the rare
  // lane masks of its four blocks, in the search's order.
  [[gnu::always_inline]] int32_t resolveRare(uint32_t mask0, uint32_t mask1, uint32_t mask2, uint32_t mask3, int32_t s) const {
    int32_t k;
    if constexpr (Forward) {
      if ((k = resolve(mask0, s)) >= 0 || (k = resolve(mask1, s + E)) >= 0 || (k = resolve(mask2, s + 2 * E)) >= 0)
        return k;
      return resolve(mask3, s + 3 * E);
    } else {
      if ((k = resolve(mask3, s + 3 * E)) >= 0 || (k = resolve(mask2, s + 2 * E)) >= 0 || (k = resolve(mask1, s + E)) >= 0)
        return k;
      return resolve(mask0, s);
    }
  }

  // A stage-one window of four blocks from candidate s: the rare lanes of
  // all four and one branch on their OR. kNone when no lane matched, so
  // that the caller learns of a hit; -1 when one did but no candidate held.
  static constexpr int32_t kNone = -2;
  [[gnu::always_inline]] int32_t rareWindow(int32_t s) const {
    static_assert(kRareWindowBlocks == 4, "the window is written out for four blocks");
    const __m256i lanes0 = filter.rareLanes(src, s);
    const __m256i lanes1 = filter.rareLanes(src, s + E);
    const __m256i lanes2 = filter.rareLanes(src, s + 2 * E);
    const __m256i lanes3 = filter.rareLanes(src, s + 3 * E);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(lanes0, lanes1), _mm256_or_si256(lanes2, lanes3));
    if (_mm256_movemask_epi8(any) == 0) [[likely]]
      return kNone;
    return resolveRare(laneMask<U>(lanes0), laneMask<U>(lanes1), laneMask<U>(lanes2), laneMask<U>(lanes3), s);
  }

  static int32_t found(int32_t k) { return k >= 0 ? k : -1; }

  // Stage one gives way once its hits exceed the free ones by more than one
  // in kWindowsPerHit of the windows made.
  static bool tooManyHits(int32_t hits, int32_t windows) { return hits - kFreeHits > windows / kWindowsPerHit; }

  int32_t run() const {
    if (count < kRareWindow) {
      if (count < kPairWindowBlocks * E) return pairWindows<1>(Forward ? 0 : count);
      return pairWindows<kPairWindowBlocks>(Forward ? 0 : count);
    }
    constexpr int32_t W = kRareWindow;
    if constexpr (Forward) {
      if (const int32_t k = rareWindow(0); k >= 0) return k;
      // The next window starts 3E + 1 to 4E candidates on, where the rare
      // element's address is a multiple of 32 (or anywhere for a 16-bit
      // source at an odd address): no candidate is skipped.
      const int32_t aligned = 3 * E + elementsToBoundary(src + 3 * E + filter.rare);
      int32_t s = aligned;
      int32_t hits = 0;  // windows whose rare lanes matched
      for (; s <= count - W; s += W) {
        if (const int32_t k = rareWindow(s); k != kNone) [[unlikely]] {
          if (k >= 0) return k;
          // About s / W windows are made.
          if (tooManyHits(++hits, s / W + 1)) return stageTwo<kPairWindowBlocks>(src, pat, m, count, s + W);
        }
      }
      return s < count ? found(rareWindow(count - W)) : -1;
    } else {
      const int32_t first = count - W;
      if (const int32_t k = rareWindow(first); k >= 0) return k;
      // The next window ends 0 to E - 1 candidates above the first one's
      // start, where the rare element's address is a multiple of 32 (the
      // same residue as 3E candidates further up).
      const int32_t aligned = first - 3 * E - elementsFromBoundary(src + first + filter.rare);
      int32_t s = aligned;
      int32_t hits = 0;  // windows whose rare lanes matched
      for (; s >= 0; s -= W) {
        if (const int32_t k = rareWindow(s); k != kNone) [[unlikely]] {
          if (k >= 0) return k;
          // About (count - s) / W windows are made.
          if (tooManyHits(++hits, (count - s) / W)) return stageTwo<kPairWindowBlocks>(src, pat, m, count, s);
        }
      }
      return s + W > 0 ? found(rareWindow(0)) : -1;
    }
  }
};

// The plain candidate loop over fewer candidates than one block, in a
// function of its own so that its few registers are not the block search's.
template <bool Forward, class U>
[[gnu::noinline]] int32_t plainSearch(const U* src, int32_t count, const U* pat, int32_t m) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t c = Forward ? i : count - 1 - i;
    if (holdsPlain(src, c, pat, m)) return c;
  }
  return -1;
}

template <bool Forward, class U>
int32_t search(const U* src, int32_t n, const U* pat, int32_t m) {
  if (m == 0 || m > n) return -1;
  const int32_t count = n - m + 1;  // candidates
  if (count < kBlock<U>) return plainSearch<Forward>(src, count, pat, m);
  return Search<Forward, U>{src, pat, m, count, filterFor(pat, m)}.run();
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

}  // namespace nuq::v2
