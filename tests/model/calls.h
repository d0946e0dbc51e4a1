// Random calls of every export, run on the library and on the model, and
// compared: status, every output and every byte around them.
//
// A call lives in an arena: one buffer that holds every string, output,
// length variable and length array of the call, each region at a chosen
// alignment and separated from the next by a gap of random canary bytes.
// The call is run twice, on two copies of the arena at the same alignment
// (the model on one, the library on the other), and the two arenas must then
// be equal byte for byte; so a stray write anywhere, an output written when
// it must not be, or a missing partial write after a bad string-set entry,
// all show. Arrays of pointers (string sets, split destinations) sit outside
// the arena, built per run from arena offsets, and must come back unchanged.
//
// The choices come from a Chooser: a seeded generator for the differential
// and concurrency tests, the fuzzer's bytes for the fuzz target.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/arg_table.h"  // Slot, invokeWith
#include "common/fpu.h"
#include "model/model.h"
#include "nuqch.h"

#if defined(__SANITIZE_ADDRESS__)
#  define NUQ_PROOF_ASAN 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define NUQ_PROOF_ASAN 1
#  endif
#endif
#if defined(NUQ_PROOF_ASAN)
#  include <sanitizer/asan_interface.h>
#endif

namespace nuqproof {

using nuqtest::Slot;

// ---- Choices ---------------------------------------------------------------

class Chooser {
 public:
  virtual ~Chooser() = default;
  virtual uint32_t bits() = 0;

