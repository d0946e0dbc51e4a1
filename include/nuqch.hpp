// nuqch.hpp: a C++20 layer over the nuqch C interface (nuqch.h).
//
// Header only. Every function here calls at most one export of the module
// the program links, allocates nothing, throws nothing and keeps no state;
// the header compiles with -fno-exceptions -fno-rtti. (The one allocation is
// the std::string that std::error_category::message returns by its
// interface; nuqch::message gives the same text without it.)
//
// Strings. An input is anything that converts to std::string_view,
// std::span<const std::uint8_t> or std::span<const char> (8-bit units), or
// to std::u16string_view or std::span<const char16_t> (16-bit units). What converts to a string view is
// taken as one, so a literal's terminator is not part of the string (and a
// plain array is read up to its first zero, as std::string_view reads it; wrap
// it in std::span to pass every element). A destination or an in-place string
// is anything that converts to std::span<std::uint8_t>, std::span<char> or
// std::span<char16_t>: a span, an array, a std::string. All strings of one
// call have the same unit width. An empty string may have no data (a default
// std::span or std::string_view); the layer passes the library a valid
// address for it.
//
// Results. A function with one value returns result<T>: the value, or a
// std::error_code. Copy forms and in-place forms return the written part of
// their destination or string as a span. Errors are
//   - the library's negative statuses, in category() (status::null_pointer,
//     status::bad_size, status::bad_length); every one of them compares
//     equal to std::errc::invalid_argument;
//   - status::bad_length also for any size or position above INT32_MAX, the
//     largest length the library takes: it is refused before anything is
//     read or written, never cut to fit;
//   - std::errc::no_buffer_space when a destination (or an in-place insert's
//     buffer) is smaller than what the call may write, refused before
//     anything is read or written;
//   - std::errc::invalid_argument when the two parallel arrays of a string
//     set differ in size.
// The layer checks sizes first, then destinations, then calls the library,
// which tests its own arguments; what it writes before a bad string-set
// entry stays written, as the library documents. The split's warnings are
// not errors: they come back in split_result::warning.
#ifndef NUQCH_HPP
#define NUQCH_HPP

#if !defined(__cplusplus) || (__cplusplus < 202002L && (!defined(_MSVC_LANG) || _MSVC_LANG < 202002L))
#  error "nuqch.hpp needs C++20 (-std=c++20, or link the CMake target nuqch::cxx, which asks for it)"
#endif

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "nuqch.h"

namespace nuqch {

// ---- Statuses ----------------------------------------------------------------

// The library's statuses (NuqStatus): negative is an error, 0 success,
// positive a warning of the split.
enum class status : std::int32_t {
  ok = nuqStatusOk,
  null_pointer = nuqStatusNullPointer,
  bad_size = nuqStatusBadSize,
  bad_length = nuqStatusBadLength,
  split_incomplete = nuqStatusSplitIncomplete,
  split_truncated = nuqStatusSplitTruncated,
};

constexpr bool is_error(status s) noexcept { return static_cast<std::int32_t>(s) < 0; }
constexpr bool is_warning(status s) noexcept { return static_cast<std::int32_t>(s) > 0; }

// The text of a status, without allocating.
constexpr const char* message(status s) noexcept {
  switch (s) {
    case status::ok: return "success";
    case status::null_pointer: return "null pointer";
    case status::bad_size: return "count of strings below 1";
    case status::bad_length: return "length negative or too large, or position outside its string";
    case status::split_incomplete: return "split incomplete: every destination filled, source elements remain";
    case status::split_truncated: return "split truncated: a piece was cut to its destination's capacity";
  }
  return "unknown nuqch status";
}

namespace detail {

class status_category final : public std::error_category {
 public:
  const char* name() const noexcept override { return "nuqch"; }
  // The standard interface returns a std::string; nuqch::message gives the
  // same text without one.
  // A status of the library reads as its name in the C header, then its text.
  std::string message(int value) const override {
    std::string text = nuqch::message(static_cast<status>(value));
    const std::string_view name = nuqStatusName(value);
    if (name.starts_with("nuqStatus")) text = std::string(name) + ": " + text;
    return text;
  }
  // Every error of the library is a bad argument; warnings and success stay
  // conditions of their own.
  std::error_condition default_error_condition(int value) const noexcept override {
    if (value < 0) return std::make_error_condition(std::errc::invalid_argument);
    return std::error_condition(value, *this);
  }
};

}  // namespace detail

inline const std::error_category& category() noexcept {
  static const detail::status_category instance{};
  return instance;
}

inline std::error_code make_error_code(status s) noexcept {
  return std::error_code(static_cast<int>(s), category());
}
// A status as the C interface returns it.
inline std::error_code make_error_code(NuqStatus s) noexcept {
  return std::error_code(static_cast<int>(s), category());
}

}  // namespace nuqch

template <>
struct std::is_error_code_enum<nuqch::status> : std::true_type {};

namespace nuqch {

// ---- Results -----------------------------------------------------------------

// A value of a call, or the error that stopped it.
template <class T>
class [[nodiscard]] result {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  result(T value) noexcept : value_(value) {}
  // error must be an error (non-zero).
  result(std::error_code error) noexcept : none_(), error_(error) {}

  bool has_value() const noexcept { return !error_; }
  explicit operator bool() const noexcept { return has_value(); }
  std::error_code error() const noexcept { return error_; }

  // The value; asking a failed result for it ends the program (the layer has
  // no exceptions to throw).
  const T& value() const noexcept {
    if (!has_value()) std::abort();
    return value_;
  }
  // The value, unchecked, as with std::optional.
  const T& operator*() const noexcept { return value_; }
  const T* operator->() const noexcept { return &value_; }
  T value_or(T other) const noexcept { return has_value() ? value_ : other; }

