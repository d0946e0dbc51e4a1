/*
 * nuqch: string primitives on counted strings of 8-bit and 16-bit code units.
 *
 * A string is a pointer to its first element plus a 32-bit signed element
 * count; nothing is ever terminated. Every export but nuqchGetLibVersion
 * returns a NuqStatus: negative is an error after which nothing has been
 * written (the string-set loops keep what they wrote before a bad entry),
 * 0 is success, positive is a warning after which every output is valid.
 *
 * Arguments are tested in three classes, always in this order: pointers
 * (null gives nuqStatusNullPointer), then lengths and positions (negative or
 * out of range gives nuqStatusBadLength), then counts of strings (below 1
 * gives nuqStatusBadSize). A length of 0 passes every test but never excuses
 * a null pointer.
 *
 * Element values passed by value (a character to find, trim, replace or
 * split at, a separator) travel in 32 bits; the 8-bit exports use the low 8
 * bits and the 16-bit exports the low 16 bits, so 0x141 given to an 8-bit
 * search looks for 0x41.
 *
 * Every export may be called from any number of threads at once; the
 * library keeps no state, allocates nothing and calls no system service.
 */
#ifndef NUQCH_H
#define NUQCH_H

#include <stdint.h>

/* Calling convention: the callee pops its arguments on 32-bit x86 (the
 * convention of the Windows DLL, used by the 32-bit Linux module too). */
#if defined(_M_IX86) || defined(__i386__)
#  if defined(_MSC_VER)
#    define NUQ_CALL __stdcall
#  else
#    define NUQ_CALL __attribute__((stdcall))
#  endif
#else
#  define NUQ_CALL
#endif

#if defined(NUQ_BUILDING_MODULE) && defined(__GNUC__) && !defined(_WIN32)
#  define NUQ_API __attribute__((visibility("default")))
#else
#  define NUQ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header, the same as the version record of the modules
 * it was released with: 4.0, build 19.14. NUQCH_VERSION compares releases as
 * one number (major * 1000000 + minor * 10000 + build high * 100 + build low). */
#define NUQCH_VERSION_MAJOR 4
#define NUQCH_VERSION_MINOR 0
#define NUQCH_VERSION_BUILD_HIGH 19
#define NUQCH_VERSION_BUILD_LOW 14
#define NUQCH_VERSION_TEXT "v4.0"
#define NUQCH_VERSION                                                   \
  (NUQCH_VERSION_MAJOR * 1000000 + NUQCH_VERSION_MINOR * 10000 +        \
   NUQCH_VERSION_BUILD_HIGH * 100 + NUQCH_VERSION_BUILD_LOW)

typedef int32_t NuqStatus;

enum {
  nuqStatusOk = 0,
  nuqStatusNullPointer = -8,      /* a pointer, or a pointer taken from a caller's array, is null */
  nuqStatusBadSize = -6,          /* a count of strings is below 1 */
  nuqStatusBadLength = -119,      /* a negative length, or a position outside its string */
  nuqStatusSplitIncomplete = 26,  /* split: every destination filled, source elements remain */
  nuqStatusSplitTruncated = 27    /* split: a piece was cut to its destination's capacity */
};

/* The name of a status as this header spells it ("nuqStatusBadLength"), or
 * "unknown NuqStatus" for any other value. Compiled into the caller: the
 * modules export nothing for it. */
static inline const char* nuqStatusName(NuqStatus status) {
  switch (status) {
    case nuqStatusOk: return "nuqStatusOk";
    case nuqStatusNullPointer: return "nuqStatusNullPointer";
    case nuqStatusBadSize: return "nuqStatusBadSize";
    case nuqStatusBadLength: return "nuqStatusBadLength";
    case nuqStatusSplitIncomplete: return "nuqStatusSplitIncomplete";
    case nuqStatusSplitTruncated: return "nuqStatusSplitTruncated";
    default: return "unknown NuqStatus";
  }
}

/* The constant version record; valid as long as the module is loaded. */
typedef struct NuqLibVersion {
  int32_t versionMajor;       /* 4 */
  int32_t versionMinor;       /* 0 */
  int32_t buildHigh;          /* 19 */
  int32_t buildLow;           /* 14 */
  char cpuCode[4];            /* processor class of this build, e.g. "m1", then two zero bytes */
  const char* moduleName;     /* the module's name: "nuqchm1.dll" (Windows), "nuqchm1.so" (Linux,
                                 whose file is libnuqchm1.so.4); "nuqch.dll", "nuqch.so" for the
                                 dispatcher */
  const char* versionText;    /* "v4.0" */
  const char* buildDateText;  /* "Oct 13 2003" */
} NuqLibVersion;