  // 0 .. n-1 (0 when n is 0).
  virtual uint32_t below(uint32_t n) { return n ? bits() % n : 0; }
  // lo .. hi inclusive.
  int32_t range(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(below(static_cast<uint32_t>(int64_t{hi} - lo + 1)));
  }
  // True in p cases of 100; false for a choice of 0, so that a used-up
  // fuzz input decodes to plain, valid arguments.
  bool percent(uint32_t p) { return below(100) >= 100 - p; }
};

// splitmix64: small, fast, and every seed gives a good stream.
class RandomChooser final : public Chooser {
 public:
  explicit RandomChooser(uint64_t seed) : state_(seed) {}
  uint32_t bits() override { return static_cast<uint32_t>(next() >> 32); }
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

// The fuzzer's input as a stream of choices; zeros once it is used up, so
// every input decodes to a call.
class BytesChooser final : public Chooser {
 public:
  BytesChooser(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint32_t bits() override {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | (pos_ < size_ ? data_[pos_++] : 0u);
    return v;
  }
  // As few bytes as the choice needs: short inputs, local mutations.
  uint32_t below(uint32_t n) override {
    if (n <= 1) return 0;
    uint32_t v = 0;
    const int bytes = n <= 0x100 ? 1 : n <= 0x10000 ? 2 : 4;
    for (int k = 0; k < bytes; ++k) v = (v << 8) | (pos_ < size_ ? data_[pos_++] : 0u);
    return v % n;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

inline uint64_t mix(uint64_t a, uint64_t b) {
  RandomChooser r(a * 0x100000001B3ull ^ b);
  return r.next();
}

inline uint64_t hashName(const char* s) {
  uint64_t h = 1469598103934665603ull;
  for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ull;
  return h;
}

// ---- The table of exports --------------------------------------------------

enum class Shape {
  FindC, FindSub, FindAny, CaseInPlace, CaseCopy, Compare, TrimCInPlace, TrimC, TrimAny,
  Concat, ConcatSet, ConcatSetSep, Insert, InsertInPlace, Remove, RemoveInPlace, Replace,
  Split, Hash, HashRunning
};

struct Entry {
  const char* name;
  Shape shape;
  int width;  // bytes per element
  NuqStatus (*model)(const Slot*);
  NuqStatus (*invoke)(void* fn, const Slot*);  // calls fn as the export's type
};

#define NUQ_PROOF_ENTRY(name, shape, width)                                              \
  ::nuqproof::Entry {                                                                    \
    #name, ::nuqproof::Shape::shape, width,                                              \
        [](const ::nuqtest::Slot* s) { return ::nuqtest::invokeWith(&::nuqmodel::name, s); }, \
        [](void* f, const ::nuqtest::Slot* s) {                                          \
          return ::nuqtest::invokeWith(reinterpret_cast<decltype(&::name)>(f), s);       \
        }                                                                                \
  }

// Every export but the version query, in the order of the module definition.
inline const std::vector<Entry>& entries() {
  static const std::vector<Entry> table = {
      NUQ_PROOF_ENTRY(nuqsCompareIgnoreCaseLatin_16u, Compare, 2),
      NUQ_PROOF_ENTRY(nuqsCompareIgnoreCaseLatin_8u, Compare, 1),
      NUQ_PROOF_ENTRY(nuqsCompareIgnoreCase_16u, Compare, 2),
      NUQ_PROOF_ENTRY(nuqsCompare_16u, Compare, 2),
      NUQ_PROOF_ENTRY(nuqsCompare_8u, Compare, 1),
      NUQ_PROOF_ENTRY(nuqsConcatC_16u_D2L, ConcatSetSep, 2),
      NUQ_PROOF_ENTRY(nuqsConcatC_8u_D2L, ConcatSetSep, 1),
      NUQ_PROOF_ENTRY(nuqsConcat_16u, Concat, 2),
      NUQ_PROOF_ENTRY(nuqsConcat_16u_D2L, ConcatSet, 2),
      NUQ_PROOF_ENTRY(nuqsConcat_8u, Concat, 1),
      NUQ_PROOF_ENTRY(nuqsConcat_8u_D2L, ConcatSet, 1),
      NUQ_PROOF_ENTRY(nuqsEqual_16u, Compare, 2),
      NUQ_PROOF_ENTRY(nuqsEqual_8u, Compare, 1),
      NUQ_PROOF_ENTRY(nuqsFindCAny_16u, FindAny, 2),
      NUQ_PROOF_ENTRY(nuqsFindCAny_8u, FindAny, 1),
      NUQ_PROOF_ENTRY(nuqsFindC_16u, FindC, 2),
      NUQ_PROOF_ENTRY(nuqsFindC_8u, FindC, 1),
      NUQ_PROOF_ENTRY(nuqsFindRevCAny_16u, FindAny, 2),
      NUQ_PROOF_ENTRY(nuqsFindRevCAny_8u, FindAny, 1),
      NUQ_PROOF_ENTRY(nuqsFindRevC_16u, FindC, 2),
      NUQ_PROOF_ENTRY(nuqsFindRevC_8u, FindC, 1),
      NUQ_PROOF_ENTRY(nuqsFindRev_16u, FindSub, 2),
      NUQ_PROOF_ENTRY(nuqsFindRev_8u, FindSub, 1),
      NUQ_PROOF_ENTRY(nuqsFind_16u, FindSub, 2),
      NUQ_PROOF_ENTRY(nuqsFind_8u, FindSub, 1),
      NUQ_PROOF_ENTRY(nuqsHashMSCS_16u32u, Hash, 2),
      NUQ_PROOF_ENTRY(nuqsHashMSCS_8u32u, Hash, 1),
      NUQ_PROOF_ENTRY(nuqsHashSJ2_16u32u, HashRunning, 2),
      NUQ_PROOF_ENTRY(nuqsHashSJ2_8u32u, HashRunning, 1),
      NUQ_PROOF_ENTRY(nuqsHash_16u32u, Hash, 2),
      NUQ_PROOF_ENTRY(nuqsHash_8u32u, Hash, 1),
      NUQ_PROOF_ENTRY(nuqsInsert_16u, Insert, 2),
      NUQ_PROOF_ENTRY(nuqsInsert_16u_I, InsertInPlace, 2),
      NUQ_PROOF_ENTRY(nuqsInsert_8u, Insert, 1),
      NUQ_PROOF_ENTRY(nuqsInsert_8u_I, InsertInPlace, 1),
      NUQ_PROOF_ENTRY(nuqsLowercaseLatin_16u, CaseCopy, 2),
      NUQ_PROOF_ENTRY(nuqsLowercaseLatin_16u_I, CaseInPlace, 2),
      NUQ_PROOF_ENTRY(nuqsLowercaseLatin_8u, CaseCopy, 1),
      NUQ_PROOF_ENTRY(nuqsLowercaseLatin_8u_I, CaseInPlace, 1),
      NUQ_PROOF_ENTRY(nuqsLowercase_16u, CaseCopy, 2),
      NUQ_PROOF_ENTRY(nuqsLowercase_16u_I, CaseInPlace, 2),
      NUQ_PROOF_ENTRY(nuqsRemove_16u, Remove, 2),
      NUQ_PROOF_ENTRY(nuqsRemove_16u_I, RemoveInPlace, 2),
      NUQ_PROOF_ENTRY(nuqsRemove_8u, Remove, 1),
      NUQ_PROOF_ENTRY(nuqsRemove_8u_I, RemoveInPlace, 1),
      NUQ_PROOF_ENTRY(nuqsReplaceC_16u, Replace, 2),
      NUQ_PROOF_ENTRY(nuqsReplaceC_8u, Replace, 1),
      NUQ_PROOF_ENTRY(nuqsSplitC_16u_D2L, Split, 2),
      NUQ_PROOF_ENTRY(nuqsSplitC_8u_D2L, Split, 1),
      NUQ_PROOF_ENTRY(nuqsTrimCAny_16u, TrimAny, 2),
      NUQ_PROOF_ENTRY(nuqsTrimCAny_8u, TrimAny, 1),
      NUQ_PROOF_ENTRY(nuqsTrimC_16u, TrimC, 2),
      NUQ_PROOF_ENTRY(nuqsTrimC_16u_I, TrimCInPlace, 2),
      NUQ_PROOF_ENTRY(nuqsTrimC_8u, TrimC, 1),
      NUQ_PROOF_ENTRY(nuqsTrimC_8u_I, TrimCInPlace, 1),
      NUQ_PROOF_ENTRY(nuqsTrimEndCAny_16u, TrimAny, 2),
      NUQ_PROOF_ENTRY(nuqsTrimEndCAny_8u, TrimAny, 1),
      NUQ_PROOF_ENTRY(nuqsTrimStartCAny_16u, TrimAny, 2),
      NUQ_PROOF_ENTRY(nuqsTrimStartCAny_8u, TrimAny, 1),
      NUQ_PROOF_ENTRY(nuqsUppercaseLatin_16u, CaseCopy, 2),
      NUQ_PROOF_ENTRY(nuqsUppercaseLatin_16u_I, CaseInPlace, 2),
      NUQ_PROOF_ENTRY(nuqsUppercaseLatin_8u, CaseCopy, 1),
      NUQ_PROOF_ENTRY(nuqsUppercaseLatin_8u_I, CaseInPlace, 1),
      NUQ_PROOF_ENTRY(nuqsUppercase_16u, CaseCopy, 2),
      NUQ_PROOF_ENTRY(nuqsUppercase_16u_I, CaseInPlace, 2),
  };
  return table;
}

// ---- A call ----------------------------------------------------------------

constexpr int64_t kNull = -1;

enum class ArgKind { Ptr, Int, PtrArray };

struct ArgSpec {
  ArgKind kind;
  int64_t v;  // arena offset (kNull for null), value, or pointer-array index (kNull: null)
  std::string label;
};

struct Region {
  int64_t off;
  int64_t bytes;
  std::string label;
};

struct Call {
  const Entry* entry = nullptr;
  std::vector<unsigned char> arena;
  std::vector<Region> regions;             // for messages
  std::vector<std::pair<int64_t, int64_t>> gaps;  // canary ranges (offset, bytes)
  std::vector<ArgSpec> args;
  std::vector<std::vector<int64_t>> ptrArrays;  // entries: arena offsets or kNull
  std::string notes;                             // e.g. the aliasing chosen

  std::string describe() const {
    std::string s = entry ? entry->name : "?";
    s += "(";
    char buf[96];
    for (std::size_t i = 0; i < args.size(); ++i) {
      const ArgSpec& a = args[i];
      if (i) s += ", ";
      s += a.label;
      s += '=';
      if (a.kind == ArgKind::Int) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.v));
      } else if (a.v == kNull) {
        std::snprintf(buf, sizeof buf, "null");
      } else if (a.kind == ArgKind::Ptr) {
        std::snprintf(buf, sizeof buf, "@%lld(mod32=%lld)", static_cast<long long>(a.v),
                      static_cast<long long>(a.v % 32));
      } else {
        s += "{";
        const auto& arr = ptrArrays[static_cast<std::size_t>(a.v)];
        for (std::size_t k = 0; k < arr.size(); ++k) {
          if (k) s += ",";
          if (arr[k] == kNull) s += "null";
          else {
            s += '@';
            s += std::to_string(arr[k]);
          }
        }
        buf[0] = '}';
        buf[1] = 0;
      }
      s += buf;
    }
    s += ")";
    if (!notes.empty()) {
      s += " [";
      s += notes;
      s += ']';
    }
    return s;
  }

