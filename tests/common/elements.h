// What the families' sweeps share: the seed of a seeded sweep, and element
// access at any byte address (a 16-bit string may start at an odd one, and
// compiled code may assume that a 16-bit pointer is even).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nuqtest {

// NUQ_TEST_SEED where it is set (to replay another sweep), else the sweep's
// own default.
inline uint32_t testSeed(uint32_t defaultSeed = 20031013) {
  const char* env = std::getenv("NUQ_TEST_SEED");
  return env ? static_cast<uint32_t>(std::strtoul(env, nullptr, 0)) : defaultSeed;
}

template <class U, class Index>
void putElement(std::byte* s, Index i, U u) {
  std::memcpy(s + static_cast<std::ptrdiff_t>(i) * static_cast<std::ptrdiff_t>(sizeof(U)), &u, sizeof(U));
}

template <class U, class Index>
U getElement(const std::byte* s, Index i) {
  U u;
  std::memcpy(&u, s + static_cast<std::ptrdiff_t>(i) * static_cast<std::ptrdiff_t>(sizeof(U)), sizeof(U));
  return u;
}

// The n elements at s as an aligned copy, with `spare` zero elements after
// them (one keeps data() valid for n = 0).
template <class U, class Count>
std::vector<U> readElements(const std::byte* s, Count n, std::size_t spare = 0) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::vector<U> copy(count + spare);
  if (count > 0) std::memcpy(copy.data(), s, count * sizeof(U));
  return copy;
}

// The value the single-value sweeps plant, and elements that are never it;
// the 16-bit ones share a byte with it, so that a byte-wise compare would
// take them for it.
template <class U>
constexpr U kPlantedValue = static_cast<U>(sizeof(U) == 1 ? 0xA5 : 0xA5A5);

template <class U>
U notPlanted(int32_t i) {
  if constexpr (sizeof(U) == 1) {
    const U u = static_cast<U>(i * 7 + 1);
    return u == kPlantedValue<U> ? U(0) : u;
  } else {
    const U table[4] = {0x00A5, 0xA500, 0xA5A4, static_cast<U>(i + 1)};
    return table[i % 4];
  }
}

}  // namespace nuqtest