/* Returns the same pointer on every call; never fails. */
NUQ_API const NuqLibVersion* NUQ_CALL nuqchGetLibVersion(void);

/* ---- Single-element search -------------------------------------------------
 * Position of the first (FindC) or last (FindRevC) element equal to value,
 * or -1. The 8-bit forms and FindRevC_16u write -1 to *pos first and the
 * index afterwards; FindC_16u writes *pos once. */
NUQ_API NuqStatus NUQ_CALL nuqsFindC_8u(const uint8_t* src, int32_t len, uint32_t value, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFindC_16u(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFindRevC_8u(const uint8_t* src, int32_t len, uint32_t value, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFindRevC_16u(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos);

/* ---- Substring search --------------------------------------------------------
 * Start index of the first (Find) or last (FindRev) occurrence of the
 * pattern, or -1; an empty pattern is never found. *pos is written once. */
NUQ_API NuqStatus NUQ_CALL nuqsFind_8u(const uint8_t* src, int32_t srcLen, const uint8_t* pattern, int32_t patternLen, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFind_16u(const uint16_t* src, int32_t srcLen, const uint16_t* pattern, int32_t patternLen, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFindRev_8u(const uint8_t* src, int32_t srcLen, const uint8_t* pattern, int32_t patternLen, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFindRev_16u(const uint16_t* src, int32_t srcLen, const uint16_t* pattern, int32_t patternLen, int32_t* pos);

/* ---- Element-set search ------------------------------------------------------
 * Index of the first (FindCAny) or last (FindRevCAny) element that equals
 * any entry of the set, or -1. -1 is written first, the index afterwards. */
NUQ_API NuqStatus NUQ_CALL nuqsFindCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFindCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFindRevCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, int32_t* pos);
NUQ_API NuqStatus NUQ_CALL nuqsFindRevCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, int32_t* pos);

/* ---- Latin case mapping ------------------------------------------------------
 * Only the 26 basic Latin letters change (the whole unit is tested). In
 * place, units that do not change are not written. */
NUQ_API NuqStatus NUQ_CALL nuqsUppercaseLatin_8u_I(uint8_t* str, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsLowercaseLatin_8u_I(uint8_t* str, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsUppercaseLatin_16u_I(uint16_t* str, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsLowercaseLatin_16u_I(uint16_t* str, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsUppercaseLatin_8u(const uint8_t* src, uint8_t* dst, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsLowercaseLatin_8u(const uint8_t* src, uint8_t* dst, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsUppercaseLatin_16u(const uint16_t* src, uint16_t* dst, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsLowercaseLatin_16u(const uint16_t* src, uint16_t* dst, int32_t len);

/* ---- Unicode case mapping ----------------------------------------------------
 * Simple one-to-one mapping of each 16-bit unit through the built-in case
 * table (characters of Unicode 2.0; no context, no expansion, surrogates
 * unchanged). In place, every unit is written back. */
NUQ_API NuqStatus NUQ_CALL nuqsLowercase_16u_I(uint16_t* str, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsUppercase_16u_I(uint16_t* str, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsLowercase_16u(const uint16_t* src, uint16_t* dst, int32_t len);
NUQ_API NuqStatus NUQ_CALL nuqsUppercase_16u(const uint16_t* src, uint16_t* dst, int32_t len);

/* ---- Compare and equality ----------------------------------------------------
 * Compare: 0, or first[i] - second[i] at the lowest differing index, as
 * unsigned elements. Equal: 1 if equal, 0 otherwise. */
NUQ_API NuqStatus NUQ_CALL nuqsCompare_8u(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result);
NUQ_API NuqStatus NUQ_CALL nuqsCompare_16u(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result);
NUQ_API NuqStatus NUQ_CALL nuqsEqual_8u(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result);
NUQ_API NuqStatus NUQ_CALL nuqsEqual_16u(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result);

/* ---- Case-insensitive comparison ---------------------------------------------
 * As Compare, on units folded to lower case: the Latin forms fold only
 * 0x41..0x5A, CompareIgnoreCase_16u folds through the case table. */
NUQ_API NuqStatus NUQ_CALL nuqsCompareIgnoreCaseLatin_8u(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result);
NUQ_API NuqStatus NUQ_CALL nuqsCompareIgnoreCaseLatin_16u(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result);
NUQ_API NuqStatus NUQ_CALL nuqsCompareIgnoreCase_16u(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result);

/* ---- Trims of one value ------------------------------------------------------
 * Remove leading and trailing elements equal to c. In place, the kept part
 * moves to the start and *len becomes its length; elements behind it keep
 * their values. To a copy, the kept part goes to dst and *dstLen receives
 * its length; dst is not touched when nothing is kept. */
NUQ_API NuqStatus NUQ_CALL nuqsTrimC_8u_I(uint8_t* str, int32_t* len, uint32_t c);
NUQ_API NuqStatus NUQ_CALL nuqsTrimC_16u_I(uint16_t* str, int32_t* len, uint32_t c);
NUQ_API NuqStatus NUQ_CALL nuqsTrimC_8u(const uint8_t* src, int32_t srcLen, uint32_t c, uint8_t* dst, int32_t* dstLen);
NUQ_API NuqStatus NUQ_CALL nuqsTrimC_16u(const uint16_t* src, int32_t srcLen, uint32_t c, uint16_t* dst, int32_t* dstLen);

/* ---- Trims of a value set ------------------------------------------------------
 * Remove members of the set from both ends, the start or the end, into dst;
 * *dstLen receives the kept length. Pointers are tested before lengths:
 * src, dst, set, dstLen. */
NUQ_API NuqStatus NUQ_CALL nuqsTrimCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen);
NUQ_API NuqStatus NUQ_CALL nuqsTrimCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen);
NUQ_API NuqStatus NUQ_CALL nuqsTrimStartCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen);
NUQ_API NuqStatus NUQ_CALL nuqsTrimStartCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen);
NUQ_API NuqStatus NUQ_CALL nuqsTrimEndCAny_8u(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen);
NUQ_API NuqStatus NUQ_CALL nuqsTrimEndCAny_16u(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen);

/* ---- Concatenation -----------------------------------------------------------
 * Two strings, a set of strings, or a set with separator between neighbours
 * into dst. The set forms test each entry when they reach it; strings before
 * a bad entry stay written. dst may be the first source of the two-string
 * form (append in place). */
NUQ_API NuqStatus NUQ_CALL nuqsConcat_8u(const uint8_t* first, int32_t firstLen, const uint8_t* second, int32_t secondLen, uint8_t* dst);
NUQ_API NuqStatus NUQ_CALL nuqsConcat_16u(const uint16_t* first, int32_t firstLen, const uint16_t* second, int32_t secondLen, uint16_t* dst);
NUQ_API NuqStatus NUQ_CALL nuqsConcat_8u_D2L(const uint8_t* const* strs, const int32_t* lens, int32_t count, uint8_t* dst);
NUQ_API NuqStatus NUQ_CALL nuqsConcat_16u_D2L(const uint16_t* const* strs, const int32_t* lens, int32_t count, uint16_t* dst);
NUQ_API NuqStatus NUQ_CALL nuqsConcatC_8u_D2L(const uint8_t* const* strs, const int32_t* lens, int32_t count, uint32_t separator, uint8_t* dst);
NUQ_API NuqStatus NUQ_CALL nuqsConcatC_16u_D2L(const uint16_t* const* strs, const int32_t* lens, int32_t count, uint32_t separator, uint16_t* dst);

/* ---- Insert and remove -------------------------------------------------------
 * Copy forms write the edited string to dst (Insert's dst may be its own
 * source); in-place forms edit str and update *len. Remove's bound
 * pos + count <= length is taken without 32-bit wrap-around. */
NUQ_API NuqStatus NUQ_CALL nuqsInsert_8u(const uint8_t* src, int32_t srcLen, const uint8_t* ins, int32_t insLen, uint8_t* dst, int32_t pos);
NUQ_API NuqStatus NUQ_CALL nuqsInsert_16u(const uint16_t* src, int32_t srcLen, const uint16_t* ins, int32_t insLen, uint16_t* dst, int32_t pos);
NUQ_API NuqStatus NUQ_CALL nuqsInsert_8u_I(const uint8_t* ins, int32_t insLen, uint8_t* str, int32_t* len, int32_t pos);
NUQ_API NuqStatus NUQ_CALL nuqsInsert_16u_I(const uint16_t* ins, int32_t insLen, uint16_t* str, int32_t* len, int32_t pos);
NUQ_API NuqStatus NUQ_CALL nuqsRemove_8u(const uint8_t* src, int32_t srcLen, uint8_t* dst, int32_t pos, int32_t count);
NUQ_API NuqStatus NUQ_CALL nuqsRemove_16u(const uint16_t* src, int32_t srcLen, uint16_t* dst, int32_t pos, int32_t count);
NUQ_API NuqStatus NUQ_CALL nuqsRemove_8u_I(uint8_t* str, int32_t* len, int32_t pos, int32_t count);
NUQ_API NuqStatus NUQ_CALL nuqsRemove_16u_I(uint16_t* str, int32_t* len, int32_t pos, int32_t count);

/* ---- Character replacement ---------------------------------------------------
 * dst[i] = (src[i] == oldValue) ? newValue : src[i]; dst may equal src. */
NUQ_API NuqStatus NUQ_CALL nuqsReplaceC_8u(const uint8_t* src, uint8_t* dst, int32_t len, uint32_t oldValue, uint32_t newValue);
NUQ_API NuqStatus NUQ_CALL nuqsReplaceC_16u(const uint16_t* src, uint16_t* dst, int32_t len, uint32_t oldValue, uint32_t newValue);

/* ---- Split at a delimiter ----------------------------------------------------
 * Pieces between delimiters go to dsts[i]; dstLens[i] holds the capacity on
 * entry and the length written on return; *count holds the number of
 * destinations on entry and of pieces written on return (status >= 0).
 * nuqStatusSplitIncomplete: source left over; nuqStatusSplitTruncated: a
 * piece was cut. */
NUQ_API NuqStatus NUQ_CALL nuqsSplitC_8u_D2L(const uint8_t* src, int32_t srcLen, uint32_t delimiter, uint8_t* const* dsts, int32_t* dstLens, int32_t* count);
NUQ_API NuqStatus NUQ_CALL nuqsSplitC_16u_D2L(const uint16_t* src, int32_t srcLen, uint32_t delimiter, uint16_t* const* dsts, int32_t* dstLens, int32_t* count);

/* ---- Hashes ------------------------------------------------------------------
 * Hash: h = (h << 1) ^ c from 0. HashSJ2: h = 31h + c from 0, *hash written
 * with 0 first and the running value after every element. HashMSCS:
 * h = 33h ^ c from 5381, stopping at the first zero element. */
NUQ_API NuqStatus NUQ_CALL nuqsHash_8u32u(const uint8_t* src, int32_t len, uint32_t* hash);
NUQ_API NuqStatus NUQ_CALL nuqsHash_16u32u(const uint16_t* src, int32_t len, uint32_t* hash);
NUQ_API NuqStatus NUQ_CALL nuqsHashSJ2_8u32u(const uint8_t* src, int32_t len, uint32_t* hash);
NUQ_API NuqStatus NUQ_CALL nuqsHashSJ2_16u32u(const uint16_t* src, int32_t len, uint32_t* hash);
NUQ_API NuqStatus NUQ_CALL nuqsHashMSCS_8u32u(const uint8_t* src, int32_t len, uint32_t* hash);
NUQ_API NuqStatus NUQ_CALL nuqsHashMSCS_16u32u(const uint16_t* src, int32_t len, uint32_t* hash);


/* ---- Function-pointer types --------------------------------------------------
 * One per export, named <export>_fn, with the export's calling convention:
 * for a program that loads the module at run time (dlopen/dlsym,
 * LoadLibrary/GetProcAddress). On 32-bit x86 a pointer without NUQ_CALL
 * calls a stdcall export with the wrong convention and corrupts the stack. */
typedef const NuqLibVersion* (NUQ_CALL *nuqchGetLibVersion_fn)(void);
typedef NuqStatus (NUQ_CALL *nuqsFindC_8u_fn)(const uint8_t* src, int32_t len, uint32_t value, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindC_16u_fn)(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindRevC_8u_fn)(const uint8_t* src, int32_t len, uint32_t value, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindRevC_16u_fn)(const uint16_t* src, int32_t len, uint32_t value, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFind_8u_fn)(const uint8_t* src, int32_t srcLen, const uint8_t* pattern, int32_t patternLen, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFind_16u_fn)(const uint16_t* src, int32_t srcLen, const uint16_t* pattern, int32_t patternLen, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindRev_8u_fn)(const uint8_t* src, int32_t srcLen, const uint8_t* pattern, int32_t patternLen, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindRev_16u_fn)(const uint16_t* src, int32_t srcLen, const uint16_t* pattern, int32_t patternLen, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindCAny_8u_fn)(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindCAny_16u_fn)(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindRevCAny_8u_fn)(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsFindRevCAny_16u_fn)(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, int32_t* pos);
typedef NuqStatus (NUQ_CALL *nuqsUppercaseLatin_8u_I_fn)(uint8_t* str, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsLowercaseLatin_8u_I_fn)(uint8_t* str, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsUppercaseLatin_16u_I_fn)(uint16_t* str, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsLowercaseLatin_16u_I_fn)(uint16_t* str, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsUppercaseLatin_8u_fn)(const uint8_t* src, uint8_t* dst, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsLowercaseLatin_8u_fn)(const uint8_t* src, uint8_t* dst, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsUppercaseLatin_16u_fn)(const uint16_t* src, uint16_t* dst, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsLowercaseLatin_16u_fn)(const uint16_t* src, uint16_t* dst, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsLowercase_16u_I_fn)(uint16_t* str, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsUppercase_16u_I_fn)(uint16_t* str, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsLowercase_16u_fn)(const uint16_t* src, uint16_t* dst, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsUppercase_16u_fn)(const uint16_t* src, uint16_t* dst, int32_t len);
typedef NuqStatus (NUQ_CALL *nuqsCompare_8u_fn)(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result);
typedef NuqStatus (NUQ_CALL *nuqsCompare_16u_fn)(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result);
typedef NuqStatus (NUQ_CALL *nuqsEqual_8u_fn)(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result);
typedef NuqStatus (NUQ_CALL *nuqsEqual_16u_fn)(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result);
typedef NuqStatus (NUQ_CALL *nuqsCompareIgnoreCaseLatin_8u_fn)(const uint8_t* first, const uint8_t* second, int32_t len, int32_t* result);
typedef NuqStatus (NUQ_CALL *nuqsCompareIgnoreCaseLatin_16u_fn)(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result);
typedef NuqStatus (NUQ_CALL *nuqsCompareIgnoreCase_16u_fn)(const uint16_t* first, const uint16_t* second, int32_t len, int32_t* result);
typedef NuqStatus (NUQ_CALL *nuqsTrimC_8u_I_fn)(uint8_t* str, int32_t* len, uint32_t c);
typedef NuqStatus (NUQ_CALL *nuqsTrimC_16u_I_fn)(uint16_t* str, int32_t* len, uint32_t c);
typedef NuqStatus (NUQ_CALL *nuqsTrimC_8u_fn)(const uint8_t* src, int32_t srcLen, uint32_t c, uint8_t* dst, int32_t* dstLen);
typedef NuqStatus (NUQ_CALL *nuqsTrimC_16u_fn)(const uint16_t* src, int32_t srcLen, uint32_t c, uint16_t* dst, int32_t* dstLen);
typedef NuqStatus (NUQ_CALL *nuqsTrimCAny_8u_fn)(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen);
typedef NuqStatus (NUQ_CALL *nuqsTrimCAny_16u_fn)(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen);
typedef NuqStatus (NUQ_CALL *nuqsTrimStartCAny_8u_fn)(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen);
typedef NuqStatus (NUQ_CALL *nuqsTrimStartCAny_16u_fn)(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen);
typedef NuqStatus (NUQ_CALL *nuqsTrimEndCAny_8u_fn)(const uint8_t* src, int32_t srcLen, const uint8_t* set, int32_t setLen, uint8_t* dst, int32_t* dstLen);
typedef NuqStatus (NUQ_CALL *nuqsTrimEndCAny_16u_fn)(const uint16_t* src, int32_t srcLen, const uint16_t* set, int32_t setLen, uint16_t* dst, int32_t* dstLen);
typedef NuqStatus (NUQ_CALL *nuqsConcat_8u_fn)(const uint8_t* first, int32_t firstLen, const uint8_t* second, int32_t secondLen, uint8_t* dst);
typedef NuqStatus (NUQ_CALL *nuqsConcat_16u_fn)(const uint16_t* first, int32_t firstLen, const uint16_t* second, int32_t secondLen, uint16_t* dst);
typedef NuqStatus (NUQ_CALL *nuqsConcat_8u_D2L_fn)(const uint8_t* const* strs, const int32_t* lens, int32_t count, uint8_t* dst);
typedef NuqStatus (NUQ_CALL *nuqsConcat_16u_D2L_fn)(const uint16_t* const* strs, const int32_t* lens, int32_t count, uint16_t* dst);
typedef NuqStatus (NUQ_CALL *nuqsConcatC_8u_D2L_fn)(const uint8_t* const* strs, const int32_t* lens, int32_t count, uint32_t separator, uint8_t* dst);
typedef NuqStatus (NUQ_CALL *nuqsConcatC_16u_D2L_fn)(const uint16_t* const* strs, const int32_t* lens, int32_t count, uint32_t separator, uint16_t* dst);
typedef NuqStatus (NUQ_CALL *nuqsInsert_8u_fn)(const uint8_t* src, int32_t srcLen, const uint8_t* ins, int32_t insLen, uint8_t* dst, int32_t pos);
typedef NuqStatus (NUQ_CALL *nuqsInsert_16u_fn)(const uint16_t* src, int32_t srcLen, const uint16_t* ins, int32_t insLen, uint16_t* dst, int32_t pos);
typedef NuqStatus (NUQ_CALL *nuqsInsert_8u_I_fn)(const uint8_t* ins, int32_t insLen, uint8_t* str, int32_t* len, int32_t pos);
typedef NuqStatus (NUQ_CALL *nuqsInsert_16u_I_fn)(const uint16_t* ins, int32_t insLen, uint16_t* str, int32_t* len, int32_t pos);
typedef NuqStatus (NUQ_CALL *nuqsRemove_8u_fn)(const uint8_t* src, int32_t srcLen, uint8_t* dst, int32_t pos, int32_t count);
typedef NuqStatus (NUQ_CALL *nuqsRemove_16u_fn)(const uint16_t* src, int32_t srcLen, uint16_t* dst, int32_t pos, int32_t count);
typedef NuqStatus (NUQ_CALL *nuqsRemove_8u_I_fn)(uint8_t* str, int32_t* len, int32_t pos, int32_t count);
typedef NuqStatus (NUQ_CALL *nuqsRemove_16u_I_fn)(uint16_t* str, int32_t* len, int32_t pos, int32_t count);
typedef NuqStatus (NUQ_CALL *nuqsReplaceC_8u_fn)(const uint8_t* src, uint8_t* dst, int32_t len, uint32_t oldValue, uint32_t newValue);
typedef NuqStatus (NUQ_CALL *nuqsReplaceC_16u_fn)(const uint16_t* src, uint16_t* dst, int32_t len, uint32_t oldValue, uint32_t newValue);
typedef NuqStatus (NUQ_CALL *nuqsSplitC_8u_D2L_fn)(const uint8_t* src, int32_t srcLen, uint32_t delimiter, uint8_t* const* dsts, int32_t* dstLens, int32_t* count);
typedef NuqStatus (NUQ_CALL *nuqsSplitC_16u_D2L_fn)(const uint16_t* src, int32_t srcLen, uint32_t delimiter, uint16_t* const* dsts, int32_t* dstLens, int32_t* count);
typedef NuqStatus (NUQ_CALL *nuqsHash_8u32u_fn)(const uint8_t* src, int32_t len, uint32_t* hash);
typedef NuqStatus (NUQ_CALL *nuqsHash_16u32u_fn)(const uint16_t* src, int32_t len, uint32_t* hash);
typedef NuqStatus (NUQ_CALL *nuqsHashSJ2_8u32u_fn)(const uint8_t* src, int32_t len, uint32_t* hash);
typedef NuqStatus (NUQ_CALL *nuqsHashSJ2_16u32u_fn)(const uint16_t* src, int32_t len, uint32_t* hash);
typedef NuqStatus (NUQ_CALL *nuqsHashMSCS_8u32u_fn)(const uint8_t* src, int32_t len, uint32_t* hash);
typedef NuqStatus (NUQ_CALL *nuqsHashMSCS_16u32u_fn)(const uint16_t* src, int32_t len, uint32_t* hash);

#ifdef __cplusplus
}
#endif

#endif /* NUQCH_H */
