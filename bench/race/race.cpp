// The race's driver: options, modules, the interleaved timing and the table.
//
//   nuqch_race [--filter REGEX] [--sizes 1,2,...] [--offsets 0,33]
//              [--rounds N] [--batch-us T] [--modules v2,auto] [--base DIR]
//              [--base-class CODE] [--markdown]
//
// Modules are loaded from the program's directory, each module of a
// processor class by its code (nuqchv2 as "v2", nuqchs4 as "s4", nuqchm1 as
// "m1"), the dispatcher nuqch as "auto"; --base DIR adds the v2 module of
// DIR (or of the class --base-class names) as "base", the reference a change
// is held against. Each of the
// library's contenders gets the median of the per-round ratios of the
// fastest peer's time to its own, and, where m1 runs in the case too, of
// m1's time to its own (the column m1/ours).
//
// The peers are the C library's routines as it picks them for this
// processor; GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX,... in the
// environment makes glibc take its SSE2 ones (scripts/race.sh runs such a
// pass for the classes without AVX2).
#include "race.h"

#include "nuq_bench_modules.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace race {
namespace {

std::vector<std::pair<std::string, Family>>& families() {
  static std::vector<std::pair<std::string, Family>> all;
  return all;
}

std::string programDir() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string s(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return s.substr(0, s.find_last_of('/') + 1);
}

std::vector<int64_t> parseList(const std::string& s) {
  std::vector<int64_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t j = s.find(',', i);
    if (j == std::string::npos) j = s.size();
    std::string item = s.substr(i, j - i);
    int64_t scale = 1;
    if (!item.empty() && (item.back() == 'K' || item.back() == 'k')) scale = 1024, item.pop_back();
    if (!item.empty() && (item.back() == 'M' || item.back() == 'm')) scale = 1 << 20, item.pop_back();
    out.push_back(std::strtoll(item.c_str(), nullptr, 10) * scale);
    i = j + 1;
  }
  return out;
}

double now() {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

struct Options {
  std::string filter = ".*";
  std::vector<int64_t> sizes{1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 63, 64, 100, 128, 256, 4096, 65536, 1 << 20};
  std::vector<int64_t> offsets{0, 33};
  int rounds = 21;
  double batchNs = 20000;
  std::vector<std::string> modules{"v2", "auto"};
  std::string base;
  std::string baseClass = "v2";
  bool markdown = false;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--filter") o.filter = value();
    else if (a == "--sizes") o.sizes = parseList(value());
    else if (a == "--offsets") o.offsets = parseList(value());
    else if (a == "--rounds") o.rounds = std::atoi(value().c_str());
    else if (a == "--batch-us") o.batchNs = std::atof(value().c_str()) * 1000;
    else if (a == "--base") o.base = value();
    else if (a == "--base-class") o.baseClass = value();
    else if (a == "--markdown") o.markdown = true;
    else if (a == "--modules") {
      o.modules.clear();
      std::string s = value();
      std::size_t p = 0;
      while (p <= s.size()) {
        std::size_t q = s.find(',', p);
        if (q == std::string::npos) q = s.size();
        if (q > p) o.modules.push_back(s.substr(p, q - p));
        p = q + 1;
      }
    } else {
      std::fprintf(stderr, "unknown option %s (see bench/race/race.cpp)\n", a.c_str());
      std::exit(2);
    }
  }
  return o;
}

