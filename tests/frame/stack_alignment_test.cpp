// On 32-bit x86 a caller owes the library only a 4-byte aligned stack. Every
// export is called here through a trampoline that enters it at each of the
// four stack alignments modulo 16, with sizes that reach the SIMD paths; the
// results must be the same at every alignment, the export must pop exactly
// its own arguments (stdcall) and keep the callee-saved registers. x86-64
// callers keep the stack 16-byte aligned by rule; the 64-bit Windows
// convention (callee-saved registers, argument halves, flags) is checked
// by frame/win64_calls.cpp.
#include <gtest/gtest.h>

#if defined(__i386__)

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "common/module.h"

// fn(args[0], ..., args[nargs-1]) entered with esp lowered by `shift` bytes
// from a 16-byte boundary before the arguments are pushed. *frameKept is 1
// when esp, ebx, esi, edi and ebp are what they were before the call.
extern "C" int32_t nuqtestCallMisaligned(const void* fn, const uint32_t* args, int32_t nargs,
                                         int32_t shift, int32_t* frameKept)
    __asm__("nuqtest_call_misaligned");

// Builds the callee's frame by hand. The words of args are pushed last to first, so args[0] ends
// up nearest the return address, as stdcall expects. edi holds esp from before the pushes: a
// callee that pops exactly its arguments brings esp back to edi, and a changed edi fails the same
// comparison. ebx and esi carry marker values that must survive the call. eax is left alone
// afterwards, so the callee's result is returned as it stands. The final lea finds the saved
// registers through ebp, which works even when esp came back wrong.
asm(R"(
  .text
  .globl nuqtest_call_misaligned
nuqtest_call_misaligned:
  push %ebp
  mov %esp, %ebp
  push %ebx
  push %esi
  push %edi
  mov 12(%ebp), %esi
  mov 16(%ebp), %ecx
  and $-16, %esp
  sub 20(%ebp), %esp
  mov %esp, %edi
1:
  test %ecx, %ecx
  jz 2f
  dec %ecx
  push (%esi,%ecx,4)
  jmp 1b
2:
  mov $0x5a5a5a5a, %ebx
  mov $0x3c3c3c3c, %esi
  call *8(%ebp)
  mov 24(%ebp), %ecx
  movl $0, (%ecx)
  cmp %esp, %edi
  jne 3f
  cmp $0x5a5a5a5a, %ebx
  jne 3f
  cmp $0x3c3c3c3c, %esi
  jne 3f
  movl $1, (%ecx)
3:
  lea -12(%ebp), %esp
  pop %edi
  pop %esi
  pop %ebx
  pop %ebp
  ret
)");

