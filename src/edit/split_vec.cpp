// Split kernel of the vector classes (v2 with 32-byte blocks, s4 with
// 16-byte ones), over the lane vocabulary: the delimiters of the source,
// one after the other.
//
// Assumptions: the class's block compares of 8-bit and 16-bit lanes, the
// signed pack of 16-bit compare results to bytes (packsswb) and byte masks
// (vpmovmskb, pmovmskb), the same on 16, 8 and 4 bytes, a bit scan (tzcnt
// on v2, bsf on s4). A 16-bit string may start at an odd address: every
// load is unaligned and starts on an element.
//
// Core algorithm: the finder keeps a window of up to kWindow elements (64
// on 64-bit targets, 32 on 32-bit ones: one general register) and the mask
// of the delimiters in it that it has not yet returned, one bit per element
// of either width (16-bit compares are packed to bytes first). A call
// takes the lowest bit and clears it, so the pieces of a window cost a bit
// scan each and no load; the next piece's search does not wait on the last
// one's copy or length, and short pieces of either width move the window
// on only every few pieces. An empty mask moves the window on:
//  - A window or more left: the window that follows (one to four units of
//    kBytes elements). Where it holds no delimiter either and a further
//    window is left, the piece is long: the single-element search takes the
//    rest, and the window starts again behind the delimiter it finds.
//  - Fewer left: the source's last kWindow elements, which end exactly at
//    the end, the mask shifted down past the elements already covered.
//  - A source shorter than a window is one window from the start: whole
//    units and one that ends at the end; below one unit, two loads of a
//    block, 16, 8 or 4 bytes that cover it exactly, the first from the start
//    and the second ending at the end, their masks joined; one to three
//    elements compared one by one.
// No load reaches outside [src, src + len).
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "edit/split.h"
#include "frame/lanes.h"
#include "search/find_char.h"

namespace nuq::NUQ_VARIANT {
namespace split_detail {

namespace x16 = lanes::x16;

// The window's mask: one general register.
using Mask = std::conditional_t<sizeof(void*) == 8, uint64_t, uint32_t>;
inline constexpr int32_t kWindow = static_cast<int32_t>(sizeof(Mask) * 8);
// Elements of one unit: a block of 8-bit elements, two of 16-bit ones.
inline constexpr int32_t kUnit = static_cast<int32_t>(lanes::kBytes);
static_assert(kWindow % kUnit == 0);

// One bit per element of the unit at p, bit k for element k.
template <class U>
[[gnu::always_inline]] inline uint32_t unitBits(const U* p, lanes::Reg value) {
  if constexpr (sizeof(U) == 1) {
    return lanes::bits(lanes::equalLanes(p, value));
  } else {
    const lanes::Reg a = lanes::equalLanes(p, value), b = lanes::equalLanes(p + lanes::kBlock<U>, value);
    return lanes::packedOrder(lanes::bits(lanes::pack16(a, b)));
  }
}

// The element bits of 16-byte compare results: a's elements in the low
// bits, b's above them (16 / sizeof(U) each).
template <class U>
inline uint32_t pairBits(x16::R a, x16::R b) {
  if constexpr (sizeof(U) == 1)
    return x16::bits(a) | x16::bits(b) << 16;
  else
    return x16::bits(lanes::packMasks16(a, b));
}
// Of one 16-byte compare result (8 or 16 element bits).
template <class U>
inline uint32_t oneBits(x16::R a) {
  if constexpr (sizeof(U) == 1)
    return x16::bits(a);
  else
    return x16::bits(lanes::packMasks16(a, a)) & 0xFFu;
}

// Delimiters of the n elements at p (0 < n < kUnit): two loads that cover
// them exactly, their element bits joined.
template <class U>
[[gnu::always_inline]] inline uint32_t shortBits(const U* p, int32_t n, lanes::Reg value, U delimiter) {
  using Byte = unsigned char;
  const Byte* b = reinterpret_cast<const Byte*>(p);
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
  const uint32_t un = static_cast<uint32_t>(n);
  if constexpr (sizeof(U) == 2) {
    // A block or more of 16-bit elements: two blocks, packed.
    if (bytes >= lanes::kBytes) {
      const lanes::Reg lo = lanes::equalLanes(p, value), hi = lanes::equalLanes(p + n - lanes::kBlock<U>, value);
      return x16::joinPair<lanes::kBlock<U>>(lanes::packedOrder(lanes::bits(lanes::pack16(lo, hi))), un);
    }
  }
  const x16::R v = x16::splat<U>(delimiter);
  if (lanes::kBytes > 16 && bytes >= 16) {
    const x16::R lo = x16::eq<U>(x16::load(b), v), hi = x16::eq<U>(x16::load(b + bytes - 16), v);
    return x16::joinPair<16 / sizeof(U)>(pairBits<U>(lo, hi), un);
  }
  if (bytes >= 8)
    return x16::joinPair<8 / sizeof(U)>(oneBits<U>(x16::eq<U>(x16::load8PairInt(b, b + bytes - 8), v)), un);
  if (bytes >= 4)
    return x16::joinPair<4 / sizeof(U)>(oneBits<U>(x16::eq<U>(x16::load4Pair(b, b + bytes - 4), v)), un);
  // One to three elements: the first, the middle and the last one (the
  // same element more than once below three), without a branch.
  const int32_t mid = n / 2, last = n - 1;
  return static_cast<uint32_t>(lanes::loadUnit<U>(p) == delimiter) |
         static_cast<uint32_t>(lanes::loadUnit<U>(p + mid) == delimiter) << mid |
         static_cast<uint32_t>(lanes::loadUnit<U>(p + last) == delimiter) << last;
}

// Delimiters of the kWindow elements at p.
template <class U>
[[gnu::always_inline]] inline Mask windowBits(const U* p, lanes::Reg value) {
  Mask m = 0;
#pragma GCC unroll 4
  for (int32_t k = 0; k < kWindow; k += kUnit) m |= static_cast<Mask>(unitBits(p + k, value)) << k;
  return m;
}

// Delimiters of a source of n elements (0 < n < kWindow): whole units from
// the start and one that ends at the end, or the short loads below a unit.
template <class U>
[[gnu::always_inline]] inline Mask sourceBits(const U* p, int32_t n, lanes::Reg value, U delimiter) {
  if (n < kUnit) return shortBits(p, n, value, delimiter);
  Mask m = 0;
  int32_t k = 0;
  for (; k + kUnit <= n; k += kUnit) m |= static_cast<Mask>(unitBits(p + k, value)) << k;
  if (k < n) m |= static_cast<Mask>(unitBits(p + n - kUnit, value)) << (n - kUnit);
  return m;
}

}  // namespace split_detail

template <class U>
class PieceFinder {
  using Mask = split_detail::Mask;
  static constexpr int32_t kWindow = split_detail::kWindow;
  static constexpr bool kFirstOutOfLine = lanes::kWide && sizeof(void*) == 8;
  static constexpr bool kMoveOutOfLine = !(lanes::kWide && sizeof(void*) == 4 && sizeof(U) == 2);

