// The model of the library: every export written as the obvious element
// loop, with the same argument tests in the same order, the same statuses
// and the same writes in the same order (the -1 that a search writes before
// it scans, the running value of the multiply-by-31 hash, the strings a set
// loop has written before a bad entry). It is the oracle of the differential
// test, the page-edge sweep, the concurrency test and the fuzz target.
//
// Each model function has the name and the argument list of its export, in
// namespace nuqmodel; twins are one-line instantiations of one template.
//
// Memory is read and written only through ld/st (byte copies), one element
// at a time, at the moment the library's contract reads or writes it: an
// output placed inside a source, or a destination k elements above its
// source, then gives the result that the library's strictly ordered passes
// give, and no access depends on alignment or on type-based aliasing.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "case/case_props.h"
#include "nuqch.h"

namespace nuqmodel {

// ---- Memory access ---------------------------------------------------------

template <class U>
inline U ld(const U* p, int64_t i) {
  U v;
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(p) + i * int64_t(sizeof(U)), sizeof v);
  return v;
}

template <class U>
inline void st(U* p, int64_t i, U v) {
  std::memcpy(reinterpret_cast<unsigned char*>(p) + i * int64_t(sizeof(U)), &v, sizeof v);
}

template <class T>
inline T get(const T* p) {
  return ld(p, 0);
}

template <class T>
inline void put(T* p, T v) {
  st(p, 0, v);
}

// Element values passed by value keep their low 8 or 16 bits.
template <class U>
inline U unit(uint32_t v) {
  return static_cast<U>(v);
}

// Ascending element copy: element i is read just before it is written.
template <class U>
inline void copyUp(const U* src, U* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) st(dst, i, ld(src, i));
}

// Overlap-safe move: the result of a copy through a temporary.
template <class U>
inline void moveAny(const U* src, U* dst, int32_t n) {
  if (n <= 0) return;
  std::vector<U> tmp(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) tmp[i] = ld(src, i);
  for (int32_t i = 0; i < n; ++i) st(dst, i, tmp[i]);
}

// ---- The case table --------------------------------------------------------
// The three-stage lookup and the delta field, from the table layout; the
// table's content is checked against the character database elsewhere.

inline int32_t caseWord(uint16_t c) {
  const uint16_t row = nuq::caseStage1[c >> 6];
  const uint8_t index = nuq::caseStage2[row + (c & 63)];
  return nuq::caseStage3[index];
}

inline uint16_t tableLower(uint16_t c) {
  const int32_t w = caseWord(c);
  return (w & (1 << 21)) ? static_cast<uint16_t>(c + (w >> 22)) : c;
}

inline uint16_t tableUpper(uint16_t c) {
  const int32_t w = caseWord(c);
  return (w & (1 << 20)) ? static_cast<uint16_t>(c - (w >> 22)) : c;
}

template <class U>
inline U latinUpper(U c) {
  return (c >= 0x61 && c <= 0x7A) ? static_cast<U>(c - 0x20) : c;
}

template <class U>
inline U latinLower(U c) {
  return (c >= 0x41 && c <= 0x5A) ? static_cast<U>(c + 0x20) : c;
}

// ---- Single-element search -------------------------------------------------
// writeFirst: -1 goes to the output before the scan (all but the 16-bit
// forward search, which writes once at the end).

template <class U, bool kForward, bool kWriteFirst>
NuqStatus findC(const U* src, int32_t len, uint32_t value, int32_t* pos) {
  if (!src || !pos) return nuqStatusNullPointer;
  if (len < 0) return nuqStatusBadLength;
  const U v = unit<U>(value);
  if (kWriteFirst) put(pos, int32_t{-1});
  for (int32_t k = 0; k < len; ++k) {
    const int32_t i = kForward ? k : len - 1 - k;
    if (ld(src, i) == v) {
      put(pos, i);
      return nuqStatusOk;
    }
  }
  if (!kWriteFirst) put(pos, int32_t{-1});
  return nuqStatusOk;
}

inline NuqStatus nuqsFindC_8u(const uint8_t* s, int32_t n, uint32_t v, int32_t* p) { return findC<uint8_t, true, true>(s, n, v, p); }
inline NuqStatus nuqsFindC_16u(const uint16_t* s, int32_t n, uint32_t v, int32_t* p) { return findC<uint16_t, true, false>(s, n, v, p); }
inline NuqStatus nuqsFindRevC_8u(const uint8_t* s, int32_t n, uint32_t v, int32_t* p) { return findC<uint8_t, false, true>(s, n, v, p); }
inline NuqStatus nuqsFindRevC_16u(const uint16_t* s, int32_t n, uint32_t v, int32_t* p) { return findC<uint16_t, false, true>(s, n, v, p); }

