// Lowest differing index of two strings, the scan behind Compare and Equal,
// vector classes (v2 and s4, one source over the lane vocabulary).
//
// Assumptions: byte compares and byte masks of the class's blocks, and the
// 16-byte registers of the short paths; the caller has tested the pointers
// and a length of 0 or more. 16-bit strings may start at odd addresses:
// every load but those of the first string's aligned passes is unaligned.
//
// Core algorithm: both strings are seen as bytes. Two elements differ
// exactly when one of their bytes does, and the lowest differing byte lies
// in the lowest differing element, so the answer is the offset of the first
// differing byte divided by the element size. The walk of the compare
// family (compare/compare_walk.h) runs the load classes; this file gives it
// the classifiers: lanes agree where their bytes are equal, words of 4 and 8
// bytes differ where their XOR is not 0, and the first event is the answer,
// given as what each export needs: the index (the kernel entry), the
// difference of the two elements there (Compare, which loads them where the
// walk finds them) or only whether there is one (Equal, which then works
// out no position). Up to 2P bytes everything inlines into the exports.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "compare/compare.h"
#include "compare/compare_walk.h"

namespace nuq::NUQ_VARIANT {
namespace {

// Plain inequality of bytes; the answer is a unit index, len where none
// differs.
template <class U>
struct UnequalBytes {
  const U* a;
  const U* b;
  int32_t len;

  static constexpr std::size_t kLaneBytes = 1;
  static constexpr bool kFirstEventSettles = true;
  static constexpr bool kAnyEvent = false;
  static constexpr bool kTinyFirst = true;
  static constexpr bool kWords = true;
  static constexpr bool kJoinHalves = false;
  static constexpr int32_t kGoOn = -1;  // never an index

  NUQ_LANE static UnequalBytes of(const U* a, const U* b, int32_t len) { return {a, b, len}; }

  template <class R>
  NUQ_LANE R agree(R x, R y) const {
    return lanes::eq<uint8_t>(x, y);
  }
  template <class W>
  NUQ_LANE W differWord(W x, W y) const {
    return x ^ y;
  }
  NUQ_LANE int32_t event(std::size_t unit) const { return static_cast<int32_t>(unit); }
  NUQ_LANE int32_t look(int32_t i) const {
    return lanes::loadUnit<U>(a + i) != lanes::loadUnit<U>(b + i) ? i : kGoOn;
  }
  NUQ_LANE int32_t end() const { return len; }
};

// Equality alone: the answer is 1 where no byte differs, else 0 (no index
// to work out).
template <class U>
struct EqualBytes : UnequalBytes<U> {
  static constexpr int32_t kGoOn = -1;
  static constexpr bool kAnyEvent = true;

  NUQ_LANE static EqualBytes of(const U* a, const U* b, int32_t len) { return {{a, b, len}}; }
  NUQ_LANE int32_t event(std::size_t) const { return 0; }
  NUQ_LANE int32_t look(int32_t i) const { return UnequalBytes<U>::look(i) == kGoOn ? kGoOn : 0; }
  NUQ_LANE int32_t end() const { return 1; }
};

// The ordered answer: the difference of the first differing elements, 0
// where none differs (the elements are loaded where the walk finds them).
template <class U>
struct DifferenceOfUnits : UnequalBytes<U> {
  static constexpr int32_t kGoOn = INT32_MIN;  // never a difference of two units

  NUQ_LANE static DifferenceOfUnits of(const U* a, const U* b, int32_t len) { return {{a, b, len}}; }
  NUQ_LANE int32_t event(std::size_t unit) const {
    // Both widen to int as unsigned values: never sign-extended.
    return int32_t{lanes::loadUnit<U>(this->a + unit)} - int32_t{lanes::loadUnit<U>(this->b + unit)};
  }
  NUQ_LANE int32_t look(int32_t i) const {
    return UnequalBytes<U>::look(i) == UnequalBytes<U>::kGoOn ? kGoOn : event(static_cast<std::size_t>(i));
  }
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

template <class U>
[[gnu::always_inline]] int32_t lowestDifference(const U* a, const U* b, int32_t len) {
  return compare_walk::walkThen<UnequalBytes<U>>(a, b, len, compare_walk::Answer{});
}

template <class U, class Finish>
[[gnu::always_inline]] inline NuqStatus orderThen(const U* a, const U* b, int32_t len, Finish finish) {
  return compare_walk::walkThen<DifferenceOfUnits<U>>(a, b, len, finish);
}

template <class U, class Finish>
[[gnu::always_inline]] inline NuqStatus equalThen(const U* a, const U* b, int32_t len, Finish finish) {
  return compare_walk::walkThen<EqualBytes<U>>(a, b, len, finish);
}

#pragma GCC diagnostic pop

template int32_t lowestDifference<uint8_t>(const uint8_t*, const uint8_t*, int32_t);
template int32_t lowestDifference<uint16_t>(const uint16_t*, const uint16_t*, int32_t);

}  // namespace nuq::NUQ_VARIANT