 private:
  union {
    T value_;
    char none_;
  };
  std::error_code error_;
};

// The outcome of a split: pieces 0 to count - 1 stand in the destinations,
// lens[i] holding the length of piece i; warning is status::ok,
// status::split_incomplete (source left over) or status::split_truncated (a
// piece was cut to its capacity).
struct split_result {
  std::size_t count;
  status warning;
};

// Case-insensitive forms of compare and difference: the ASCII letters only,
// or (16-bit strings) the library's Unicode case table.
struct ignore_case_latin_t {
  explicit ignore_case_latin_t() = default;
};
inline constexpr ignore_case_latin_t ignore_case_latin{};
struct ignore_case_t {
  explicit ignore_case_t() = default;
};
inline constexpr ignore_case_t ignore_case{};

// ---- Plumbing ----------------------------------------------------------------

namespace detail {

// The unit types a caller may use, and the library's unit for each.
// wchar_t counts as a 16-bit unit where it is 16 bits wide (Windows), by its
// size rather than by the target's name; elsewhere it is 32 bits and no unit.
inline constexpr bool kWideChar16 = sizeof(wchar_t) == 2;
struct unit8 { using lib = std::uint8_t; };
struct unit16 { using lib = std::uint16_t; };
template <class E> struct unit_traits {};
template <> struct unit_traits<std::uint8_t> : unit8 {};
template <> struct unit_traits<char> : unit8 {};
template <> struct unit_traits<char8_t> : unit8 {};
template <> struct unit_traits<char16_t> : unit16 {};
template <> struct unit_traits<wchar_t> : std::conditional_t<kWideChar16, unit16, unit_traits<void>> {};

template <class E>
concept unit = requires { typename unit_traits<std::remove_const_t<E>>::lib; };
template <class E>
using lib_unit = typename unit_traits<std::remove_const_t<E>>::lib;

// A stand-in for the data of an empty range: the library refuses a null
// pointer even at length 0, while C++ gives empty ranges none. It is passed
// only with a length or count of 0, so nothing reads or writes through it.
template <class T>
inline constexpr T kNothing{};
template <class T>
T* nonnull(T* p) noexcept {
  return p ? p : const_cast<T*>(&kNothing<std::remove_const_t<T>>);
}

// An input string as the library takes it.
template <class U>
struct units_view {
  using unit = U;
  const U* p;
  std::size_t n;
};

template <class E>
units_view<lib_unit<E>> view_of(const E* p, std::size_t n) noexcept {
  return {nonnull(reinterpret_cast<const lib_unit<E>*>(p)), n};
}

template <class S, class V>
concept converts = std::is_convertible_v<const S&, V>;

// Whether S is taken as a string view of units C, or as a span of them.
template <class S, class C>
concept as_view = converts<S, std::basic_string_view<C>>;
template <class S, class C>
concept as_span = converts<S, std::span<const C>>;
template <class S, class C>
concept text_of = as_view<S, C> || as_span<S, C>;

template <class S>
concept input8 = text_of<S, char> || text_of<S, char8_t> || as_span<S, std::uint8_t>;
template <class S>
concept input16 = text_of<S, char16_t> || (kWideChar16 && text_of<S, wchar_t>);

// The caller's unit type of an input, in the order the views are tried:
// string views first (so a literal's terminator is left out), then spans.
template <class S>
auto unit_probe() noexcept {
  if constexpr (as_view<S, char>) return char{};
  else if constexpr (as_view<S, char8_t>) return char8_t{};
  else if constexpr (as_span<S, std::uint8_t>) return std::uint8_t{};
  else if constexpr (as_span<S, char>) return char{};
  else if constexpr (as_span<S, char8_t>) return char8_t{};
  else if constexpr (as_view<S, char16_t>) return char16_t{};
  else if constexpr (kWideChar16 && as_view<S, wchar_t>) return wchar_t{};
  else if constexpr (as_span<S, char16_t>) return char16_t{};
  else return wchar_t{};
}
template <class S>
using char_of = decltype(unit_probe<S>());

template <class S>
auto units(const S& s) noexcept
  requires input8<S> || input16<S>
{
  using C = char_of<S>;
  if constexpr (as_view<S, C>) {
    const std::basic_string_view<C> v = s;
    return view_of(v.data(), v.size());
  } else {
    const std::span<const C> v = s;
    return view_of(v.data(), v.size());
  }
}

template <class D>
using span_of = decltype(std::span(std::declval<D&>()));

// A destination or in-place string: a mutable span of a unit type.
template <class D>
concept output = requires(D& d) { std::span(d); } &&
                 unit<typename span_of<D>::element_type> &&
                 !std::is_const_v<typename span_of<D>::element_type>;

template <class D>
using elem_of = typename span_of<D>::element_type;

template <class D>
std::span<elem_of<D>> buffer(D& d) noexcept {
  return std::span<elem_of<D>>(std::span(d));
}

template <class E>
lib_unit<E>* lib_ptr(std::span<E> s) noexcept {
  return nonnull(reinterpret_cast<lib_unit<E>*>(s.data()));
}

// Arrays of string pointers (a string set's sources, a split's destinations).
template <class P>
using entry_of = std::remove_const_t<typename decltype(std::span(std::declval<const P&>()))::element_type>;
template <class P>
using pointee = std::remove_pointer_t<entry_of<P>>;
template <class P>
concept pointer_array = requires(const P& p) { std::span(p); } && std::is_pointer_v<entry_of<P>> && unit<pointee<P>>;

template <class S>
using in_unit = typename decltype(units(std::declval<const S&>()))::unit;
template <class D>
using out_unit = lib_unit<elem_of<D>>;

// The value type of a width: std::uint8_t for 8-bit strings, char16_t for
// 16-bit strings.
template <class U>
using value_of = std::conditional_t<std::is_same_v<U, std::uint8_t>, std::uint8_t, char16_t>;

}  // namespace detail

// What the families take: an input string, a destination or in-place string,
// and an element value of the input's width.
template <class S>
concept input = detail::input8<S> || detail::input16<S>;
template <class D>
concept output = detail::output<D>;
template <class S>
using value_t = detail::value_of<detail::in_unit<S>>;

namespace detail {

template <class A, class B>
concept same_width = std::is_same_v<in_unit<A>, in_unit<B>>;
template <class S, class D>
concept writes_width = std::is_same_v<in_unit<S>, out_unit<D>>;
template <class S>
concept wide = std::is_same_v<in_unit<S>, std::uint16_t>;

// The largest size, position or count the library takes.
inline constexpr std::size_t kMaxLength = INT32_MAX;

// Sizes as the library's 32-bit signed numbers: all of them, or bad_length
// when any is above kMaxLength.
template <std::size_t K>
struct lengths {
  std::int32_t n[K];
  std::error_code error;
};
template <class... Z>
lengths<sizeof...(Z)> fit(Z... sizes) noexcept {
  lengths<sizeof...(Z)> r{};
  std::size_t i = 0;
  for (const std::size_t size : {static_cast<std::size_t>(sizes)...}) {
    if (size > kMaxLength) {
      r.error = make_error_code(status::bad_length);
      return r;
    }
    r.n[i++] = static_cast<std::int32_t>(size);
  }
  return r;
}

inline std::error_code too_small() noexcept { return std::make_error_code(std::errc::no_buffer_space); }
inline std::error_code mismatched() noexcept { return std::make_error_code(std::errc::invalid_argument); }

template <class T>
result<T> outcome(NuqStatus st, T value) noexcept {
  if (st < 0) return result<T>(make_error_code(st));
  return result<T>(value);
}

// The exports of each width.
template <class U> struct lib;
template <>
struct lib<std::uint8_t> {
  static constexpr auto find_c = nuqsFindC_8u;
  static constexpr auto find_rev_c = nuqsFindRevC_8u;
  static constexpr auto find = nuqsFind_8u;
  static constexpr auto find_rev = nuqsFindRev_8u;
  static constexpr auto find_c_any = nuqsFindCAny_8u;
  static constexpr auto find_rev_c_any = nuqsFindRevCAny_8u;
  static constexpr auto upper_latin_i = nuqsUppercaseLatin_8u_I;
  static constexpr auto lower_latin_i = nuqsLowercaseLatin_8u_I;
  static constexpr auto upper_latin = nuqsUppercaseLatin_8u;
  static constexpr auto lower_latin = nuqsLowercaseLatin_8u;
  static constexpr auto compare = nuqsCompare_8u;
  static constexpr auto equal = nuqsEqual_8u;
  static constexpr auto compare_ignore_case_latin = nuqsCompareIgnoreCaseLatin_8u;
  static constexpr auto trim_c_i = nuqsTrimC_8u_I;
  static constexpr auto trim_c = nuqsTrimC_8u;
  static constexpr auto trim_c_any = nuqsTrimCAny_8u;
  static constexpr auto trim_start_c_any = nuqsTrimStartCAny_8u;
  static constexpr auto trim_end_c_any = nuqsTrimEndCAny_8u;
  static constexpr auto concat = nuqsConcat_8u;
  static constexpr auto concat_d2l = nuqsConcat_8u_D2L;
  static constexpr auto concat_c_d2l = nuqsConcatC_8u_D2L;
  static constexpr auto insert = nuqsInsert_8u;
  static constexpr auto insert_i = nuqsInsert_8u_I;
  static constexpr auto remove = nuqsRemove_8u;
  static constexpr auto remove_i = nuqsRemove_8u_I;
  static constexpr auto replace_c = nuqsReplaceC_8u;
  static constexpr auto split_c_d2l = nuqsSplitC_8u_D2L;
  static constexpr auto hash = nuqsHash_8u32u;
  static constexpr auto hash_sj2 = nuqsHashSJ2_8u32u;
  static constexpr auto hash_mscs = nuqsHashMSCS_8u32u;
};
template <>
struct lib<std::uint16_t> {
  static constexpr auto find_c = nuqsFindC_16u;
  static constexpr auto find_rev_c = nuqsFindRevC_16u;
  static constexpr auto find = nuqsFind_16u;
  static constexpr auto find_rev = nuqsFindRev_16u;
  static constexpr auto find_c_any = nuqsFindCAny_16u;
  static constexpr auto find_rev_c_any = nuqsFindRevCAny_16u;
  static constexpr auto upper_latin_i = nuqsUppercaseLatin_16u_I;
  static constexpr auto lower_latin_i = nuqsLowercaseLatin_16u_I;
  static constexpr auto upper_latin = nuqsUppercaseLatin_16u;
  static constexpr auto lower_latin = nuqsLowercaseLatin_16u;
  static constexpr auto upper_i = nuqsUppercase_16u_I;
  static constexpr auto lower_i = nuqsLowercase_16u_I;
  static constexpr auto upper = nuqsUppercase_16u;
  static constexpr auto lower = nuqsLowercase_16u;
  static constexpr auto compare = nuqsCompare_16u;
  static constexpr auto equal = nuqsEqual_16u;
  static constexpr auto compare_ignore_case_latin = nuqsCompareIgnoreCaseLatin_16u;
  static constexpr auto compare_ignore_case = nuqsCompareIgnoreCase_16u;
  static constexpr auto trim_c_i = nuqsTrimC_16u_I;
  static constexpr auto trim_c = nuqsTrimC_16u;
  static constexpr auto trim_c_any = nuqsTrimCAny_16u;
  static constexpr auto trim_start_c_any = nuqsTrimStartCAny_16u;
  static constexpr auto trim_end_c_any = nuqsTrimEndCAny_16u;
  static constexpr auto concat = nuqsConcat_16u;
  static constexpr auto concat_d2l = nuqsConcat_16u_D2L;
  static constexpr auto concat_c_d2l = nuqsConcatC_16u_D2L;
  static constexpr auto insert = nuqsInsert_16u;
  static constexpr auto insert_i = nuqsInsert_16u_I;
  static constexpr auto remove = nuqsRemove_16u;
  static constexpr auto remove_i = nuqsRemove_16u_I;
  static constexpr auto replace_c = nuqsReplaceC_16u;
  static constexpr auto split_c_d2l = nuqsSplitC_16u_D2L;
  static constexpr auto hash = nuqsHash_16u32u;
  static constexpr auto hash_sj2 = nuqsHashSJ2_16u32u;
  static constexpr auto hash_mscs = nuqsHashMSCS_16u32u;
};

// One helper per shape of export; the public functions pick the export.

using position = std::optional<std::size_t>;

// (source, length, value, position) and (source, length, other, length,
// position): the searches.
template <auto F, class U>
result<position> search(units_view<U> s, std::uint32_t value) noexcept {
  const auto [n, error] = fit(s.n);
  if (error) return error;
  std::int32_t pos = -1;
  const NuqStatus st = F(s.p, n[0], value, &pos);
  return outcome(st, pos < 0 ? position() : position(static_cast<std::size_t>(pos)));
}
template <auto F, class U>
result<position> search(units_view<U> s, units_view<U> t) noexcept {
  const auto [n, error] = fit(s.n, t.n);
  if (error) return error;
  std::int32_t pos = -1;
  const NuqStatus st = F(s.p, n[0], t.p, n[1], &pos);
  return outcome(st, pos < 0 ? position() : position(static_cast<std::size_t>(pos)));
}

// (first, second, length, result) over the common length.
template <auto F, class U>
result<int> difference(units_view<U> a, units_view<U> b) noexcept {
  const auto [n, error] = fit(a.n, b.n);
  if (error) return error;
  std::int32_t r = 0;
  const NuqStatus st = F(a.p, b.p, n[0] < n[1] ? n[0] : n[1], &r);
  return outcome(st, static_cast<int>(r));
}
// The order of two strings: the first differing unit, else the shorter first.
template <auto F, class U>
result<std::strong_ordering> compare(units_view<U> a, units_view<U> b) noexcept {
  const result<int> d = detail::difference<F>(a, b);
  if (!d) return d.error();
  return *d < 0 ? std::strong_ordering::less : *d > 0 ? std::strong_ordering::greater : a.n <=> b.n;
}

// (string, length) in place and (source, destination, length).
template <auto F, class E>
result<std::span<E>> map(std::span<E> s) noexcept {
  const auto [n, error] = fit(s.size());
  if (error) return error;
  const NuqStatus st = F(lib_ptr(s), n[0]);
  return outcome(st, s);
}
template <auto F, class U, class E>
result<std::span<E>> map(units_view<U> s, std::span<E> d) noexcept {
  const auto [n, error] = fit(s.n);
  if (error) return error;
  if (d.size() < s.n) return too_small();
  const NuqStatus st = F(s.p, lib_ptr(d), n[0]);
  return outcome(st, d.first(s.n));
}

// Hashes: (source, length, hash).
template <auto F, class U>
result<std::uint32_t> digest(units_view<U> s) noexcept {
  const auto [n, error] = fit(s.n);
  if (error) return error;
  std::uint32_t h = 0;
  const NuqStatus st = F(s.p, n[0], &h);
  return outcome(st, h);
}

// Replacement: (source, destination, length, old, new).
template <auto F, class U, class E>
result<std::span<E>> replace(const U* s, std::size_t len, std::span<E> d, std::uint32_t from,
                             std::uint32_t to) noexcept {
  const auto [n, error] = fit(len);
  if (error) return error;
  if (d.size() < len) return too_small();
  const NuqStatus st = F(s, lib_ptr(d), n[0], from, to);
  return outcome(st, d.first(len));
}

// Trims: (string, length in-out, value), (source, length, value, destination,
// length out) and (source, length, set, length, destination, length out). A
// trim to a copy may write as much as its source.
template <auto F, class E>
result<std::span<E>> trim(std::span<E> s, std::uint32_t value) noexcept {
  const auto [n, error] = fit(s.size());
  if (error) return error;
  std::int32_t len = n[0];
  const NuqStatus st = F(lib_ptr(s), &len, value);
  return outcome(st, s.first(st < 0 ? 0 : static_cast<std::size_t>(len)));
}
template <auto F, class U, class E>
result<std::span<E>> trim(units_view<U> s, std::uint32_t value, std::span<E> d) noexcept {
  const auto [n, error] = fit(s.n);
  if (error) return error;
  if (d.size() < s.n) return too_small();
  std::int32_t len = 0;
  const NuqStatus st = F(s.p, n[0], value, lib_ptr(d), &len);
  return outcome(st, d.first(st < 0 ? 0 : static_cast<std::size_t>(len)));
}
template <auto F, class U, class E>
result<std::span<E>> trim(units_view<U> s, units_view<U> set, std::span<E> d) noexcept {
  const auto [n, error] = fit(s.n, set.n);
  if (error) return error;
  if (d.size() < s.n) return too_small();
  std::int32_t len = 0;
  const NuqStatus st = F(s.p, n[0], set.p, n[1], lib_ptr(d), &len);
  return outcome(st, d.first(st < 0 ? 0 : static_cast<std::size_t>(len)));
}

// A string set's pointer and length arrays as the library takes them, and
// the units the set form writes before it stops: up to the first null
// pointer or negative length, with a separator between neighbours.
template <class U>
struct string_set {
  const U* const* strs;
  const std::int32_t* lens;
  std::size_t count;
};
template <class P>
auto set_of(const P& strs, std::span<const std::int32_t> lens) noexcept {
  using U = lib_unit<pointee<P>>;
  const auto s = std::span(strs);
  return string_set<U>{nonnull(reinterpret_cast<const U* const*>(s.data())), nonnull(lens.data()),
                          s.size()};
}
template <class U>
std::uint64_t set_total(const string_set<U>& set, bool separated) noexcept {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < set.count; ++i) {
    if (set.strs[i] == nullptr || set.lens[i] < 0) break;
    total += static_cast<std::uint64_t>(set.lens[i]) + (separated && i > 0 ? 1 : 0);
  }
  return total;
}

// Set concatenation, with or without a separator.
template <class U, class E>
result<std::span<E>> concat_set(const string_set<U>& set, std::size_t lens_size,
                                const std::uint32_t* separator, std::span<E> d) noexcept {
  const auto [n, error] = fit(set.count, lens_size);
  if (error) return error;
  if (set.count != lens_size) return mismatched();
  const std::uint64_t total = set_total(set, separator != nullptr);
  if (d.size() < total) return too_small();
  const NuqStatus st = separator ? lib<U>::concat_c_d2l(set.strs, set.lens, n[0], *separator, lib_ptr(d))
                                 : lib<U>::concat_d2l(set.strs, set.lens, n[0], lib_ptr(d));
  return outcome(st, d.first(static_cast<std::size_t>(total)));
}

}  // namespace detail

