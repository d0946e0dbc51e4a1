// Plain loops for the assembly and editing exports: each builds the whole
// expected result in a vector.
#pragma once

#include <cstdint>
#include <vector>

namespace nuqtest::oracle {

// Strings 0 .. count-1 back to back; with a separator, one between each
// pair of neighbours.
template <class U>
std::vector<U> concat(const std::vector<std::vector<U>>& strs, const U* separator = nullptr) {
  std::vector<U> r;
  for (std::size_t i = 0; i < strs.size(); ++i) {
    if (separator && i > 0) r.push_back(*separator);
    for (U u : strs[i]) r.push_back(u);
  }
  return r;
}

template <class U>
std::vector<U> insert(const std::vector<U>& s, const std::vector<U>& ins, int32_t pos) {
  std::vector<U> r;
  for (int32_t i = 0; i < pos; ++i) r.push_back(s[i]);
  for (U u : ins) r.push_back(u);
  for (std::size_t i = static_cast<std::size_t>(pos); i < s.size(); ++i) r.push_back(s[i]);
  return r;
}

template <class U>
std::vector<U> remove(const std::vector<U>& s, int32_t pos, int32_t count) {
  std::vector<U> r;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (static_cast<int64_t>(i) < pos || static_cast<int64_t>(i) >= static_cast<int64_t>(pos) + count)
      r.push_back(s[i]);
  return r;
}

}  // namespace nuqtest::oracle
