#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <signal.h>
#  include <sys/mman.h>
#  include <unistd.h>
#endif

#include "case/unicase_oracles.h"
#include "case/unicode_case.h"
#include "common/arg_table.h"
#include "common/guarded.h"

namespace {

using nuqtest::Arg;
using nuqtest::oracle::lowerOf;
using nuqtest::oracle::mapped;
using nuqtest::oracle::mappedInBuffer;
using nuqtest::oracle::UnitMap;
using nuqtest::oracle::upperOf;
using Units = std::vector<uint16_t>;

using InPlaceFn = NuqStatus (*)(uint16_t*, int32_t);
using CopyFn = NuqStatus (*)(const uint16_t*, uint16_t*, int32_t);

// One direction of the mapping, by every route into it: the exports of the
// module under test and the kernel of the variant linked into the test.
struct Direction {
  const char* name;
  UnitMap truth;
  InPlaceFn inPlace;
  CopyFn copy;
};

template <nuq::UnicodeCase C>
NuqStatus kernelInPlace(uint16_t* str, int32_t len) {
  nuq::kern::mapUnicodeCase<C>(str, str, len);
  return nuqStatusOk;
}
template <nuq::UnicodeCase C>
NuqStatus kernelCopy(const uint16_t* src, uint16_t* dst, int32_t len) {
  nuq::kern::mapUnicodeCase<C>(src, dst, len);
  return nuqStatusOk;
}

std::vector<Direction> directions() {
  using nuq::UnicodeCase;
  return {
      {"nuqsLowercase_16u", lowerOf,
       [](uint16_t* s, int32_t n) { return NUQ(nuqsLowercase_16u_I)(s, n); },
       [](const uint16_t* s, uint16_t* d, int32_t n) { return NUQ(nuqsLowercase_16u)(s, d, n); }},
      {"nuqsUppercase_16u", upperOf,
       [](uint16_t* s, int32_t n) { return NUQ(nuqsUppercase_16u_I)(s, n); },
       [](const uint16_t* s, uint16_t* d, int32_t n) { return NUQ(nuqsUppercase_16u)(s, d, n); }},
      {"kernel lower", lowerOf, kernelInPlace<UnicodeCase::Lower>, kernelCopy<UnicodeCase::Lower>},
      {"kernel upper", upperOf, kernelInPlace<UnicodeCase::Upper>, kernelCopy<UnicodeCase::Upper>},
  };
}

// Fill around destinations: U+01C5 is changed by both mappings, so a stray
// mapping pass over it shows as well as a stray store.
constexpr uint16_t kFill = 0x01C5;

std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "U+%04X", v);
  return b;
}

// Maps s in place and to a copy, each with fill units on both sides, and
// compares the whole buffers (fill included) and the untouched source.
void expectMapping(const Direction& d, const Units& s, const Units& expected, const std::string& what) {
  const std::size_t n = s.size();
  Units want(n + 2, kFill);
  for (std::size_t i = 0; i < n; ++i) want[i + 1] = expected[i];

  Units buf(n + 2, kFill);
  for (std::size_t i = 0; i < n; ++i) buf[i + 1] = s[i];
  ASSERT_EQ(d.inPlace(buf.data() + 1, static_cast<int32_t>(n)), nuqStatusOk) << d.name << " in place, " << what;
  for (std::size_t i = 0; i < n + 2; ++i)
    ASSERT_EQ(buf[i], want[i]) << d.name << " in place, " << what << ": buffer unit " << i << " (fill at 0 and n + 1)";

  const Units src = s;
  Units dst(n + 2, kFill);
  ASSERT_EQ(d.copy(src.data(), dst.data() + 1, static_cast<int32_t>(n)), nuqStatusOk) << d.name << " copy, " << what;
  EXPECT_EQ(src, s) << d.name << " copy, " << what << ": the source changed";
  for (std::size_t i = 0; i < n + 2; ++i)
    ASSERT_EQ(dst[i], want[i]) << d.name << " copy, " << what << ": buffer unit " << i << " (fill at 0 and n + 1)";
}