// ---- Substring search ------------------------------------------------------
// The position is written once, after the search.

template <class U, bool kForward>
NuqStatus find(const U* src, int32_t n, const U* pat, int32_t m, int32_t* pos) {
  if (!src || !pat || !pos) return nuqStatusNullPointer;
  if (n < 0 || m < 0) return nuqStatusBadLength;
  int32_t found = -1;
  if (m > 0 && m <= n) {
    const int32_t candidates = n - m + 1;
    for (int32_t k = 0; k < candidates && found < 0; ++k) {
      const int32_t c = kForward ? k : n - m - k;
      int32_t j = 0;
      while (j < m && ld(src, c + j) == ld(pat, j)) ++j;
      if (j == m) found = c;
    }
  }
  put(pos, found);
  return nuqStatusOk;
}

inline NuqStatus nuqsFind_8u(const uint8_t* s, int32_t n, const uint8_t* p, int32_t m, int32_t* o) { return find<uint8_t, true>(s, n, p, m, o); }
inline NuqStatus nuqsFind_16u(const uint16_t* s, int32_t n, const uint16_t* p, int32_t m, int32_t* o) { return find<uint16_t, true>(s, n, p, m, o); }
inline NuqStatus nuqsFindRev_8u(const uint8_t* s, int32_t n, const uint8_t* p, int32_t m, int32_t* o) { return find<uint8_t, false>(s, n, p, m, o); }
inline NuqStatus nuqsFindRev_16u(const uint16_t* s, int32_t n, const uint16_t* p, int32_t m, int32_t* o) { return find<uint16_t, false>(s, n, p, m, o); }

// ---- Element-set search ----------------------------------------------------
// -1 first; the set is scanned from its first entry for every element.

template <class U, bool kForward>
NuqStatus findCAny(const U* src, int32_t n, const U* set, int32_t m, int32_t* pos) {
  if (!src || !set || !pos) return nuqStatusNullPointer;
  if (n < 0 || m < 0) return nuqStatusBadLength;
  put(pos, int32_t{-1});
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = kForward ? k : n - 1 - k;
    const U e = ld(src, i);
    for (int32_t j = 0; j < m; ++j) {
      if (e == ld(set, j)) {
        put(pos, i);
        return nuqStatusOk;
      }
    }
  }
  return nuqStatusOk;
}

inline NuqStatus nuqsFindCAny_8u(const uint8_t* s, int32_t n, const uint8_t* t, int32_t m, int32_t* o) { return findCAny<uint8_t, true>(s, n, t, m, o); }
inline NuqStatus nuqsFindCAny_16u(const uint16_t* s, int32_t n, const uint16_t* t, int32_t m, int32_t* o) { return findCAny<uint16_t, true>(s, n, t, m, o); }
inline NuqStatus nuqsFindRevCAny_8u(const uint8_t* s, int32_t n, const uint8_t* t, int32_t m, int32_t* o) { return findCAny<uint8_t, false>(s, n, t, m, o); }
inline NuqStatus nuqsFindRevCAny_16u(const uint16_t* s, int32_t n, const uint16_t* t, int32_t m, int32_t* o) { return findCAny<uint16_t, false>(s, n, t, m, o); }

// ---- Case mapping ----------------------------------------------------------

enum class CaseMap { LatinUpper, LatinLower, Upper, Lower };

template <class U, CaseMap kMap>
inline U mapUnit(U c) {
  if constexpr (kMap == CaseMap::LatinUpper) return latinUpper(c);
  else if constexpr (kMap == CaseMap::LatinLower) return latinLower(c);
  else if constexpr (kMap == CaseMap::Upper) return tableUpper(c);
  else return tableLower(c);
}

// In place: the Latin mappings write only the units that change, the table
// mappings write every unit back.
template <class U, CaseMap kMap>
NuqStatus caseInPlace(U* str, int32_t len) {
  if (!str) return nuqStatusNullPointer;
  if (len < 0) return nuqStatusBadLength;
  constexpr bool kWritesAll = kMap == CaseMap::Upper || kMap == CaseMap::Lower;
  for (int32_t i = 0; i < len; ++i) {
    const U c = ld(str, i);
    const U d = mapUnit<U, kMap>(c);
    if (kWritesAll || d != c) st(str, i, d);
  }
  return nuqStatusOk;
}

