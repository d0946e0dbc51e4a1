// The step ladder of the vector kernels that move a range upwards while
// mapping it lane by lane (the replacement; the in-place trim's move of the
// kept part, whose map is the identity): ascending steps of four blocks,
// then single blocks, then 16 (where a block is wider), 8 and 4 bytes by
// the bits of what is left, then the last 0 to 3 bytes.
//
// Each step loads all its bytes before it stores any, and no step goes
// back over bytes already done, so every destination byte is written once
// and, with the destination at or below an overlapping source, a store
// reaches only source bytes that are already loaded: the result is that
// of an ascending element-by-element pass. Nothing outside the two ranges
// is read or written.
//
// A Step maps the lanes of one register in two forms, and moves the last
// 0 to 3 bytes itself (where the kernels differ: a plain move of 2 and 1
// bytes, or elements one by one):
//   lanes::Reg block(lanes::Reg v) const;       // a whole block
//   lanes::x16::R part(lanes::x16::R v) const;  // 16, 8 or 4 bytes, in the low lanes
//   void rest(const Byte* s, Byte* d, std::size_t n) const;  // n < 4
// The part form is used only on the steps below one block, so a short
// range (fewer than lanes::kBytes bytes) needs no register wider than 16
// bytes: a Step for short ranges alone may leave block() undefined.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/lanes.h"

namespace nuq::NUQ_VARIANT::ladder {

using Byte = unsigned char;

// The identity: a plain move.
struct Copy {
  NUQ_LANE lanes::Reg block(lanes::Reg v) const { return v; }
  NUQ_LANE lanes::x16::R part(lanes::x16::R v) const { return v; }
  NUQ_LANE void rest(const Byte* s, Byte* d, std::size_t n) const {
    if (n & 2) {
      lanes::storeUnit<uint16_t>(d, lanes::loadUnit<uint16_t>(s));
      s += 2;
      d += 2;
    }
    if (n & 1) *d = *s;
  }
};

// The steps below one block: n < lanes::kBytes.
template <class Step>
NUQ_LANE void moveShort(const Byte* s, Byte* d, std::size_t n, const Step& step) {
  namespace x = lanes::x16;
  if constexpr (lanes::kBytes > 16) {
    if (n & 16) {
      x::store(d, step.part(x::load(s)));
      s += 16;
      d += 16;
    }
  }
  if (n & 8) {
    x::store8(d, step.part(x::load8(s)));
    s += 8;
    d += 8;
  }
  if (n & 4) {
    lanes::storeUnit<uint32_t>(d, x::low32(step.part(x::fromLow32(lanes::loadUnit<uint32_t>(s)))));
    s += 4;
    d += 4;
  }
  step.rest(s, d, n & 3);
}

// The whole ladder, any n.
template <class Step>
NUQ_LANE void move(const Byte* s, Byte* d, std::size_t n, const Step& step) {
  constexpr std::size_t kB = lanes::kBytes;
  // Four loads before four stores: the stores reach at most the bytes just
  // loaded, never the ones the next pass loads.
  for (; n >= 4 * kB; s += 4 * kB, d += 4 * kB, n -= 4 * kB) {
    const lanes::Reg a = lanes::load(s);
    const lanes::Reg b = lanes::load(s + kB);
    const lanes::Reg c = lanes::load(s + 2 * kB);
    const lanes::Reg e = lanes::load(s + 3 * kB);
    lanes::store(d, step.block(a));
    lanes::store(d + kB, step.block(b));
    lanes::store(d + 2 * kB, step.block(c));
    lanes::store(d + 3 * kB, step.block(e));
  }
  for (; n >= kB; s += kB, d += kB, n -= kB) lanes::store(d, step.block(lanes::load(s)));
  moveShort(s, d, n, step);
}

}  // namespace nuq::NUQ_VARIANT::ladder
