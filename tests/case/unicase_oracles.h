// Plain loops for the Unicode case mappings. The per-unit truth is the case
// table's own lowerUnit/upperUnit, which the table tests check unit by unit
// against an independent view of the character database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "case/case_props.h"

namespace nuqtest::oracle {

using UnitMap = uint16_t (*)(uint16_t);

inline uint16_t lowerOf(uint16_t c) { return nuq::lowerUnit(c); }
inline uint16_t upperOf(uint16_t c) { return nuq::upperUnit(c); }

// The mapping of each unit of s, into a new string.
inline std::vector<uint16_t> mapped(const std::vector<uint16_t>& s, UnitMap map) {
  std::vector<uint16_t> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = map(s[i]);
  return out;
}

// The whole buffer after a mapping pass of n units from buf[srcAt] to
// buf[dstAt], as the pass promises: a destination at or below the
// source receives the mapping of each source unit as it stood before the
// call; one k units above receives at unit i the mapping of source unit
// i mod k as it stood before the call. Units outside the destination keep
// their values.
inline std::vector<uint16_t> mappedInBuffer(const std::vector<uint16_t>& buf, std::size_t srcAt,
                                            std::size_t dstAt, std::size_t n, UnitMap map) {
  std::vector<uint16_t> out = buf;
  const std::size_t k = dstAt > srcAt ? dstAt - srcAt : 0;
  for (std::size_t i = 0; i < n; ++i) out[dstAt + i] = map(buf[srcAt + (k ? i % k : i)]);
  return out;
}

}  // namespace nuqtest::oracle