// To a copy: source unit i is read just before destination unit i is
// written, strictly upwards, which fixes the result of every overlap.
template <class U, CaseMap kMap>
NuqStatus caseCopy(const U* src, U* dst, int32_t len) {
  if (!src || !dst) return nuqStatusNullPointer;
  if (len < 0) return nuqStatusBadLength;
  for (int32_t i = 0; i < len; ++i) st(dst, i, mapUnit<U, kMap>(ld(src, i)));
  return nuqStatusOk;
}

inline NuqStatus nuqsUppercaseLatin_8u_I(uint8_t* s, int32_t n) { return caseInPlace<uint8_t, CaseMap::LatinUpper>(s, n); }
inline NuqStatus nuqsLowercaseLatin_8u_I(uint8_t* s, int32_t n) { return caseInPlace<uint8_t, CaseMap::LatinLower>(s, n); }
inline NuqStatus nuqsUppercaseLatin_16u_I(uint16_t* s, int32_t n) { return caseInPlace<uint16_t, CaseMap::LatinUpper>(s, n); }
inline NuqStatus nuqsLowercaseLatin_16u_I(uint16_t* s, int32_t n) { return caseInPlace<uint16_t, CaseMap::LatinLower>(s, n); }
inline NuqStatus nuqsUppercaseLatin_8u(const uint8_t* s, uint8_t* d, int32_t n) { return caseCopy<uint8_t, CaseMap::LatinUpper>(s, d, n); }
inline NuqStatus nuqsLowercaseLatin_8u(const uint8_t* s, uint8_t* d, int32_t n) { return caseCopy<uint8_t, CaseMap::LatinLower>(s, d, n); }
inline NuqStatus nuqsUppercaseLatin_16u(const uint16_t* s, uint16_t* d, int32_t n) { return caseCopy<uint16_t, CaseMap::LatinUpper>(s, d, n); }
inline NuqStatus nuqsLowercaseLatin_16u(const uint16_t* s, uint16_t* d, int32_t n) { return caseCopy<uint16_t, CaseMap::LatinLower>(s, d, n); }
inline NuqStatus nuqsLowercase_16u_I(uint16_t* s, int32_t n) { return caseInPlace<uint16_t, CaseMap::Lower>(s, n); }
inline NuqStatus nuqsUppercase_16u_I(uint16_t* s, int32_t n) { return caseInPlace<uint16_t, CaseMap::Upper>(s, n); }
inline NuqStatus nuqsLowercase_16u(const uint16_t* s, uint16_t* d, int32_t n) { return caseCopy<uint16_t, CaseMap::Lower>(s, d, n); }
inline NuqStatus nuqsUppercase_16u(const uint16_t* s, uint16_t* d, int32_t n) { return caseCopy<uint16_t, CaseMap::Upper>(s, d, n); }

// ---- Comparison ------------------------------------------------------------

enum class Fold { None, Latin, Table };

template <class U, Fold kFold>
inline int32_t folded(U c) {
  if constexpr (kFold == Fold::Latin) return latinLower(c);
  else if constexpr (kFold == Fold::Table) return tableLower(c);
  else return c;
}

// kEqual: 1 for equal strings, 0 otherwise; else the difference of the
// (folded) elements at the lowest index where they differ, or 0.
template <class U, Fold kFold, bool kEqual>
NuqStatus compare(const U* a, const U* b, int32_t len, int32_t* result) {
  if (!a || !b || !result) return nuqStatusNullPointer;
  if (len < 0) return nuqStatusBadLength;
  int32_t r = 0;
  for (int32_t i = 0; i < len; ++i) {
    const int32_t d = folded<U, kFold>(ld(a, i)) - folded<U, kFold>(ld(b, i));
    if (d != 0) {
      r = d;
      break;
    }
  }
  put(result, kEqual ? int32_t{r == 0} : r);
  return nuqStatusOk;
}

