// Plain loops for the replacement and the split. Never linked into the
// library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nuqch.h"

namespace nuqtest::oracle {

// One ascending pass over a single buffer, source element read just before
// the destination element is written: also the result for overlapping
// ranges (src and dst are element offsets into buf).
template <class U>
void replaceInBuffer(std::vector<U>& buf, std::size_t src, std::size_t dst, std::size_t n, U oldValue, U newValue) {
  for (std::size_t i = 0; i < n; ++i) {
    const U e = buf[src + i];
    buf[dst + i] = e == oldValue ? newValue : e;
  }
}

template <class U>
std::vector<U> replaced(const std::vector<U>& s, U oldValue, U newValue) {
  std::vector<U> out(s);
  for (U& e : out)
    if (e == oldValue) e = newValue;
  return out;
}

// The pieces between delimiters: none for an empty source, and a delimiter
// in the last position starts no further piece.
template <class U>
std::vector<std::vector<U>> piecesOf(const std::vector<U>& s, U delimiter) {
  std::vector<std::vector<U>> pieces;
  if (s.empty()) return pieces;
  pieces.emplace_back();
  for (U e : s) {
    if (e == delimiter)
      pieces.emplace_back();
    else
      pieces.back().push_back(e);
  }
  if (s.back() == delimiter) pieces.pop_back();
  return pieces;
}

// What a split into destinations of the given capacities leaves behind.
// null[i] marks a null destination pointer.
template <class U>
struct SplitOutcome {
  NuqStatus status;
  int32_t count;                      // the count variable afterwards
  std::vector<int32_t> lens;          // the length array afterwards
  std::vector<std::vector<U>> heads;  // what each destination received
};

template <class U>
SplitOutcome<U> split(const std::vector<U>& s, U delimiter, const std::vector<int32_t>& caps,
                      const std::vector<bool>& null) {
  const auto pieces = piecesOf(s, delimiter);
  const int32_t count = static_cast<int32_t>(caps.size());
  SplitOutcome<U> out{nuqStatusOk, count, caps, std::vector<std::vector<U>>(caps.size())};
  const std::size_t due = std::min(pieces.size(), caps.size());
  bool cut = false;
  for (std::size_t i = 0; i < due; ++i) {
    if (null[i]) {
      out.status = nuqStatusNullPointer;
      return out;
    }
    if (caps[i] < 0) {
      out.status = nuqStatusBadLength;
      return out;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(caps[i]), pieces[i].size());
    cut = cut || n < pieces[i].size();
    out.heads[i].assign(pieces[i].begin(), pieces[i].begin() + static_cast<std::ptrdiff_t>(n));
    out.lens[i] = static_cast<int32_t>(n);
  }
  out.count = static_cast<int32_t>(due);
  out.status = pieces.size() > caps.size() ? nuqStatusSplitIncomplete
               : cut                       ? nuqStatusSplitTruncated
                                           : nuqStatusOk;
  return out;
}

}  // namespace nuqtest::oracle
