// Buffers that sit right against inaccessible pages, so that a read or write
// one byte outside the intended range faults at once. A fault ends the test
// program with a message naming the running test.
//
//   nuqtest::GuardedPages pages(4096);
//   uint8_t* s = pages.endingAtGuard<uint8_t>(n);   // s[n] is inaccessible
//   uint8_t* t = pages.startingAfterGuard<uint8_t>(); // t[-1] is inaccessible
#pragma once

#include <cstddef>
#include <cstdint>

namespace nuqtest {

class GuardedPages {
 public:
  // At least `bytes` accessible bytes between an inaccessible page in front
  // and one behind.
  explicit GuardedPages(std::size_t bytes);
  ~GuardedPages();
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  std::size_t size() const { return size_; }
  std::byte* begin() const { return data_; }
  std::byte* end() const { return data_ + size_; }

  // count elements whose last one ends exactly at the page behind.
  template <class U>
  U* endingAtGuard(std::size_t count) const {
    return reinterpret_cast<U*>(end() - count * sizeof(U));
  }
  // The first accessible byte, right after the page in front.
  template <class U>
  U* startingAfterGuard() const {
    return reinterpret_cast<U*>(begin());
  }

 private:
  std::byte* base_ = nullptr;  // the whole reservation, guards included
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;       // accessible bytes, a whole number of pages
  std::size_t total_ = 0;
};

// Whole pages read-only for the lifetime of the object, so that any store
// to them faults (and is reported as above).
class ReadOnlyPages {
 public:
  ReadOnlyPages(std::byte* p, std::size_t bytes);
  ~ReadOnlyPages();
  ReadOnlyPages(const ReadOnlyPages&) = delete;
  ReadOnlyPages& operator=(const ReadOnlyPages&) = delete;

 private:
  std::byte* p_;
  std::size_t bytes_;
};

// The system's page size.
std::size_t pageSize();

// Installs (once) the handler that reports a fault as a test failure.
void reportFaults();

}  // namespace nuqtest