TEST(UnicodeCaseArgs, FrameRules) {
  for (const auto& row : {NUQ_ARG_ROW(nuqsLowercase_16u_I, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsUppercase_16u_I, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsLowercase_16u, Arg::In, Arg::Buf, Arg::Len),
                          NUQ_ARG_ROW(nuqsUppercase_16u, Arg::In, Arg::Buf, Arg::Len)})
    nuqtest::checkArgumentTests(row);
}

// All 65536 units in one string, each mapped on its own as the table says.
TEST(UnicodeCase, EveryUnitAsTheTableSays) {
  Units all(0x10000);
  for (uint32_t c = 0; c < 0x10000; ++c) all[c] = static_cast<uint16_t>(c);
  for (const Direction& d : directions()) expectMapping(d, all, mapped(all, d.truth), "all units");
}

struct Listed {
  uint16_t unit, lower, upper;
};

// Cases that a table built from another rule, or a mapping with context or
// expansion, would get wrong.
constexpr Listed kListed[] = {
    {0x0130, 0x0069, 0x0130},  // capital I with dot above: lowercase only
    {0x0131, 0x0131, 0x0049},  // dotless i: uppercase only
    {0x017F, 0x017F, 0x0053},  // long s
    {0x01C4, 0x01C6, 0x01C4},  // the digraph DZ with caron, its title case and small form
    {0x01C5, 0x01C6, 0x01C4},
    {0x01C6, 0x01C6, 0x01C4},
    {0x01F2, 0x01F3, 0x01F1},
    {0x018E, 0x0258, 0x018E},  // reversed E pairs with U+0258, not U+01DD
    {0x0258, 0x0258, 0x018E},
    {0x10A0, 0x10D0, 0x10A0},  // Georgian capitals lowercase; U+10D0 has no uppercase
    {0x10C5, 0x10F5, 0x10C5},
    {0x10D0, 0x10D0, 0x10D0},
    {0x1F80, 0x1F80, 0x1F88},
    {0x1F88, 0x1F80, 0x1F88},
    {0x1FB3, 0x1FB3, 0x1FBC},
    {0x1FBC, 0x1FB3, 0x1FBC},
    {0x00FF, 0x00FF, 0x0178},
    {0x0178, 0x00FF, 0x0178},
    {0x03A3, 0x03C3, 0x03A3},  // capital sigma always lowercases to the medial form
    {0x03C3, 0x03C3, 0x03A3},
    // Unchanged by both mappings.
    {0x00D7, 0x00D7, 0x00D7},
    {0x00F7, 0x00F7, 0x00F7},
    {0x00DF, 0x00DF, 0x00DF},  // sharp s: no expansion
    {0x00B5, 0x00B5, 0x00B5},  // micro sign: its uppercase is too far away
    {0x03C2, 0x03C2, 0x03C2},
    {0x0345, 0x0345, 0x0345},
    {0x1E9B, 0x1E9B, 0x1E9B},
    {0x1FBE, 0x1FBE, 0x1FBE},
    {0x2126, 0x2126, 0x2126},  // ohm, kelvin and angstrom signs: lowercase too far away
    {0x212A, 0x212A, 0x212A},
    {0x212B, 0x212B, 0x212B},
    {0x01DD, 0x01DD, 0x01DD},
    {0x019F, 0x019F, 0x019F},
    {0x0275, 0x0275, 0x0275},
    {0x01A6, 0x01A6, 0x01A6},  // LATIN LETTER YR
    {0x0280, 0x0280, 0x0280},
    // Characters encoded after Unicode 2.0.
    {0x0220, 0x0220, 0x0220},
    {0x0243, 0x0243, 0x0243},
    {0x03F4, 0x03F4, 0x03F4},
    {0x2C00, 0x2C00, 0x2C00},
    {0x2C30, 0x2C30, 0x2C30},
    // Surrogate units, whatever the pair would encode.
    {0xD800, 0xD800, 0xD800},
    {0xDBFF, 0xDBFF, 0xDBFF},
    {0xDC00, 0xDC00, 0xDC00},
    {0xDFFF, 0xDFFF, 0xDFFF},
};

