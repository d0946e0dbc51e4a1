// Building blocks of the vector case kernels, over the lane vocabulary (one
// source for every vector class): the basic Latin letters lane-wise (the
// whole unit tested, as in latin_letters.h) on a block or on a 16-byte
// register of the short paths, the short copy that covers a string of up to
// 64 bytes with overlapping loads, and the rule by which a mapping into a
// copy may go block by block. Included only by the *_vec.cpp case kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "case/latin_letters.h"
#include "frame/lanes.h"

namespace nuq::NUQ_VARIANT {

using lanes::Bits;
using lanes::kBytes;
using lanes::Reg;

// The mask of a whole block: one bit per byte.
inline constexpr Bits kWholeBlock = static_cast<Bits>((uint64_t{1} << kBytes) - 1);

// The few lane operations of the case kernels, on a block (lanes::) or on a
// 16-byte register of the short paths (lanes::x16::); on a 128-bit class the
// two are one type, and the block's forms serve both.
template <class V>
inline constexpr bool kIsBlock = std::is_same_v<V, Reg>;

template <class V, class U>
[[gnu::always_inline]] inline V splatIn(U u) {
  if constexpr (kIsBlock<V>)
    return lanes::splat<U>(u);
  else
    return lanes::x16::splat<U>(u);
}

// All ones in every lane whose unit lies in [first, first + 26): the
// unsigned minimum against 25 keeps u - first exactly when it is in range.
template <class U, class V>
[[gnu::always_inline]] inline V letterLanes(V v, uint32_t first) {
  const V top = splatIn<V>(static_cast<U>(kLatinLetters - 1));
  if constexpr (kIsBlock<V>) {
    const V off = lanes::sub<U>(v, lanes::splat<U>(static_cast<U>(first)));
    return lanes::eq<U>(lanes::minU<U>(off, top), off);
  } else {
    namespace x = lanes::x16;
    const V off = x::sub<U>(v, x::splat<U>(static_cast<U>(first)));
    return x::eq<U>(x::minU<U>(off, top), off);
  }
}

// The letters of either case differ only in the case-distance bit, so
// flipping it in the selected lanes maps them either way.
template <class U, class V>
[[gnu::always_inline]] inline V flipCase(V v, V sel) {
  const V bit = splatIn<V>(static_cast<U>(kLatinCaseDistance));
  if constexpr (kIsBlock<V>)
    return lanes::xor_(v, lanes::and_(sel, bit));
  else
    return lanes::x16::xor_(v, lanes::x16::and_(sel, bit));
}

template <class V>
[[gnu::always_inline]] inline Bits bitsOf(V v) {
  if constexpr (kIsBlock<V>)
    return lanes::bits(v);
  else
    return lanes::x16::bits(v);
}

// The Latin mapping whose letters start at `first`, on every lane of a
// register, or on the units packed in a 32-bit word, for strings of a few
// bytes: no vector constants to build. In the word each unit's top bit is
// set aside; below it, adding per-unit constants sets the top bit of the
// units from `first` on and of those past the last letter, without a carry
// into the next unit. A letter has the first and neither of the others.
template <class U, class V>
[[gnu::always_inline]] inline V mapLetters(V v, uint32_t first) {
  if constexpr (std::is_same_v<V, uint32_t>) {
    constexpr uint32_t kTop = sizeof(U) == 1 ? 0x80808080u : 0x80008000u;
    constexpr uint32_t kOnes = sizeof(U) == 1 ? 0x01010101u : 0x00010001u;
    const uint32_t low = v & ~kTop;  // each unit without its top bit
    const uint32_t fromFirst = low + ((kTop / kOnes) - first) * kOnes;
    const uint32_t pastLast = low + ((kTop / kOnes) - 1 - (first + kLatinLetters - 1)) * kOnes;
    const uint32_t letters = fromFirst & ~pastLast & ~v & kTop;
    return v ^ (letters >> (8 * sizeof(U) - 1 - 5));  // the top bit onto the case bit
  } else {
    return flipCase<U>(v, letterLanes<U>(v, first));
  }
}

// A copy pass reads source unit i just before it writes destination unit i,
// going up. Going a block at a time (all loads of a block before its
// stores) gives the same result unless a store of the block lands on a
// source unit of the same block that is still to be read, which happens only
// for a destination 1 to kBytes - 1 bytes above the source. A last block
// that ends at the end and so re-reads units already done is right only
// where those reads see the source as it was: separate buffers, or the
// string mapped in place (the mappings are idempotent, and the units
// rewritten get the value they already hold).
struct BlockOverlap {
  bool blocks;     // whole blocks may go at once
  bool lastBlock;  // the tail may be a block that ends at the end
};

template <class U>
inline BlockOverlap blockOverlap(const U* src, const U* dst, int32_t len) {
  const std::uintptr_t s = reinterpret_cast<std::uintptr_t>(src);
  const std::uintptr_t d = reinterpret_cast<std::uintptr_t>(dst);
  const std::uintptr_t bytes = static_cast<std::uintptr_t>(len) * sizeof(U);
  const std::uintptr_t distance = d > s ? d - s : s - d;
  return {d <= s || distance >= kBytes, distance == 0 || distance >= bytes};
}

// A short copy may load the whole source before it stores anything unless
// the destination starts 1 byte to bytes - 1 bytes above the source: then
// the plain pass reads units it has already written. (A destination equal
// to the source or below it gets what separate buffers get.)
template <class U>
inline bool shortCopyMayLoadFirst(const U* src, const U* dst, std::uintptr_t bytes) {
  const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(dst) - reinterpret_cast<std::uintptr_t>(src);
  return k - 1 >= bytes - 1;
}

// A span of H bytes as H / kBytes blocks: the first H bytes of a string of
// H to 2H bytes, or its last H bytes.
template <std::size_t H>
struct Span {
  static constexpr int kBlocks = static_cast<int>(H / kBytes);
  static_assert(H % kBytes == 0 && kBlocks >= 1);
  Reg v[kBlocks];

