// Buffers for the editing tests: element patterns whose 16-bit values
// differ in both bytes (so a byte offset mistaken for an element offset
// shows), and destinations framed by canaries so that a whole-buffer
// comparison also catches writes just outside the intended range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nuqtest {

template <class U>
constexpr U kCanaryUnit = static_cast<U>(0xC3C3C3C3u);

// n elements of a pattern chosen by seed; never the canary.
template <class U>
std::vector<U> pattern(std::size_t n, uint32_t seed) {
  std::vector<U> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    U u = static_cast<U>((i + 1) * 0x9E3779B1u >> 11 ^ seed * 0x01010101u);
    v[i] = u == kCanaryUnit<U> ? static_cast<U>(u + 1) : u;
  }
  return v;
}

// A destination of n elements with canaries on both sides.
template <class U>
class Framed {
 public:
  static constexpr std::size_t kPad = 16;
  explicit Framed(std::size_t n) : buf_(n + 2 * kPad, kCanaryUnit<U>) {}
  U* data() { return buf_.data() + kPad; }
  // The whole buffer as it should be: body at the start of the destination,
  // canaries everywhere else.
  std::vector<U> expected(const std::vector<U>& body) const {
    std::vector<U> e(buf_.size(), kCanaryUnit<U>);
    for (std::size_t i = 0; i < body.size(); ++i) e[kPad + i] = body[i];
    return e;
  }
  const std::vector<U>& all() const { return buf_; }

 private:
  std::vector<U> buf_;
};

}  // namespace nuqtest