struct PairRange {
  uint16_t upperFirst, lowerFirst, count;
};

constexpr PairRange kPairRanges[] = {
    {0x0041, 0x0061, 26},  // basic Latin
    {0x00C0, 0x00E0, 23},  // Latin-1 up to U+00D6 and U+00F6
    {0x00D8, 0x00F8, 7},   // from U+00D8 and U+00F8, past the signs at U+00D7 and U+00F7
    {0xFF21, 0xFF41, 26},  // full-width Latin
    {0x24B6, 0x24D0, 26},  // circled Latin
    {0x2160, 0x2170, 16},  // Roman numerals
};

TEST(UnicodeCase, ListedUnitsInOneString) {
  Units s, lower, upper;
  for (const Listed& r : kListed) {
    s.push_back(r.unit);
    lower.push_back(r.lower);
    upper.push_back(r.upper);
  }
  for (const PairRange& r : kPairRanges) {
    for (uint16_t i = 0; i < r.count; ++i) {
      const uint16_t u = static_cast<uint16_t>(r.upperFirst + i);
      const uint16_t l = static_cast<uint16_t>(r.lowerFirst + i);
      s.insert(s.end(), {u, l});
      lower.insert(lower.end(), {l, l});
      upper.insert(upper.end(), {u, u});
    }
  }
  const auto all = directions();
  for (const Direction& d : all) {
    const bool isLower = d.truth == lowerOf;
    expectMapping(d, s, isLower ? lower : upper, "listed units");
    // Each listed unit alone too, so a failure names it.
    for (const Listed& r : kListed)
      expectMapping(d, {r.unit}, {isLower ? r.lower : r.upper}, hex(r.unit));
  }
}

// A mapping by single units: what stands around a unit never matters.
TEST(UnicodeCase, NoContext) {
  struct Case {
    Units s, lower, upper;
  };
  const Case cases[] = {
      // Capital sigma lowercases to U+03C3 at the start, inside and at the
      // end of a word, alone, and before a blank; final sigma stays.
      {{0x03A3}, {0x03C3}, {0x03A3}},
      {{0x03A3, 0x0391}, {0x03C3, 0x03B1}, {0x03A3, 0x0391}},
      {{0x039F, 0x0394, 0x039F, 0x03A3}, {0x03BF, 0x03B4, 0x03BF, 0x03C3}, {0x039F, 0x0394, 0x039F, 0x03A3}},
      {{0x0391, 0x03A3, 0x0020, 0x03A3, 0x03A3}, {0x03B1, 0x03C3, 0x0020, 0x03C3, 0x03C3}, {0x0391, 0x03A3, 0x0020, 0x03A3, 0x03A3}},
      {{0x03BF, 0x03C2, 0x03C3}, {0x03BF, 0x03C2, 0x03C3}, {0x039F, 0x03C2, 0x03A3}},
      // Surrogate pairs stay as they are, though the characters they encode
      // (Deseret capital and small long I) have case mappings.
      {{0xD801, 0xDC00, 0xD801, 0xDC28}, {0xD801, 0xDC00, 0xD801, 0xDC28}, {0xD801, 0xDC00, 0xD801, 0xDC28}},
      // Lone surrogates between letters.
      {{0x0041, 0xD801, 0x0062, 0xDC00, 0x00C9}, {0x0061, 0xD801, 0x0062, 0xDC00, 0x00E9}, {0x0041, 0xD801, 0x0042, 0xDC00, 0x00C9}},
      // Sharp s expands to nothing; the digraphs stay one unit.
      {{0x0073, 0x00DF, 0x01C5, 0x0061}, {0x0073, 0x00DF, 0x01C6, 0x0061}, {0x0053, 0x00DF, 0x01C4, 0x0041}},
  };
  for (const Direction& d : directions())
    for (const Case& c : cases) expectMapping(d, c.s, d.truth == lowerOf ? c.lower : c.upper, "string of " + hex(c.s[0]));
}

