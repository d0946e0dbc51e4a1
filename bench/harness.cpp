#include "harness.h"

#include <cstdio>
#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "cpu_class.h"
#include "nuq_bench_modules.h"
#include "nuq_export_names.h"

namespace nuqbench {
namespace {

// ---- The module -------------------------------------------------------------

std::string programDir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return s.substr(0, s.find_last_of('/') + 1);
}

// The modules of the build, in the order of their processor classes
// (nuq_bench_modules.h, generated: X(code, file name) for each).
struct Module {
  const char* code;
  const char* file;
  void* handle = nullptr;
  bool runs = false;
  std::string lacks;  // what this processor lacks to run the class
};

std::vector<Module>& modules() {
  static std::vector<Module> all = [] {
    std::vector<Module> list;
#define NUQ_BENCH_MODULE(code, file) list.push_back(Module{code, file, nullptr, false, ""});
    NUQ_BENCH_MODULES(NUQ_BENCH_MODULE)
#undef NUQ_BENCH_MODULE
    return list;
  }();
  return all;
}

// Loads every module (loading runs none of a module's kernels, so a module
// of a class this processor cannot run loads too) and asks the processor
// which classes it runs.
void openModules() {
  for (Module& m : modules()) {
    std::string path = programDir() + m.file;
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m.handle == nullptr) {
      std::fprintf(stderr, "cannot load the module to measure: %s\n", path.c_str());
      std::exit(1);
    }
    // The dispatcher ("auto") runs wherever the base class does.
    char lacks[128];
    const char* cls = std::strcmp(m.code, "auto") == 0 ? "m1" : m.code;
    m.runs = nuqProcessorRuns(cls, lacks, sizeof lacks) == 1;
    m.lacks = m.runs ? "" : lacks;
  }
}

// The module whose benchmark is running (benchmarks run one at a time, in
// the main thread).
const Module* current = nullptr;

// ---- Data -------------------------------------------------------------------

// Seeded, so that every run measures the same text.
class Random {
 public:
  explicit Random(uint64_t seed) : s_(seed) {}
  uint32_t next() {  // splitmix64
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
  }
  uint32_t below(uint32_t n) { return next() % n; }

 private:
  uint64_t s_;
};

constexpr uint64_t kTextSeed = 20031013;

// Frequent English words, and some of this library's trade; none holds a
// q, an x or a z, so that patterns built from those letters never occur.
const char16_t* const kEnglish[] = {
    u"the",    u"of",     u"and",    u"to",      u"in",     u"is",     u"that",   u"it",
    u"was",    u"for",    u"on",     u"are",     u"as",     u"with",   u"his",    u"they",
    u"at",     u"be",     u"this",   u"have",    u"from",   u"or",     u"one",    u"had",
    u"by",     u"word",   u"but",    u"not",     u"what",   u"all",    u"were",   u"we",
    u"when",   u"your",   u"can",    u"said",    u"there",  u"use",    u"an",     u"each",
    u"which",  u"she",    u"do",     u"how",     u"their",  u"if",     u"will",   u"up",
    u"other",  u"about",  u"out",    u"many",    u"then",   u"them",   u"these",  u"so",
    u"some",   u"her",    u"would",  u"make",    u"like",   u"him",    u"into",   u"time",
    u"has",    u"look",   u"two",    u"more",    u"write",  u"go",     u"see",    u"number",
    u"no",     u"way",    u"could",  u"people",  u"my",     u"than",   u"first",  u"water",
    u"been",   u"called", u"who",    u"its",     u"now",    u"find",   u"long",   u"down",
    u"day",    u"did",    u"get",    u"come",    u"made",   u"may",    u"part",   u"string",
    u"search", u"table",  u"memory", u"buffer",  u"value",  u"length", u"result", u"library"};

// Greek without final sigma and accents, Russian in plain letters: each of
// their letters maps one-to-one in both directions everywhere.
const char16_t* const kGreek[] = {u"και", u"του", u"την",  u"για",  u"με",    u"στο",
                                  u"απο", u"που", u"ενα",  u"οι",   u"των",   u"στην",
                                  u"μια", u"ειναι", u"λογο", u"πινακα", u"μνημη", u"τιμη"};
const char16_t* const kRussian[] = {u"и",   u"в",    u"не",     u"на",     u"что",   u"он",
                                    u"как", u"это",  u"по",     u"но",     u"они",   u"же",
                                    u"вы",  u"за",   u"так",    u"от",     u"её",    u"строка",
                                    u"память", u"поиск", u"буфер", u"длина", u"таблица"};