// ---- Version -------------------------------------------------------------------

// The module's constant version record.
inline const NuqLibVersion& version() noexcept { return *nuqchGetLibVersion(); }

// ---- Single-element, substring and element-set search ----------------------------
// The index of the first (find) or last (find_last) match, or no value.

// An element equal to value.
template <input S>
result<std::optional<std::size_t>> find(const S& src, value_t<S> value) noexcept {
  return detail::search<detail::lib<detail::in_unit<S>>::find_c>(detail::units(src), value);
}
template <input S>
result<std::optional<std::size_t>> find_last(const S& src, value_t<S> value) noexcept {
  return detail::search<detail::lib<detail::in_unit<S>>::find_rev_c>(detail::units(src), value);
}

// The start of an occurrence of pattern; an empty pattern is never found.
template <input S, input P>
  requires detail::same_width<S, P>
result<std::optional<std::size_t>> find(const S& src, const P& pattern) noexcept {
  return detail::search<detail::lib<detail::in_unit<S>>::find>(detail::units(src), detail::units(pattern));
}
template <input S, input P>
  requires detail::same_width<S, P>
result<std::optional<std::size_t>> find_last(const S& src, const P& pattern) noexcept {
  return detail::search<detail::lib<detail::in_unit<S>>::find_rev>(detail::units(src), detail::units(pattern));
}