  [[gnu::always_inline]] static Span load(const unsigned char* p) {
    Span s;
#pragma GCC unroll 8
    for (int j = 0; j < kBlocks; ++j) s.v[j] = lanes::load(p + j * kBytes);
    return s;
  }
  // Each block mapped just before its store, so that the mapped blocks need
  // no registers of their own (eight in all on the 32-bit targets).
  template <class Map>
  [[gnu::always_inline]] void storeMapped(unsigned char* p, Map m) const {
#pragma GCC unroll 8
    for (int j = 0; j < kBlocks; ++j) lanes::store(p + j * kBytes, m(v[j]));
  }
  [[gnu::always_inline]] Reg any() const {
    Reg r = v[0];
#pragma GCC unroll 8
    for (int j = 1; j < kBlocks; ++j) r = lanes::or_(r, v[j]);
    return r;
  }
};

// Maps the string of H + 1 to 2H bytes (H at least a block) from s to d: the
// first and the last H bytes loaded, both before any store, and stored
// after, the bytes of the overlap twice with the same value. When accept(v),
// on the loaded units (all loads' OR), says no, nothing is written and the
// answer is false.
template <std::size_t H, class Map, class Accept>
[[gnu::always_inline]] inline bool mapTwoSpans(const unsigned char* s, unsigned char* d, std::uintptr_t bytes,
                                               Map map, Accept accept) {
  const Span<H> a = Span<H>::load(s), b = Span<H>::load(s + bytes - H);
  if (!accept(lanes::or_(a.any(), b.any()))) return false;
  a.storeMapped(d, map);
  b.storeMapped(d + bytes - H, map);
  return true;
}

// Maps the string of 1 to 64 bytes from src to dst with loads that cover
// exactly [src, src + bytes), overlapping in the middle: the first and the
// last 32 bytes for 33 to 64 bytes (as blocks), two 16-byte loads for 17 to
// 32, two 8-byte ones (the halves of one register) for 8 to 16, two 4-byte
// ones for 4 to 7, and below that the first, middle and last byte, or the
// one 16-bit unit; the last two classes in general registers (packed in
// 32-bit words). All loads come before the first store; the stores cover
// exactly [dst, dst + bytes), the units of the overlap twice with the same
// value. map(v) maps the lanes of a register or the units of a 32-bit
// word. When accept(v), on the loaded units (the loads' OR), says no,
// nothing is written and the answer is false.
template <class U, class Map, class Accept>
[[gnu::always_inline]] inline bool mapShortCopy(const U* src, U* dst, std::uintptr_t bytes, Map map,
                                                Accept accept) {
  namespace x = lanes::x16;
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  auto* d = reinterpret_cast<unsigned char*>(dst);
  if (bytes <= 16) {
    if (bytes >= 8) {
      x::R v = x::load8Pair(s, s + bytes - 8);
      if (!accept(v)) return false;
      v = map(v);
      x::store8(d, v);
      x::store8High(d + bytes - 8, v);
    } else if (bytes >= 4) {
      const uint32_t lo = lanes::loadUnit<uint32_t>(s), hi = lanes::loadUnit<uint32_t>(s + bytes - 4);
      if (!accept(lo | hi)) return false;
      const uint32_t mlo = map(lo), mhi = map(hi);
      lanes::storeUnit<uint32_t>(d, mlo);
      lanes::storeUnit<uint32_t>(d + bytes - 4, mhi);
    } else if constexpr (sizeof(U) == 1) {  // 1 to 3 bytes
      if (bytes == 1) {  // the commonest of them, alone
        const uint32_t w = s[0];
        if (!accept(w)) return false;
        d[0] = static_cast<unsigned char>(map(w));
        return true;
      }
      const std::uintptr_t mid = bytes >> 1;
      const uint32_t w = s[0] | s[mid] << 8 | s[bytes - 1] << 16;
      if (!accept(w)) return false;
      const uint32_t r = map(w);
      d[0] = static_cast<unsigned char>(r);
      d[mid] = static_cast<unsigned char>(r >> 8);
      d[bytes - 1] = static_cast<unsigned char>(r >> 16);
    } else {  // one 16-bit unit
      const uint32_t w = lanes::loadUnit<uint16_t>(s);
      if (!accept(w)) return false;
      lanes::storeUnit<uint16_t>(d, static_cast<uint16_t>(map(w)));
    }
  } else if (bytes <= 32) {
    x::R a = x::load(s), b = x::load(s + bytes - 16);
    if (!accept(x::or_(a, b))) return false;
    a = map(a);
    b = map(b);
    x::store(d, a);
    x::store(d + bytes - 16, b);
  } else {
    return mapTwoSpans<32>(s, d, bytes, map, accept);
  }
  return true;
}

}  // namespace nuq::NUQ_VARIANT
