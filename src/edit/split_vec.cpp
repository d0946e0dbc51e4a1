// Split kernel of the vector classes (v2 with 32-byte blocks, s4 with
// 16-byte ones), over the lane vocabulary: the delimiters of the source,
// one after the other.
//
// Assumptions: the class's block compares of 8-bit and 16-bit lanes and
// byte masks (vpmovmskb, pmovmskb), the same on 16, 8 and 4 bytes, a bit
// scan (tzcnt on v2, bsf on s4). A 16-bit string may start at an odd
// address: every load is unaligned and starts on an element.
//
// Core algorithm: the finder keeps a window of up to one block and
// the mask of the delimiters in it that it has not yet returned (one bit
// per 8-bit element, the low bit of each 16-bit one). A call takes the
// lowest bit and clears it, so the pieces of a window cost a bit scan each
// and no load; the next piece's search does not wait on the last one's
// copy or length. An empty mask moves the window on:
//  - A block or more left: the block that follows. Where that block holds
//    no delimiter either and a further block is left, the piece is long:
//    the single-element search takes the rest, and the window starts again
//    behind the delimiter it finds.
//  - Fewer left: the source's last block, which ends exactly at the end,
//    its mask shifted down past the bytes already covered.
//  - A source shorter than a block is one window from the start: two
//    loads of 16 (v2), 8 or 4 bytes that cover it exactly, the first from the
//    start and the second ending at the end, their masks combined; one to
//    three elements compared one by one.
// No load reaches outside [src, src + len).
#include <cstddef>
#include <cstdint>

#include "edit/split.h"
#include "frame/lanes.h"
#include "search/find_char.h"

namespace nuq::NUQ_VARIANT {
namespace split_detail {

using Byte = unsigned char;
namespace x16 = lanes::x16;

// The mask bits that stand for elements: every bit for 8-bit elements,
// the low bit of each pair for 16-bit ones.
template <class U>
inline constexpr uint32_t kElementBits = sizeof(U) == 1 ? 0xFFFFFFFFu : 0x55555555u;

// Lanes of the N-byte load at p (N = 16, 8 or 4) equal to the value, one
// mask bit per byte, the bits beyond N clear.
template <class U, std::size_t N>
inline uint32_t equalBytes(const Byte* p, x16::R value) {
  x16::R v;
  if constexpr (N == 16)
    v = x16::load(p);
  else if constexpr (N == 8)
    v = x16::load8(p);
  else
    v = x16::fromLow32(lanes::loadUnit<uint32_t>(p));
  const uint32_t m = x16::bits(x16::eq<U>(v, value));
  return N == 16 ? m : m & ((1u << N) - 1);
}

// Mask of the n bytes at p (N <= n <= 2N): the load from p and the one
// ending at p + n, the second's bits moved up to where its bytes lie.
template <class U, std::size_t N>
inline uint32_t coveringMask(const Byte* p, std::size_t n, x16::R value) {
  return equalBytes<U, N>(p, value) | equalBytes<U, N>(p + n - N, value) << (n - N);
}

template <class U>
inline uint32_t blockMask(const Byte* p, lanes::Reg value) {
  return static_cast<uint32_t>(lanes::bits(lanes::equalLanes(reinterpret_cast<const U*>(p), value)));
}

}  // namespace split_detail

template <class U>
class PieceFinder {
  using Byte = split_detail::Byte;

 public:
  PieceFinder(const U* src, int32_t len, U delimiter)
      : src_(src),
        len_(len),
        delimiter_(delimiter),
        value_(lanes::splat<U>(delimiter)),
        total_(static_cast<std::size_t>(len) * sizeof(U)) {
    if (total_ != 0 && total_ < lanes::kBytes) {
      // The whole source is the first and only window.
      mask_ = shortMask() & split_detail::kElementBits<U>;
      end_ = total_;
    }
  }

  int32_t next() {
    while (mask_ == 0) {
      if (end_ == total_) return len_;
      if (int32_t long_ = moveOn(); long_ >= 0) return long_;
    }
    const uint32_t bit = static_cast<uint32_t>(__builtin_ctz(mask_));
    mask_ &= mask_ - 1;
    return static_cast<int32_t>((at_ + bit) / sizeof(U));
  }

 private:
  const Byte* bytes() const { return reinterpret_cast<const Byte*>(src_); }

  // Delimiters of a source shorter than one block.
  uint32_t shortMask() const {
    using namespace split_detail;
    const x16::R half = lanes::low16(value_);
    const std::size_t n = total_;
    if (lanes::kBytes > 16 && n >= 16) return coveringMask<U, 16>(bytes(), n, half);
    if (n >= 8) return coveringMask<U, 8>(bytes(), n, half);
    if (n >= 4) return coveringMask<U, 4>(bytes(), n, half);
    // One to three elements: the first, the middle and the last one (the
    // same element more than once below three), without a branch.
    const int32_t mid = len_ / 2, last = len_ - 1;
    return static_cast<uint32_t>(lanes::loadUnit<U>(src_) == delimiter_) |
           static_cast<uint32_t>(lanes::loadUnit<U>(src_ + mid) == delimiter_) << (mid * sizeof(U)) |
           static_cast<uint32_t>(lanes::loadUnit<U>(src_ + last) == delimiter_) << (last * sizeof(U));
  }

  // The window moves to the bytes behind it; returns the index of a
  // delimiter found by the search for a long piece, or -1.
  int32_t moveOn() {
    using namespace split_detail;
    const std::size_t from = end_;
    if (total_ - from >= lanes::kBytes) {
      at_ = from;
      end_ = from + lanes::kBytes;
      mask_ = blockMask<U>(bytes() + from, value_) & kElementBits<U>;
      if (mask_ == 0 && total_ - end_ >= lanes::kBytes) {
        const int32_t rest = static_cast<int32_t>(end_ / sizeof(U));
        const int32_t i = findCharForward(src_ + rest, len_ - rest, delimiter_);
        if (i < 0) {
          end_ = total_;
          return len_;
        }
        // The window starts again behind the delimiter found.
        at_ = end_ = static_cast<std::size_t>(rest + i + 1) * sizeof(U);
        return rest + i;
      }
    } else {
      const std::size_t left = total_ - from;
      at_ = from;
      end_ = total_;
      mask_ = (blockMask<U>(bytes() + total_ - lanes::kBytes, value_) >> (lanes::kBytes - left)) & kElementBits<U>;
    }
    return -1;
  }

  const U* src_;
  int32_t len_;
  U delimiter_;
  lanes::Reg value_;
  std::size_t total_;    // source bytes
  std::size_t at_ = 0;   // the window: bytes [at_, end_) of the source
  std::size_t end_ = 0;
  uint32_t mask_ = 0;    // delimiters of the window not yet returned, bit k for byte at_ + k
};

}  // namespace nuq::NUQ_VARIANT