// An element equal to any element of set.
template <input S, input T>
  requires detail::same_width<S, T>
result<std::optional<std::size_t>> find_any(const S& src, const T& set) noexcept {
  return detail::search<detail::lib<detail::in_unit<S>>::find_c_any>(detail::units(src), detail::units(set));
}
template <input S, input T>
  requires detail::same_width<S, T>
result<std::optional<std::size_t>> find_last_any(const S& src, const T& set) noexcept {
  return detail::search<detail::lib<detail::in_unit<S>>::find_rev_c_any>(detail::units(src), detail::units(set));
}

// ---- Case mapping --------------------------------------------------------------------
// In place (one argument) or into dst (at least src.size() units); the result
// is the mapped string. The Latin forms change only the 26 ASCII letters;
// to_upper and to_lower (16-bit strings) map through the Unicode case table.

template <output D>
result<std::span<detail::elem_of<D>>> to_upper_latin(D&& str) noexcept {
  return detail::map<detail::lib<detail::out_unit<D>>::upper_latin_i>(detail::buffer(str));
}
template <output D>
result<std::span<detail::elem_of<D>>> to_lower_latin(D&& str) noexcept {
  return detail::map<detail::lib<detail::out_unit<D>>::lower_latin_i>(detail::buffer(str));
}
template <input S, output D>
  requires detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> to_upper_latin(const S& src, D&& dst) noexcept {
  return detail::map<detail::lib<detail::in_unit<S>>::upper_latin>(detail::units(src), detail::buffer(dst));
}
template <input S, output D>
  requires detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> to_lower_latin(const S& src, D&& dst) noexcept {
  return detail::map<detail::lib<detail::in_unit<S>>::lower_latin>(detail::units(src), detail::buffer(dst));
}