  std::string regionOf(int64_t off) const {
    for (const Region& r : regions)
      if (off >= r.off && off < r.off + r.bytes)
        return r.label + "+" + std::to_string(off - r.off);
    return "canary";
  }
};

// An arena aligned to a page, so that both runs see every offset at the
// same address modulo 4096.
class Arena {
 public:
  static constexpr std::size_t kAlign = 4096;
  explicit Arena(const std::vector<unsigned char>& init) : buf_(init.size() + kAlign) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(buf_.data());
    base_ = buf_.data() + ((kAlign - p % kAlign) % kAlign);
    if (!init.empty()) std::memcpy(base_, init.data(), init.size());
    size_ = init.size();
  }
  unsigned char* base() const { return base_; }
  std::vector<unsigned char> bytes() const { return {base_, base_ + size_}; }

 private:
  std::vector<unsigned char> buf_;
  unsigned char* base_;
  std::size_t size_;
};

struct Outcome {
  NuqStatus status = 0;
  std::vector<unsigned char> arena;
  bool arraysIntact = true;
  bool fpuEmpty = true;
};

// Runs a call on a fresh copy of its arena: fn is the model when lib is
// null, else lib is the export's address.
inline Outcome run(const Call& c, void* lib) {
  Arena arena(c.arena);
  unsigned char* base = arena.base();
  std::vector<std::vector<void*>> arrays(c.ptrArrays.size());
  for (std::size_t k = 0; k < c.ptrArrays.size(); ++k)
    for (int64_t off : c.ptrArrays[k]) arrays[k].push_back(off == kNull ? nullptr : base + off);
  const std::vector<std::vector<void*>> before = arrays;
  Slot slots[6] = {};
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    const ArgSpec& a = c.args[i];
    switch (a.kind) {
      case ArgKind::Int:
        slots[i].v = static_cast<intptr_t>(a.v);
        break;
      case ArgKind::Ptr:
        slots[i].v = a.v == kNull ? 0 : reinterpret_cast<intptr_t>(base + a.v);
        break;
      case ArgKind::PtrArray:
        slots[i].v = a.v == kNull ? 0 : reinterpret_cast<intptr_t>(arrays[a.v].data());
        break;
    }
  }
#if defined(NUQ_PROOF_ASAN)
  for (auto [off, n] : c.gaps) ASAN_POISON_MEMORY_REGION(base + off, n);
#endif
  Outcome o;
  if (lib) {
    o.status = c.entry->invoke(lib, slots);
    o.fpuEmpty = nuqtest::x87StackEmpty();
  } else {
    o.status = c.entry->model(slots);
  }
#if defined(NUQ_PROOF_ASAN)
  for (auto [off, n] : c.gaps) ASAN_UNPOISON_MEMORY_REGION(base + off, n);
#endif
  o.arena = arena.bytes();
  o.arraysIntact = arrays == before;
  return o;
}

// What a module's run must keep by itself: the pointer arrays unchanged and
// the x87 stack empty afterwards. Empty when it did.
inline std::string ownFaults(const Outcome& o, const char* name) {
  std::string err;
  if (!o.arraysIntact) err += std::string("a pointer array was written by the ") + name + "; ";
  if (!o.fpuEmpty)
    err += std::string("the x87 tag word is not empty after the ") + name + " call (SIMD state not cleared); ";
  return err;
}

// Empty when a module's run agrees with a reference run (the model's or
// another module's) in status and every byte, and keeps ownFaults clear;
// else what differs.
inline std::string diffOutcomes(const Call& c, const Outcome& got, const Outcome& want,
                                const char* gotName = "library", const char* wantName = "expected") {
  std::string err;
  if (got.status != want.status)
    err += "status " + std::to_string(got.status) + ", " + wantName + " " + std::to_string(want.status) + "; ";
  if (got.arena != want.arena) {
    int shown = 0;
    for (std::size_t k = 0; k < want.arena.size() && shown < 8; ++k) {
      if (got.arena[k] == want.arena[k]) continue;
      char buf[160];
      std::snprintf(buf, sizeof buf, "byte @%zu (%s): 0x%02X, %s 0x%02X; ", k,
                    c.regionOf(static_cast<int64_t>(k)).c_str(), got.arena[k], wantName, want.arena[k]);
      err += buf;
      ++shown;
    }
  }
  return err + ownFaults(got, gotName);
}

// Empty when library and model agree; else what differs.
inline std::string compareRuns(const Call& c, void* lib) {
  const Outcome want = run(c, nullptr);
  const Outcome got = run(c, lib);
  return diffOutcomes(c, got, want);
}

// The same call on two modules, each in its own fresh copy of the arena:
// `lib` against `base`, and, with `withModel`, each of them against the
// model. Empty when all agree. A null `base` (a processor that runs only the
// base class) leaves `lib` against the model.
inline std::string compareModules(const Call& c, void* base, const char* baseName, void* lib,
                                  const char* libName, bool withModel = true) {
  std::string err;
  const Outcome got = run(c, lib);
  auto against = [&](const Outcome& o, const char* name, const Outcome& ref, const char* refName) {
    const std::string e = diffOutcomes(c, o, ref, name, refName);
    if (!e.empty()) err += std::string(name) + " against " + refName + ": " + e;
  };
  if (withModel) {
    const Outcome model = run(c, nullptr);
    against(got, libName, model, "model");
    if (base) {
      const Outcome b = run(c, base);
      against(b, baseName, model, "model");
      against(got, libName, b, baseName);
    }
  } else if (base) {
    const Outcome b = run(c, base);
    against(got, libName, b, baseName);
    err += ownFaults(b, baseName);
  }
  return err;
}

// ---- Building a call -------------------------------------------------------

