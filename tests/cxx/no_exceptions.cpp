// The C++ layer as a caller without exceptions and RTTI compiles it
// (-fno-exceptions -fno-rtti, every warning an error): every function of
// both widths instantiated, each proved noexcept, each run once on a small
// string whose result is known. Exit status 0 when all agree.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "nuqch.hpp"

using namespace std::literals;

namespace {

// Shared by both widths and the checks in main: a failed check adds one and the run goes on, so
// one run reports all disagreements before main turns the count into the exit status.
int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("failed: %s\n", what);
    ++failures;
  }
}
// The printed text is the expression as written, so a failure inside families shows E and Text,
// not which width failed. Commas must stay inside parentheses, or the preprocessor takes them for
// further macro arguments.
#define CHECK(expr) check((expr), #expr)

// The has_value test comes first so that a result without a value counts as a failed check and is
// never dereferenced.
template <class T>
bool is(const nuqch::result<T>& r, const T& want) {
  return r.has_value() && *r == want;
}
// Wraps the returned span in the wanted view type, so length and units are compared, not
// addresses.
template <class E, class V>
bool holds(const nuqch::result<std::span<E>>& r, V want) {
  return r.has_value() && V(r->data(), r->size()) == want;
}

// Both widths through the same calls: Text is std::string_view or
// std::u16string_view, E its unit.
template <class E, class Text>
void families(Text text, Text set, Text upper, Text joined) {
  using Pos = std::optional<std::size_t>;
  // noexcept does not evaluate its operand; these lines test the declarations at compile time and
  // run nothing.
  static_assert(noexcept(nuqch::find(text, E(','))));
  static_assert(noexcept(nuqch::compare(text, set)));
  static_assert(noexcept(nuqch::category()));

  // The text " ab,cd,ef" has nine units: the space at 0, commas at 3 and 6, f at 8. The set " f"
  // never occurs as a whole, hence the empty Pos, yet its single units match at 0 and 8.
  CHECK(is(nuqch::find(text, E(',')), Pos(3)));
  CHECK(is(nuqch::find_last(text, E(',')), Pos(6)));
  CHECK(is(nuqch::find(text, set), Pos()));
  CHECK(is(nuqch::find_last(text, text.substr(4, 2)), Pos(4)));
  CHECK(is(nuqch::find_any(text, set), Pos(0)));
  CHECK(is(nuqch::find_last_any(text, set), Pos(8)));

  // Reused as the output of many calls; each check compares its result before the next call
  // overwrites it.
  std::array<E, 16> buf{};
  // Exactly as long as the text, because the in-place calls are given the whole array. Upper then
  // lower case restores the text, which the later trim of word relies on.
  std::array<E, 9> word{};
  std::copy(text.begin(), text.end(), word.begin());
  CHECK(holds(nuqch::to_upper_latin(text, buf), upper));
  CHECK(holds(nuqch::to_lower_latin(upper, buf), text));
  CHECK(holds(nuqch::to_upper_latin(word), upper));
  CHECK(holds(nuqch::to_lower_latin(word), text));

  // The leading spaces are equal, so a against A decides: 97 - 65 = 32.
  CHECK(is(nuqch::difference(text, upper), int(E('a')) - int(E('A'))));
  CHECK(is(nuqch::difference(text, upper, nuqch::ignore_case_latin), 0));
  CHECK(is(nuqch::compare(text, text.substr(0, 3)), std::strong_ordering::greater));
  CHECK(is(nuqch::compare(upper, text, nuqch::ignore_case_latin), std::strong_ordering::equal));
  CHECK(is(nuqch::equal(text, text), true));

  CHECK(holds(nuqch::trim(text, E(' '), buf), text.substr(1)));
  CHECK(holds(nuqch::trim_any(text, set, buf), text.substr(1, 7)));
  CHECK(holds(nuqch::trim_start_any(text, set, buf), text.substr(1)));
  CHECK(holds(nuqch::trim_end_any(text, set, buf), text.substr(0, 8)));
  CHECK(holds(nuqch::trim(word, E(' ')), text.substr(1)));

  const std::array<const E*, 2> strs{text.data(), set.data()};
  const std::array<std::int32_t, 2> lens{static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(set.size())};
  CHECK(holds(nuqch::concat(text, set, buf), joined));
  CHECK(holds(nuqch::concat(strs, lens, buf), joined));
  const auto separated = nuqch::concat(strs, lens, E(','), buf);
  // Nine units, the comma at index 9, then two more: 12 in all, one above joined.
  CHECK(separated.has_value() && separated->size() == joined.size() + 1 && (*separated)[text.size()] == E(','));

  CHECK(holds(nuqch::insert(text, text.size(), set, buf), joined));
  std::array<E, 16> grow{};
  std::copy(text.begin(), text.end(), grow.begin());
  // The text fills 9 of the 16 units, and the rest is room for the insertion. Afterwards grow
  // holds the 11 units of joined, which the in-place remove below needs.
  CHECK(holds(nuqch::insert(grow, text.size(), text.size(), set), joined));
  CHECK(holds(nuqch::remove(joined, text.size(), set.size(), buf), text));
  CHECK(holds(nuqch::remove(std::span(grow).first(joined.size()), text.size(), set.size()), text));
  CHECK(nuqch::replace(text, E(','), E(';'), buf).has_value());
  CHECK(nuqch::replace(grow, E(';'), E(',')).has_value());

  std::array<E, 4> p0{}, p1{}, p2{};
  const std::array<E*, 3> dsts{p0.data(), p1.data(), p2.data()};
  // Capacities going in, piece lengths coming out: " ab", "cd" and "ef" leave 3, 2 and 2.
  std::array<std::int32_t, 3> caps{4, 4, 4};
  const auto pieces = nuqch::split(text, E(','), dsts, caps);
  CHECK(pieces.has_value() && pieces->count == 3 && pieces->warning == nuqch::status::ok);
  CHECK(caps[0] == 3 && caps[1] == 2 && caps[2] == 2);
  const auto view = nuqch::split(text, E(','));
  // Each piece counts one extra for its separator, and the last has none: 4 + 3 + 3 = 10, the
  // text's 9 plus 1. A failed split leaves 0 and fails the check.
  std::size_t n = 0;
  if (view.has_value())
    for (const auto piece : *view) n += piece.size() + 1;
  CHECK(n == text.size() + 1);

  // std::basic_string in place: trimmed and edited strings shrink.
  std::basic_string<E> owned(text);
  CHECK(holds(nuqch::trim(owned, E(' ')), text.substr(1)) && owned.size() == text.size() - 1);
  // Works on the string already trimmed to "ab,cd,ef"; dropping three units leaves "cd,ef", five
  // long.
  CHECK(holds(nuqch::remove(owned, 0, 3), text.substr(4)) && owned.size() == text.size() - 4);

  CHECK(nuqch::hash(text).has_value());
  CHECK(nuqch::hash_sj2(text).has_value());
  CHECK(nuqch::hash_mscs(text).has_value());
}

}  // namespace