template <output D>
  requires std::is_same_v<detail::out_unit<D>, std::uint16_t>
result<std::span<detail::elem_of<D>>> to_upper(D&& str) noexcept {
  return detail::map<detail::lib<std::uint16_t>::upper_i>(detail::buffer(str));
}
template <output D>
  requires std::is_same_v<detail::out_unit<D>, std::uint16_t>
result<std::span<detail::elem_of<D>>> to_lower(D&& str) noexcept {
  return detail::map<detail::lib<std::uint16_t>::lower_i>(detail::buffer(str));
}
template <input S, output D>
  requires detail::wide<S> && detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> to_upper(const S& src, D&& dst) noexcept {
  return detail::map<detail::lib<std::uint16_t>::upper>(detail::units(src), detail::buffer(dst));
}
template <input S, output D>
  requires detail::wide<S> && detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> to_lower(const S& src, D&& dst) noexcept {
  return detail::map<detail::lib<std::uint16_t>::lower>(detail::units(src), detail::buffer(dst));
}

// ---- Comparison --------------------------------------------------------------------
// difference: the library's signed difference a[i] - b[i] (of the folded
// units for the case-insensitive forms) at the lowest differing index of the
// common length min(a.size(), b.size()), or 0 when that much is equal.
// compare: the order of the two strings, by that difference and then by size
// (a proper prefix first). equal: same size and same units.

