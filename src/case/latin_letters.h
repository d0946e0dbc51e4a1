// The 26 basic Latin letters in either case, as the Latin case mappings and
// the Latin case-insensitive comparisons see them: the whole unit is tested
// (all 16 bits of a 16-bit one), so 0x0141 or 0xFF21 is no letter, and
// every other unit maps to itself.
#pragma once

#include <cstdint>

namespace nuq {

inline constexpr uint32_t kLatinLetters = 26;
// Upper- and lower-case basic Latin letters lie this far apart.
inline constexpr uint32_t kLatinCaseDistance = 'a' - 'A';

// The unsigned subtraction folds both bounds of a range into one test.
template <class U>
constexpr bool isLatinUpper(U u) {
  return static_cast<uint32_t>(u) - 'A' < kLatinLetters;
}

template <class U>
constexpr bool isLatinLower(U u) {
  return static_cast<uint32_t>(u) - 'a' < kLatinLetters;
}

template <class U>
constexpr U latinToLower(U u) {
  return isLatinUpper(u) ? static_cast<U>(u + kLatinCaseDistance) : u;
}

template <class U>
constexpr U latinToUpper(U u) {
  return isLatinLower(u) ? static_cast<U>(u - kLatinCaseDistance) : u;
}

static_assert(latinToLower<uint8_t>('A') == 'a' && latinToLower<uint8_t>('Z') == 'z');
static_assert(latinToLower<uint8_t>('@') == '@' && latinToLower<uint8_t>('[') == '[');
static_assert(latinToUpper<uint8_t>('a') == 'A' && latinToUpper<uint8_t>('z') == 'Z');
static_assert(latinToUpper<uint8_t>('`') == '`' && latinToUpper<uint8_t>('{') == '{');
static_assert(latinToLower<uint16_t>(0x0141) == 0x0141 && latinToUpper<uint16_t>(0x0161) == 0x0161);

}  // namespace nuq
