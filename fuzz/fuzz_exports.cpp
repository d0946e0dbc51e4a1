// libFuzzer target: the input picks an export (first byte) and, through the
// same call builder as the differential test, every argument of the call:
// lengths, alignments, overlaps, contents, bad pointers and lengths, bad
// string-set entries. The library (linked in, built with the sanitizers)
// and the model must agree on the status and on every byte of the call's
// arena; any difference, or any sanitizer report, stops the run with the
// call printed.
//
//   fuzz_exports -max_total_time=600 -jobs=8 corpus-dir fuzz/corpus

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/calls.h"

namespace {

// The exports linked into this program (it is linked with --export-dynamic
// and the whole core library); null for one not written yet.
void* linkedExport(const char* name) { return dlsym(RTLD_DEFAULT, name); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!NUQ_FUZZ_PARTIAL_EXPORTS) {
    for (const nuqproof::Entry& e : nuqproof::entries()) {
      if (!linkedExport(e.name)) {
        std::fprintf(stderr, "the library does not define %s\n", e.name);
        std::abort();
      }
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& table = nuqproof::entries();
  const nuqproof::Entry& e = table[data[0] % table.size()];
  void* lib = linkedExport(e.name);
  if (!lib) return 0;
  nuqproof::BytesChooser ch(data + 1, size - 1);
  const nuqproof::Call c = nuqproof::build(ch, e);
  const std::string err = nuqproof::compareRuns(c, lib);
  if (!err.empty()) {
    std::fprintf(stderr, "\nlibrary and model differ: %s\n  call: %s\n", err.c_str(),
                 c.describe().c_str());
    std::abort();
  }
  return 0;
}