inline NuqStatus nuqsCompare_8u(const uint8_t* a, const uint8_t* b, int32_t n, int32_t* r) { return compare<uint8_t, Fold::None, false>(a, b, n, r); }
inline NuqStatus nuqsCompare_16u(const uint16_t* a, const uint16_t* b, int32_t n, int32_t* r) { return compare<uint16_t, Fold::None, false>(a, b, n, r); }
inline NuqStatus nuqsEqual_8u(const uint8_t* a, const uint8_t* b, int32_t n, int32_t* r) { return compare<uint8_t, Fold::None, true>(a, b, n, r); }
inline NuqStatus nuqsEqual_16u(const uint16_t* a, const uint16_t* b, int32_t n, int32_t* r) { return compare<uint16_t, Fold::None, true>(a, b, n, r); }
inline NuqStatus nuqsCompareIgnoreCaseLatin_8u(const uint8_t* a, const uint8_t* b, int32_t n, int32_t* r) { return compare<uint8_t, Fold::Latin, false>(a, b, n, r); }
inline NuqStatus nuqsCompareIgnoreCaseLatin_16u(const uint16_t* a, const uint16_t* b, int32_t n, int32_t* r) { return compare<uint16_t, Fold::Latin, false>(a, b, n, r); }
inline NuqStatus nuqsCompareIgnoreCase_16u(const uint16_t* a, const uint16_t* b, int32_t n, int32_t* r) { return compare<uint16_t, Fold::Table, false>(a, b, n, r); }

// ---- Trims of one value ----------------------------------------------------

// First kept index and kept length of str[0..n) trimmed of c; m = 0 when
// every element is c.
template <class U>
inline void keptRange(const U* s, int32_t n, U c, int32_t& first, int32_t& kept) {
  int32_t k = 0;
  while (k < n && ld(s, k) == c) ++k;
  int32_t l = n - 1;
  while (l >= k && ld(s, l) == c) --l;
  first = k;
  kept = l - k + 1;
}

// The kept length is written before the kept part moves to the start.
template <class U>
NuqStatus trimCInPlace(U* str, int32_t* len, uint32_t value) {
  if (!str || !len) return nuqStatusNullPointer;
  const int32_t n = get(len);
  if (n < 0) return nuqStatusBadLength;
  int32_t k, m;
  keptRange(str, n, unit<U>(value), k, m);
  put(len, m);
  copyUp(str + k, str, m);  // the destination never lies above the source
  return nuqStatusOk;
}

template <class U>
NuqStatus trimC(const U* src, int32_t n, uint32_t value, U* dst, int32_t* dstLen) {
  if (!src || !dst || !dstLen) return nuqStatusNullPointer;
  if (n < 0) return nuqStatusBadLength;
  int32_t k, m;
  keptRange(src, n, unit<U>(value), k, m);
  put(dstLen, m);
  copyUp(src + k, dst, m);
  return nuqStatusOk;
}

inline NuqStatus nuqsTrimC_8u_I(uint8_t* s, int32_t* n, uint32_t c) { return trimCInPlace<uint8_t>(s, n, c); }
inline NuqStatus nuqsTrimC_16u_I(uint16_t* s, int32_t* n, uint32_t c) { return trimCInPlace<uint16_t>(s, n, c); }
inline NuqStatus nuqsTrimC_8u(const uint8_t* s, int32_t n, uint32_t c, uint8_t* d, int32_t* dn) { return trimC<uint8_t>(s, n, c, d, dn); }
inline NuqStatus nuqsTrimC_16u(const uint16_t* s, int32_t n, uint32_t c, uint16_t* d, int32_t* dn) { return trimC<uint16_t>(s, n, c, d, dn); }

// ---- Trims of a value set --------------------------------------------------

template <class U>
inline bool member(U e, const U* set, int32_t m) {
  for (int32_t j = 0; j < m; ++j)
    if (ld(set, j) == e) return true;
  return false;
}

template <class U, bool kStart, bool kEnd>
NuqStatus trimCAny(const U* src, int32_t n, const U* set, int32_t m, U* dst, int32_t* dstLen) {
  if (!src || !dst || !set || !dstLen) return nuqStatusNullPointer;
  if (n < 0 || m < 0) return nuqStatusBadLength;
  int32_t f = 0;
  if (kStart)
    while (f < n && member(ld(src, f), set, m)) ++f;
  int32_t l = n - 1;
  if (kEnd)
    while (l >= f && member(ld(src, l), set, m)) --l;
  const int32_t kept = l - f + 1;
  put(dstLen, kept);
  copyUp(src + f, dst, kept);
  return nuqStatusOk;
}

