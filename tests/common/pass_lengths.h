// Lengths for the sweeps of kernels that work in fixed passes: every length
// up to a swept limit, then the lengths next to each pass boundary beyond
// it, where a loop over passes steps once more or once less.
#pragma once

#include <cstdint>
#include <vector>

namespace nuqtest {

template <class U>
std::vector<int32_t> passLengths(int32_t swept, int32_t passBytes, int32_t maxPasses) {
  std::vector<int32_t> v;
  for (int32_t n = 0; n <= swept; ++n) v.push_back(n);
  for (int32_t passes = 2; passes <= maxPasses; ++passes) {
    for (int32_t d : {-1, 0, 1}) {
      const int32_t n = passes * passBytes / static_cast<int32_t>(sizeof(U)) + d;
      if (n > swept) v.push_back(n);
    }
  }
  return v;
}

}  // namespace nuqtest
