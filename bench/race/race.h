// The race: a plain interleaved timing of the library's exports against the
// routine or loop a caller would use instead.
//
// Method: for each case (one export, one size, one offset of the string in
// its page), every contender runs a batch of calls on the same data, the
// contenders taking turns round by round in one process (in a new order
// each round, so no contender always runs first or after the same other);
// each round gives, for each
// of the library's contenders, the ratio of the fastest peer's time per call
// to its own, and the race reports the median of those ratios and the median
// time per call. Run it on one pinned core (taskset -c N).
//
// A family file adds its cases with RACE_FAMILY(name) { ... }: the body gets
// the size (in elements), the offset and the modules under measurement, and
// adds one Case per export and data shape, with a contender per module and
// one per peer. Every contender of a case must return the same value (the
// race checks this once before it times anything): normalise a peer's answer
// to the export's (a position, a sign, a count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nuqch.h"

namespace race {

// A module under measurement: "v2", "auto" (the dispatcher), "m1", "base"
// (the v2 module of a reference build, --base DIR).
struct Module {
  std::string label;
  void* handle = nullptr;
};

void* symbolOf(const Module& m, const char* name);

template <class F>
F exportOf(const Module& m, const char* name) {
  return reinterpret_cast<F>(symbolOf(m, name));
}

}  // namespace race

// The export of module m as a pointer of its declared type (calling
// convention included).
#define RACE_EXPORT(m, name) (::race::exportOf<decltype(&::name)>(m, #name))

namespace race {

// Keeps the compiler from dropping a result or hoisting a call out of the
// batch loop: the value escapes and memory counts as changed.
template <class T>
inline void keep(const T& v) {
  asm volatile("" : : "r,m"(v) : "memory");
}

// Runs reps calls and returns the last call's answer.
using Batch = std::function<int64_t(int64_t reps)>;

template <class F>
Batch batch(F f) {
  return [f](int64_t reps) mutable {
    int64_t r = 0;
    for (int64_t i = 0; i < reps; ++i) {
      r = static_cast<int64_t>(f());
      keep(r);
    }
    return r;
  };
}

struct Contender {
  std::string name;  // module label, or the peer's name
  bool ours = false;
  Batch run;
};

struct Case {
  std::string name;  // family/export/case
  int64_t bytes = 0;  // bytes the call passes over, for throughput
  std::vector<Contender> contenders;
};

// Memory for one size and offset: each string starts `offset` bytes past a
// page boundary, in pages of its own, and stays valid until the next size.
class Arena {
 public:
  explicit Arena(int offset) : offset_(offset) {}
  template <class U>
  U* get(int64_t n) {
    return static_cast<U*>(raw(static_cast<std::size_t>(n) * sizeof(U)));
  }
  template <class U>
  U* copy(const U* from, int64_t n) {
    U* p = get<U>(n);
    if (n > 0) std::memcpy(p, from, static_cast<std::size_t>(n) * sizeof(U));
    return p;
  }
  int offset() const { return offset_; }

 private:
  void* raw(std::size_t bytes);
  int offset_;
  std::vector<std::shared_ptr<void>> blocks_;
};

struct Setup {
  int64_t elements;  // string length in elements
  Arena& arena;
  const std::vector<Module>& modules;
  std::vector<Case>& cases;

  // A case with one contender per module: make(module) returns the
  // module's call as a nullary callable.
  template <class Make>
  Case& ours(std::string name, int64_t bytes, Make make) {
    Case& c = cases.emplace_back();
    c.name = std::move(name);
    c.bytes = bytes;
    for (const Module& m : modules) c.contenders.push_back({m.label, true, batch(make(m))});
    return c;
  }
};

template <class F>
void peer(Case& c, std::string name, F f) {
  c.contenders.push_back({std::move(name), false, batch(std::move(f))});
}

// Seeded text of the kind callers pass: English words, spaces and
// punctuation (8-bit), the same widened to 16 bits.
void fillText(uint8_t* p, int64_t n, uint64_t seed);
void fillText(uint16_t* p, int64_t n, uint64_t seed);

using Family = void (*)(Setup&);
struct Registrar {
  Registrar(const char* name, Family f);
};

}  // namespace race

#define RACE_FAMILY(fname)                                       \
  static void race_##fname(::race::Setup&);                      \
  static const ::race::Registrar race_reg_##fname(#fname, race_##fname); \
  static void race_##fname(::race::Setup& s)