Module load(const std::string& label, const std::string& path) {
  Module m{label, dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (m.handle == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
    std::exit(1);
  }
  return m;
}

std::vector<Module> loadModules(const Options& o) {
  std::map<std::string, std::string> files;  // code -> the module's file beside the program
#define RACE_MODULE(code, file) files[code] = file;
  NUQ_BENCH_MODULES(RACE_MODULE)
#undef RACE_MODULE
  std::vector<Module> out;
  for (const std::string& label : o.modules) {
    auto it = files.find(label);
    if (it == files.end()) {
      std::string known;
      for (const auto& [code, file] : files) known += (known.empty() ? "" : ", ") + code;
      std::fprintf(stderr, "no module %s in this build (%s)\n", label.c_str(), known.c_str());
      std::exit(2);
    }
    out.push_back(load(label, programDir() + it->second));
  }
  if (!o.base.empty()) {
    // The reference build's module of the class (v2 unless --base-class says
    // otherwise) by its name in this build, or by the name modules had
    // before they were named as system libraries.
    std::string path = o.base + "/" + files[o.baseClass];
    if (access(path.c_str(), R_OK) != 0) path = o.base + "/nuqch" + o.baseClass + ".so";
    out.push_back(load("base", path));
  }
  return out;
}

struct Result {
  std::vector<double> nsPerCall;        // median per contender
  std::vector<double> ratio;            // per contender of ours: median of peer/ours
  std::vector<double> baseRatio;        // per contender of ours: median of m1/ours (0: no m1)
  bool ok = true;
};

// The contender that is the base-class module, or -1.
int baseContender(const Case& c) {
  for (std::size_t i = 0; i < c.contenders.size(); ++i)
    if (c.contenders[i].ours && c.contenders[i].name == "m1") return static_cast<int>(i);
  return -1;
}

Result timeCase(const Case& c, const Options& o) {
  const std::size_t n = c.contenders.size();
  Result r;
  r.nsPerCall.assign(n, 0);
  r.ratio.assign(n, 0);
  r.baseRatio.assign(n, 0);
  const int base = baseContender(c);
  // One call each: every contender must agree with the first.
  const int64_t want = c.contenders[0].run(1);
  for (std::size_t i = 1; i < n; ++i) {
    int64_t got = c.contenders[i].run(1);
    if (got != want) {
      std::fprintf(stderr, "%s: %s answers %lld, %s answers %lld\n", c.name.c_str(),
                   c.contenders[i].name.c_str(), static_cast<long long>(got),
                   c.contenders[0].name.c_str(), static_cast<long long>(want));
      r.ok = false;
    }
  }
  if (!r.ok) return r;
  // Calls per batch: about batchNs for the slowest contender's first guess.
  double slowest = 0;
  for (const Contender& k : c.contenders) {
    k.run(16);
    double t0 = now();
    k.run(64);
    slowest = std::max(slowest, (now() - t0) / 64);
  }
  const int64_t reps = std::clamp<int64_t>(static_cast<int64_t>(o.batchNs / std::max(slowest, 0.5)), 1, 1 << 22);
  std::vector<std::vector<double>> times(n);
  std::vector<std::vector<double>> ratios(n);
  std::vector<std::vector<double>> baseRatios(n);
  // A fresh order every round (seeded, so runs repeat): no contender always
  // runs first, nor always right after the same other one.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::minstd_rand shuffler(static_cast<unsigned>(n * 7919 + static_cast<std::size_t>(c.bytes)));
  for (int round = 0; round < o.rounds; ++round) {
    std::vector<double> t(n);
    std::shuffle(order.begin(), order.end(), shuffler);
    for (std::size_t i : order) {
      double t0 = now();
      c.contenders[i].run(reps);
      t[i] = (now() - t0) / static_cast<double>(reps);
    }
    double bestPeer = INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
      times[i].push_back(t[i]);
      if (!c.contenders[i].ours) bestPeer = std::min(bestPeer, t[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (c.contenders[i].ours && std::isfinite(bestPeer)) ratios[i].push_back(bestPeer / t[i]);
      if (c.contenders[i].ours && base >= 0) baseRatios[i].push_back(t[static_cast<std::size_t>(base)] / t[i]);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    r.nsPerCall[i] = median(times[i]);
    r.ratio[i] = median(ratios[i]);
    r.baseRatio[i] = median(baseRatios[i]);
  }
  return r;
}

}  // namespace

void* symbolOf(const Module& m, const char* name) {
  void* p = dlsym(m.handle, name);
  if (p == nullptr) {
    std::fprintf(stderr, "%s has no export %s\n", m.label.c_str(), name);
    std::exit(1);
  }
  return p;
}

void* Arena::raw(std::size_t bytes) {
  // Whole pages, one more behind the string, so the offset never shifts
  // the string out of its pages.
  const std::size_t page = 4096;
  const std::size_t size = (bytes + static_cast<std::size_t>(offset_) + 2 * page) / page * page;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  blocks_.emplace_back(p, [size](void* q) { munmap(q, size); });
  return static_cast<char*>(p) + offset_;
}

namespace {
const char* const kWords[] = {"the", "of", "and", "to", "in", "a", "is", "that", "for", "it",
                              "as", "was", "with", "be", "by", "on", "not", "he", "this", "are",
                              "or", "his", "from", "at", "which", "but", "have", "an", "had", "they",
                              "you", "were", "their", "one", "all", "we", "can", "her", "has", "there",
                              "been", "if", "more", "when", "will", "would", "who", "so", "no", "String",
                              "Library", "value", "count", "field", "record", "Name", "key", "index"};
template <class U>
void fill(U* p, int64_t n, uint64_t seed) {
  uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
  int64_t i = 0;
  while (i < n) {
    s ^= s >> 12, s ^= s << 25, s ^= s >> 27;
    const char* w = kWords[(s * 0x2545F4914F6CDD1Dull >> 33) % (sizeof kWords / sizeof *kWords)];
    for (; *w && i < n; ++w) p[i++] = static_cast<U>(static_cast<unsigned char>(*w));
    if (i < n) p[i++] = static_cast<U>((s >> 60) == 0 ? ',' : ' ');
  }
}
}  // namespace

void fillText(uint8_t* p, int64_t n, uint64_t seed) { fill(p, n, seed); }
void fillText(uint16_t* p, int64_t n, uint64_t seed) { fill(p, n, seed); }

Registrar::Registrar(const char* name, Family f) { families().emplace_back(name, f); }

}  // namespace race

int main(int argc, char** argv) {
  using namespace race;
  const Options o = parse(argc, argv);
  const std::vector<Module> modules = loadModules(o);
  const std::regex filter(o.filter);
  std::sort(families().begin(), families().end());
  if (o.markdown)
    std::printf("| case | elements | bytes | offset | contender | ns/call | GB/s | peer/ours | m1/ours |\n"
                "|---|---:|---:|---:|---|---:|---:|---:|---:|\n");
  int failed = 0;
  std::map<std::string, std::vector<double>> logRatios;  // per module label
  std::map<std::string, int> below;
  for (int64_t size : o.sizes) {
    for (int64_t off : o.offsets) {
      Arena arena(static_cast<int>(off));
      std::vector<Case> cases;
      Setup s{size, arena, modules, cases};
      for (auto& [name, f] : families()) f(s);
      for (const Case& c : cases) {
        if (!std::regex_search(c.name, filter)) continue;
        Result r = timeCase(c, o);
        if (!r.ok) {
          ++failed;
          continue;
        }
        for (std::size_t i = 0; i < c.contenders.size(); ++i) {
          const Contender& k = c.contenders[i];
          const double gbs = c.bytes / r.nsPerCall[i];
          const bool againstBase = k.ours && r.baseRatio[i] > 0 && k.name != "m1";
          char baseCell[32] = "";
          if (againstBase) std::snprintf(baseCell, sizeof baseCell, "%.2f", r.baseRatio[i]);
          if (o.markdown)
            std::printf("| %s | %lld | %lld | %lld | %s | %.2f | %.2f | %s | %s |\n", c.name.c_str(),
                        static_cast<long long>(size), static_cast<long long>(c.bytes),
                        static_cast<long long>(off), k.name.c_str(),
                        r.nsPerCall[i], gbs,
                        k.ours ? std::to_string(r.ratio[i]).substr(0, 4).c_str() : "", baseCell);
          else
            std::printf("%-44s %8lld %3lld  %-10s %10.2f ns %8.2f GB/s %s%.2f%s%s\n", c.name.c_str(),
                        static_cast<long long>(size), static_cast<long long>(off), k.name.c_str(),
                        r.nsPerCall[i], gbs, k.ours ? "ratio " : "", k.ours ? r.ratio[i] : 0.0,
                        againstBase ? "  m1/ours " : "", baseCell);
          if (k.ours && r.ratio[i] > 0) {
            logRatios[k.name].push_back(std::log(r.ratio[i]));
            if (r.ratio[i] < 0.95) ++below[k.name];
          }
        }
        std::fflush(stdout);
      }
    }
  }
  for (auto& [label, v] : logRatios) {
    double sum = 0;
    for (double x : v) sum += x;
    std::printf("summary %s: %zu cases, geometric mean of peer/ours %.3f, %d below 0.95\n",
                label.c_str(), v.size(), std::exp(sum / static_cast<double>(v.size())), below[label]);
  }
  if (failed) std::fprintf(stderr, "%d cases gave different answers\n", failed);
  return failed ? 1 : 0;
}
