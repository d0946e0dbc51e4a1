// Plain Latin case mappings of one unit: the answers that the Latin case
// kernels and exports are checked against. Never linked into the library.
#pragma once

#include <cstdint>

namespace nuqtest::oracle {

template <class U>
U upperLatin(U u) {
  return u >= U('a') && u <= U('z') ? static_cast<U>(u - ('a' - 'A')) : u;
}

template <class U>
U lowerLatin(U u) {
  return u >= U('A') && u <= U('Z') ? static_cast<U>(u + ('a' - 'A')) : u;
}

}  // namespace nuqtest::oracle
