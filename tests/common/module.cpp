/*
 * Loads the module under test and the base-class module from the program's own directory and looks
 * up exports in them by name. Each module is loaded on the first lookup that needs it. A module
 * that cannot be loaded ends the program, while a missing export does so only through
 * moduleSymbol.
 */
#include "common/module.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpu_class.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

namespace nuqtest {
namespace {

// Keeps the trailing separator, so "/a/b/run" gives "/a/b/" and a file name can be appended
// directly. If the path cannot be read, the result is empty.
std::string programDir() {
#if defined(_WIN32)
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
#else
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating zero, so the length has to come from n.
  std::string s(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return s.substr(0, s.find_last_of('/') + 1);
#endif
}

void* openFile(const char* file, const char* what) {
  std::string path = programDir() + file;
#if defined(_WIN32)
  void* h = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
  // RTLD_NOW makes an unresolved function fail here rather than in the middle of a test.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  if (!h) {
    std::fprintf(stderr, "cannot load the %s: %s\n", what, path.c_str());
    std::exit(1);
  }
  return h;
}

void* symbolOf(void* handle, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

void* openModule() {
  // Kept for the whole run and not closed, so function addresses cached by NUQ stay valid.
  static void* handle = openFile(moduleFile(), "module under test");
  return handle;
}

void* openBaseModule() {
  static void* handle = openFile(baseModuleFile(), "base-class module");
  return handle;
}

}  // namespace

const char* moduleFile() { return NUQ_TEST_MODULE_FILE; }
const char* moduleRecordName() { return NUQ_TEST_MODULE_RECORD_NAME; }
const char* variantCode() {
#if defined(NUQ_TEST_DISPATCHER)
  // The dispatcher runs the best class this processor can.
  static const char* const code = nuqBestClass();
  return code;
#else
  return NUQ_TEST_VARIANT;
#endif
}
const char* baseModuleFile() { return NUQ_TEST_BASE_MODULE_FILE; }

void* moduleSymbolOrNull(const char* name) { return symbolOf(openModule(), name); }

void* baseModuleSymbolOrNull(const char* name) { return symbolOf(openBaseModule(), name); }

void* moduleSymbol(const char* name) {
  void* p = moduleSymbolOrNull(name);
  if (!p) {
    std::fprintf(stderr, "the module under test has no export %s\n", name);
    std::exit(1);
  }
  return p;
}

}  // namespace nuqtest