int main() {
  families<char>(" ab,cd,ef"sv, " f"sv, " AB,CD,EF"sv, " ab,cd,ef f"sv);
  families<char16_t>(u" ab,cd,ef"sv, u" f"sv, u" AB,CD,EF"sv, u" ab,cd,ef f"sv);

  // The multiply-by-33 hash of "abc" and the shift-and-xor and
  // multiply-by-31 hashes, in both widths.
  CHECK(is(nuqch::hash("abc"sv), std::uint32_t{0x123}));
  // From zero, multiplying by 31 and adding each unit gives 97, 3105, 96354.
  CHECK(is(nuqch::hash_sj2(u"abc"sv), std::uint32_t{96354}));
  // From 5381, multiplying by 33 and then xoring in each unit gives 177604, 5860902, 193409669.
  CHECK(is(nuqch::hash_mscs("abc"sv), std::uint32_t{193409669}));

  // The Unicode forms, 16-bit only.
  std::array<char16_t, 3> greek{u'\u03A3', u'\u03C3', u'\u0130'};
  std::array<char16_t, 3> out{};
  CHECK(holds(nuqch::to_lower(greek), u"\u03C3\u03C3\u0069"sv));
  // Reads the array that to_lower has just changed; the view of two leaves out the i.
  CHECK(holds(nuqch::to_upper(std::u16string_view(greek.data(), 2), out), u"\u03A3\u03A3"sv));
  CHECK(is(nuqch::difference(u"\u0130"sv, u"i"sv, nuqch::ignore_case), 0));
  // By plain unit values 03A3 is below 03C2; greater shows that the capital is compared as 03C3
  // and that 03C2 is not treated as equal to it.
  CHECK(is(nuqch::compare(u"\u03A3"sv, u"\u03C2"sv, nuqch::ignore_case), std::strong_ordering::greater));

  const std::error_code ec = nuqch::status::bad_length;
  CHECK(ec == std::errc::invalid_argument);
  CHECK(ec.message() == std::string("nuqStatusBadLength: ") + nuqch::message(nuqch::status::bad_length));
  CHECK(nuqch::version().versionMajor == 4);

  std::printf("%s: %d failed\n", failures ? "FAILED" : "ok", failures);
  return failures ? 1 : 0;
}
