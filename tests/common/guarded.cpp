/*
 * Maps memory between two inaccessible pages and turns a stray access into a message and exit code
 * 3. The GuardedPages constructor installs the fault handler before it maps anything, so its users
 * need no setup call. ReadOnlyPages changes the protection of pages it does not own, so it must
 * end before they are released.
 */
#include "common/guarded.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <signal.h>
#  include <sys/mman.h>
#  include <unistd.h>
#endif

namespace nuqtest {

std::size_t pageSize() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

namespace {

// mprotect needs p on a page boundary and fails otherwise, which aborts the program here.
void protectPages(std::byte* p, std::size_t bytes, bool readOnly) {
#if defined(_WIN32)
  DWORD old;
  if (!VirtualProtect(p, bytes, readOnly ? PAGE_READONLY : PAGE_READWRITE, &old)) std::abort();
#else
  if (mprotect(p, bytes, readOnly ? PROT_READ : PROT_READ | PROT_WRITE) != 0) std::abort();
#endif
}

// Outside a running test there is no test info, and the names print as "?".
void printFault() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::fprintf(stderr,
               "\nFAILED: memory fault (an access outside the guarded range) in test %s.%s\n",
               t ? t->test_suite_name() : "?", t ? t->name() : "?");
  std::fflush(stderr);
}

#if defined(_WIN32)
LONG WINAPI onFault(EXCEPTION_POINTERS* e) {
  if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
    printFault();
    ExitProcess(3);
  }
  // Other exceptions go on to their usual handlers.
  return EXCEPTION_CONTINUE_SEARCH;
}
#else
void onFault(int) {
  printFault();
  // Returning would run the faulting instruction again; _exit ends the process without static
  // destructors or atexit handlers.
  _exit(3);
}
#endif

}  // namespace

void reportFaults() {
  // The static's initializer runs once, however many buffers are created.
  static const bool installed = [] {
#if defined(_WIN32)
    AddVectoredExceptionHandler(1, onFault);
#else
    struct sigaction sa = {};
    sa.sa_handler = onFault;
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGBUS, &sa, nullptr);
#endif
    return true;
  }();
  (void)installed;
}

GuardedPages::GuardedPages(std::size_t bytes) {
  reportFaults();
  const std::size_t page = pageSize();
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192, and total_ is 16384
  // with both guards. Zero bytes would give no page, hence the next line.
  size_ = (bytes + page - 1) / page * page;
  if (size_ == 0) size_ = page;
  total_ = size_ + 2 * page;
#if defined(_WIN32)
  base_ = static_cast<std::byte*>(VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
  if (!base_) std::abort();
  DWORD old;
  if (!VirtualProtect(base_ + page, size_, PAGE_READWRITE, &old)) std::abort();
#else
  // Everything starts inaccessible and only the middle is opened, so the guards need no call of
  // their own.
  void* p = mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  base_ = static_cast<std::byte*>(p);
  if (mprotect(base_ + page, size_, PROT_READ | PROT_WRITE) != 0) std::abort();
#endif
  data_ = base_ + page;
}

GuardedPages::~GuardedPages() {
#if defined(_WIN32)
  VirtualFree(base_, 0, MEM_RELEASE);
#else
  munmap(base_, total_);
#endif
}

ReadOnlyPages::ReadOnlyPages(std::byte* p, std::size_t bytes) : p_(p), bytes_(bytes) {
  protectPages(p_, bytes_, true);
}

ReadOnlyPages::~ReadOnlyPages() { protectPages(p_, bytes_, false); }

}  // namespace nuqtest