char16_t capital(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  if (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
  return c;
}

constexpr uint32_t kSentenceMinWords = 5;
constexpr uint32_t kSentenceMaxWords = 16;
constexpr uint32_t kCommaOneIn = 8;
constexpr uint32_t kCapitalOneIn = 12;

// Sentences of words from the lists until n units are made.
template <class U>
std::vector<U> makeText(std::size_t n, bool mixedScripts) {
  Random rng(kTextSeed + (mixedScripts ? 1 : 0));
  std::vector<U> text;
  text.reserve(n + 64);
  auto pick = [&]() -> const char16_t* {
    if (mixedScripts) {
      uint32_t r = rng.below(10);
      if (r < 2) return kGreek[rng.below(std::size(kGreek))];
      if (r < 4) return kRussian[rng.below(std::size(kRussian))];
    }
    return kEnglish[rng.below(std::size(kEnglish))];
  };
  while (text.size() < n) {
    uint32_t words = kSentenceMinWords + rng.below(kSentenceMaxWords - kSentenceMinWords + 1);
    for (uint32_t w = 0; w < words; ++w) {
      const char16_t* word = pick();
      bool cap = w == 0 || rng.below(kCapitalOneIn) == 0;
      for (const char16_t* c = word; *c != 0; ++c)
        text.push_back(static_cast<U>(cap && c == word ? capital(*c) : *c));
      if (w + 1 == words) {
        text.push_back('.');
      } else if (rng.below(kCommaOneIn) == 0) {
        text.push_back(',');
      }
      text.push_back(' ');
    }
  }
  text.resize(n);
  return text;
}

// Set by the first contender that answers wrongly (benchmarks run one at a
// time, in the main thread).
bool anyWrongResult = false;

}  // namespace

void rejectResult(benchmark::State& state) {
  anyWrongResult = true;
  state.SkipWithError("wrong result");
}

void* exportAddress(const char* name) {
  if (current == nullptr) std::abort();  // only the library's benchmarks resolve exports
  return dlsym(current->handle, name);
}

template <class U>
std::span<const U> englishText(std::size_t n) {
  static const std::vector<U> text = makeText<U>(elems<U>(kMaxBytes), false);
  if (n > text.size()) std::abort();
  return {text.data(), n};
}
template std::span<const uint8_t> englishText<uint8_t>(std::size_t);
template std::span<const uint16_t> englishText<uint16_t>(std::size_t);

std::span<const uint16_t> mixedScriptText(std::size_t n) {
  static const std::vector<uint16_t> text = makeText<uint16_t>(elems<uint16_t>(kMaxBytes), true);
  if (n > text.size()) std::abort();
  return {text.data(), n};
}

namespace {

// 4 + 10 + 2: the 16-entry set holds two bytes from 0x80 on.
constexpr uint8_t kNarrowSet[64] = {
    '#',  '@',  '$',  '*',  '!',  '?',  ';',  ':',  '+',  '-',  '=',  '/',  '%',  '&',  0xA9, 0xE9,
    '^',  '~',  '|',  '<',  '>',  '[',  ']',  '{',  '}',  '(',  ')',  '_',  '`',  '\'', '"',  '\\',
    '0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',  '8',  '9',  'q',  'x',  'z',  'Q',  'X',  'Z',
    0x01, 0x07, 0x08, 0x0B, 0x0C, 0x1B, 0x1F, 0x7F, 0xA0, 0xAB, 0xBB, 0xC0, 0xC9, 0xD7, 0xF7, 0xFF};

// The first 16: 6 punctuation, 5 Cyrillic, 5 CJK; all 64: 24, 12 and 28.
constexpr uint16_t kWideSet[64] = {
    '#',    0x0454, 0x7684, '@',    0x0457, 0x4E00, '$',    0x0452, 0x662F, '*',    0x045B,
    0x4E2D, '!',    0x045F, '?',    0x56FD,
    ';',    ':',    '+',    '-',    '=',    '/',    '%',    '&',    '^',    '~',    '|',
    '<',    '>',    '[',    ']',    '{',    '}',    '(',    0x0456, 0x0458, 0x0459, 0x045A,
    0x0404, 0x0407, 0x0491, 0x4E0D, 0x4E86, 0x4EBA, 0x6211, 0x5728, 0x6709, 0x4ED6, 0x8FD9,
    0x5927, 0x6765, 0x4E0A, 0x4E2A, 0x5230, 0x8BF4, 0x4EEC, 0x4E3A, 0x5B50, 0x548C, 0x4F60,
    0x5730, 0x51FA, 0x9053, 0x4E5F};

// Whether any of the values occurs in either text (checked once, as the
// cases rely on it).
template <class U>
bool occursInTexts(std::span<const U> values) {
  static const std::vector<bool> seen = [] {
    std::vector<bool> s(65536);
    for (uint16_t c : englishText<uint16_t>(elems<uint16_t>(kMaxBytes))) s[c] = true;
    for (uint16_t c : mixedScriptText(elems<uint16_t>(kMaxBytes))) s[c] = true;
    return s;
  }();
  for (U v : values)
    if (v == 0 || v == 'T' || v == '.' || seen[v]) return true;
  return false;
}

}  // namespace

