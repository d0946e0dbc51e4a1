// The modules of every processor class side by side, for the tests that run
// one call on several of them (the cross-variant test, the fuzz target):
// the classes of the description (src/frame/processor_classes.h), the file
// of each class's module beside the program, and one call on the model and
// on each module, each in a fresh copy of the call's arena, compared all
// with all.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu_class.h"
#include "model/calls.h"

#if defined(_WIN32)
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

namespace nuqproof {

struct ProcessorClass {
  const char* code;
  bool vector;  // has a lane vocabulary: compiles the shared vector kernels
};

#define NUQ_PROOF_CLASS_ROW(code, kernels, lanes, flags, needs) {#code, sizeof(lanes) > 1},
inline constexpr ProcessorClass kProcessorClasses[] = {NUQ_PROCESSOR_CLASSES(NUQ_PROOF_CLASS_ROW)};
#undef NUQ_PROOF_CLASS_ROW
inline constexpr int kProcessorClassCount = sizeof kProcessorClasses / sizeof kProcessorClasses[0];

inline bool processorRuns(const char* code) {
  char missing[128];
  return nuqProcessorRuns(code, missing, sizeof missing) == 1;
}

// The file of a class's module, from the base class's: every module is
// nuqch<code> (nuqchs4.dll from nuqchm1.dll, libnuqchs4.so.4 from
// libnuqchm1.so.4).
inline std::string classModuleFile(const char* baseFile, const char* code) {
  std::string file = baseFile;
  const std::string from = std::string("nuqch") + kProcessorClasses[0].code;
  const std::size_t at = file.find(from);
  if (at == std::string::npos) {
    std::fprintf(stderr, "the base module's file %s does not name nuqch%s\n", baseFile, kProcessorClasses[0].code);
    std::abort();
  }
  return file.replace(at + 5, 2, code);
}

// A module beside this program, loaded once; fails the program loudly when
// it cannot be loaded (the build puts every module there).
inline void* loadBeside(const std::string& file) {
#if defined(_WIN32)
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string dir(path, n);
  dir = dir.substr(0, dir.find_last_of("\\/") + 1);
  void* h = reinterpret_cast<void*>(LoadLibraryA((dir + file).c_str()));
#else
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string dir(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  dir = dir.substr(0, dir.find_last_of('/') + 1);
  void* h = dlopen((dir + file).c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
  if (!h) {
    std::fprintf(stderr, "cannot load %s%s\n", dir.c_str(), file.c_str());
    std::abort();
  }
  return h;
}

inline void* symbolIn(void* handle, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
  return dlsym(handle, name);
#endif
}

// One module's export in a comparison.
struct Contender {
  std::string name;  // its class's code
  void* fn;
};

// The call on the model and on each contender, each in a fresh copy of the
// arena: every contender against the model and against every other, in
// status and every byte, and each keeping its own faults clear (pointer
// arrays, the x87 stack). Empty when all agree; else each difference, named
// by the two it is between.
inline std::string compareAll(const Call& c, const std::vector<Contender>& all) {
  std::vector<Outcome> got;
  for (const Contender& k : all) got.push_back(run(c, k.fn));
  const Outcome model = run(c, nullptr);
  std::string err;
  auto against = [&](const Outcome& o, const std::string& name, const Outcome& ref, const std::string& refName) {
    Outcome plain = o;  // its own faults are reported once, below
    plain.arraysIntact = true;
    plain.fpuEmpty = true;
    const std::string e = diffOutcomes(c, plain, ref, name.c_str(), refName.c_str());
    if (!e.empty()) err += name + " against " + refName + ": " + e;
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    err += ownFaults(got[i], all[i].name.c_str());
    against(got[i], all[i].name, model, "model");
    for (std::size_t j = 0; j < i; ++j) against(got[i], all[i].name, got[j], all[j].name);
  }
  return err;
}

}  // namespace nuqproof
