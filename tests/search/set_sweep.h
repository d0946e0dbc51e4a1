// Sets and source placements for the differential tests of the vector set
// scan (the set search and the set trims): sets of 0 to 40 entries, distinct
// or with repeats, with 0 among them, all 256 byte values, bytes below 0x80
// only, and for 16-bit strings sets that mix units below and from 256 on,
// hold 0xFF, hold only units from 0x8000 on (1 to 17 of them), or hold many
// large units, among
// them sets of up to 300 entries over 1 to 100 high bytes (one table per
// high byte, or a filter and exact checks, in the vector kernels), the sources
// of those cycling through units that share the high byte of one entry and
// the low byte of another without being entries themselves; the sources of
// every set also cycle through the values one bit away from its first entry.
// Each source of every length up to 70, and next to the thresholds of the
// kernels beyond (the class's block and its multiples, the lengths from
// which the entry compares give way to the table), at every address modulo
// 32 (the register alignment of every class), against an
// inaccessible page in front or behind, with the set itself starting right
// after a page in front or ending exactly at a page behind.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "common/guarded.h"

namespace nuqtest::sets {

constexpr std::size_t kAlignments = 32;  // the widest register of the classes

// Source lengths: every one around the block sizes, some large ones, and
// both sides of the lengths at which the set scans change from the entry
// compares to the table classifiers (256 and 1024 for 8-bit sources, 16384
// for 8-bit sets of 3 or 4 entries, 1024 and 2048 for 16-bit ones, 1024 for
// 16-bit sets of more than 16 entries).
inline std::vector<int32_t> sourceLengths() {
  std::vector<int32_t> n;
  for (int32_t i = 0; i <= 70; ++i) n.push_back(i);
  for (int32_t i : {95, 96, 97, 127, 128, 129, 255, 256, 257, 300, 1023, 1024, 1025, 2047, 2048, 2049}) n.push_back(i);
  return n;
}
// 8-bit sets of 3 or 4 entries also at 16384 elements and one less; of 5
// to 16 entries (16-bit: 5 to 8) around 4096 (where the string compare
// blocks and walk of the 128-bit classes give way to the table).
template <class U>
std::vector<int32_t> sourceLengthsFor(int32_t setLen) {
  std::vector<int32_t> n = sourceLengths();
  if (sizeof(U) == 1 && (setLen == 3 || setLen == 4)) {
    n.push_back(16383);
    n.push_back(16384);
  }
  if ((sizeof(U) == 1 && setLen >= 5 && setLen <= 16) || (sizeof(U) == 2 && setLen >= 5 && setLen <= 8))
    for (int32_t i : {4095, 4096, 4097}) n.push_back(i);
  // Where the string compare walk gives way to the other paths: 512 bytes
  // (8-bit sets of 5 to 16 entries on the 256-bit classes).
  if (sizeof(U) == 1 && setLen >= 5 && setLen <= 16)
    for (int32_t i : {511, 512, 513}) n.push_back(i);
  return n;
}
inline constexpr int32_t kMaxSourceLength = 16384;

// The indices at which a member (or non-member) is planted: all of them up
// to 300 elements, beyond that those of the first and the last block and
// every 257th.
inline bool plantedAt(int32_t n, int32_t a) { return n <= 300 || a < 33 || a >= n - 33 || a % 257 == 0; }

// Byte offsets of a source from its page: all of 0 to 31 at the lengths
// next to one to four walk blocks of `block` elements (where the short
// paths, the first block and the passes of two blocks end) and at a few
// longer ones, elsewhere two that move with the length.
inline std::vector<std::size_t> offsetsFor(int32_t n, int32_t block) {
  std::vector<std::size_t> o;
  bool allOffsets = n <= 3 || n == 96 || n == 129 || n == 300;
  for (int32_t b = 1; b <= 4; ++b) allOffsets |= n >= b * block - 1 && n <= b * block + 1;
  if (allOffsets) {
    for (std::size_t i = 0; i < kAlignments; ++i) o.push_back(i);
  } else {
    o.push_back(static_cast<std::size_t>(n) % kAlignments);
    o.push_back(static_cast<std::size_t>(n + 13) % kAlignments);
  }
  return o;
}

// The call of a failing check, printed only then.
struct Where {
  const char* set;
  const char* placement;
  std::size_t offset;
  int32_t n, a, b;
};
inline std::ostream& operator<<(std::ostream& os, const Where& w) {
  return os << w.set << ", " << w.placement << " offset=" << w.offset << " n=" << w.n << " a=" << w.a
            << " b=" << w.b;
}

// Membership of every unit value, for the plain loops of the checks.
struct Membership {
  std::vector<bool> in;
  bool operator()(uint32_t e) const { return in[e]; }
};

struct NamedSet {
  std::string name;
  std::vector<uint32_t> entries;
};

// j-th value of a pool: distinct for j < 256.
inline uint32_t byteValue(int32_t j) { return static_cast<uint32_t>(j * 53 + 7) & 0xFF; }

template <class U>
std::vector<NamedSet> testSets() {
  std::vector<NamedSet> out;
  // Mixed pools for 16-bit: a third of the entries from 256 on.
  auto pool = [](int32_t j) -> uint32_t {
    if (sizeof(U) == 1 || j % 3 != 2) return byteValue(j);
    return 0x4100u + static_cast<uint32_t>(j) * 0x0101u;
  };
  for (int32_t k = 0; k <= 40; ++k) {
    NamedSet d{"distinct k=", {}}, r{"repeats k=", {}};
    d.name += std::to_string(k);
    r.name += std::to_string(k);
    const int32_t distinct = k / 3 > 0 ? k / 3 : 1;
    for (int32_t j = 0; j < k; ++j) {
      d.entries.push_back(pool(j));
      r.entries.push_back(pool((j * 7) % distinct));
    }
    out.push_back(d);
    if (k == 2 || k == 3 || k == 4 || k == 5 || k == 8 || k == 9 || k == 13 || k == 16 || k == 17 || k == 21 ||
        k == 34 || k == 40)
      out.push_back(r);
  }
  // 0 among the entries: a compare of strings that end at a zero would
  // stop there.
  for (int32_t k : {1, 5, 8, 9, 16, 17}) {
    NamedSet z{"0 and others k=" + std::to_string(k), {0}};
    for (int32_t j = 1; j < k; ++j) z.entries.push_back(byteValue(j));
    out.push_back(z);
  }
  // 1 among the entries (and no 0): the string compare walk raises every
  // source unit to 1 at least, so such sets must take other paths.
  for (int32_t k : {2, 4, 5, 8, 9, 16}) {
    NamedSet one{"1 and others k=" + std::to_string(k), {1}};
    for (int32_t j = 1; j < k; ++j) one.entries.push_back(byteValue(j));
    out.push_back(one);
  }
  NamedSet low{"20 bytes below 0x80", {}};
  for (uint32_t j = 0; j < 20; ++j) low.entries.push_back(0x20 + j * 5);
  out.push_back(low);
  NamedSet all{"all 256 byte values", {}};
  for (uint32_t v = 0; v < 256; ++v) all.entries.push_back(byteValue(static_cast<int32_t>(v)));
  out.push_back(all);
  if constexpr (sizeof(U) == 2) {
    NamedSet allAndLarge{"all byte values and 0x141", all.entries};
    allAndLarge.entries.push_back(0x141);
    out.push_back(allAndLarge);
    for (int32_t k : {1, 2, 3, 4, 5, 8, 9, 16, 17}) {
      NamedSet high{"units from 0x8000 on k=" + std::to_string(k), {}};
      for (int32_t j = 0; j < k; ++j) high.entries.push_back(0xFFFFu - static_cast<uint32_t>(j) * 0x0713u);
      out.push_back(high);
    }
    NamedSet withFF{"0xFF with small and large units", {0xFF, 0x41, 0x80, 0x1FF, 0xFF00, 0x7F, 0xFFFF}};
    out.push_back(withFF);
    NamedSet manyLarge{"many large units", {}};
    for (uint32_t j = 0; j < 20; ++j) manyLarge.entries.push_back(j % 4 == 0 ? byteValue(j) : 0x141 + j * 0x203);
    out.push_back(manyLarge);
    NamedSet fewLarge{"eight large units and small ones", {}};
    for (uint32_t j = 0; j < 14; ++j) fewLarge.entries.push_back(j < 8 ? 0x8041 + j * 0x100 : byteValue(j));
    out.push_back(fewLarge);
    // Many entries sharing few or many high bytes: entry j has the high byte
    // highByte(j % highBytes) (0 among them: entries below 256 too) and the
    // low byte byteValue(j); with repeats, entry j is distinct entry
    // (7j mod k/2).
    auto highByte = [](int32_t q) -> uint32_t {
      constexpr uint32_t first[] = {0x00, 0x04, 0x4E, 0xFF, 0x01, 0x80, 0x7F, 0x03};
      return q < 8 ? first[q] : static_cast<uint32_t>(q * 0x35 + 0x11) & 0xFF;
    };
    struct Spread {
      int32_t entries, highBytes;
      bool repeats;
    };
    constexpr Spread spreads[] = {{9, 1, false},   {12, 2, false},  {16, 6, false},  {24, 3, true},
                                  {33, 5, false},  {48, 12, false}, {64, 18, false}, {64, 18, true},
                                  {100, 40, false}, {300, 100, true}};
    for (const Spread& sp : spreads) {
      NamedSet n{"k=" + std::to_string(sp.entries) + " over " + std::to_string(sp.highBytes) + " high bytes" +
                     (sp.repeats ? ", repeats" : ""),
                 {}};
      for (int32_t j = 0; j < sp.entries; ++j) {
        const int32_t d = sp.repeats ? (j * 7) % (sp.entries / 2) : j;
        // Skip high byte 0 for sets of one high byte: all entries from 256 on.
        const uint32_t h = sp.highBytes == 1 ? 0x04 : highByte(d % sp.highBytes);
        n.entries.push_back(h << 8 | byteValue(d));
      }
      out.push_back(n);
    }
  }
  return out;
}

template <class U>
bool inSet(const std::vector<U>& set, U e) {
  for (U s : set)
    if (s == e) return true;
  return false;
}

// A unit that is no entry: for 16-bit sets one that equals an entry in its
// low byte (0x141 against 0x41) where there is such a unit. false when
// every value is an entry.
template <class U>
bool nonMember(const std::vector<U>& set, U& out) {
  if constexpr (sizeof(U) == 2) {
    for (U s : set) {
      const U candidate = static_cast<U>(s ^ 0x0100);
      if (!inSet(set, candidate)) {
        out = candidate;
        return true;
      }
    }
  }
  for (uint32_t v = 0; v <= 0xFFFF && v <= static_cast<U>(~U(0)); ++v) {
    if (!inSet(set, static_cast<U>(v))) {
      out = static_cast<U>(v);
      return true;
    }
  }
  return false;
}

// The non-member of nonMember first, then the non-members one bit away from
// the first entry, then for 8-bit sets others up to 24 in all, for 16-bit
// sets more (up to 32 in all) that take the high byte of an entry from 256
// on (one for each of the first such entries) and the low byte of another
// such entry: what a filter on the two bytes apart lets through.
template <class U>
std::vector<U> nonMembers(const std::vector<U>& set) {
  std::vector<U> out;
  U first{};
  if (!nonMember(set, first)) return out;
  out.push_back(first);
  // Values one bit away from the first entry: a compare that looked at
  // fewer bits would take them for members.
  if (!set.empty()) {
    for (uint32_t bit = 0; bit < 8 * sizeof(U); ++bit) {
      const U near = static_cast<U>(set[0] ^ (1u << bit));
      if (!inSet(set, near) && !inSet(out, near)) out.push_back(near);
    }
  }
  if constexpr (sizeof(U) == 1) {
    // More, up to 24 in all: the sources cycle through them, so that some
    // 16-byte blocks hold no 0 byte (the string compare's implicit-length
    // form) and others do.
    for (uint32_t j = 1; j < 256 && out.size() < 24; ++j) {
      const U v = static_cast<U>(byteValue(static_cast<int32_t>(j)));
      if (!inSet(set, v) && !inSet(out, v)) out.push_back(v);
    }
  }
  if constexpr (sizeof(U) == 2) {
    const std::size_t scan = set.size() < 40 ? set.size() : 40;
    for (std::size_t i = 0; i < scan && out.size() < 32; ++i) {
      if (set[i] < 0x100) continue;
      // One for each such entry, so that they spread over its high bytes,
      // with the low byte of the next entry from 256 on of another high byte.
      for (std::size_t d = 1; d < scan; ++d) {
        const U other = set[(i + d) % scan];
        if (other < 0x100 || (other >> 8) == (set[i] >> 8)) continue;
        const U near = static_cast<U>((set[i] & 0xFF00) | (other & 0x00FF));
        if (inSet(set, near) || inSet(out, near)) continue;
        out.push_back(near);
        break;
      }
    }
  }
  return out;
}

// Unaligned element access: a 16-bit string may start at an odd address.
template <class U>
void put(std::byte* s, int32_t i, U u) {
  std::memcpy(s + static_cast<std::size_t>(i) * sizeof(U), &u, sizeof(U));
}

template <class U>
U get(const U* s, int32_t i) {
  U u;
  std::memcpy(&u, reinterpret_cast<const std::byte*>(s) + static_cast<std::size_t>(i) * sizeof(U), sizeof(U));
  return u;
}

// The pages of the sweeps; made once, reused by every test.
struct Pages {
  GuardedPages source{kMaxSourceLength * 2 + 4096};
  GuardedPages set{4096};
  GuardedPages setFront{4096};
};
inline Pages& pages() {
  static Pages p;
  return p;
}

// A placed source: n elements at byte address s, gaps to the pages filled
// with `outside`.
struct Placement {
  const char* where;
  std::byte* s;
};

// The two placements of n elements with `offset` bytes between the string
// and the page in front or behind.
template <class U>
std::vector<Placement> placements(int32_t n, std::size_t offset) {
  const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
  return {{"after the front page", pages().source.begin() + offset},
          {"before the back page", pages().source.end() - offset - bytes}};
}

// The set copied to end exactly at the page behind.
template <class U>
const U* placeSet(const std::vector<U>& set) {
  U* p = pages().set.endingAtGuard<U>(set.size());
  if (!set.empty()) std::memcpy(p, set.data(), set.size() * sizeof(U));
  return p;
}

// The set copied to start right after the page in front; a 16-bit set one
// byte behind it, at an odd address.
template <class U>
const U* placeSetAtFront(const std::vector<U>& set) {
  std::byte* p = pages().setFront.begin() + (sizeof(U) == 2 ? 1 : 0);
  if (!set.empty()) std::memcpy(p, set.data(), set.size() * sizeof(U));
  return reinterpret_cast<const U*>(p);
}

template <class U>
std::vector<U> unitsOf(const NamedSet& s) {
  std::vector<U> v;
  for (uint32_t e : s.entries) v.push_back(static_cast<U>(e));
  return v;
}

// Runs check(src, n, set, setLen, member, context) for every test set, length, offset and
// placement, `block` the elements of a walk block of the class under test: `base(i)` fills the string and the gaps around it, then
// `plant(i)` goes to index a, alone and (at every fourth index) with a
// second one 33 elements behind it. The search sweep fills with
// non-members and plants members, the trim sweep the other way round.
template <class U, class Check>
void sweep(int32_t block, bool plantMembers, Check check);

// What a sweep covers: the sets, the source lengths for a set of k
// entries, and the byte offsets of a source of n elements.
template <class U>
struct Scope {
  std::vector<NamedSet> sets;
  std::vector<int32_t> (*lengths)(int32_t k);
  std::vector<std::size_t> (*offsets)(int32_t n, int32_t block);
};

template <class U, class Check>
void sweepScope(const Scope<U>& scope, int32_t block, bool plantMembers, Check check);

template <class U, class Check>
void sweep(int32_t block, bool plantMembers, Check check) {
  sweepScope<U>(Scope<U>{testSets<U>(), &sourceLengthsFor<U>, &offsetsFor}, block, plantMembers, check);
}

// The sets of the string compare walk (2 to 16 8-bit entries, 2 to 8
// 16-bit ones, none of them 0 or 1), at each size where its choice of path
// changes, distinct and with repeats, beside sets of those sizes that hold
// 1 or 0 (the other paths); every source length up to two walk passes and
// a block (and a few past it), the lengths where the walk gives way to the
// other paths, at every byte offset modulo 64 at the lengths next to 1 to 4,
// 8 and 9 blocks.
inline std::vector<int32_t> walkLengths(int32_t k) {
  std::vector<int32_t> n;
  for (int32_t i = 0; i <= 300; ++i) n.push_back(i);
  for (int32_t i : {511, 512, 513, 1023, 1024, 1025})
    n.push_back(i);
  if (k >= 5)
    for (int32_t i : {4095, 4096, 4097}) n.push_back(i);
  return n;
}
inline std::vector<std::size_t> walkOffsets(int32_t n, int32_t block) {
  bool allOffsets = n <= 3;
  for (int32_t b : {1, 2, 3, 4, 8, 9}) allOffsets |= n >= b * block - 1 && n <= b * block + 1;
  std::vector<std::size_t> o;
  if (allOffsets) {
    for (std::size_t i = 0; i < 2 * kAlignments; ++i) o.push_back(i);
  } else {
    o.push_back(static_cast<std::size_t>(n) % (2 * kAlignments));
    o.push_back(static_cast<std::size_t>(n + 37) % (2 * kAlignments));
  }
  return o;
}
template <class U>
Scope<U> stringCompareWalk() {
  Scope<U> scope{{}, &walkLengths, &walkOffsets};
  const std::vector<int32_t> sizes = sizeof(U) == 1 ? std::vector<int32_t>{2, 3, 4, 5, 8, 9, 16}
                                                    : std::vector<int32_t>{2, 4, 5, 8};
  for (int32_t k : sizes) {
    NamedSet d{"walk distinct k=" + std::to_string(k), {}}, r{"walk repeats k=" + std::to_string(k), {}};
    NamedSet one{"walk 1 and others k=" + std::to_string(k), {1}}, zero{"walk 0 and others k=" + std::to_string(k), {0}};
    for (int32_t j = 0; j < k; ++j) {
      // 16-bit: every other entry from 256 on.
      const uint32_t big = sizeof(U) == 2 && j % 2 == 1 ? 0x0400u + static_cast<uint32_t>(j) * 0x0100u : 0u;
      d.entries.push_back(big | byteValue(j));
      r.entries.push_back(big | byteValue((j * 5) % (k / 2 > 0 ? k / 2 : 1)));
      if (j > 0) {
        one.entries.push_back(big | byteValue(j));
        zero.entries.push_back(big | byteValue(j));
      }
    }
    for (NamedSet* set : {&d, &r, &one, &zero}) scope.sets.push_back(*set);
  }
  return scope;
}

template <class U, class Check>
void sweepScope(const Scope<U>& scope, int32_t block, bool plantMembers, Check check) {
  for (const NamedSet& named : scope.sets) {
    const std::vector<U> set = unitsOf<U>(named);
    const U* setAtBack = placeSet(set);
    const U* setAtFront = placeSetAtFront(set);
    const std::vector<U> others = nonMembers(set);
    const bool hasOther = !others.empty();
    const U other = hasOther ? others[0] : U{};
    if (plantMembers && !hasOther) continue;  // no source without members exists
    if (!plantMembers && set.empty()) continue;  // no source of members exists
    auto otherAt = [&](int32_t i) { return others[static_cast<std::size_t>(i) % others.size()]; };
    auto base = [&](int32_t i) { return plantMembers || set.empty() ? otherAt(i) : set[static_cast<std::size_t>(i) % set.size()]; };
    auto plant = [&](int32_t i) { return plantMembers ? set[static_cast<std::size_t>(i) % set.size()] : otherAt(i); };
    const int32_t k = static_cast<int32_t>(set.size());
    Membership member{std::vector<bool>(65536, false)};
    for (U e : set) member.in[e] = true;
    for (int32_t n : scope.lengths(k)) {
      for (std::size_t offset : scope.offsets(n, block)) {
        for (const Placement& p : placements<U>(n, offset)) {
          // The 64 bytes around the string hold what is looked for, so a read
          // outside that used what it read would report it.
          std::byte* const lo = pages().source.begin();
          std::byte* const hi = pages().source.end();
          const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(U);
          const U gap = set.empty() ? other : plantMembers || !hasOther ? set[0] : other;
          for (std::byte* b = p.s - 64; b < p.s + bytes + 64; b += sizeof(U))
            if (b >= lo && b + sizeof(U) <= hi) std::memcpy(b, &gap, sizeof(U));
          for (int32_t i = 0; i < n; ++i) put<U>(p.s, i, base(i));
          // The set against the page behind at even offsets, in front at odd ones.
          const U* const setAt = offset % 2 == 0 ? setAtBack : setAtFront;
          auto run = [&](int32_t a, int32_t b) {
            check(reinterpret_cast<const U*>(p.s), n, setAt, k, member,
                  Where{named.name.c_str(), p.where, offset, n, a, b});
          };
          if (!set.empty() && hasOther) {
            run(-1, -1);
            for (int32_t a = 0; a < n; ++a) {
              if (!plantedAt(n, a)) continue;
              put<U>(p.s, a, plant(a));
              run(a, -1);
              if (a % 4 == 0 && a + 33 < n) {
                put<U>(p.s, a + 33, plant(a + 33));
                run(a, a + 33);
                put<U>(p.s, a + 33, base(a + 33));
              }
              put<U>(p.s, a, base(a));
              if (::testing::Test::HasFatalFailure()) return;
            }
          } else {
            run(-1, -1);  // an empty set, or every value a member
          }
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace nuqtest::sets