// A mix of units that change and that do not, for the length sweeps.
Units mixedString(std::size_t n) {
  static const uint16_t kMix[] = {0x0041, 0x0062, 0x03A3, 0x03C3, 0x0030, 0x00C9, 0x01C5, 0x0410,
                                  0x0451, 0x10A0, 0xFF41, 0x2160, 0xD801, 0x00DF, 0x1F88, 0x0131};
  constexpr std::size_t kMixSize = sizeof kMix / sizeof kMix[0];
  Units s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = kMix[(i * 7 + 3) % kMixSize];
  return s;
}

// Every length up to 64 at every start offset modulo 8 units.
TEST(UnicodeCase, LengthsAndOffsets) {
  constexpr std::size_t kMaxLen = 64;
  constexpr std::size_t kOffsets = 8;
  for (const Direction& d : directions()) {
    for (std::size_t n = 0; n <= kMaxLen; ++n) {
      for (std::size_t off = 0; off < kOffsets; ++off) {
        const Units s = mixedString(n);
        Units src(kOffsets + n, 0x0058);
        Units dst(kOffsets + n + 1, kFill);
        for (std::size_t i = 0; i < n; ++i) src[off + i] = s[i];
        ASSERT_EQ(d.copy(src.data() + off, dst.data() + off, static_cast<int32_t>(n)), nuqStatusOk);
        Units want(kOffsets + n + 1, kFill);
        for (std::size_t i = 0; i < n; ++i) want[off + i] = d.truth(s[i]);
        EXPECT_EQ(dst, want) << d.name << " copy, n=" << n << " offset=" << off;
        ASSERT_EQ(d.inPlace(src.data() + off, static_cast<int32_t>(n)), nuqStatusOk);
        for (std::size_t i = 0; i < n; ++i)
          ASSERT_EQ(src[off + i], want[off + i]) << d.name << " in place, n=" << n << " offset=" << off << " i=" << i;
      }
    }
  }
}

// The copy reads source unit i just before it writes destination unit i,
// going up: a destination equal to the source maps in place, one below the
// source maps as if apart, one k units above repeats the first k source
// units, mapped.
TEST(UnicodeCase, OverlappingCopies) {
  constexpr std::size_t kMaxLen = 40;
  constexpr std::size_t kSlack = 4;  // fill units in front of and behind both ranges
  const std::ptrdiff_t shifts[] = {0, 1, 3, -1, -3};
  for (const Direction& d : directions()) {
    for (std::ptrdiff_t shift : shifts) {
      const std::size_t k = static_cast<std::size_t>(shift < 0 ? -shift : shift);
      for (std::size_t n = 0; n <= kMaxLen; ++n) {
        Units buf(kSlack + n + k + kSlack, kFill);
        const std::size_t srcAt = kSlack + (shift < 0 ? k : 0);
        const std::size_t dstAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(srcAt) + shift);
        const Units s = mixedString(n);
        for (std::size_t i = 0; i < n; ++i) buf[srcAt + i] = s[i];
        const Units want = mappedInBuffer(buf, srcAt, dstAt, n, d.truth);
        ASSERT_EQ(d.copy(buf.data() + srcAt, buf.data() + dstAt, static_cast<int32_t>(n)), nuqStatusOk);
        EXPECT_EQ(buf, want) << d.name << ": destination " << shift << " units from the source, n=" << n;
      }
    }
  }
}

// The rule above in numbers: one unit above, the first unit repeats.
TEST(UnicodeCase, CopyOneUnitAboveRepeatsTheFirstUnit) {
  uint16_t buf[5] = {0x0041, 0x0042, 0x0043, 0x0044, kFill};
  ASSERT_EQ(NUQ(nuqsLowercase_16u)(buf, buf + 1, 4), nuqStatusOk);
  const uint16_t want[5] = {0x0041, 0x0061, 0x0061, 0x0061, 0x0061};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(buf[i], want[i]) << i;
}