// What a caller of build() may fix: the length of the strings (for sweeps
// over sizes), their alignments (for sweeps over those), and whether bad
// arguments may be chosen.
struct BuildOptions {
  int32_t length = -1;  // -1: random lengths
  bool allowBad = true;
  // The address modulo 16 of the call's first string and of every later
  // one (the destinations among them); -1: random.
  int firstMod = -1;
  int otherMod = -1;
  int modulus = 16;  // of firstMod and otherMod: 16 or 32
};

class Builder {
 public:
  Builder(Chooser& ch, const Entry& e, const BuildOptions& o) : ch_(ch), w_(e.width), opts_(o) {
    call_.entry = &e;
    gap();
  }

  bool forcedLength() const { return opts_.length >= 0; }

  Chooser& ch() { return ch_; }
  int width() const { return w_; }
  Call& call() { return call_; }

  // A random byte, and a random element value. The same values as the low
  // bits of bits() from a seeded generator, but a fuzz input spends only
  // the bytes they need on them (not four for each canary byte), so that
  // its bytes last for the content of long strings.
  unsigned char byte() { return static_cast<unsigned char>(ch_.below(0x100)); }
  uint32_t anyElement() { return ch_.below(w_ == 1 ? 0x100u : 0x10000u); }

  // Canary bytes between regions (and before the first).
  void gap() {
    const int64_t n = 1 + ch_.below(40);
    for (int64_t k = 0; k < n; ++k) call_.arena.push_back(byte());
  }

  int64_t size() const { return static_cast<int64_t>(call_.arena.size()); }

  // A region of bytes at offset = mod (mod `modulus`, 16 unless a caller
  // fixes alignments modulo 32), filled with canary bytes, and a gap behind it.
  int64_t region(int64_t bytes, int mod, const std::string& label, int modulus = 16) {
    while (size() % modulus != mod) call_.arena.push_back(byte());
    const int64_t off = size();
    for (int64_t k = 0; k < bytes; ++k) call_.arena.push_back(byte());
    call_.regions.push_back({off, bytes, label});
    gap();
    return off;
  }

  // Alignment of a string: any byte offset, odd ones included for 16-bit.
  int stringMod() { return static_cast<int>(ch_.below(16)); }

  int64_t elems(int64_t count, const std::string& label) {
    const int fixed = strings_++ == 0 ? opts_.firstMod : opts_.otherMod;
    return fixed >= 0 ? region(count * w_, fixed, label, opts_.modulus)
                      : region(count * w_, stringMod(), label);
  }

  // A 32-bit output or length variable, 4-aligned.
  int64_t var32(const std::string& label) {
    return region(4, static_cast<int>(ch_.below(4)) * 4, label);
  }

  void setElem(int64_t off, int64_t i, uint32_t v) {
    unsigned char* p = call_.arena.data() + off + i * w_;
    if (w_ == 1) {
      *p = static_cast<unsigned char>(v);
    } else {
      const uint16_t u = static_cast<uint16_t>(v);
      std::memcpy(p, &u, 2);
    }
  }
  uint32_t elem(int64_t off, int64_t i) const {
    const unsigned char* p = call_.arena.data() + off + i * w_;
    if (w_ == 1) return *p;
    uint16_t u;
    std::memcpy(&u, p, 2);
    return u;
  }
  void setI32(int64_t off, int32_t v) { std::memcpy(call_.arena.data() + off, &v, 4); }

  void ptr(int64_t off, const char* label) { call_.args.push_back({ArgKind::Ptr, off, label}); }
  void val(int64_t v, const char* label) { call_.args.push_back({ArgKind::Int, v, label}); }
  void ptrArray(std::vector<int64_t> entries, const char* label) {
    call_.ptrArrays.push_back(std::move(entries));
    call_.args.push_back({ArgKind::PtrArray, static_cast<int64_t>(call_.ptrArrays.size() - 1), label});
  }
  void nullPtrArray(const char* label) { call_.args.push_back({ArgKind::PtrArray, kNull, label}); }
  void note(const std::string& s) {
    if (!call_.notes.empty()) call_.notes += "; ";
    call_.notes += s;
  }

  // ---- Element values ------------------------------------------------------

  // A value of interest: letters and their neighbours, case-table units,
  // units that agree with another in the low byte only, extremes.
  uint32_t interesting() {
    static const uint16_t k8[] = {0x00, 0x01, 0x40, 0x41, 0x5A, 0x5B, 0x60, 0x61, 0x62, 0x7A,
                                  0x7B, 0x20, 0x2C, 0x78, 0x7F, 0x80, 0xC0, 0xD7, 0xDF, 0xE0,
                                  0xF7, 0xFE, 0xFF};
    static const uint16_t k16[] = {0x0141, 0x0161, 0x4100, 0x00FF, 0x0178, 0x0130, 0x0131,
                                   0x017F, 0x01C4, 0x01C5, 0x01C6, 0x018E, 0x0258, 0x01DD,
                                   0x03A3, 0x03C2, 0x03C3, 0x00B5, 0x10A0, 0x10D0, 0x1F80,
                                   0x1F88, 0x2126, 0x212A, 0xFF21, 0xFF41, 0x24B6, 0x2160,
                                   0xD800, 0xDFFF, 0xFFFF, 0x0100, 0xFF00};
    if (w_ == 2 && ch_.percent(40)) return k16[ch_.below(sizeof k16 / sizeof k16[0])];
    if (ch_.percent(25)) return anyElement();
    return k8[ch_.below(sizeof k8 / sizeof k8[0])];
  }

  // A small alphabet, so that matches, runs and delimiters happen; now and
  // then the whole range.
  std::vector<uint32_t> alphabet() {
    if (ch_.percent(10)) return {};
    const int n = ch_.percent(60) ? 1 + ch_.range(0, 3) : 5 + ch_.range(0, 12);
    std::vector<uint32_t> a;
    for (int k = 0; k < n; ++k) a.push_back(interesting());
    return a;
  }
  uint32_t pick(const std::vector<uint32_t>& a) {
    if (a.empty()) return anyElement();
    return a[ch_.below(static_cast<uint32_t>(a.size()))];
  }

  // A value argument: usually from the alphabet, sometimes with bits above
  // the element width set (they must be ignored).
  int64_t valueArg(const std::vector<uint32_t>& a) {
    uint32_t v = ch_.percent(85) ? pick(a) : interesting();
    if (ch_.percent(15)) v |= ch_.bits() << (w_ * 8);
    return static_cast<int64_t>(v);
  }

