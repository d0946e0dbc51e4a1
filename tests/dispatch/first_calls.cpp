// The first calls of a freshly loaded dispatcher, from many threads at
// once: every thread starts at the same moment with a different export, so
// that several choose the variant together, and each then calls every
// export, checked against the model. The module is loaded anew for each
// round (the choice is made once per load), and all threads of a round must
// see the same version record, naming the expected variant.
//
//   nuqch_first_calls <module file beside the program> <the name its record reports>
//
// The expected variant: the one the name says for a test build that always
// takes one (nuqch_force_<code>), else v2 where this processor runs it and
// m1 elsewhere. Exits 77 (skipped) where the processor cannot run it.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <unistd.h>
#endif

#include "cpu_class.h"
#include "model/calls.h"

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 12;

std::string programDir() {
#if defined(_WIN32)
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
#else
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return s.substr(0, s.find_last_of('/') + 1);
#endif
}

void* load(const std::string& path) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
#else
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* symbolOf(void* m, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m), name));
#else
  return dlsym(m, name);
#endif
}

void unload(void* m) {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(m));
#else
  dlclose(m);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: nuqch_first_calls <module file> <record name>\n");
    return 2;
  }
  const std::string file = argv[1];
  const std::string recordName = argv[2];
  const std::string path = programDir() + file;
  const std::size_t at = file.find("_force_");
  const std::string want = at != std::string::npos ? file.substr(at + 7, 2)
                           : nuqProcessorRuns("v2", nullptr, 0) == 1 ? "v2" : "m1";
  char missing[128];
  if (nuqProcessorRuns(want.c_str(), missing, sizeof missing) != 1) {
    std::printf("skipped: this processor lacks %s for %s\n", missing, file.c_str());
    return 77;
  }

  const auto& entries = nuqproof::entries();
  const int count = static_cast<int>(entries.size());
  int failures = 0;
  for (int round = 0; round < kRounds && failures == 0; ++round) {
    void* m = load(path);
    if (!m) {
      std::fprintf(stderr, "cannot load %s\n", path.c_str());
      return 1;
    }
    std::vector<void*> fns;
    for (const auto& e : entries) fns.push_back(symbolOf(m, e.name));
    using GetVersion = decltype(&::nuqchGetLibVersion);
    const auto version = reinterpret_cast<GetVersion>(symbolOf(m, "nuqchGetLibVersion"));
    for (int i = 0; i < count; ++i) {
      if (!fns[i]) {
        std::fprintf(stderr, "%s has no export %s\n", file.c_str(), entries[i].name);
        return 1;
      }
    }

    std::atomic<int> waiting{kThreads};
    std::mutex lock;
    std::vector<std::string> errors;
    std::vector<const NuqLibVersion*> records(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        nuqproof::RandomChooser ch(nuqproof::mix(0xF1257ull + static_cast<uint64_t>(round), t));
        waiting.fetch_sub(1);
        while (waiting.load() > 0) {
        }
        // One thread in each round starts with the version query; the others
        // with an export of their own.
        if (t == round % kThreads) records[t] = version();
        for (int k = 0; k < count; ++k) {
          const int i = (t * 5 + round + k) % count;
          const nuqproof::Call c = nuqproof::build(ch, entries[i]);
          const std::string err = nuqproof::compareRuns(c, fns[i]);
          if (!err.empty()) {
            std::lock_guard<std::mutex> g(lock);
            errors.push_back(std::string(entries[i].name) + ": " + err + "\n  call: " + c.describe());
          }
        }
        if (!records[t]) records[t] = version();
      });
    }
    for (auto& th : threads) th.join();

    for (const std::string& e : errors) {
      std::fprintf(stderr, "round %d: %s\n", round, e.c_str());
      ++failures;
    }
    for (int t = 0; t < kThreads; ++t) {
      if (records[t] != records[0]) {
        std::fprintf(stderr, "round %d: thread %d saw another version record\n", round, t);
        ++failures;
      }
    }
    const NuqLibVersion* v = records[0];
    if (std::memcmp(v->cpuCode, want.c_str(), 3) != 0 || v->cpuCode[3] != 0 || recordName != v->moduleName) {
      std::fprintf(stderr, "round %d: the record names %.4s and %s, expected %s and %s\n", round, v->cpuCode,
                   v->moduleName, want.c_str(), recordName.c_str());
      ++failures;
    }
    unload(m);
  }
  if (failures) return 1;
  std::printf("%s: %d rounds of %d threads' first calls, every result as the model's, variant %s\n",
              file.c_str(), kRounds, kThreads, want.c_str());
  return 0;
}