// Strings that end at an inaccessible page or start right after one, as
// source, destination and in place; length 0 right at the page touches
// nothing.
TEST(UnicodeCase, NothingOutsideTheString) {
  constexpr int32_t kMaxLen = 24;
  nuqtest::GuardedPages srcPages(4096), dstPages(4096);
  for (const Direction& d : directions()) {
    for (int32_t n = 0; n <= kMaxLen; ++n) {
      const Units s = mixedString(static_cast<std::size_t>(n));
      const Units want = mapped(s, d.truth);
      for (bool srcAtEnd : {true, false}) {
        for (bool dstAtEnd : {true, false}) {
          uint16_t* src = srcAtEnd ? srcPages.endingAtGuard<uint16_t>(n) : srcPages.startingAfterGuard<uint16_t>();
          uint16_t* dst = dstAtEnd ? dstPages.endingAtGuard<uint16_t>(n) : dstPages.startingAfterGuard<uint16_t>();
          for (int32_t i = 0; i < n; ++i) src[i] = s[i];
          ASSERT_EQ(d.copy(src, dst, n), nuqStatusOk);
          ASSERT_EQ(Units(dst, dst + n), want) << d.name << " copy, n=" << n;
          ASSERT_EQ(d.inPlace(src, n), nuqStatusOk);
          ASSERT_EQ(Units(src, src + n), want) << d.name << " in place, n=" << n;
        }
      }
    }
  }
}

// Two adjacent pages, one of them read-only. A write into the read-only page
// is counted; the page then becomes writable and the write completes. Reads
// are not counted. Other faults go on to the test program's fault reporter.
class WriteTrap {
 public:
  enum class ReadOnly { Front, Back };

  WriteTrap() {
    nuqtest::reportFaults();  // installed first, so that the trap comes before it
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<std::byte*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    handler_ = AddVectoredExceptionHandler(1, onFault);
#else
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<std::byte*>(p);
    struct sigaction sa = {};
    sa.sa_sigaction = onFault;
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &sa, &previous_);
#endif
    active_ = this;
  }

  ~WriteTrap() {
    active_ = nullptr;
#if defined(_WIN32)
    RemoveVectoredExceptionHandler(handler_);
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    sigaction(SIGSEGV, &previous_, nullptr);
    munmap(base_, 2 * page_);
#endif
  }

  WriteTrap(const WriteTrap&) = delete;
  WriteTrap& operator=(const WriteTrap&) = delete;

  bool ok() const { return base_ != nullptr; }
  // The first byte of the second page.
  std::byte* boundary() const { return base_ + page_; }

  // Makes one page read-only (the other writable) and clears the count.
  void arm(ReadOnly which) {
    trapped_ = which == ReadOnly::Front ? base_ : base_ + page_;
    hits_ = 0;
    protect(base_, 2 * page_, true);
    protect(trapped_, page_, false);
  }
  // Both pages writable, nothing counted.
  void disarm() {
    trapped_ = nullptr;
    protect(base_, 2 * page_, true);
  }
  int hits() const { return hits_; }

 private:
  static void protect(std::byte* p, std::size_t n, bool writable) {
#if defined(_WIN32)
    DWORD old;
    VirtualProtect(p, n, writable ? PAGE_READWRITE : PAGE_READONLY, &old);
#else
    mprotect(p, n, writable ? PROT_READ | PROT_WRITE : PROT_READ);
#endif
  }

  // Whether addr lies in the armed page; if so, counts the write and makes
  // the page writable, so that the faulting store completes when resumed.
  static bool take(const void* addr) {
    WriteTrap* t = active_;
    const std::byte* a = static_cast<const std::byte*>(addr);
    if (!t || !t->trapped_ || a < t->trapped_ || a >= t->trapped_ + t->page_) return false;
    protect(t->trapped_, t->page_, true);
    t->hits_ = t->hits_ + 1;
    return true;
  }

#if defined(_WIN32)
  static LONG WINAPI onFault(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    constexpr ULONG_PTR kWriteAccess = 1;
    if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2 &&
        r->ExceptionInformation[0] == kWriteAccess && take(reinterpret_cast<const void*>(r->ExceptionInformation[1])))
      return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
  }
  PVOID handler_ = nullptr;
#else
  static void onFault(int sig, siginfo_t* info, void*) {
    if (take(info->si_addr)) return;
    // Not ours: the access repeats on return and meets the previous handler.
    sigaction(sig, &active_->previous_, nullptr);
  }
  struct sigaction previous_ = {};
