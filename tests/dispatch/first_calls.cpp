// The first calls of a freshly loaded dispatcher, from many threads at
// once: every thread starts at the same moment with a different export, so
// that several choose the variant together, and each then calls every
// export, checked against the model. The module is loaded anew for each
// round (the choice is made once per load), and all threads of a round must
// see the same version record, naming the expected variant.
//
// The saved choice itself is read too, through the module's own symbol table
// (the ELF .symtab, the PE's COFF symbol table; no export exposes it): in a
// freshly loaded module it points at the first-call table, and after the
// first call of any one export (each of a few, each in a fresh load), and
// after every round, at the table of the expected variant. A module that
// chose and forgot to store its choice would give the same results on
// every call, only slower.
//
//   nuqch_first_calls <module file beside the program> <the name its record reports>
//
// The expected variant: the one the name says for a test build that always
// takes one (nuqch_force_<code>), else the best class this processor runs
// (v2, s4, m1: nuqBestClass, from the class description). Exits 77
// (skipped) where the processor cannot run it.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <elf.h>
#  include <link.h>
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

// ---- The module's symbol table -----------------------------------------------

template <class T>
T readAt(const std::vector<unsigned char>& f, std::size_t at) {
  T v{};
  if (at + sizeof v <= f.size()) std::memcpy(&v, f.data() + at, sizeof v);
  return v;
}

// Every defined symbol of the module file: name -> offset from the module's
// load address (what the loader adds to it is the loaded module's base).
using Symbols = std::map<std::string, std::uintptr_t>;

#if defined(_WIN32)
// The COFF symbol table that the linker leaves in the image: 18-byte
// entries, each with a section number and an offset into that section;
// long names in the string table behind it.
Symbols symbolsOf(const std::vector<unsigned char>& f) {
  Symbols out;
  const std::size_t pe = readAt<std::uint32_t>(f, 0x3C);
  if (readAt<std::uint32_t>(f, pe) != 0x00004550) return out;  // "PE\0\0"
  const std::size_t header = pe + 4;
  const unsigned sections = readAt<std::uint16_t>(f, header + 2);
  const std::size_t table = readAt<std::uint32_t>(f, header + 8);
  const std::size_t count = readAt<std::uint32_t>(f, header + 12);
  const std::size_t firstSection = header + 20 + readAt<std::uint16_t>(f, header + 16);
  const std::size_t strings = table + 18 * count;
  if (table == 0) return out;
  for (std::size_t i = 0; i < count; i += 1 + readAt<std::uint8_t>(f, table + 18 * i + 17)) {
    const std::size_t at = table + 18 * i;
    const int section = readAt<std::int16_t>(f, at + 12);
    if (section < 1 || static_cast<unsigned>(section) > sections) continue;
    std::string name;
    if (readAt<std::uint32_t>(f, at) == 0) {
      const std::size_t from = strings + readAt<std::uint32_t>(f, at + 4);
      for (std::size_t k = from; k < f.size() && f[k]; ++k) name += static_cast<char>(f[k]);
    } else {
      for (std::size_t k = 0; k < 8 && f[at + k]; ++k) name += static_cast<char>(f[at + k]);
    }
    const std::uintptr_t rva = readAt<std::uint32_t>(f, firstSection + 40 * (section - 1) + 12);
    out[name] = rva + readAt<std::uint32_t>(f, at + 8);
  }
  return out;
}

unsigned char* loadBase(void* m) { return static_cast<unsigned char*>(m); }
#else
// The ELF .symtab: values are addresses relative to the load bias.
template <class Ehdr, class Shdr, class Sym>
Symbols elfSymbols(const std::vector<unsigned char>& f) {
  Symbols out;
  const auto eh = readAt<Ehdr>(f, 0);
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    const auto sh = readAt<Shdr>(f, eh.e_shoff + std::size_t{i} * eh.e_shentsize);
    if (sh.sh_type != SHT_SYMTAB) continue;
    const auto strtab = readAt<Shdr>(f, eh.e_shoff + std::size_t{sh.sh_link} * eh.e_shentsize);
    for (std::size_t k = 0; k < sh.sh_size / sizeof(Sym); ++k) {
      const auto sym = readAt<Sym>(f, sh.sh_offset + k * sizeof(Sym));
      if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
      std::string name;
      for (std::size_t c = strtab.sh_offset + sym.st_name; c < f.size() && f[c]; ++c)
        name += static_cast<char>(f[c]);
      out[name] = static_cast<std::uintptr_t>(sym.st_value);
    }
  }
  return out;
}

Symbols symbolsOf(const std::vector<unsigned char>& f) {
  if (f.size() < EI_NIDENT || std::memcmp(f.data(), ELFMAG, SELFMAG) != 0) return {};
  if (f[EI_CLASS] == ELFCLASS64) return elfSymbols<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym>(f);
  return elfSymbols<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym>(f);
}

unsigned char* loadBase(void* m) {
  link_map* lm = nullptr;
  if (dlinfo(m, RTLD_DI_LINKMAP, &lm) != 0 || !lm) return nullptr;
  return reinterpret_cast<unsigned char*>(lm->l_addr);
}
#endif

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The offsets of what the saved choice can hold, from the module's symbols.
struct ChoiceSymbols {
  std::uintptr_t pointer = 0;  // the saved choice
  std::uintptr_t first = 0;    // the table whose entries first choose
  std::uintptr_t chosen = 0;   // the table of the expected variant
  std::string export_;         // an export, to prove the offsets right
  std::uintptr_t exportAt = 0;
  std::string missing;
};