 public:
  // The whole of a short source is the first and only window. The
  // constructor is out of line in v2 on 64-bit targets, where the piece
  // loop then keeps more of its state in registers, and inline elsewhere
  // (both measured).
  [[gnu::noinline]] PieceFinder(const U* src, int32_t len, U delimiter)
    requires(kFirstOutOfLine)
      : src_(src), len_(len), delimiter_(delimiter) {
    firstWindow();
  }
  [[gnu::always_inline]] PieceFinder(const U* src, int32_t len, U delimiter)
    requires(!kFirstOutOfLine)
      : src_(src), len_(len), delimiter_(delimiter) {
    firstWindow();
  }

  [[gnu::always_inline]] int32_t next() {
    // (An empty mask is the rarer case where the move is inline.)
    while (kMoveOutOfLine ? mask_ == 0 : __builtin_expect(mask_ == 0, 0)) {
      if (end_ == len_) return len_;
      const int32_t long_ = kMoveOutOfLine ? moveOnOutOfLine() : moveOn();
      if (long_ >= 0) return long_;
    }
    const int32_t bit = static_cast<int32_t>(std::countr_zero(mask_));
    mask_ &= mask_ - 1;
    return at_ + bit;
  }

 private:
  [[gnu::always_inline]] void firstWindow() {
    if (len_ != 0 && len_ < kWindow) {
      mask_ = split_detail::sourceBits(src_, len_, lanes::splat<U>(delimiter_), delimiter_);
      end_ = len_;
    }
  }

  // The window moves to the elements behind it; returns the index of a
  // delimiter found by the search for a long piece, or -1. Out of line
  // (the piece loop stays small), except in v2's 16-bit split on 32-bit
  // targets (both measured).
  [[gnu::noinline]] int32_t moveOnOutOfLine() { return moveOn(); }
  [[gnu::always_inline]] int32_t moveOn() {
    using namespace split_detail;
    const lanes::Reg value = lanes::splat<U>(delimiter_);
    const int32_t from = end_;
    at_ = from;
    if (len_ - from >= kWindow) {
      end_ = from + kWindow;
      mask_ = windowBits(src_ + from, value);
      if (mask_ == 0 && len_ - end_ >= kWindow) {
        const int32_t rest = end_;
        const int32_t i = findCharForward(src_ + rest, len_ - rest, delimiter_);
        if (i < 0) {
          end_ = len_;
          return len_;
        }
        // The window starts again behind the delimiter found.
        at_ = end_ = rest + i + 1;
        return rest + i;
      }
    } else {
      // The last kWindow elements (the source has at least that many: a
      // shorter one was the first window), past those already covered.
      end_ = len_;
      mask_ = windowBits(src_ + len_ - kWindow, value) >> (kWindow - (len_ - from));
    }
    return -1;
  }

  const U* src_;
  int32_t len_;
  U delimiter_;
  int32_t at_ = 0;   // the window: elements [at_, end_) of the source
  int32_t end_ = 0;
  Mask mask_ = 0;    // delimiters of the window not yet returned, bit k for element at_ + k
};

}  // namespace nuq::NUQ_VARIANT