inline NuqStatus nuqsTrimCAny_8u(const uint8_t* s, int32_t n, const uint8_t* t, int32_t m, uint8_t* d, int32_t* dn) { return trimCAny<uint8_t, true, true>(s, n, t, m, d, dn); }
inline NuqStatus nuqsTrimCAny_16u(const uint16_t* s, int32_t n, const uint16_t* t, int32_t m, uint16_t* d, int32_t* dn) { return trimCAny<uint16_t, true, true>(s, n, t, m, d, dn); }
inline NuqStatus nuqsTrimStartCAny_8u(const uint8_t* s, int32_t n, const uint8_t* t, int32_t m, uint8_t* d, int32_t* dn) { return trimCAny<uint8_t, true, false>(s, n, t, m, d, dn); }
inline NuqStatus nuqsTrimStartCAny_16u(const uint16_t* s, int32_t n, const uint16_t* t, int32_t m, uint16_t* d, int32_t* dn) { return trimCAny<uint16_t, true, false>(s, n, t, m, d, dn); }
inline NuqStatus nuqsTrimEndCAny_8u(const uint8_t* s, int32_t n, const uint8_t* t, int32_t m, uint8_t* d, int32_t* dn) { return trimCAny<uint8_t, false, true>(s, n, t, m, d, dn); }
inline NuqStatus nuqsTrimEndCAny_16u(const uint16_t* s, int32_t n, const uint16_t* t, int32_t m, uint16_t* d, int32_t* dn) { return trimCAny<uint16_t, false, true>(s, n, t, m, d, dn); }

// ---- Concatenation ---------------------------------------------------------

// The destination may be the first source: its elements are written back
// with their own values and the second string is appended.
template <class U>
NuqStatus concat(const U* a, int32_t na, const U* b, int32_t nb, U* dst) {
  if (!a || !b || !dst) return nuqStatusNullPointer;
  if (na < 0 || nb < 0) return nuqStatusBadLength;
  copyUp(a, dst, na);
  copyUp(b, dst + na, nb);
  return nuqStatusOk;
}

// Entry i is tested when the loop reaches it (pointer, then length); the
// strings (and separators) before a bad entry stay written. The separator in
// front of string i is written after its entry has passed.
template <class U, bool kSeparator>
NuqStatus concatSet(const U* const* strs, const int32_t* lens, int32_t count, uint32_t sep, U* dst) {
  if (!strs || !lens || !dst) return nuqStatusNullPointer;
  if (count < 1) return nuqStatusBadSize;
  U* w = dst;
  for (int32_t i = 0; i < count; ++i) {
    const U* s = ld(strs, i);
    if (!s) return nuqStatusNullPointer;
    const int32_t n = ld(lens, i);
    if (n < 0) return nuqStatusBadLength;
    if (kSeparator && i > 0) st(w++, 0, unit<U>(sep));
    copyUp(s, w, n);
    w += n;
  }
  return nuqStatusOk;
}

inline NuqStatus nuqsConcat_8u(const uint8_t* a, int32_t na, const uint8_t* b, int32_t nb, uint8_t* d) { return concat<uint8_t>(a, na, b, nb, d); }
inline NuqStatus nuqsConcat_16u(const uint16_t* a, int32_t na, const uint16_t* b, int32_t nb, uint16_t* d) { return concat<uint16_t>(a, na, b, nb, d); }
inline NuqStatus nuqsConcat_8u_D2L(const uint8_t* const* s, const int32_t* l, int32_t c, uint8_t* d) { return concatSet<uint8_t, false>(s, l, c, 0, d); }
inline NuqStatus nuqsConcat_16u_D2L(const uint16_t* const* s, const int32_t* l, int32_t c, uint16_t* d) { return concatSet<uint16_t, false>(s, l, c, 0, d); }
inline NuqStatus nuqsConcatC_8u_D2L(const uint8_t* const* s, const int32_t* l, int32_t c, uint32_t sep, uint8_t* d) { return concatSet<uint8_t, true>(s, l, c, sep, d); }
inline NuqStatus nuqsConcatC_16u_D2L(const uint16_t* const* s, const int32_t* l, int32_t c, uint32_t sep, uint16_t* d) { return concatSet<uint16_t, true>(s, l, c, sep, d); }

// ---- Insert and remove -----------------------------------------------------

