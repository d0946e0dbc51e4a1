// Plain loops for the trims: the obvious answer the scans, the in-place
// move and the set trims are checked against. Never linked into the library.
#pragma once

#include <cstdint>
#include <vector>

namespace nuqtest::oracle {

// The part of a string that a trim keeps: elements first .. first+length-1.
struct Kept {
  int32_t first;
  int32_t length;
};

// Leading and trailing elements equal to c removed.
template <class U>
Kept keptByChar(const U* s, int32_t n, U c) {
  int32_t first = 0;
  while (first < n && s[first] == c) ++first;
  int32_t last = n - 1;
  while (last >= first && s[last] == c) --last;
  return {first, last - first + 1};
}

template <class U>
bool member(const U* set, int32_t setLen, U e) {
  for (int32_t i = 0; i < setLen; ++i)
    if (set[i] == e) return true;
  return false;
}

// Leading members removed when `start`, trailing members when `end`.
template <class U>
Kept keptBySet(const U* s, int32_t n, const U* set, int32_t setLen, bool start, bool end) {
  int32_t first = 0;
  if (start)
    while (first < n && member(set, setLen, s[first])) ++first;
  int32_t last = n - 1;
  if (end)
    while (last >= first && member(set, setLen, s[last])) --last;
  return {first, last - first + 1};
}

// The buffer after an in-place trim: the kept part moved to the start as
// through a temporary, every element behind it as it was.
template <class U>
std::vector<U> afterInPlaceTrim(const std::vector<U>& before, Kept kept) {
  std::vector<U> after = before;
  const std::vector<U> temp(before.begin() + kept.first, before.begin() + kept.first + kept.length);
  for (int32_t i = 0; i < kept.length; ++i) after[i] = temp[i];
  return after;
}

}  // namespace nuqtest::oracle