template <class U>
std::span<const U> narrowSet(std::size_t entries) {
  static const std::vector<U> all(std::begin(kNarrowSet), std::end(kNarrowSet));
  if (entries > all.size() || occursInTexts<U>(all)) std::abort();
  return {all.data(), entries};
}
template std::span<const uint8_t> narrowSet<uint8_t>(std::size_t);
template std::span<const uint16_t> narrowSet<uint16_t>(std::size_t);

std::span<const uint16_t> wideSet(std::size_t entries) {
  if ((entries != 16 && entries != 64) || occursInTexts<uint16_t>(kWideSet)) std::abort();
  return {kWideSet, entries};
}

namespace {

struct Entry {
  std::string family, exportName, caseName, contender;
  Body body;
};

// Filled before main by the family files, in the order of their objects.
std::vector<Entry>& entries() {
  static std::vector<Entry> all;
  return all;
}

}  // namespace

void add(const std::string& family, const std::string& exportName, const std::string& caseName,
         const std::string& contender, Body body) {
  entries().push_back({family, exportName, caseName, contender, std::move(body)});
}

// Registers every contender, grouped by family (in name order) and within
// it by export and case (in the order the family file names them), so that
// the contenders of one case run and are reported side by side, the
// library's modules first.
void registerAll() {
  std::vector<Entry>& all = entries();
  std::map<std::string, std::size_t> firstSeen;
  for (const Entry& e : all) firstSeen.emplace(e.family + "/" + e.exportName + "/" + e.caseName, firstSeen.size());
  auto group = [&](const Entry& e) { return firstSeen.at(e.family + "/" + e.exportName + "/" + e.caseName); };
  std::stable_sort(all.begin(), all.end(), [&](const Entry& a, const Entry& b) {
    const bool aPeer = a.contender != kLibrary, bPeer = b.contender != kLibrary;
    const std::size_t ga = group(a), gb = group(b);
    return std::tie(a.family, ga, aPeer) < std::tie(b.family, gb, bPeer);
  });
  auto registerOne = [](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->RangeMultiplier(kSizeFactor)
        ->Range(kMinBytes, kMaxBytes)
        ->UseManualTime();
  };
  for (const Entry& e : all) {
    const std::string stem = e.family + "/" + e.exportName + "/" + e.caseName + "/";
    Body body = e.body;
    if (e.contender != kLibrary) {
      registerOne(stem + e.contender, [body](benchmark::State& state) { body(state, state.range(0)); });
      continue;
    }
    for (const Module& m : modules()) {
      const Module* module = &m;
      registerOne(stem + kLibrary + m.code, [body, module](benchmark::State& state) {
        if (!module->runs) {
          state.SkipWithError(("this processor cannot run " + std::string(module->code) +
                               " (lacks " + module->lacks + ")").c_str());
          return;
        }
        current = module;
        body(state, state.range(0));
        current = nullptr;
      });
    }
  }
}

}  // namespace nuqbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // Which exports each module has: the ones it lacks are skipped as "not
  // built", and the report says so; and which modules this processor runs.
  nuqbench::openModules();
  std::string files;
  for (nuqbench::Module& m : nuqbench::modules()) {
    std::string missing;
    int present = 0;
#define NUQ_BENCH_PROBE(name, ordinal)                 \
  if (dlsym(m.handle, #name) != nullptr) {             \
    ++present;                                         \
  } else {                                             \
    missing += missing.empty() ? #name : " " #name;    \
  }
    NUQ_FOR_EACH_EXPORT(NUQ_BENCH_PROBE)
#undef NUQ_BENCH_PROBE
    const std::string code = m.code;
    files += (files.empty() ? "" : " ") + std::string(m.file);
    benchmark::AddCustomContext("nuqch_exports_" + code, std::to_string(present) + " of " +
                                                            std::to_string(NUQ_EXPORT_COUNT));
    benchmark::AddCustomContext("nuqch_missing_" + code, missing.empty() ? "none" : missing);
    benchmark::AddCustomContext("nuqch_runs_" + code, m.runs ? "yes" : "no, lacks " + m.lacks);
    if (!missing.empty())
      std::fprintf(stderr, "%s: %d of %d exports; not built: %s\n", m.file, present,
                   NUQ_EXPORT_COUNT, missing.c_str());
    if (!m.runs)
      std::fprintf(stderr, "%s: this processor cannot run %s (lacks %s): its benchmarks are skipped\n",
                   m.file, m.code, m.lacks.c_str());
  }
  benchmark::AddCustomContext("nuqch_modules", files);

  nuqbench::registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (nuqbench::anyWrongResult) {
    std::fprintf(stderr, "some contenders answered wrongly (see \"wrong result\" above)\n");
    return 1;
  }
  return 0;
}