// Copy, move, copy: with the destination equal to the source this is the
// in-place insertion.
template <class U>
NuqStatus insert(const U* src, int32_t L, const U* ins, int32_t n, U* dst, int32_t p) {
  if (!src || !ins || !dst) return nuqStatusNullPointer;
  if (L < 0 || n < 0 || p < 0 || p > L) return nuqStatusBadLength;
  copyUp(src, dst, p);
  moveAny(src + p, dst + p + n, L - p);
  copyUp(ins, dst + p, n);
  return nuqStatusOk;
}

template <class U>
NuqStatus insertInPlace(const U* ins, int32_t n, U* str, int32_t* len, int32_t p) {
  if (!ins || !str || !len) return nuqStatusNullPointer;
  if (n < 0) return nuqStatusBadLength;
  const int32_t L = get(len);
  if (L < 0 || p < 0 || p > L) return nuqStatusBadLength;
  moveAny(str + p, str + p + n, L - p);
  copyUp(ins, str + p, n);
  put(len, L + n);
  return nuqStatusOk;
}

// The bound p + count <= length is taken without wrap-around.
template <class U>
NuqStatus remove(const U* src, int32_t L, U* dst, int32_t p, int32_t n) {
  if (!src || !dst) return nuqStatusNullPointer;
  if (n < 0 || p < 0 || int64_t{p} + n > L) return nuqStatusBadLength;
  copyUp(src, dst, p);
  copyUp(src + p + n, dst + p, L - p - n);
  return nuqStatusOk;
}

template <class U>
NuqStatus removeInPlace(U* str, int32_t* len, int32_t p, int32_t n) {
  if (!str || !len) return nuqStatusNullPointer;
  if (n < 0) return nuqStatusBadLength;
  const int32_t L = get(len);
  if (L < 0 || p < 0 || int64_t{p} + n > L) return nuqStatusBadLength;
  moveAny(str + p + n, str + p, L - p - n);
  put(len, L - n);
  return nuqStatusOk;
}

inline NuqStatus nuqsInsert_8u(const uint8_t* s, int32_t L, const uint8_t* i, int32_t n, uint8_t* d, int32_t p) { return insert<uint8_t>(s, L, i, n, d, p); }
inline NuqStatus nuqsInsert_16u(const uint16_t* s, int32_t L, const uint16_t* i, int32_t n, uint16_t* d, int32_t p) { return insert<uint16_t>(s, L, i, n, d, p); }
inline NuqStatus nuqsInsert_8u_I(const uint8_t* i, int32_t n, uint8_t* s, int32_t* L, int32_t p) { return insertInPlace<uint8_t>(i, n, s, L, p); }
inline NuqStatus nuqsInsert_16u_I(const uint16_t* i, int32_t n, uint16_t* s, int32_t* L, int32_t p) { return insertInPlace<uint16_t>(i, n, s, L, p); }
inline NuqStatus nuqsRemove_8u(const uint8_t* s, int32_t L, uint8_t* d, int32_t p, int32_t n) { return remove<uint8_t>(s, L, d, p, n); }
inline NuqStatus nuqsRemove_16u(const uint16_t* s, int32_t L, uint16_t* d, int32_t p, int32_t n) { return remove<uint16_t>(s, L, d, p, n); }
inline NuqStatus nuqsRemove_8u_I(uint8_t* s, int32_t* L, int32_t p, int32_t n) { return removeInPlace<uint8_t>(s, L, p, n); }
inline NuqStatus nuqsRemove_16u_I(uint16_t* s, int32_t* L, int32_t p, int32_t n) { return removeInPlace<uint16_t>(s, L, p, n); }

// ---- Character replacement -------------------------------------------------
// One strictly ascending pass: the result of every overlap the library
// accepts (equal, below, k above).

template <class U>
NuqStatus replaceC(const U* src, U* dst, int32_t len, uint32_t oldValue, uint32_t newValue) {
  if (!src || !dst) return nuqStatusNullPointer;
  if (len < 0) return nuqStatusBadLength;
  const U o = unit<U>(oldValue);
  const U v = unit<U>(newValue);
  for (int32_t i = 0; i < len; ++i) {
    const U e = ld(src, i);
    st(dst, i, e == o ? v : e);
  }
  return nuqStatusOk;
}

inline NuqStatus nuqsReplaceC_8u(const uint8_t* s, uint8_t* d, int32_t n, uint32_t o, uint32_t v) { return replaceC<uint8_t>(s, d, n, o, v); }
inline NuqStatus nuqsReplaceC_16u(const uint16_t* s, uint16_t* d, int32_t n, uint32_t o, uint32_t v) { return replaceC<uint16_t>(s, d, n, o, v); }