template <input A, input B>
  requires detail::same_width<A, B>
result<int> difference(const A& a, const B& b) noexcept {
  return detail::difference<detail::lib<detail::in_unit<A>>::compare>(detail::units(a), detail::units(b));
}
template <input A, input B>
  requires detail::same_width<A, B>
result<int> difference(const A& a, const B& b, ignore_case_latin_t) noexcept {
  return detail::difference<detail::lib<detail::in_unit<A>>::compare_ignore_case_latin>(detail::units(a),
                                                                                        detail::units(b));
}
template <input A, input B>
  requires detail::wide<A> && detail::same_width<A, B>
result<int> difference(const A& a, const B& b, ignore_case_t) noexcept {
  return detail::difference<detail::lib<std::uint16_t>::compare_ignore_case>(detail::units(a), detail::units(b));
}

template <input A, input B>
  requires detail::same_width<A, B>
result<std::strong_ordering> compare(const A& a, const B& b) noexcept {
  return detail::compare<detail::lib<detail::in_unit<A>>::compare>(detail::units(a), detail::units(b));
}
template <input A, input B>
  requires detail::same_width<A, B>
result<std::strong_ordering> compare(const A& a, const B& b, ignore_case_latin_t) noexcept {
  return detail::compare<detail::lib<detail::in_unit<A>>::compare_ignore_case_latin>(detail::units(a),
                                                                                     detail::units(b));
}
template <input A, input B>
  requires detail::wide<A> && detail::same_width<A, B>
result<std::strong_ordering> compare(const A& a, const B& b, ignore_case_t) noexcept {
  return detail::compare<detail::lib<std::uint16_t>::compare_ignore_case>(detail::units(a), detail::units(b));
}

template <input A, input B>
  requires detail::same_width<A, B>
result<bool> equal(const A& a, const B& b) noexcept {
  const auto x = detail::units(a);
  const auto y = detail::units(b);
  const auto [n, error] = detail::fit(x.n, y.n);
  if (error) return error;
  if (x.n != y.n) return false;
  std::int32_t r = 0;
  const NuqStatus st = detail::lib<detail::in_unit<A>>::equal(x.p, y.p, n[0], &r);
  return detail::outcome(st, r != 0);
}

// ---- Trims ---------------------------------------------------------------------------
// Leading and trailing elements equal to value (trim), or members of set
// (trim_any both ends, trim_start_any, trim_end_any), removed. In place, the
// kept part moves to the start of str; into a copy, it goes to the start of
// dst, which must hold src.size() units. The result is the kept part.

template <output D>
result<std::span<detail::elem_of<D>>> trim(D&& str, detail::value_of<detail::out_unit<D>> value) noexcept {
  return detail::trim<detail::lib<detail::out_unit<D>>::trim_c_i>(detail::buffer(str), value);
}
// A std::basic_string trimmed in place shrinks to the kept part (a string
// never reallocates when it shrinks, so this allocates nothing either); the
// result views the whole string.
template <class E, class T, class A>
  requires detail::unit<E>
result<std::span<E>> trim(std::basic_string<E, T, A>& str, detail::value_of<detail::lib_unit<E>> value) noexcept {
  const result<std::span<E>> kept = detail::trim<detail::lib<detail::lib_unit<E>>::trim_c_i>(std::span<E>(str), value);
  if (!kept) return kept;
  str.resize(kept->size());
  return std::span<E>(str);
}
template <input S, output D>
  requires detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> trim(const S& src, value_t<S> value, D&& dst) noexcept {
  return detail::trim<detail::lib<detail::in_unit<S>>::trim_c>(detail::units(src), value, detail::buffer(dst));
}
template <input S, input T, output D>
  requires detail::same_width<S, T> && detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> trim_any(const S& src, const T& set, D&& dst) noexcept {
  return detail::trim<detail::lib<detail::in_unit<S>>::trim_c_any>(detail::units(src), detail::units(set),
                                                                   detail::buffer(dst));
}
template <input S, input T, output D>
  requires detail::same_width<S, T> && detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> trim_start_any(const S& src, const T& set, D&& dst) noexcept {
  return detail::trim<detail::lib<detail::in_unit<S>>::trim_start_c_any>(detail::units(src), detail::units(set),
                                                                         detail::buffer(dst));
}
template <input S, input T, output D>
  requires detail::same_width<S, T> && detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> trim_end_any(const S& src, const T& set, D&& dst) noexcept {
  return detail::trim<detail::lib<detail::in_unit<S>>::trim_end_c_any>(detail::units(src), detail::units(set),
                                                                       detail::buffer(dst));
}

// ---- Concatenation ------------------------------------------------------------------
// a then b into dst; dst may be a's own buffer (append in place). A string set
// is the library's two parallel arrays, pointers (strs) and lengths (lens);
// its strings go to dst one after the other, with separator between
// neighbours in the separated form. dst must hold everything that is written.
// The result is the joined string.

template <input A, input B, output D>
  requires detail::same_width<A, B> && detail::writes_width<A, D>