  void fill(int64_t off, int64_t n, const std::vector<uint32_t>& a) {
    for (int64_t i = 0; i < n; ++i) setElem(off, i, pick(a));
  }

  // ---- Lengths -------------------------------------------------------------

  // Mostly short; now and then around the copy engine's byte thresholds, or
  // about 100 KB.
  int32_t length(int32_t shortMax = 300) {
    if (forcedLength()) return opts_.length;
    const uint32_t r = ch_.below(1000);
    if (r < 450) return ch_.range(0, 24);
    if (r < 700) return ch_.range(0, 80);
    if (r < 950) return ch_.range(0, shortMax);
    if (r < 995) {
      static const int32_t kThresholds[] = {8192, 16384, 20480};
      const int32_t bytes = kThresholds[ch_.below(3)] + ch_.range(-24, 24);
      return bytes / w_;
    }
    return (100000 + ch_.range(0, 4096)) / w_;
  }

  // A bad length or position value.
  int32_t negative() {
    static const int32_t k[] = {-1, -2, INT_MIN, -1000};
    return ch_.percent(70) ? k[ch_.below(4)] : -1 - static_cast<int32_t>(ch_.below(0x7FFFFFFF));
  }

  // The rate at which each argument is made bad.
  bool bad() { return badChance(4); }
  // A bad argument or entry in p cases of 100, unless the caller wants only
  // valid calls.
  bool badChance(uint32_t p) { return opts_.allowBad && ch_.percent(p); }

  // A pointer argument: the region, or (now and then) null.
  int64_t maybeNull(int64_t off) { return bad() ? kNull : off; }
  int64_t maybeNegative(int64_t n) { return bad() ? negative() : n; }

 private:
  Chooser& ch_;
  int w_;
  BuildOptions opts_;
  int strings_ = 0;  // string regions made so far
  Call call_;
};

// An output variable of a search or hash: its own region, or (for the
// exports whose writes the contract orders) 4-aligned inside a string.
inline int64_t outputMaybeInside(Builder& b, int64_t strOff, int64_t strBytes, bool allowInside,
                                 const char* label) {
  if (allowInside && strBytes >= 4 && b.ch().percent(15)) {
    const int64_t first = (strOff + 3) / 4 * 4;
    const int64_t last = strOff + strBytes - 4;
    if (first <= last) {
      const int64_t off = first + 4 * b.ch().below(static_cast<uint32_t>((last - first) / 4 + 1));
      b.note(std::string(label) + " inside the string at byte " + std::to_string(off - strOff));
      return off;
    }
  }
  const int64_t off = b.var32(label);
  return off;
}

// A string with runs of trim elements at both ends and a middle drawn from
// the alphabet (which may hold the trim elements too).
inline void fillTrimmed(Builder& b, int64_t off, int32_t n, const std::vector<uint32_t>& trims,
                        const std::vector<uint32_t>& a) {
  Chooser& ch = b.ch();
  int32_t lead = ch.percent(15) ? n : ch.range(0, n);
  int32_t trail = ch.range(0, n - lead);
  if (ch.percent(30)) {  // the shapes the word scans care about
    lead = std::min<int32_t>(n, ch.range(0, 9));
    trail = std::min<int32_t>(n - lead, ch.range(0, 9));
  }
  for (int32_t i = 0; i < n; ++i) {
    const bool run = i < lead || i >= n - trail;
    b.setElem(off, i, run && !trims.empty() ? trims[ch.below(static_cast<uint32_t>(trims.size()))]
                                            : b.pick(a));
  }
  // One kept element somewhere inside a run now and then.
  if (n > 0 && ch.percent(10)) b.setElem(off, ch.below(static_cast<uint32_t>(n)), b.interesting());
}

// Overlap of a copy-form case mapping or replacement: separate buffers, the
// same buffer, or a destination k elements below or above the source.
inline void copyPair(Builder& b, int32_t n, const std::vector<uint32_t>& a, int64_t& src, int64_t& dst) {
  Chooser& ch = b.ch();
  const uint32_t mode = ch.below(10);
  if (mode < 5 || n == 0) {
    src = b.elems(n, "src");
    b.fill(src, n, a);
    dst = b.elems(n, "dst");
    return;
  }
  if (mode == 5) {  // ranges that touch: one right behind the other
    const int64_t buf = b.elems(2 * int64_t{n}, "buf");
    b.fill(buf, 2 * int64_t{n}, a);
    const bool dstBehind = ch.percent(50);
    src = dstBehind ? buf : buf + int64_t{n} * b.width();
    dst = dstBehind ? buf + int64_t{n} * b.width() : buf;
    b.note(dstBehind ? "dst right behind src" : "src right behind dst");
    return;
  }
  const int32_t k = mode == 6 ? 0 : ch.range(1, std::max(1, n - 1));
  const int64_t buf = b.elems(int64_t{n} + k, "buf");
  b.fill(buf, int64_t{n} + k, a);
  if (mode == 6) {
    src = dst = buf;
    b.note("dst == src");
  } else if (mode < 8) {
    dst = buf;
    src = buf + int64_t{k} * b.width();
    b.note("dst " + std::to_string(k) + " elements below src");
  } else {
    src = buf;
    dst = buf + int64_t{k} * b.width();
    b.note("dst " + std::to_string(k) + " elements above src");
  }
}

inline void buildFindC(Builder& b) {
  const int32_t n = b.length();
  const auto a = b.alphabet();
  const int64_t src = b.elems(n, "src");
  b.fill(src, n, a);
  const int64_t pos = outputMaybeInside(b, src, int64_t{n} * b.width(), true, "pos");
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(n), "len");
  b.val(b.valueArg(a), "value");
  b.ptr(b.maybeNull(pos), "pos");
}