// ---- Split at a delimiter --------------------------------------------------

template <class U>
NuqStatus splitC(const U* src, int32_t srcLen, uint32_t delimiter, U* const* dsts, int32_t* caps,
                 int32_t* count) {
  if (!src || !dsts || !caps || !count) return nuqStatusNullPointer;
  if (srcLen < 0) return nuqStatusBadLength;
  const int32_t destinations = get(count);
  if (destinations < 1) return nuqStatusBadSize;
  const U d = unit<U>(delimiter);
  const U* read = src;
  int32_t R = srcLen;
  int32_t i = 0;
  NuqStatus pending = nuqStatusOk;
  for (;;) {
    if (R <= 0) {
      put(count, i);
      return pending;
    }
    U* to = ld(dsts, i);
    if (!to) return nuqStatusNullPointer;
    const int32_t cap = ld(caps, i);
    if (cap < 0) return nuqStatusBadLength;
    int32_t p = 0;
    while (p < R && ld(read, p) != d) ++p;
    if (cap >= p) {
      st(caps, i, p);
      copyUp(read, to, p);
    } else {
      pending = nuqStatusSplitTruncated;
      copyUp(read, to, cap);
    }
    read += p + 1;
    R -= p + 1;
    ++i;
    if (i >= destinations) break;
  }
  const NuqStatus result = R > 0 ? nuqStatusSplitIncomplete : pending;
  put(count, i);
  return result;
}

inline NuqStatus nuqsSplitC_8u_D2L(const uint8_t* s, int32_t n, uint32_t d, uint8_t* const* ds, int32_t* dl, int32_t* c) { return splitC<uint8_t>(s, n, d, ds, dl, c); }
inline NuqStatus nuqsSplitC_16u_D2L(const uint16_t* s, int32_t n, uint32_t d, uint16_t* const* ds, int32_t* dl, int32_t* c) { return splitC<uint16_t>(s, n, d, ds, dl, c); }

// ---- Hashes ----------------------------------------------------------------

enum class Hash { ShiftXor, Times31, Times33 };

// Shift-and-xor and multiply-by-33 write once at the end; multiply-by-31
// writes 0 first and its running value after every element, so an output
// inside the source changes elements not yet read.
template <class U, Hash kHash>
NuqStatus hash(const U* src, int32_t len, uint32_t* out) {
  if (!src || !out) return nuqStatusNullPointer;
  if (len < 0) return nuqStatusBadLength;
  if constexpr (kHash == Hash::ShiftXor) {
    uint32_t h = 0;
    for (int32_t i = 0; i < len; ++i) h = (h << 1) ^ uint32_t{ld(src, i)};
    put(out, h);
  } else if constexpr (kHash == Hash::Times31) {
    put(out, uint32_t{0});
    uint32_t h = 0;
    for (int32_t i = 0; i < len; ++i) {
      h = 31u * h + uint32_t{ld(src, i)};
      put(out, h);
    }
  } else {
    uint32_t h = 5381;
    for (int32_t i = 0; i < len; ++i) {
      const U c = ld(src, i);
      if (c == 0) break;
      h = (33u * h) ^ uint32_t{c};
    }
    put(out, h);
  }
  return nuqStatusOk;
}

inline NuqStatus nuqsHash_8u32u(const uint8_t* s, int32_t n, uint32_t* h) { return hash<uint8_t, Hash::ShiftXor>(s, n, h); }
inline NuqStatus nuqsHash_16u32u(const uint16_t* s, int32_t n, uint32_t* h) { return hash<uint16_t, Hash::ShiftXor>(s, n, h); }
inline NuqStatus nuqsHashSJ2_8u32u(const uint8_t* s, int32_t n, uint32_t* h) { return hash<uint8_t, Hash::Times31>(s, n, h); }
inline NuqStatus nuqsHashSJ2_16u32u(const uint16_t* s, int32_t n, uint32_t* h) { return hash<uint16_t, Hash::Times31>(s, n, h); }
inline NuqStatus nuqsHashMSCS_8u32u(const uint8_t* s, int32_t n, uint32_t* h) { return hash<uint8_t, Hash::Times33>(s, n, h); }
inline NuqStatus nuqsHashMSCS_16u32u(const uint16_t* s, int32_t n, uint32_t* h) { return hash<uint16_t, Hash::Times33>(s, n, h); }

}  // namespace nuqmodel
