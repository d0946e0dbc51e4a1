// csv_fields_cxx: one line of comma-separated fields through the C++ layer of
// nuqch (nuqch.hpp). It splits the line into fixed buffers, trims the blanks
// around each field in place, folds each to lower case into a copy, finds
// the first field in case-insensitive order and the fields equal to a name
// regardless of case, and prints two hashes of each folded field. Nothing is
// allocated; every call's error is reported.
//
// Usage: csv_fields_cxx [line [name]]
//   without arguments it takes "  Ada , GRACE,alan ,  grace hopper, Barbara  " and "grace".
//
// Build against an installed package (prefix P), for example:
//   c++ -std=c++20 csv_fields_cxx.cpp -IP/include P/lib/nuqchm1.so -Wl,-rpath,P/lib
//   i686-w64-mingw32-g++ -std=c++20 csv_fields_cxx.cpp -IP/include P/lib/nuqchm1.lib -static
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "nuqch.hpp"

using namespace std::literals;

namespace {

constexpr std::size_t kMaxFields = 8;
constexpr std::size_t kFieldUnits = 32;

// Prints the error of a failed call; true when the call succeeded.
template <class T>
bool succeeded(const nuqch::result<T>& r, const char* what) {
  if (!r) std::fprintf(stderr, "csv_fields: %s: %s\n", what, r.error().message().c_str());
  return r.has_value();
}

int print(std::span<const char> s) { return std::printf("%.*s", static_cast<int>(s.size()), s.data()); }

}  // namespace

int main(int argc, char** argv) {
  const std::string_view line = argc > 1 ? argv[1] : "  Ada , GRACE,alan ,  grace hopper, Barbara  ";
  const std::string_view name = argc > 2 ? argv[2] : "grace";

  // The split writes field i into fields[i], up to lens[i] units, and
  // replaces lens[i] with the length written.
  std::array<std::array<char, kFieldUnits>, kMaxFields> fields{};
  std::array<char*, kMaxFields> dsts{};
  std::array<std::int32_t, kMaxFields> lens{};
  for (std::size_t i = 0; i < kMaxFields; ++i) {
    dsts[i] = fields[i].data();
    lens[i] = static_cast<std::int32_t>(kFieldUnits);
  }
  const auto pieces = nuqch::split(line, ',', dsts, lens);
  if (!succeeded(pieces, "split")) return 1;
  if (pieces->warning != nuqch::status::ok) std::printf("note: %s\n", nuqch::message(pieces->warning));

  std::array<std::array<char, kFieldUnits>, kMaxFields> folded{};
  std::span<const char> first;
  for (std::size_t i = 0; i < pieces->count; ++i) {
    const auto field = nuqch::trim(std::span(fields[i].data(), static_cast<std::size_t>(lens[i])), ' ');
    if (!succeeded(field, "trim")) return 1;
    const auto lower = nuqch::to_lower_latin(*field, folded[i]);
    const auto same = nuqch::compare(*field, name, nuqch::ignore_case_latin);
    const auto order = nuqch::compare(*field, first, nuqch::ignore_case_latin);
    const auto sj2 = nuqch::hash_sj2(*lower);
    const auto mscs = nuqch::hash_mscs(*lower);
    if (!succeeded(lower, "to_lower_latin") || !succeeded(same, "compare") || !succeeded(order, "compare") ||
        !succeeded(sj2, "hash_sj2") || !succeeded(mscs, "hash_mscs"))
      return 1;
    if (first.empty() || *order < 0) first = *field;

    std::printf("field %u: [", static_cast<unsigned>(i));
    print(*field);
    std::printf("] folded [");
    print(*lower);
    std::printf("] hashes %08x %08x%s\n", static_cast<unsigned>(*sj2), static_cast<unsigned>(*mscs),
                *same == 0 ? "  <- the name" : "");
  }
  std::printf("first in case-insensitive order: [");
  print(first);
  std::printf("]\n");
  return 0;
}