result<std::span<detail::elem_of<D>>> concat(const A& a, const B& b, D&& dst) noexcept {
  const auto x = detail::units(a);
  const auto y = detail::units(b);
  const auto d = detail::buffer(dst);
  const auto [n, error] = detail::fit(x.n, y.n);
  if (error) return error;
  if (d.size() < x.n + y.n) return detail::too_small();
  const NuqStatus st = detail::lib<detail::in_unit<A>>::concat(x.p, n[0], y.p, n[1], detail::lib_ptr(d));
  return detail::outcome(st, d.first(x.n + y.n));
}
template <detail::pointer_array P, output D>
  requires std::is_same_v<detail::lib_unit<detail::pointee<P>>, detail::out_unit<D>>
result<std::span<detail::elem_of<D>>> concat(const P& strs, std::span<const std::int32_t> lens, D&& dst) noexcept {
  return detail::concat_set(detail::set_of(strs, lens), lens.size(), nullptr, detail::buffer(dst));
}
template <detail::pointer_array P, output D>
  requires std::is_same_v<detail::lib_unit<detail::pointee<P>>, detail::out_unit<D>>
result<std::span<detail::elem_of<D>>> concat(const P& strs, std::span<const std::int32_t> lens,
                                             detail::value_of<detail::out_unit<D>> separator, D&& dst) noexcept {
  const std::uint32_t sep = separator;
  return detail::concat_set(detail::set_of(strs, lens), lens.size(), &sep, detail::buffer(dst));
}

// ---- Insert and remove --------------------------------------------------------------
// Copy forms write the edited src to dst (insert's dst may be src's own
// buffer); in-place forms edit str. insert puts ins before index pos; remove
// drops count units from index pos. The result is the edited string.

template <input S, input I, output D>
  requires detail::same_width<S, I> && detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> insert(const S& src, std::size_t pos, const I& ins, D&& dst) noexcept {
  const auto s = detail::units(src);
  const auto t = detail::units(ins);
  const auto d = detail::buffer(dst);
  const auto [n, error] = detail::fit(s.n, t.n, pos);
  if (error) return error;
  if (d.size() < s.n + t.n) return detail::too_small();
  const NuqStatus st = detail::lib<detail::in_unit<S>>::insert(s.p, n[0], t.p, n[1], detail::lib_ptr(d), n[2]);
  return detail::outcome(st, d.first(s.n + t.n));
}
// str holds a string of len units in a buffer of str.size() units, which must
// have room for ins too.
template <output D, input I>
  requires detail::writes_width<I, D>
result<std::span<detail::elem_of<D>>> insert(D&& str, std::size_t len, std::size_t pos, const I& ins) noexcept {
  const auto t = detail::units(ins);
  const auto b = detail::buffer(str);
  const auto [n, error] = detail::fit(len, t.n, pos);
  if (error) return error;
  if (b.size() < len + t.n) return detail::too_small();
  std::int32_t length = n[0];
  const NuqStatus st = detail::lib<detail::in_unit<I>>::insert_i(t.p, n[1], detail::lib_ptr(b), &length, n[2]);
  return detail::outcome(st, b.first(st < 0 ? 0 : static_cast<std::size_t>(length)));
}

template <input S, output D>
  requires detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> remove(const S& src, std::size_t pos, std::size_t count, D&& dst) noexcept {
  const auto s = detail::units(src);
  const auto d = detail::buffer(dst);
  const auto [n, error] = detail::fit(s.n, pos, count);
  if (error) return error;
  // Out of range, the library refuses the call before writing anything.
  const std::size_t kept = pos + count <= s.n ? s.n - count : 0;
  if (d.size() < kept) return detail::too_small();
  const NuqStatus st = detail::lib<detail::in_unit<S>>::remove(s.p, n[0], detail::lib_ptr(d), n[1], n[2]);
  return detail::outcome(st, d.first(kept));
}
template <output D>
result<std::span<detail::elem_of<D>>> remove(D&& str, std::size_t pos, std::size_t count) noexcept {
  const auto b = detail::buffer(str);
  const auto [n, error] = detail::fit(b.size(), pos, count);
  if (error) return error;
  std::int32_t length = n[0];
  const NuqStatus st = detail::lib<detail::out_unit<D>>::remove_i(detail::lib_ptr(b), &length, n[1], n[2]);
  return detail::outcome(st, b.first(st < 0 ? 0 : static_cast<std::size_t>(length)));
}

// A std::basic_string edited in place shrinks to the edited string, without
// allocating; the result views the whole string.
template <class E, class T, class A>
  requires detail::unit<E>
result<std::span<E>> remove(std::basic_string<E, T, A>& str, std::size_t pos, std::size_t count) noexcept {
  const auto b = std::span<E>(str);
  const auto [n, error] = detail::fit(b.size(), pos, count);
  if (error) return error;
  std::int32_t length = n[0];
  const NuqStatus st = detail::lib<detail::lib_unit<E>>::remove_i(detail::lib_ptr(b), &length, n[1], n[2]);
  if (st < 0) return make_error_code(st);
  str.resize(static_cast<std::size_t>(length));
  return std::span<E>(str);
}

// ---- Replacement ---------------------------------------------------------------------
// Every element equal to from becomes to: into dst (at least src.size()
// units), or in place. The result is the new string.

template <input S, output D>
  requires detail::writes_width<S, D>
result<std::span<detail::elem_of<D>>> replace(const S& src, value_t<S> from, value_t<S> to, D&& dst) noexcept {
  const auto s = detail::units(src);
  return detail::replace<detail::lib<detail::in_unit<S>>::replace_c>(s.p, s.n, detail::buffer(dst), from, to);
}
template <output D>
result<std::span<detail::elem_of<D>>> replace(D&& str, detail::value_of<detail::out_unit<D>> from,
                                              detail::value_of<detail::out_unit<D>> to) noexcept {
  const auto b = detail::buffer(str);
  return detail::replace<detail::lib<detail::out_unit<D>>::replace_c>(detail::lib_ptr(b), b.size(), b, from, to);
}

