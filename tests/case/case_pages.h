// Helpers of the vector case-mapping tests: the block of the program's
// class, pages made read-only for a while, unaligned unit access, and the
// plain mapping pass replayed on a byte buffer, step by step, as the answer
// for every overlap of a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <sys/mman.h>
#endif

// The tests are built for the base class and call none of the vocabulary's
// register functions; they take only the block's size from it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "frame/lanes.h"
#pragma GCC diagnostic pop

namespace nuqtest::casepages {

// The class's block in bytes: 32 on v2, 16 on s4.
constexpr std::size_t kBlockBytes = nuq::kern::lanes::kBytes;

constexpr std::size_t kPage = 4096;

// Whole pages read-only for the lifetime of the object: a store there
// faults, and the fault handler of GuardedPages fails the test program.
class ReadOnly {
 public:
  ReadOnly(std::byte* p, std::size_t bytes) : p_(p), bytes_(bytes) { protect(true); }
  ~ReadOnly() { protect(false); }
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;

 private:
  void protect(bool readOnly) {
#if defined(_WIN32)
    DWORD old;
    if (!VirtualProtect(p_, bytes_, readOnly ? PAGE_READONLY : PAGE_READWRITE, &old)) std::abort();
#else
    if (mprotect(p_, bytes_, readOnly ? PROT_READ : PROT_READ | PROT_WRITE) != 0) std::abort();
#endif
  }
  std::byte* p_;
  std::size_t bytes_;
};

template <class U>
U get(const std::byte* s, std::size_t i) {
  U u;
  std::memcpy(&u, s + i * sizeof(U), sizeof(U));
  return u;
}

template <class U>
void put(std::byte* s, std::size_t i, U u) {
  std::memcpy(s + i * sizeof(U), &u, sizeof(U));
}

// The plain pass from src to dst (byte addresses inside one buffer), one
// unit per step upwards, each source unit read just before its destination
// unit is written.
template <class U, class Map>
void replayCopy(const std::byte* src, std::byte* dst, std::size_t n, Map map) {
  for (std::size_t i = 0; i < n; ++i) put<U>(dst, i, map(get<U>(src, i)));
}

}  // namespace nuqtest::casepages
