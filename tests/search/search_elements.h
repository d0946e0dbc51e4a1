// Element values of the search tests: for 16-bit strings the high byte is
// set too, so that a search that compared low bytes only would be caught.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuqtest {

template <class U>
constexpr U elem(uint32_t c) {
  return static_cast<U>(sizeof(U) == 1 ? c : c | 0x2300u);
}

// The filler of the sources; no pattern or set built below contains it.
template <class U>
constexpr U kFiller = elem<U>('.');

// k distinct elements 'A', 'B', ..., none equal to kFiller.
template <class U>
std::vector<U> distinctElements(int32_t k) {
  std::vector<U> v(static_cast<std::size_t>(k));
  for (int32_t j = 0; j < k; ++j) v[j] = elem<U>('A' + j);
  return v;
}

}  // namespace nuqtest