// ---- Split ----------------------------------------------------------------------------
// The pieces of src between delimiters go to dsts[i], each holding lens[i]
// units on entry; on success lens[i] holds the length written to dsts[i] for
// every piece, and the result says how many pieces there are and whether
// source was left over or a piece was cut.

template <input S, detail::pointer_array P>
  requires std::is_same_v<detail::lib_unit<detail::pointee<P>>, detail::in_unit<S>> &&
           (!std::is_const_v<detail::pointee<P>>)
result<split_result> split(const S& src, value_t<S> delimiter, const P& dsts, std::span<std::int32_t> lens) noexcept {
  using U = detail::in_unit<S>;
  const auto s = detail::units(src);
  const auto d = std::span(dsts);
  const auto [n, error] = detail::fit(s.n, d.size(), lens.size());
  if (error) return error;
  if (d.size() != lens.size()) return detail::mismatched();
  std::int32_t count = n[1];
  const NuqStatus st = detail::lib<U>::split_c_d2l(s.p, n[0], delimiter,
                                                   detail::nonnull(reinterpret_cast<U* const*>(d.data())),
                                                   detail::nonnull(lens.data()), &count);
  return detail::outcome(st, split_result{static_cast<std::size_t>(count < 0 ? 0 : count), static_cast<status>(st)});
}

// The pieces of a string between delimiters as views into it, without
// copying: the same pieces, in the same order, as the split export with
// enough destinations of enough capacity. An empty string has no pieces; a
// delimiter at the end closes the last piece and starts none; two delimiters
// in a row give an empty piece. Each step runs the library's single-element
// search on the rest of the string. A piece is a std::basic_string_view of
// the caller's character type, or a std::span<const std::uint8_t>.
namespace detail {
template <class C>
using piece_of = std::conditional_t<std::is_same_v<C, std::uint8_t>, std::span<const C>, std::basic_string_view<C>>;
}  // namespace detail

template <class C>
// (A view by its tag rather than through std::ranges::view_interface, which
// clang 14 cannot use with the GNU C++ library's ranges.)
class split_view : public std::ranges::view_base {
  using U = detail::lib_unit<C>;

 public:
  using piece = detail::piece_of<C>;

  class iterator {
   public:
    using value_type = piece;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::forward_iterator_tag;

    iterator() = default;  // the end
    piece operator*() const noexcept { return piece(reinterpret_cast<const C*>(p_), static_cast<std::size_t>(len_)); }
    iterator& operator++() noexcept {
      if (len_ == rest_) {  // the last piece: no delimiter behind it
        *this = iterator();
      } else {
        p_ += len_ + 1;
        rest_ -= len_ + 1;
        measure();
      }
      return *this;
    }
    iterator operator++(int) noexcept {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) noexcept {
      return a.p_ == b.p_ && a.rest_ == b.rest_;
    }

   private:
    friend split_view;
    iterator(const U* p, std::int32_t rest, U delimiter) noexcept : p_(p), rest_(rest), delimiter_(delimiter) {
      measure();
    }
    // The current piece's length: up to the next delimiter, or the rest.
    // The search cannot fail: its pointers are valid and rest_ is a length
    // the layer has already checked.
    void measure() noexcept {
      if (rest_ <= 0) {
        *this = iterator();
        return;
      }
      std::int32_t pos = -1;
      (void)detail::lib<U>::find_c(p_, rest_, delimiter_, &pos);
      len_ = pos < 0 ? rest_ : pos;
    }
    const U* p_ = nullptr;
    std::int32_t rest_ = 0;  // units from p_ to the end of the string
    std::int32_t len_ = 0;   // units of the current piece
    U delimiter_ = 0;
  };

  split_view() = default;
  split_view(const U* p, std::int32_t n, U delimiter) noexcept : p_(p), n_(n), delimiter_(delimiter) {}
  iterator begin() const noexcept { return iterator(p_, n_, delimiter_); }
  iterator end() const noexcept { return iterator(); }

 private:
  const U* p_ = nullptr;
  std::int32_t n_ = 0;
  U delimiter_ = 0;
};

// The pieces of src between delimiters, as a view (nothing is copied); a
// string longer than the library takes is refused with status::bad_length.
template <input S>
result<split_view<detail::char_of<S>>> split(const S& src, value_t<S> delimiter) noexcept {
  using U = detail::in_unit<S>;
  const auto s = detail::units(src);
  const auto [n, error] = detail::fit(s.n);
  if (error) return error;
  return split_view<detail::char_of<S>>(s.p, n[0], static_cast<U>(delimiter));
}

// ---- Hashes ---------------------------------------------------------------------------
// hash: h = (h << 1) ^ c from 0; hash_sj2: h = 31h + c from 0; hash_mscs:
// h = 33h ^ c from 5381, up to the first zero element.

template <input S>
result<std::uint32_t> hash(const S& src) noexcept {
  return detail::digest<detail::lib<detail::in_unit<S>>::hash>(detail::units(src));
}
template <input S>
result<std::uint32_t> hash_sj2(const S& src) noexcept {
  return detail::digest<detail::lib<detail::in_unit<S>>::hash_sj2>(detail::units(src));
}
template <input S>
result<std::uint32_t> hash_mscs(const S& src) noexcept {
  return detail::digest<detail::lib<detail::in_unit<S>>::hash_mscs>(detail::units(src));
}

}  // namespace nuqch

#endif  // NUQCH_HPP