namespace {

// Rows that read 16-bit units from an offset must shorten this count, because a16 holds exactly
// this many; 8-bit rows may start further in, since a8 holds twice as many.
constexpr int32_t kUnits = 20000;  // 40000 bytes of 16-bit units: the engine's paged path

// An argument travels as one 4-byte stack slot, the word the trampoline pushes. A pointer fits
// without loss because this code is built for 32-bit x86 alone.
uint32_t P(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
uint32_t V(int32_t v) { return static_cast<uint32_t>(v); }

// Every buffer an export may read or write, reset before each call.
struct Scratch {
  // Sources are a8 and a16, which the in-place rows also overwrite; b8 and b16 take the output of
  // the other rows.
  std::vector<uint8_t> a8, b8;
  std::vector<uint16_t> a16, b16;
  // The trimming rows pass all four entries, the FindCAny rows the last two. 'q' does not occur in
  // the text that reset() writes, while 'z' does.
  uint8_t set8[4] = {' ', ',', 'q', 'z'};
  // 0x141 does not fit in a byte, so the 16-bit rows also meet a unit that has no 8-bit
  // counterpart.
  uint16_t set16[4] = {' ', ',', 0x141, 'z'};
  const uint8_t* strs8[3];
  const uint16_t* strs16[3];
  uint8_t* pieces8[8];
  uint16_t* pieces16[8];
  int32_t lens[8];
  // out[0] receives results and also serves as the in-and-out length of the in-place trim, insert
  // and remove rows; out[1] is the piece count handed to the split rows.
  int32_t out[2];

  // The destinations are sized for the rows that join two inputs. nuqsConcat_16u writes 20000 +
  // 19995 units from index 1 and so ends at 39996 of the 40000 in b16. A larger length or offset
  // in a row needs larger buffers here.
  Scratch() : a8(2 * kUnits), b8(4 * kUnits), a16(kUnits), b16(2 * kUnits) {}

  // Must run before every call: in-place exports alter their source, and lengths in out and lens
  // are overwritten by results. Without it a later alignment would start from different input and
  // the comparison with the first would mean nothing.
  void reset() {
    const char text[] = "  Hello, World; abc,ABC,xyz  ";
    // The text is 29 characters long without its terminator, which the modulo leaves out, so a8
    // repeats every 29 bytes after the leading spaces.
    for (size_t i = 0; i < a8.size(); ++i) a8[i] = static_cast<uint8_t>(text[i % (sizeof text - 1)]);
    // Replacing every seventh unit gives a16 a period of 7 * 29 = 203. Rows that compare from 1000
    // and from 1203 therefore see equal units over their whole 10000, and both starts lie beyond
    // the leading spaces.
    for (size_t i = 0; i < a16.size(); ++i)
      a16[i] = static_cast<uint16_t>(i % 7 == 3 ? 0x141 : text[i % (sizeof text - 1)]);
    // Gives the trimming rows a long run to remove from the front. It ends at index 300, where 300
    // % 29 = 10 selects the 'o' of "World", which is in neither trim set.
    std::fill(a8.begin(), a8.begin() + 300, ' ');
    std::fill(a16.begin(), a16.begin() + 300, ' ');
    // The fill occurs nowhere in the source text, so bytes written outside the expected output
    // show up in state() if they vary with the alignment.
    std::fill(b8.begin(), b8.end(), 0xEE);
    std::fill(b16.begin(), b16.end(), 0xEEEE);
    // Three separate sources for the concatenation rows, starting at the odd indexes 1, 1001 and
    // 2001; the first lies within the leading spaces.
    for (int i = 0; i < 3; ++i) {
      strs8[i] = a8.data() + 1000 * i + 1;
      strs16[i] = a16.data() + 1000 * i + 1;
    }
    // Slots 100 elements apart. The 60 elements that the 8-bit split row passes contain six
    // commas, which makes seven pieces of at most 12 elements, so eight slots are enough.
    for (int i = 0; i < 8; ++i) {
      pieces8[i] = b8.data() + 100 * i;
      pieces16[i] = b16.data() + 100 * i;
    }
    // Serves as the source lengths for the concatenation rows and as the length array of the split
    // rows. 90 stays below the 100-element spacing of the pieces.
    std::fill(lens, lens + 8, 90);
    out[0] = kUnits;
    // Equals the number of entries in pieces8, pieces16 and lens; raising it means enlarging those
    // arrays as well.
    out[1] = 8;
  }

  // Everything the call may have changed.
  std::vector<uint8_t> state() const {
    // Takes a snapshot by value, about 240 KB, so that it outlives the next reset().
    std::vector<uint8_t> s(b8.begin(), b8.end());
    // n counts bytes, hence the doubling of the 16-bit sizes below.
    auto add = [&](const void* p, size_t n) {
      auto b = static_cast<const uint8_t*>(p);
      s.insert(s.end(), b, b + n);
    };
    add(a8.data(), a8.size());
    add(a16.data(), a16.size() * 2);
    add(b16.data(), b16.size() * 2);
    add(lens, sizeof lens);
    add(out, sizeof out);
    return s;
  }
};

// Ties an export's name to the words of one call. The name is looked up in the module at run time,
// so a misspelt one shows as a test failure and not as a link error.
struct Row {
  const char* name;
  // Returns the arguments in parameter order, one word apiece. The pointers lead into the Scratch
  // passed in, which has to stay alive and unmoved until the call is over.
  std::function<std::vector<uint32_t>(Scratch&)> args;
};

// Long enough inputs for the block paths of every family.
const Row kRows[] = {
    {"nuqchGetLibVersion", [](Scratch&) { return std::vector<uint32_t>{}; }},
    {"nuqsFindC_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), 'q', P(s.out)}; }},
    {"nuqsFindC_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), 'q', P(s.out)}; }},
    {"nuqsFindRevC_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), 'q', P(s.out)}; }},
    {"nuqsFindRevC_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), 'q', P(s.out)}; }},
    {"nuqsFind_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.a8.data() + kUnits - 20), 13, P(s.out)}; }},
    {"nuqsFind_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.a16.data() + kUnits - 20), 13, P(s.out)}; }},
    {"nuqsFindRev_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.a8.data() + 400), 13, P(s.out)}; }},
    {"nuqsFindRev_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.a16.data() + 400), 13, P(s.out)}; }},
    {"nuqsFindCAny_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 300), V(kUnits), P(s.set8 + 2), 2, P(s.out)}; }},
    {"nuqsFindCAny_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data() + 300), V(kUnits - 300), P(s.set16 + 2), 2, P(s.out)}; }},
    {"nuqsFindRevCAny_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.set8 + 2), 2, P(s.out)}; }},
    {"nuqsFindRevCAny_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.set16 + 2), 2, P(s.out)}; }},
    {"nuqsUppercaseLatin_8u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 1), V(kUnits)}; }},
    {"nuqsLowercaseLatin_8u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 1), V(kUnits)}; }},
    {"nuqsUppercaseLatin_16u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data() + 1), V(kUnits - 1)}; }},
    {"nuqsLowercaseLatin_16u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data() + 1), V(kUnits - 1)}; }},
    {"nuqsUppercaseLatin_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 1), P(s.b8.data()), V(kUnits)}; }},
    {"nuqsLowercaseLatin_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 1), P(s.b8.data()), V(kUnits)}; }},
    {"nuqsUppercaseLatin_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), P(s.b16.data() + 1), V(kUnits)}; }},
    {"nuqsLowercaseLatin_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), P(s.b16.data() + 1), V(kUnits)}; }},
    {"nuqsLowercase_16u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits)}; }},
    {"nuqsUppercase_16u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits)}; }},
    {"nuqsLowercase_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), P(s.b16.data()), V(kUnits)}; }},
    {"nuqsUppercase_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), P(s.b16.data()), V(kUnits)}; }},
    {"nuqsCompare_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), P(s.a8.data() + 29 * 100), V(kUnits), P(s.out)}; }},
    {"nuqsCompare_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data() + 1000), P(s.a16.data() + 1203), V(kUnits / 2), P(s.out)}; }},
    {"nuqsEqual_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 300), P(s.a8.data() + 329 * 3), V(kUnits), P(s.out)}; }},
    {"nuqsEqual_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data() + 1000), P(s.a16.data() + 1203), V(kUnits / 2), P(s.out)}; }},
    {"nuqsCompareIgnoreCaseLatin_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), P(s.a8.data() + 29 * 100), V(kUnits), P(s.out)}; }},
    {"nuqsCompareIgnoreCaseLatin_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data() + 1000), P(s.a16.data() + 1203), V(kUnits / 2), P(s.out)}; }},
    {"nuqsCompareIgnoreCase_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data() + 1000), P(s.a16.data() + 1203), V(kUnits / 2), P(s.out)}; }},
    {"nuqsTrimC_8u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 1), P(s.out), ' '}; }},
    {"nuqsTrimC_16u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), P(s.out), ' '}; }},
    {"nuqsTrimC_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), ' ', P(s.b8.data() + 3), P(s.out)}; }},
    {"nuqsTrimC_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), ' ', P(s.b16.data() + 3), P(s.out)}; }},
    {"nuqsTrimCAny_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.set8), 4, P(s.b8.data()), P(s.out)}; }},
    {"nuqsTrimCAny_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.set16), 4, P(s.b16.data()), P(s.out)}; }},
    {"nuqsTrimStartCAny_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.set8), 4, P(s.b8.data()), P(s.out)}; }},
    {"nuqsTrimStartCAny_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.set16), 4, P(s.b16.data()), P(s.out)}; }},
    {"nuqsTrimEndCAny_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.set8), 4, P(s.b8.data()), P(s.out)}; }},
    {"nuqsTrimEndCAny_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.set16), 4, P(s.b16.data()), P(s.out)}; }},
    {"nuqsConcat_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.a8.data() + 5), V(kUnits - 5), P(s.b8.data() + 1)}; }},
    {"nuqsConcat_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.a16.data() + 5), V(kUnits - 5), P(s.b16.data() + 1)}; }},
    {"nuqsConcat_8u_D2L", [](Scratch& s) { return std::vector<uint32_t>{P(s.strs8), P(s.lens), 3, P(s.b8.data())}; }},
    {"nuqsConcat_16u_D2L", [](Scratch& s) { return std::vector<uint32_t>{P(s.strs16), P(s.lens), 3, P(s.b16.data())}; }},
    {"nuqsConcatC_8u_D2L", [](Scratch& s) { return std::vector<uint32_t>{P(s.strs8), P(s.lens), 3, ';', P(s.b8.data())}; }},
    {"nuqsConcatC_16u_D2L", [](Scratch& s) { return std::vector<uint32_t>{P(s.strs16), P(s.lens), 3, ';', P(s.b16.data())}; }},
    {"nuqsInsert_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.a8.data() + 7), V(kUnits), P(s.b8.data()), 77}; }},
    {"nuqsInsert_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits / 2), P(s.a16.data() + 7), V(kUnits / 2), P(s.b16.data()), 77}; }},
    {"nuqsInsert_8u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.b8.data()), P(s.out), 77}; }},
    {"nuqsInsert_16u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits / 2), P(s.b16.data()), P(s.out), 77}; }},
    {"nuqsRemove_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.b8.data()), 77, 9000}; }},
    {"nuqsRemove_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.b16.data()), 77, 9000}; }},
    {"nuqsRemove_8u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), P(s.out), 77, 9000}; }},
    {"nuqsRemove_16u_I", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), P(s.out), 77, 9000}; }},
    {"nuqsReplaceC_8u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 3), P(s.b8.data() + 5), V(kUnits), ',', '|'}; }},
    {"nuqsReplaceC_16u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), P(s.b16.data()), V(kUnits), 0x141, '|'}; }},
    {"nuqsSplitC_8u_D2L", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data() + 300), 60, ',', P(s.pieces8), P(s.lens), P(s.out + 1)}; }},
    {"nuqsSplitC_16u_D2L", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data() + 300), 60, ',', P(s.pieces16), P(s.lens), P(s.out + 1)}; }},
    {"nuqsHash_8u32u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.out)}; }},
    {"nuqsHash_16u32u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.out)}; }},
    {"nuqsHashSJ2_8u32u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.out)}; }},
    {"nuqsHashSJ2_16u32u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.out)}; }},
    {"nuqsHashMSCS_8u32u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a8.data()), V(kUnits), P(s.out)}; }},
    {"nuqsHashMSCS_16u32u", [](Scratch& s) { return std::vector<uint32_t>{P(s.a16.data()), V(kUnits), P(s.out)}; }},
};

// For each row, the call at shift 0 sets the reference status and memory snapshot, and shifts 4, 8
// and 12 are held against it. The expected values are thus relative: the test shows that results
// do not depend on the stack, not that they are correct.
TEST(StackAlignment, EveryExportAtEveryAlignment) {
  // One object serves all calls, so the buffers keep their addresses and data alignment stays
  // constant while the stack alignment changes.
  Scratch s;
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    const void* fn = nuqtest::moduleSymbolOrNull(row.name);
    if (!fn) {
      ADD_FAILURE() << "the module has no export " << row.name;
      // A missing export fails the test but does not keep the remaining rows from running.
      continue;
    }
    std::vector<uint8_t> first;
    int32_t firstStatus = 0;
    // Four steps of 4 cover all residues modulo 16 whatever the argument count. With five
    // arguments, shift 4 puts esp 24 bytes below a boundary before the call, residue 8; the other
    // shifts give the other three.
    for (int32_t shift = 0; shift < 16; shift += 4) {
      SCOPED_TRACE(shift);
      s.reset();
      // Built after reset() and kept in a named vector, since the trampoline reads the words
      // during the call. For an empty vector it reads none, so data() may be null.
      std::vector<uint32_t> args = row.args(s);
      int32_t kept = 0;
      int32_t st = nuqtestCallMisaligned(fn, args.data(), static_cast<int32_t>(args.size()), shift, &kept);
      EXPECT_EQ(kept, 1) << "stack or callee-saved registers not restored";
      std::vector<uint8_t> now = s.state();
      if (shift == 0) {
        first = now;
        firstStatus = st;
        // This export returns a pointer, not a status. An address in the upper half of the 32-bit
        // space would look negative, so the sign is not tested, though the value must still agree
        // across alignments.
        if (std::strcmp(row.name, "nuqchGetLibVersion") != 0) {
          EXPECT_GE(st, 0);
        }
      } else {
        EXPECT_EQ(st, firstStatus);
        EXPECT_TRUE(now == first) << "results differ between stack alignments";
      }
    }
  }
}

}  // namespace

#endif  // __i386__