#endif

  static inline WriteTrap* active_ = nullptr;
  std::size_t page_ = 0;
  std::byte* base_ = nullptr;
  std::byte* trapped_ = nullptr;
  volatile int hits_ = 0;
};

// Units that neither mapping changes.
Units caselessString(std::size_t n) {
  static const uint16_t kCaseless[] = {0x0030, 0x0020, 0x4E00, 0xD800, 0x00DF, 0x2126, 0x00D7, 0xFFFF, 0x0000};
  constexpr std::size_t kSize = sizeof kCaseless / sizeof kCaseless[0];
  Units s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = kCaseless[i % kSize];
  return s;
}

// The trap itself: it sees a store, and not a load.
TEST(UnicodeCaseWrites, TrapSeesStoresOnly) {
  WriteTrap trap;
  ASSERT_TRUE(trap.ok());
  volatile uint16_t* u = reinterpret_cast<volatile uint16_t*>(trap.boundary());
  trap.arm(WriteTrap::ReadOnly::Back);
  const uint16_t v = *u;
  EXPECT_EQ(trap.hits(), 0);
  *u = static_cast<uint16_t>(v + 1);
  EXPECT_EQ(trap.hits(), 1);
  EXPECT_EQ(*u, v + 1);
}

// In place, every unit is written back, also where nothing changes: for
// every length, the string's last unit alone lies in a read-only page, and
// then its first unit alone.
TEST(UnicodeCaseWrites, InPlaceWritesEveryUnit) {
  constexpr std::size_t kMaxLen = 40;
  WriteTrap trap;
  ASSERT_TRUE(trap.ok());
  for (const Direction& d : directions()) {
    for (std::size_t n = 1; n <= kMaxLen; ++n) {
      const Units s = caselessString(n);
      struct Layout {
        const char* unit;
        WriteTrap::ReadOnly page;
        uint16_t* str;
      };
      uint16_t* boundary = reinterpret_cast<uint16_t*>(trap.boundary());
      const Layout layouts[] = {{"last", WriteTrap::ReadOnly::Back, boundary - (n - 1)},
                                {"first", WriteTrap::ReadOnly::Front, boundary - 1}};
      for (const Layout& l : layouts) {
        trap.disarm();
        for (std::size_t i = 0; i < n; ++i) l.str[i] = s[i];
        trap.arm(l.page);
        ASSERT_EQ(d.inPlace(l.str, static_cast<int32_t>(n)), nuqStatusOk);
        EXPECT_EQ(trap.hits(), 1) << d.name << ": the " << l.unit << " unit of " << n << " was not written";
        EXPECT_EQ(Units(l.str, l.str + n), s) << d.name << ", n=" << n;
      }
    }
  }
}

// The copy form never writes its source, and length 0 writes nothing.
TEST(UnicodeCaseWrites, CopyLeavesTheSourceAndEmptyWritesNothing) {
  WriteTrap trap;
  ASSERT_TRUE(trap.ok());
  uint16_t* boundary = reinterpret_cast<uint16_t*>(trap.boundary());
  for (const Direction& d : directions()) {
    const Units s = mixedString(8);
    trap.disarm();
    for (std::size_t i = 0; i < s.size(); ++i) boundary[i] = s[i];
    trap.arm(WriteTrap::ReadOnly::Back);
    Units dst(s.size());
    ASSERT_EQ(d.copy(boundary, dst.data(), static_cast<int32_t>(s.size())), nuqStatusOk);
    EXPECT_EQ(trap.hits(), 0) << d.name;
    EXPECT_EQ(dst, mapped(s, d.truth)) << d.name;
    ASSERT_EQ(d.inPlace(boundary, 0), nuqStatusOk);
    ASSERT_EQ(d.copy(dst.data(), boundary, 0), nuqStatusOk);
    EXPECT_EQ(trap.hits(), 0) << d.name << ": length 0 wrote";
    EXPECT_EQ(Units(boundary, boundary + s.size()), s) << d.name;
  }
}

}  // namespace