inline void buildFindSub(Builder& b) {
  Chooser& ch = b.ch();
  const int32_t n = b.length();
  const auto a = b.alphabet();
  const int64_t src = b.elems(n, "src");
  b.fill(src, n, a);
  int32_t m = ch.percent(80) ? ch.range(0, std::min(n + 2, 16)) : ch.range(0, n + 2);
  const int64_t pat = b.elems(m, "pattern");
  if (m <= n && ch.percent(60)) {  // a piece of the source, perhaps changed in one element
    const int32_t at = ch.percent(30) ? (ch.percent(50) ? 0 : n - m) : ch.range(0, n - m);
    for (int32_t j = 0; j < m; ++j) b.setElem(pat, j, b.elem(src, at + j));
    if (m > 0 && ch.percent(30)) b.setElem(pat, ch.below(m), b.pick(a));
  } else {
    b.fill(pat, m, a);
  }
  int64_t pos;
  if (ch.percent(10) && m * b.width() >= 4)
    pos = outputMaybeInside(b, pat, int64_t{m} * b.width(), true, "pos");
  else
    pos = outputMaybeInside(b, src, int64_t{n} * b.width(), true, "pos");
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(n), "srcLen");
  b.ptr(b.maybeNull(pat), "pattern");
  b.val(b.maybeNegative(m), "patternLen");
  b.ptr(b.maybeNull(pos), "pos");
}

inline void buildFindAny(Builder& b) {
  Chooser& ch = b.ch();
  const int32_t n = b.length();
  const auto a = b.alphabet();
  const int64_t src = b.elems(n, "src");
  b.fill(src, n, a);
  const int32_t m = ch.percent(90) ? ch.range(0, 13) : ch.range(0, 40);
  const int64_t set = b.elems(m, "set");
  for (int32_t j = 0; j < m; ++j) b.setElem(set, j, ch.percent(50) ? b.pick(a) : b.interesting());
  int64_t pos;
  if (ch.percent(10) && m * b.width() >= 4)
    pos = outputMaybeInside(b, set, int64_t{m} * b.width(), true, "pos");
  else
    pos = outputMaybeInside(b, src, int64_t{n} * b.width(), true, "pos");
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(n), "srcLen");
  b.ptr(b.maybeNull(set), "set");
  b.val(b.maybeNegative(m), "setLen");
  b.ptr(b.maybeNull(pos), "pos");
}

inline void buildCaseInPlace(Builder& b) {
  const int32_t n = b.length();
  const auto a = b.alphabet();
  const int64_t str = b.elems(n, "str");
  b.fill(str, n, a);
  b.ptr(b.maybeNull(str), "str");
  b.val(b.maybeNegative(n), "len");
}

inline void buildCaseCopy(Builder& b) {
  const int32_t n = b.length();
  const auto a = b.alphabet();
  int64_t src, dst;
  copyPair(b, n, a, src, dst);
  b.ptr(b.maybeNull(src), "src");
  b.ptr(b.maybeNull(dst), "dst");
  b.val(b.maybeNegative(n), "len");
}

inline void buildCompare(Builder& b) {
  Chooser& ch = b.ch();
  const int32_t n = b.length();
  const auto a = b.alphabet();
  const int64_t first = b.elems(n, "first");
  b.fill(first, n, a);
  int64_t second;
  if (ch.percent(5)) {
    second = first;
    b.note("second == first");
  } else {
    // Half the time at the same address modulo 4, for the word-wise path.
    const int mod = ch.percent(50) ? static_cast<int>(first % 4 + 4 * ch.below(4))
                                   : b.stringMod();
    second = b.region(int64_t{n} * b.width(), mod, "second");
    for (int32_t i = 0; i < n; ++i) b.setElem(second, i, b.elem(first, i));
    const int changes = n ? static_cast<int>(ch.below(4)) : 0;
    for (int k = 0; k < changes; ++k) {
      const int32_t i = ch.percent(30) ? n - 1 : static_cast<int32_t>(ch.below(n));
      uint32_t e = b.elem(second, i);
      switch (ch.below(4)) {
        case 0: e = b.pick(a); break;
        case 1: e ^= 0x20; break;
        case 2: e = nuqmodel::tableUpper(static_cast<uint16_t>(e)); break;
        default: e = nuqmodel::tableLower(static_cast<uint16_t>(e)); break;
      }
      b.setElem(second, i, e);
    }
  }
  const int64_t result = ch.percent(10) && n * b.width() >= 4
                             ? outputMaybeInside(b, first, int64_t{n} * b.width(), true, "result")
                             : b.var32("result");
  b.ptr(b.maybeNull(first), "first");
  b.ptr(b.maybeNull(second), "second");
  b.val(b.maybeNegative(n), "len");
  b.ptr(b.maybeNull(result), "result");
}

inline std::vector<uint32_t> trimSet(Builder& b, const std::vector<uint32_t>& a, int32_t maxLen) {
  Chooser& ch = b.ch();
  const int32_t m = ch.range(0, maxLen);
  std::vector<uint32_t> s;
  for (int32_t j = 0; j < m; ++j) s.push_back(ch.percent(70) ? b.pick(a) : b.interesting());
  return s;
}

inline int32_t trimLength(Builder& b) {
  // The word scans and the block move care about 15..70 and the engine
  // thresholds; length() covers both.
  return !b.forcedLength() && b.ch().percent(30) ? b.ch().range(14, 72) : b.length();
}

inline void buildTrimCInPlace(Builder& b) {
  const int32_t n = trimLength(b);
  const auto a = b.alphabet();
  const uint32_t c = b.pick(a);
  const int64_t str = b.elems(n, "str");
  fillTrimmed(b, str, n, {c}, a);
  const int64_t len = b.var32("len");
  b.setI32(len, b.maybeNegative(n));
  b.ptr(b.maybeNull(str), "str");
  b.ptr(b.maybeNull(len), "len");
  b.val(static_cast<int64_t>(c | (b.ch().percent(15) ? b.ch().bits() << (8 * b.width()) : 0u)), "c");
}

inline void buildTrimC(Builder& b) {
  const int32_t n = trimLength(b);
  const auto a = b.alphabet();
  const uint32_t c = b.pick(a);
  const int64_t src = b.elems(n, "src");
  fillTrimmed(b, src, n, {c}, a);
  const int64_t dst = b.elems(n, "dst");
  const int64_t dstLen = b.var32("dstLen");
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(n), "srcLen");
  b.val(static_cast<int64_t>(c | (b.ch().percent(15) ? b.ch().bits() << (8 * b.width()) : 0u)), "c");
  b.ptr(b.maybeNull(dst), "dst");
  b.ptr(b.maybeNull(dstLen), "dstLen");
}

