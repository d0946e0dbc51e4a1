// Assembly and editing: each export against the code a caller writes with
// the C library instead.
//   Concat:        two memcpy calls.
//   Concat_D2L:    one memcpy per string (strings of 1 to 16 elements);
//   ConcatC_D2L:   the same with a separator stored in front of each string
//                  but the first.
//   SplitC:        memchr (8-bit) or a plain loop (16-bit) for each
//                  delimiter, then memcpy of the piece: English text cut at
//                  its spaces, and pieces of 1 to 16 elements.
//   Insert:        memcpy of the head, the inserted string and the tail;
//   Insert_I:      memmove of the tail, memcpy of the inserted string;
//   Remove:        memcpy of the head and the tail;
//   Remove_I:      memmove of the tail (4 elements at the middle each).
//   ReplaceC:      the element loop.
// Sizes count the elements of the result (of the source for the split and
// the replacement).
#include <string.h>

#include <vector>

#include "race.h"

namespace {

// Resolves each editing export for one element width out of a given module. The primary template
// has no definition, so using a width other than the two specialised below fails to compile
// instead of racing the wrong export.
template <class U>
struct Exports;

template <>
struct Exports<uint8_t> {
  static constexpr const char* kWidth = "8u";
  static auto concat(const race::Module& m) { return RACE_EXPORT(m, nuqsConcat_8u); }
  static auto concatSet(const race::Module& m) { return RACE_EXPORT(m, nuqsConcat_8u_D2L); }
  static auto concatSep(const race::Module& m) { return RACE_EXPORT(m, nuqsConcatC_8u_D2L); }
  static auto split(const race::Module& m) { return RACE_EXPORT(m, nuqsSplitC_8u_D2L); }
  static auto insert(const race::Module& m) { return RACE_EXPORT(m, nuqsInsert_8u); }
  static auto insertInPlace(const race::Module& m) { return RACE_EXPORT(m, nuqsInsert_8u_I); }
  static auto remove(const race::Module& m) { return RACE_EXPORT(m, nuqsRemove_8u); }
  static auto removeInPlace(const race::Module& m) { return RACE_EXPORT(m, nuqsRemove_8u_I); }
  static auto replace(const race::Module& m) { return RACE_EXPORT(m, nuqsReplaceC_8u); }
};

template <>
struct Exports<uint16_t> {
  static constexpr const char* kWidth = "16u";
  static auto concat(const race::Module& m) { return RACE_EXPORT(m, nuqsConcat_16u); }
  static auto concatSet(const race::Module& m) { return RACE_EXPORT(m, nuqsConcat_16u_D2L); }
  static auto concatSep(const race::Module& m) { return RACE_EXPORT(m, nuqsConcatC_16u_D2L); }
  static auto split(const race::Module& m) { return RACE_EXPORT(m, nuqsSplitC_16u_D2L); }
  static auto insert(const race::Module& m) { return RACE_EXPORT(m, nuqsInsert_16u); }
  static auto insertInPlace(const race::Module& m) { return RACE_EXPORT(m, nuqsInsert_16u_I); }
  static auto remove(const race::Module& m) { return RACE_EXPORT(m, nuqsRemove_16u); }
  static auto removeInPlace(const race::Module& m) { return RACE_EXPORT(m, nuqsRemove_16u_I); }
  static auto replace(const race::Module& m) { return RACE_EXPORT(m, nuqsReplaceC_16u); }
};

// Builds the case name with the width after the operation and the optional shape last:
// name<uint8_t>("SplitC_D2L", "words") gives "edit/SplitC_D2L_8u/words", and without a shape
// "Concat" gives "edit/Concat_8u".
template <class U>
std::string name(const char* op, const char* shape = nullptr) {
  std::string s = std::string("edit/") + op + "_" + Exports<U>::kWidth;
  if (shape) s += std::string("/") + shape;
  return s;
}

// Index of the first delimiter at or after p, or e, as a caller finds it.
inline const uint8_t* nextDelimiter(const uint8_t* p, const uint8_t* e, uint8_t d) {
  // The search is bounded by e, and a miss comes back as null, which is turned into e so that both
  // overloads report "none left" alike.
  const void* q = memchr(p, d, static_cast<size_t>(e - p));
  return q ? static_cast<const uint8_t*>(q) : e;
}
// The 16-bit overload steps by whole elements, because memchr compares single bytes and could
// match one half of an element.
inline const uint16_t* nextDelimiter(const uint16_t* p, const uint16_t* e, uint16_t d) {
  while (p < e && *p != d) ++p;
  return p;
}

// A string set of total elements (at least one string): lengths of 1 to 16
// elements, each string in the source text at its own place.
template <class U>
struct StringSet {
  // The pointers refer to text in the arena; the set owns only the two tables, not the characters.
  std::vector<const U*> ptrs;
  std::vector<int32_t> lens;
  // Elements of the joined result, with the separators counted when the set was built for them.
  int64_t total = 0;
};

// Draws lengths until the joined result has exactly total elements. The generator starts from a
// fixed seed, so the same total gives the same lengths on every run. A total of 0 still yields one
// string, of length 0.
template <class U>
StringSet<U> stringSet(race::Setup& s, int64_t total, bool separated) {
  StringSet<U> set;
  U* text = s.arena.get<U>(total + 16);
  race::fillText(text, total + 16, 11);
  uint64_t x = 0x2545F4914F6CDD1Dull;
  int64_t at = 0;
  while (set.ptrs.empty() || set.total < total) {
    x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
    // Space left for this string, less one element for the separator that goes in front of every
    // string but the first.
    const int64_t room = total - set.total - (separated && !set.ptrs.empty() ? 1 : 0);
    int32_t n = static_cast<int32_t>(1 + (x >> 40) % 16);
    // The last string is cut to fit. With separators it may become empty: for a total of 10 and a
    // first string of 9, room is 10 - 9 - 1 = 0, so an empty string follows and its separator is
    // the tenth element.
    if (n > room) n = static_cast<int32_t>(room > 0 ? room : 0);
    if (at + n > total + 16) at = 0;
    set.ptrs.push_back(text + at);
    set.lens.push_back(n);
    set.total += n + (separated && set.ptrs.size() > 1 ? 1 : 0);
    at += n;
  }
  return set;
}

template <class U>
void concatCases(race::Setup& s) {
  const int64_t n = s.elements;
  using E = Exports<U>;
  {
    // The second half takes the odd element: n = 7 gives 3 and 4, and n = 1 gives 0 and 1.
    const int32_t a = static_cast<int32_t>(n / 2), b = static_cast<int32_t>(n - n / 2);
    U* first = s.arena.get<U>(a);
    U* second = s.arena.get<U>(b);
    U* dst = s.arena.get<U>(n);
    race::fillText(first, a, 1);
    race::fillText(second, b, 2);
    race::Case& c = s.ours(name<U>("Concat"), static_cast<int64_t>(n * sizeof(U)), [=](const race::Module& m) {
      auto f = E::concat(m);
      return [=] { return f(first, a, second, b, dst); };
    });
    race::peer(c, "memcpy", [=] {
      memcpy(dst, first, static_cast<size_t>(a) * sizeof(U));
      memcpy(dst + a, second, static_cast<size_t>(b) * sizeof(U));
      return nuqStatusOk;
    });
  }
  for (bool separated : {false, true}) {
    // For n = 0 the set would be a single empty string, so neither variant is registered.
    if (n == 0) break;
    const StringSet<U> set = stringSet<U>(s, n, separated);
    // The lambdas below capture bare pointers, while the vectors die at the end of this iteration,
    // so both tables are copied into the arena.
    const U* const* ptrs = s.arena.copy(set.ptrs.data(), static_cast<int64_t>(set.ptrs.size()));
    const int32_t* lens = s.arena.copy(set.lens.data(), static_cast<int64_t>(set.lens.size()));
    const int32_t count = static_cast<int32_t>(set.ptrs.size());
    // n elements are enough for both variants, because the set's total already includes the
    // separators.
    U* dst = s.arena.get<U>(n);
    const U sep = U(',');
    race::Case& c = s.ours(name<U>(separated ? "ConcatC_D2L" : "Concat_D2L", "1to16"),
                           static_cast<int64_t>(n * sizeof(U)), [=](const race::Module& m) {
                             auto f = E::concatSet(m);
                             auto g = E::concatSep(m);
                             return [=] { return separated ? g(ptrs, lens, count, sep, dst) : f(ptrs, lens, count, dst); };
                           });
    race::peer(c, "memcpy", [=] {
      U* out = dst;
      for (int32_t i = 0; i < count; ++i) {
        if (separated && i > 0) *out++ = sep;
        memcpy(out, ptrs[i], static_cast<size_t>(lens[i]) * sizeof(U));
        out += lens[i];
      }
      return nuqStatusOk;
    });
  }
}

// The split of n source elements into destinations laid out like the
// source, each with exactly its piece's capacity (the lengths written back
// equal the capacities, so every call does the same work).
template <class U>
void splitCase(race::Setup& s, const char* shape, const U* src, int64_t n, U delim) {
  using E = Exports<U>;
  U* out = s.arena.get<U>(n);
  std::vector<U*> dsts;
  std::vector<int32_t> caps;
  // Lays out the pieces with the same search the peer uses. "ab cd" gives destinations at offsets
  // 0 and 3 with capacity 2 each. Two delimiters in a row give a piece of capacity 0, and a
  // delimiter at the very end adds no empty piece after it.
  for (const U *p = src, *e = src + n; p < e;) {
    const U* q = nextDelimiter(p, e, delim);
    dsts.push_back(out + (p - src));
    caps.push_back(static_cast<int32_t>(q - p));
    // Leaving here keeps p from being set to e + 1, beyond the end of the source.
    if (q == e) break;
    p = q + 1;
  }
  // Only an empty source gets here without a piece.
  if (dsts.empty()) return;
  U* const* ptrs = s.arena.copy(dsts.data(), static_cast<int64_t>(dsts.size()));
  int32_t* lens = s.arena.copy(caps.data(), static_cast<int64_t>(caps.size()));
  const int32_t pieces = static_cast<int32_t>(dsts.size());
  const int32_t len = static_cast<int32_t>(n);
  race::Case& c = s.ours(name<U>("SplitC_D2L", shape), static_cast<int64_t>(n * sizeof(U)), [=](const race::Module& m) {
    auto f = E::split(m);
    return [=] {
      // The count goes in by address and is read back as the answer, so each call starts again
      // from the full number of destinations.
      int32_t count = pieces;
      f(src, len, delim, ptrs, lens, &count);
      return count;
    };
  });
  race::peer(c, sizeof(U) == 1 ? "memchr+memcpy" : "loop+memcpy", [=] {
    int32_t i = 0;
    for (const U *p = src, *e = src + n; p < e && i < pieces; ++i) {
      const U* q = nextDelimiter(p, e, delim);
      memcpy(ptrs[i], p, static_cast<size_t>(q - p) * sizeof(U));
      lens[i] = static_cast<int32_t>(q - p);
      if (q == e) {
        // The break skips the loop's own increment, so the last piece is counted here; without it
        // "ab cd" would answer 1 instead of 2.
        ++i;
        break;
      }
      p = q + 1;
    }
    return i;
  });
}

template <class U>
void splitCases(race::Setup& s) {
  const int64_t n = s.elements;
  if (n == 0) return;
  U* words = s.arena.get<U>(n);
  race::fillText(words, n, 3);
  // Leaves the space as the one mark between words; a comma followed by a space therefore becomes
  // two delimiters with an empty piece between them.
  for (int64_t i = 0; i < n; ++i)
    if (words[i] == U(',')) words[i] = U(' ');
  splitCase<U>(s, "words", words, n, U(' '));
  U* pieces = s.arena.get<U>(n);
  race::fillText(pieces, n, 4);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  // Clears any delimiter already in the text, so that only the ones placed below cut it.
  for (int64_t i = 0; i < n; ++i) pieces[i] = pieces[i] == U('|') ? U('x') : pieces[i];
  for (int64_t at = 0;;) {
    x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
    // Skips 1 to 16 elements, then places a delimiter and steps over it. Draws of 3 and 5 put
    // delimiters at 3 and 9, around pieces 0..2 and 4..8.
    at += 1 + static_cast<int64_t>((x >> 40) % 16);
    if (at >= n) break;
    pieces[at++] = U('|');
  }
  splitCase<U>(s, "1to16", pieces, n, U('|'));
}

template <class U>
void insertRemoveCases(race::Setup& s) {
  using E = Exports<U>;
  const int64_t n = s.elements;
  constexpr int32_t k = 4;  // elements inserted or removed
  const int32_t len = static_cast<int32_t>(n);
  const int32_t pos = static_cast<int32_t>(n / 2);
  const std::size_t sz = sizeof(U);
  // n + k elements, because Insert reads the first n of them while Remove starts from all n + k to
  // leave n.
  U* src = s.arena.get<U>(n + k);
  race::fillText(src, n + k, 5);
  U* ins = s.arena.get<U>(k);
  race::fillText(ins, k, 6);
  U* dst = s.arena.get<U>(n + k);
  // Shared by the two in-place operations, and changed by every call. It needs the k spare
  // elements, since Insert_I grows the string from n to n + k and Remove_I starts at n + k.
  U* str = s.arena.get<U>(n + k);
  race::fillText(str, n + k, 7);
  {
    race::Case& c = s.ours(name<U>("Insert"), static_cast<int64_t>((n + k) * sz), [=](const race::Module& m) {
      auto f = E::insert(m);
      return [=] { return f(src, len, ins, k, dst, pos); };
    });
    race::peer(c, "memcpy", [=] {
      memcpy(dst, src, static_cast<size_t>(pos) * sz);
      memcpy(dst + pos, ins, k * sz);
      memcpy(dst + pos + k, src + pos, static_cast<size_t>(len - pos) * sz);
      return nuqStatusOk;
    });
  }
  {
    race::Case& c = s.ours(name<U>("Insert_I"), static_cast<int64_t>((n + k) * sz), [=](const race::Module& m) {
      auto f = E::insertInPlace(m);
      return [=] {
        // The length is restored for each call, so repeated insertions do not grow the string past
        // its buffer; the contents are not restored.
        int32_t l = len;
        f(ins, k, str, &l, pos);
        return l;
      };
    });
    race::peer(c, "memmove", [=] {
      // The tail must move first, or the inserted elements would overwrite its start. With n = 10
      // and pos = 5, elements 5..9 go to 9..13 and the gap 5..8 is filled; source and destination
      // overlap at 9, hence memmove.
      memmove(str + pos + k, str + pos, static_cast<size_t>(len - pos) * sz);
      memcpy(str + pos, ins, k * sz);
      return len + k;
    });
  }
  {
    const int32_t from = static_cast<int32_t>(n + k);
    // Centres the removed block, which works out as n / 2: for n = 10, from is 14, at is 5, and 5
    // elements remain behind the block. For n = 0 the block is the whole string and the tail is
    // empty.
    const int32_t at = static_cast<int32_t>((n + k) / 2 - k / 2);
    race::Case& c = s.ours(name<U>("Remove"), static_cast<int64_t>(n * sz), [=](const race::Module& m) {
      auto f = E::remove(m);
      return [=] { return f(src, from, dst, at, k); };
    });
    race::peer(c, "memcpy", [=] {
      memcpy(dst, src, static_cast<size_t>(at) * sz);
      memcpy(dst + at, src + at + k, static_cast<size_t>(from - at - k) * sz);
      return nuqStatusOk;
    });
    race::Case& d = s.ours(name<U>("Remove_I"), static_cast<int64_t>(n * sz), [=](const race::Module& m) {
      auto f = E::removeInPlace(m);
      return [=] {
        int32_t l = from;
        f(str, &l, at, k);
        return l;
      };
    });
    race::peer(d, "memmove", [=] {
      memmove(str + at, str + at + k, static_cast<size_t>(from - at - k) * sz);
      return from - k;
    });
  }
}

template <class U>
void replaceCase(race::Setup& s) {
  using E = Exports<U>;
  const int64_t n = s.elements;
  const int32_t len = static_cast<int32_t>(n);
  U* src = s.arena.get<U>(n);
  race::fillText(src, n, 8);
  // A separate destination keeps the source unchanged, so every call finds the same elements to
  // replace.
  U* dst = s.arena.get<U>(n);
  const U from = U('e'), to = U('E');
  race::Case& c = s.ours(name<U>("ReplaceC"), static_cast<int64_t>(n * sizeof(U)), [=](const race::Module& m) {
    auto f = E::replace(m);
    return [=] { return f(src, dst, len, from, to); };
  });
  race::peer(c, "loop", [=] {
    for (int64_t i = 0; i < n; ++i) dst[i] = src[i] == from ? to : src[i];
    return nuqStatusOk;
  });
}

// Both widths take the same element count from the setup, so the 16-bit cases handle twice the
// bytes of the 8-bit ones.
template <class U>
void editCases(race::Setup& s) {
  concatCases<U>(s);
  splitCases<U>(s);
  insertRemoveCases<U>(s);
  replaceCase<U>(s);
}

}  // namespace

RACE_FAMILY(edit) {
  editCases<uint8_t>(s);
  editCases<uint16_t>(s);
}
