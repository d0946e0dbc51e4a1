// Case-insensitive comparison kernel of the vector classes (v2 and s4, one
// source over the lane vocabulary).
//
// Assumptions: lane compares, adds and byte masks of the class's blocks,
// and the 16-byte registers of the short paths; the caller has tested the
// pointers and a length of 0 or more. 16-bit strings may start at odd
// addresses.
//
// Core algorithm: a unit pair is an event when its units differ after the
// Latin folding (u - 'A' <= 25, unsigned, the whole unit, gains 0x20),
// found lane-wise without folding: x and y fold equal exactly when x == y or
// they are one letter in its two cases. Every pair that differs under the
// table folding is an event too: the table agrees with the Latin folding on
// units below 0x80, leaves equal units equal, and a unit of 0x80 or more,
// which the Latin folding leaves as it is, can never meet a unit below 0x80
// or a different one of its own range without an event. Events are looked
// at in ascending order, each by the plain fold, fold(first[i]) -
// fold(second[i]): the first one that is not 0 is the result, computed
// exactly as the plain loop computes it; under the Latin folding that is the
// first event. The walk of the compare family (compare/compare_walk.h) runs
// the load classes with this classifier, its lanes as wide as the units.
// Everything a case-insensitive export runs is inlined into it: a call
// from inside the vector code could leave the upper halves of the 256-bit
// registers in use on return (the compiler keeps a register live across a
// call it knows, and then omits vzeroupper), which slows down SSE code of
// the caller.
#include <cstddef>
#include <cstdint>

#include "compare/compare_ignore_case.h"
#include "compare/compare_walk.h"

namespace nuq::NUQ_VARIANT {
namespace {

// fold(x) == fold(y) exactly when x == y, or when x and y are one letter in
// its two cases: x ^ y is the case distance and x with that bit set is a
// small letter (the whole unit tested). The letter test adds 0x80 - 'a'
// (0x8000 - 'a' for 16-bit lanes) so that the small letters land on the 26
// lowest signed values, where one signed compare finds them.
template <class U>
struct FoldLanes {
  static constexpr U kSignBit = static_cast<U>(U(1) << (8 * sizeof(U) - 1));
  static constexpr U kCaseBit = static_cast<U>(kLatinCaseDistance);
  static constexpr U kToLowest = static_cast<U>(kSignBit - 'a');              // 'a' + this: the lowest value
  static constexpr U kLettersEnd = static_cast<U>(kSignBit + kLatinLetters);  // signed: below it, a letter
};

// A unit value in every lane of a 32-bit word, to splat from a general
// register: loaded as a constant, a splat would need the module's data
// address, which 32-bit code sets up by a call on every entry to an export.
template <class U>
NUQ_LANE uint32_t splatWord(U value) {
  uint32_t word = static_cast<uint32_t>(value) * (sizeof(U) == 1 ? 0x01010101u : 0x00010001u);
  asm("" : "+r"(word));  // keeps the compiler from turning it into a constant again
  return word;
}

// The folded difference; the answer is fold(first[i]) - fold(second[i]) at
// the first unit where it is not 0, else 0.
template <class U, CaseFold F>
struct FoldedDifference {
  const U* first;
  const U* second;

  static constexpr std::size_t kLaneBytes = sizeof(U);
  static constexpr bool kFirstEventSettles = F == CaseFold::Latin;  // an event is a difference
  static constexpr bool kAnyEvent = false;
  static constexpr bool kTinyFirst = false;
  static constexpr bool kWords = false;
  static constexpr bool kJoinHalves = true;
  static constexpr int32_t kGoOn = 0;

  NUQ_LANE static FoldedDifference of(const U* a, const U* b, int32_t) { return {a, b}; }

  template <class R>
  NUQ_LANE R agree(R x, R y) const {
    using L = FoldLanes<U>;
    const R caseBit = lanes::splat32In<R>(splatWord(L::kCaseBit));
    const R small = lanes::or_(x, caseBit);
    const R letter = lanes::gt<U>(lanes::splat32In<R>(splatWord(L::kLettersEnd)),
                                  lanes::add<U>(small, lanes::splat32In<R>(splatWord(L::kToLowest))));
    const R partner = lanes::eq<U>(lanes::xor_(x, y), caseBit);
    return lanes::or_(lanes::eq<U>(x, y), lanes::and_(letter, partner));
  }
  NUQ_LANE int32_t look(std::size_t i) const {
    return foldUnit<F>(lanes::loadUnit<U>(first + i)) - foldUnit<F>(lanes::loadUnit<U>(second + i));
  }
  NUQ_LANE int32_t event(std::size_t i) const { return look(i); }
  NUQ_LANE int32_t end() const { return 0; }
};

}  // namespace

// The entry is the kernel that the family header declares: defined without
// `inline`, since other units call it through that declaration (an explicit
// instantiation below), and inlined into the frame, which the build compiles
// after this file in one unit. GCC warns that a function not declared inline
// might not be inlinable; here its body is always visible.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

template <class U, CaseFold F>
[[gnu::always_inline]] int32_t compareIgnoreCase(const U* first, const U* second, int32_t len) {
  return compare_walk::walkThen<FoldedDifference<U, F>>(first, second, len, compare_walk::Answer{});
}

template <class U, CaseFold F, class Finish>
[[gnu::always_inline]] inline NuqStatus compareIgnoreCaseThen(const U* first, const U* second, int32_t len,
                                                             Finish finish) {
  return compare_walk::walkThen<FoldedDifference<U, F>>(first, second, len, finish);
}

#pragma GCC diagnostic pop

template int32_t compareIgnoreCase<uint8_t, CaseFold::Latin>(const uint8_t*, const uint8_t*, int32_t);
template int32_t compareIgnoreCase<uint16_t, CaseFold::Latin>(const uint16_t*, const uint16_t*, int32_t);
template int32_t compareIgnoreCase<uint16_t, CaseFold::Table>(const uint16_t*, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