inline void buildTrimAny(Builder& b) {
  const int32_t n = trimLength(b);
  const auto a = b.alphabet();
  const auto s = trimSet(b, a, b.ch().percent(90) ? 7 : 14);
  const int64_t src = b.elems(n, "src");
  fillTrimmed(b, src, n, s, a);
  const int64_t set = b.elems(static_cast<int64_t>(s.size()), "set");
  for (std::size_t j = 0; j < s.size(); ++j) b.setElem(set, static_cast<int64_t>(j), s[j]);
  const int64_t dst = b.elems(n, "dst");
  const int64_t dstLen = b.var32("dstLen");
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(n), "srcLen");
  b.ptr(b.maybeNull(set), "set");
  b.val(b.maybeNegative(static_cast<int32_t>(s.size())), "setLen");
  b.ptr(b.maybeNull(dst), "dst");
  b.ptr(b.maybeNull(dstLen), "dstLen");
}

inline void buildConcat(Builder& b) {
  const int32_t na = b.length();
  const int32_t nb = b.length();
  const auto a = b.alphabet();
  int64_t first, second, dst;
  if (b.ch().percent(25)) {  // append in place: the destination is the first source
    first = dst = b.elems(int64_t{na} + nb, "first/dst");
    b.fill(first, na, a);
    second = b.elems(nb, "second");
    b.fill(second, nb, a);
    b.note("dst == first");
  } else {
    first = b.elems(na, "first");
    b.fill(first, na, a);
    second = b.elems(nb, "second");
    b.fill(second, nb, a);
    dst = b.elems(int64_t{na} + nb, "dst");
  }
  b.ptr(b.maybeNull(first), "first");
  b.val(b.maybeNegative(na), "firstLen");
  b.ptr(b.maybeNull(second), "second");
  b.val(b.maybeNegative(nb), "secondLen");
  b.ptr(b.maybeNull(dst), "dst");
}

inline void buildConcatSet(Builder& b, bool separator) {
  Chooser& ch = b.ch();
  const auto a = b.alphabet();
  const int32_t count = ch.range(1, 8);
  std::vector<int64_t> ptrs;
  std::vector<int32_t> lens;
  int64_t total = count;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t n = ch.percent(20) ? 0 : (ch.percent(95) ? ch.range(0, 40) : b.length());
    const int64_t s = b.elems(n, "str" + std::to_string(i));
    b.fill(s, n, a);
    ptrs.push_back(b.badChance(3) ? kNull : s);
    lens.push_back(b.badChance(3) ? b.negative() : n);
    total += n;
  }
  const int64_t lensOff = b.region(4 * int64_t{count}, static_cast<int>(ch.below(4)) * 4, "lens");
  for (int32_t i = 0; i < count; ++i) b.setI32(lensOff + 4 * i, lens[i]);
  const int64_t dst = b.elems(total, "dst");
  int32_t countArg = count;
  if (b.bad()) countArg = ch.percent(50) ? 0 : b.negative();
  // A count below the arrays' size is valid too: entries beyond it are never read.
  else if (ch.percent(10)) countArg = ch.range(1, count);
  if (b.badChance(5)) b.nullPtrArray("strs");
  else b.ptrArray(ptrs, "strs");
  b.ptr(b.maybeNull(lensOff), "lens");
  b.val(countArg, "count");
  if (separator) b.val(b.valueArg(a), "separator");
  b.ptr(b.maybeNull(dst), "dst");
}

inline int32_t badPosition(Builder& b, int32_t len) {
  static const int32_t k[] = {-1, INT_MIN, INT_MAX};
  const uint32_t r = b.ch().below(5);
  if (r < 3) return k[r];
  return len + 1 + static_cast<int32_t>(b.ch().below(3));
}

inline void buildInsert(Builder& b) {
  Chooser& ch = b.ch();
  const int32_t L = b.length();
  const int32_t n = b.length();
  const auto a = b.alphabet();
  int64_t src, dst;
  if (ch.percent(25)) {
    src = dst = b.elems(int64_t{L} + n, "src/dst");
    b.fill(src, L, a);
    b.note("dst == src");
  } else {
    src = b.elems(L, "src");
    b.fill(src, L, a);
    dst = b.elems(int64_t{L} + n, "dst");
  }
  const int64_t ins = b.elems(n, "ins");
  b.fill(ins, n, a);
  int32_t p = ch.percent(20) ? (ch.percent(50) ? 0 : L) : ch.range(0, L);
  if (b.bad()) p = badPosition(b, L);
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(L), "srcLen");
  b.ptr(b.maybeNull(ins), "ins");
  b.val(b.maybeNegative(n), "insLen");
  b.ptr(b.maybeNull(dst), "dst");
  b.val(p, "pos");
}

inline void buildInsertInPlace(Builder& b) {
  Chooser& ch = b.ch();
  const int32_t L = b.length();
  const int32_t n = b.length();
  const auto a = b.alphabet();
  const int64_t ins = b.elems(n, "ins");
  b.fill(ins, n, a);
  const int64_t str = b.elems(int64_t{L} + n, "str");
  b.fill(str, L, a);
  const int64_t len = b.var32("len");
  b.setI32(len, b.maybeNegative(L));
  int32_t p = ch.percent(20) ? (ch.percent(50) ? 0 : L) : ch.range(0, L);
  if (b.bad()) p = badPosition(b, L);
  b.ptr(b.maybeNull(ins), "ins");
  b.val(b.maybeNegative(n), "insLen");
  b.ptr(b.maybeNull(str), "str");
  b.ptr(b.maybeNull(len), "len");
  b.val(p, "pos");
}

// A removal's position and count: valid, or one of the bounds broken
// (position + count past the length, wrapping sums, negative values).
inline void removal(Builder& b, int32_t L, int32_t& p, int32_t& n) {
  Chooser& ch = b.ch();
  p = ch.range(0, L);
  n = ch.percent(15) ? L - p : ch.range(0, L - p);
  if (b.badChance(8)) {
    switch (ch.below(5)) {
      case 0: n = L - p + 1; break;
      case 1: p = INT_MAX; n = 1; break;
      case 2: p = INT_MAX - 2; n = INT_MAX; break;
      case 3: n = b.negative(); break;
      default: p = b.negative(); break;
    }
    b.note("bad position or count");
  }
}

inline void buildRemove(Builder& b) {
  const int32_t L = b.length();
  const auto a = b.alphabet();
  int32_t p, n;
  removal(b, L, p, n);
  const int64_t src = b.elems(L, "src");
  b.fill(src, L, a);
  const int64_t dst = b.elems(L, "dst");
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(L), "srcLen");
  b.ptr(b.maybeNull(dst), "dst");
  b.val(p, "pos");
  b.val(n, "count");
}

