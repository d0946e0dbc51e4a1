// libFuzzer target: the input picks an export (first byte) and, through the
// same call builder as the differential test, every argument of the call:
// lengths, alignments, overlaps, contents, bad pointers and lengths, bad
// string-set entries. The call runs on the module of every processor class
// (m1, s4, v2: the classes of src/frame/processor_classes.h, each loaded
// from beside this program, built with the sanitizers) that this processor
// runs, each in a fresh copy of the call's arena, and on the model: each
// module must agree with the model, and the modules with each other, on the
// status and on every byte of the arena; any difference, or any sanitizer
// report, stops the run with the call printed. The target says at its
// start which classes it fuzzes and which this processor lacks.
//
//   fuzz_exports -max_total_time=600 -jobs=8 corpus-dir fuzz/corpus

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpu_class.h"
#include "model/calls.h"
#include "proof/cross_variant_modules.h"

namespace {

struct Module {
  const char* code;
  std::vector<void*> exports;  // by entry; null for one not written yet
};

// The modules of the classes this processor runs, the base first.
std::vector<Module> gModules;

Module load(const char* code) {
  const std::string file = nuqproof::classModuleFile(NUQ_FUZZ_BASE_FILE, code);
  void* handle = nuqproof::loadBeside(file);
  Module m{code, {}};
  for (const nuqproof::Entry& e : nuqproof::entries()) {
    void* f = nuqproof::symbolIn(handle, e.name);
    if (!f && !NUQ_FUZZ_PARTIAL_EXPORTS) {
      std::fprintf(stderr, "%s does not define %s\n", file.c_str(), e.name);
      std::abort();
    }
    m.exports.push_back(f);
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string fuzzed, lacking;
  for (const nuqproof::ProcessorClass& k : nuqproof::kProcessorClasses) {
    char missing[128] = {};
    if (nuqProcessorRuns(k.code, missing, sizeof missing) == 1) {
      gModules.push_back(load(k.code));
      fuzzed += std::string(fuzzed.empty() ? "" : ", ") + k.code;
    } else {
      lacking += std::string("; not ") + k.code + " (this processor lacks " + missing + ")";
    }
  }
  std::fprintf(stderr, "fuzzing the modules of %s against the model%s\n", fuzzed.c_str(), lacking.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& table = nuqproof::entries();
  const std::size_t index = data[0] % table.size();
  const nuqproof::Entry& e = table[index];
  // The modules that define the export (a partial module may lack it).
  std::vector<nuqproof::Contender> all;
  for (const Module& m : gModules)
    if (m.exports[index]) all.push_back({m.code, m.exports[index]});
  if (all.empty()) return 0;
  nuqproof::BytesChooser ch(data + 1, size - 1);
  const nuqproof::Call c = nuqproof::build(ch, e);
  // Each module against the model and against each other.
  const std::string err = nuqproof::compareAll(c, all);
  if (!err.empty()) {
    std::fprintf(stderr, "\nthe modules and the model differ: %s\n  call: %s\n", err.c_str(),
                 c.describe().c_str());
    std::abort();
  }
  return 0;
}