ChoiceSymbols choiceSymbols(const std::string& path, const std::string& code) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Symbols symbols = symbolsOf(file);
  ChoiceSymbols c;
  // The tables are named k<Code> (the variant's code in capitals) and kFirst
  // in the dispatcher's namespace: their mangled names end in <length><name>E.
  std::string table = "k";
  for (char ch : code) table += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  const std::string chosenTail = std::to_string(table.size()) + table + "E";
  for (const auto& [name, at] : symbols) {
    if (name == "nuq_dispatch_table") c.pointer = at;
    if (name.find("8dispatch") == std::string::npos) continue;
    if (endsWith(name, "6kFirstE")) c.first = at;
    if (endsWith(name, chosenTail)) c.chosen = at;
  }
  // The first export of the table, by its plain or its decorated name.
  c.export_ = nuqproof::entries()[0].name;
  for (const auto& [name, at] : symbols)
    if (name == c.export_ || name == "_" + c.export_ || name.rfind("_" + c.export_ + "@", 0) == 0) c.exportAt = at;
  if (!c.pointer) c.missing += " nuq_dispatch_table";
  if (!c.first) c.missing += " kFirst";
  if (!c.chosen) c.missing += " " + table;
  if (!c.exportAt) c.missing += " " + c.export_;
  return c;
}

// What the loaded module's saved choice points at, or an error.
std::string savedChoice(void* m, const ChoiceSymbols& c, const char* expected) {
  unsigned char* base = loadBase(m);
  if (!base) return "cannot find the module's load address";
  // The offsets must put the export where the loader says it is.
  if (base + c.exportAt != symbolOf(m, c.export_.c_str()))
    return "the symbol table puts " + c.export_ + " elsewhere than the loader";
  const void* saved = nullptr;
  std::memcpy(&saved, base + c.pointer, sizeof saved);
  if (saved == base + c.first) return std::string("the first-call table") == expected ? "" : "the first-call table";
  if (saved == base + c.chosen) return std::string("the chosen table") == expected ? "" : "the chosen table";
  return "a pointer to neither table";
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
  const std::string want = at != std::string::npos ? file.substr(at + 7, 2) : nuqBestClass();
  char missing[128];
  if (nuqProcessorRuns(want.c_str(), missing, sizeof missing) != 1) {
    std::printf("skipped: this processor lacks %s for %s\n", missing, file.c_str());
    return 77;
  }

  const auto& entries = nuqproof::entries();
  const int count = static_cast<int>(entries.size());
  int failures = 0;

  const ChoiceSymbols choice = choiceSymbols(path, want);
  if (!choice.missing.empty()) {
    // A table whose address the module never takes is not emitted at all:
    // then the saved choice cannot be that table either.
    std::fprintf(stderr, "%s: the symbol table lacks%s (a table the module never stores leaves no symbol)\n",
                 file.c_str(), choice.missing.c_str());
    return 1;
  }
  // A fresh load per export: before any call the first-call table, after
  // that export's first call the chosen one.
  auto expectChoice = [&](void* m, const char* expected, const std::string& when) {
    const std::string saw = savedChoice(m, choice, expected);
    if (saw.empty()) return;
    std::fprintf(stderr, "%s %s: the saved choice is %s, expected %s\n", file.c_str(), when.c_str(), saw.c_str(),
                 expected);
    ++failures;
  };
  const int firstCallers[] = {0, count / 5, 2 * count / 5, 3 * count / 5, 4 * count / 5, count - 1, -1};
  for (int i : firstCallers) {
    void* m = load(path);
    if (!m) {
      std::fprintf(stderr, "cannot load %s\n", path.c_str());
      return 1;
    }
    const std::string name = i < 0 ? "nuqchGetLibVersion" : entries[i].name;
    expectChoice(m, "the first-call table", "before any call");
    if (i < 0) {
      reinterpret_cast<decltype(&::nuqchGetLibVersion)>(symbolOf(m, "nuqchGetLibVersion"))();
    } else {
      nuqproof::RandomChooser ch(nuqproof::mix(0x5A7EDull, static_cast<uint64_t>(i)));
      const nuqproof::Call c = nuqproof::build(ch, entries[i]);
      const std::string err = nuqproof::compareRuns(c, symbolOf(m, entries[i].name));
      if (!err.empty()) {
        std::fprintf(stderr, "%s: %s\n  call: %s\n", name.c_str(), err.c_str(), c.describe().c_str());
        ++failures;
      }
    }
    expectChoice(m, "the chosen table", "after the first call, of " + name);
    unload(m);
  }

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
    expectChoice(m, "the chosen table", "after round " + std::to_string(round));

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
  std::printf("%s: %d rounds of %d threads' first calls, every result as the model's, variant %s; the saved "
              "choice its table after the first call of each of %d exports and after every round\n",
              file.c_str(), kRounds, kThreads, want.c_str(), static_cast<int>(std::size(firstCallers)));
  return 0;
}