inline void buildRemoveInPlace(Builder& b) {
  const int32_t L = b.length();
  const auto a = b.alphabet();
  int32_t p, n;
  removal(b, L, p, n);
  const int64_t str = b.elems(L, "str");
  b.fill(str, L, a);
  const int64_t len = b.var32("len");
  b.setI32(len, b.maybeNegative(L));
  b.ptr(b.maybeNull(str), "str");
  b.ptr(b.maybeNull(len), "len");
  b.val(p, "pos");
  b.val(n, "count");
}

inline void buildReplace(Builder& b) {
  const int32_t n = b.length();
  const auto a = b.alphabet();
  int64_t src, dst;
  copyPair(b, n, a, src, dst);
  b.ptr(b.maybeNull(src), "src");
  b.ptr(b.maybeNull(dst), "dst");
  b.val(b.maybeNegative(n), "len");
  b.val(b.valueArg(a), "old");
  b.val(b.valueArg(a), "new");
}

inline void buildSplit(Builder& b) {
  Chooser& ch = b.ch();
  const int32_t n = !b.forcedLength() && ch.percent(70) ? ch.range(0, 40) : b.length();
  auto a = b.alphabet();
  const uint32_t d = b.pick(a);
  if (a.empty() || ch.percent(50)) a.push_back(d);  // delimiters happen
  const int64_t src = b.elems(n, "src");
  b.fill(src, n, a);
  // The pieces, to size capacities around them.
  std::vector<int32_t> pieces;
  for (int32_t i = 0, start = 0; i <= n; ++i) {
    if (i == n || b.elem(src, i) == (d & (b.width() == 1 ? 0xFFu : 0xFFFFu))) {
      if (i < n || start < n) pieces.push_back(i - start);
      start = i + 1;
    }
  }
  // Destinations for every piece and a few more, or too few; at most
  // kMaxDestinations, so that a long source of many pieces stays a call of
  // a few dozen regions (the page-edge sweep maps each one on its own).
  constexpr int32_t kMaxDestinations = 48;
  const int32_t count =
      ch.percent(80) ? ch.range(1, std::min(static_cast<int32_t>(pieces.size()) + 2, kMaxDestinations))
                     : ch.range(1, 8);
  std::vector<int64_t> dsts;
  std::vector<int32_t> caps;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t piece = i < static_cast<int32_t>(pieces.size()) ? pieces[i] : 4;
    const int32_t cap = ch.percent(70) ? piece + ch.range(0, 3) : ch.range(0, piece + 1);
    dsts.push_back(b.elems(cap, "dst" + std::to_string(i)));
    caps.push_back(cap);
    if (b.badChance(3)) dsts.back() = kNull;
    if (b.badChance(3)) caps.back() = b.negative();
  }
  const int64_t capsOff = b.region(4 * int64_t{count}, static_cast<int>(ch.below(4)) * 4, "dstLens");
  for (int32_t i = 0; i < count; ++i) b.setI32(capsOff + 4 * i, caps[i]);
  const int64_t countOff = b.var32("count");
  int32_t countVal = count;
  if (b.bad()) countVal = ch.percent(50) ? 0 : b.negative();
  else if (ch.percent(10)) countVal = ch.range(1, count);
  b.setI32(countOff, countVal);
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(n), "srcLen");
  b.val(static_cast<int64_t>(d | (ch.percent(10) ? ch.bits() << (8 * b.width()) : 0u)), "delimiter");
  if (b.badChance(4)) b.nullPtrArray("dsts");
  else b.ptrArray(dsts, "dsts");
  b.ptr(b.maybeNull(capsOff), "dstLens");
  b.ptr(b.maybeNull(countOff), "count");
}

inline void buildHash(Builder& b, bool outputInside) {
  const int32_t n = b.length();
  auto a = b.alphabet();
  if (b.ch().percent(30)) a.push_back(0);  // zeros stop one hash only
  const int64_t src = b.elems(n, "src");
  b.fill(src, n, a);
  const int64_t out = outputMaybeInside(b, src, int64_t{n} * b.width(), outputInside, "hash");
  b.ptr(b.maybeNull(src), "src");
  b.val(b.maybeNegative(n), "len");
  b.ptr(b.maybeNull(out), "hash");
}

inline Call build(Chooser& ch, const Entry& e, const BuildOptions& opts = {}) {
  Builder b(ch, e, opts);
  switch (e.shape) {
    case Shape::FindC: buildFindC(b); break;
    case Shape::FindSub: buildFindSub(b); break;
    case Shape::FindAny: buildFindAny(b); break;
    case Shape::CaseInPlace: buildCaseInPlace(b); break;
    case Shape::CaseCopy: buildCaseCopy(b); break;
    case Shape::Compare: buildCompare(b); break;
    case Shape::TrimCInPlace: buildTrimCInPlace(b); break;
    case Shape::TrimC: buildTrimC(b); break;
    case Shape::TrimAny: buildTrimAny(b); break;
    case Shape::Concat: buildConcat(b); break;
    case Shape::ConcatSet: buildConcatSet(b, false); break;
    case Shape::ConcatSetSep: buildConcatSet(b, true); break;
    case Shape::Insert: buildInsert(b); break;
    case Shape::InsertInPlace: buildInsertInPlace(b); break;
    case Shape::Remove: buildRemove(b); break;
    case Shape::RemoveInPlace: buildRemoveInPlace(b); break;
    case Shape::Replace: buildReplace(b); break;
    case Shape::Split: buildSplit(b); break;
    case Shape::Hash: buildHash(b, true); break;
    case Shape::HashRunning: buildHash(b, true); break;
  }
  // The canaries: every byte outside the regions.
  Call& c = b.call();
  std::vector<char> used(c.arena.size(), 0);
  for (const Region& r : c.regions)
    for (int64_t k = r.off; k < r.off + r.bytes; ++k) used[k] = 1;
  for (int64_t k = 0; k < static_cast<int64_t>(used.size());) {
    if (used[k]) { ++k; continue; }
    int64_t e = k;
    while (e < static_cast<int64_t>(used.size()) && !used[e]) ++e;
    c.gaps.push_back({k, e - k});
    k = e;
  }
  return std::move(c);
}

}  // namespace nuqproof
