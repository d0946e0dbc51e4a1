// libFuzzer target: the input picks an export (first byte) and, through the
// same call builder as the differential test, every argument of the call:
// lengths, alignments, overlaps, contents, bad pointers and lengths, bad
// string-set entries. The call runs on the m1 module and on the v2 module
// (both loaded from beside this program, built with the sanitizers), each in
// a fresh copy of the call's arena, and on the model: each module must agree
// with the model, and the two modules with each other, on the status and on
// every byte of the arena; any difference, or any sanitizer report, stops
// the run with the call printed. On a processor without the v2 class only
// m1 runs, and the target says so at its start.
//
//   fuzz_exports -max_total_time=600 -jobs=8 corpus-dir fuzz/corpus

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpu_class.h"
#include "model/calls.h"

namespace {

struct Module {
  const char* code;
  void* handle = nullptr;
  std::vector<void*> exports;  // by entry; null for one not written yet
};

Module gM1{"m1"};
Module gV2{"v2"};

std::string programDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return s.substr(0, s.find_last_of('/') + 1);
}

void load(Module& m) {
  const std::string path = programDir() + (std::string(m.code) == "m1" ? NUQ_FUZZ_M1_FILE : NUQ_FUZZ_V2_FILE);
  m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m.handle) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    std::abort();
  }
  for (const nuqproof::Entry& e : nuqproof::entries()) {
    void* f = dlsym(m.handle, e.name);
    if (!f && !NUQ_FUZZ_PARTIAL_EXPORTS) {
      std::fprintf(stderr, "%s does not define %s\n", path.c_str(), e.name);
      std::abort();
    }
    m.exports.push_back(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  load(gM1);
  char missing[128] = {};
  if (nuqProcessorRuns("v2", missing, sizeof missing) == 1) {
    load(gV2);
  } else {
    std::fprintf(stderr, "this processor lacks %s: fuzzing the m1 module only, not v2\n", missing);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& table = nuqproof::entries();
  const std::size_t index = data[0] % table.size();
  const nuqproof::Entry& e = table[index];
  void* m1 = gM1.exports[index];
  void* v2 = gV2.handle ? gV2.exports[index] : nullptr;
  if (!m1 && !v2) return 0;
  nuqproof::BytesChooser ch(data + 1, size - 1);
  const nuqproof::Call c = nuqproof::build(ch, e);
  // With v2: v2 and m1 against the model and v2 against m1; else (or where
  // a partial module lacks one of them) the one there is against the model.
  const std::string err = m1 && v2 ? nuqproof::compareModules(c, m1, "m1", v2, "v2")
                                   : nuqproof::compareModules(c, nullptr, "", m1 ? m1 : v2, m1 ? "m1" : "v2");
  if (!err.empty()) {
    std::fprintf(stderr, "\nthe modules and the model differ: %s\n  call: %s\n", err.c_str(),
                 c.describe().c_str());
    std::abort();
  }
  return 0;
}
