// Every export of a 64-bit Windows module, called through an assembly thunk
// that checks the Windows x64 calling convention around each call, and made
// to fault inside by a bad pointer, to show that the fault unwinds through
// the module's frames to a handler in the calling frame.
//
//   nuqch_win64_calls <module file beside the program>
//
// The convention. Before each call the thunk loads known values into every
// register the caller owns (rbx, rbp, rdi, rsi, r12 to r15, xmm6 to xmm15),
// clears the direction flag, fills the 64 bytes above the stack arguments
// with a canary, and passes each 32-bit argument with garbage in the upper
// half of its register or stack slot (unused argument registers and slots
// hold garbage too). After the call it records those registers, rsp, the
// flags, MXCSR, the x87 control and tag words, the processor's in-use mask
// of the upper ymm halves (xgetbv 1, where the processor has it) and the
// canary; the program requires all of them as they were (the tag word all
// empty, the upper ymm halves clear: a callee that used the MMX registers or
// 256-bit ones must have run emms or vzeroupper). Each call comes from the
// random calls of the differential test (valid and bad arguments, every
// aliasing it knows, lengths that reach every kernel path, the streamed copy
// included) and must agree with the model in status and every byte; so
// must the first call of each export of a freshly loaded module (the
// dispatcher's first calls choose the variant before they forward).
//
// The unwinding. The thunk is an ordinary x64 function with unwind data and
// a language handler of its own (.seh_handler). A call gets one pointer
// argument replaced by an address in an inaccessible reservation (or its
// source string made to run into one), so that the export faults on its
// first access there, in the frame or deep in a kernel loop. The system's
// exception dispatch then walks the stack from the faulting instruction,
// one frame at a time through each function's .pdata/.xdata; only if every
// frame of the module describes its stack and saved registers correctly
// does it arrive at the thunk's frame and call the thunk's handler. The
// handler checks that the fault is the one provoked and unwinds to a
// landing point in the thunk (RtlUnwindEx), which restores every register
// the module's frames had saved from their unwind data. The program then
// requires: the handler was reached with the thunk's own frame as the
// establisher frame, the faulting instruction lies in the module (or in the
// C runtime's memmove that it calls), the caller's registers (xmm6 to
// xmm15 included) and rsp are what they were before the call, and the
// program goes on: the same call with valid arguments again agrees with the
// model, and every further call works. A module without unwind data, or
// with data that misses a saved register, fails here: the walk runs off
// into garbage (the process dies), or a register comes back wrong.
//
// Exits 77 (skipped) where the processor cannot run the module's class.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ymm_state.h"
#include "cpu_class.h"
#include "model/calls.h"

namespace {

// What the thunk reads before a call and writes after it (a single
// instance: the program makes one call at a time). The offsets are those
// the assembly below uses.
struct CallState {
  uint64_t fn;             // the export
  uint64_t args[6];        // rcx, rdx, r8, r9, then the two stack slots
  uint64_t gpr[8];         // known values of rbx, rbp, rdi, rsi, r12, r13, r14, r15
  uint64_t xmm[20];        // known values of xmm6 to xmm15, two halves each
  uint64_t canary[8];      // the 64 bytes above the stack arguments
  uint64_t checkYmm;       // nonzero: read the in-use mask after the call
  // Written by the thunk.
  uint64_t result;         // rax after a normal return
  uint64_t faulted;        // 1 when the call ended at the landing point
  uint64_t gprAfter[8];
  uint64_t xmmAfter[20];
  uint64_t canaryAfter[8];
  uint64_t rspBefore;      // rsp at the call (the thunk's frame)
  uint64_t rspAfter;
  uint64_t flagsAfter;
  uint64_t xinuse;         // xgetbv(1), eax
  uint32_t mxcsrBefore;
  uint32_t mxcsrAfter;
  uint16_t fpucwBefore;
  uint16_t fpucwAfter;
  uint32_t unused;
  uint8_t fpuEnv[32];      // fnstenv after the call: the tag word at byte 8
  // Written by the handler.
  uint64_t establisher;    // the frame the dispatch found the handler in
  uint64_t faultIp;
  uint64_t faultAddress;
  uint64_t catchFaults;    // nonzero: the handler takes access violations
};
static_assert(offsetof(CallState, args) == 8);
static_assert(offsetof(CallState, gpr) == 56);
static_assert(offsetof(CallState, xmm) == 120);
static_assert(offsetof(CallState, canary) == 280);
static_assert(offsetof(CallState, checkYmm) == 344);
static_assert(offsetof(CallState, result) == 352);
static_assert(offsetof(CallState, faulted) == 360);
static_assert(offsetof(CallState, gprAfter) == 368);
static_assert(offsetof(CallState, xmmAfter) == 432);
static_assert(offsetof(CallState, canaryAfter) == 592);
static_assert(offsetof(CallState, rspBefore) == 656);
static_assert(offsetof(CallState, rspAfter) == 664);
static_assert(offsetof(CallState, flagsAfter) == 672);
static_assert(offsetof(CallState, xinuse) == 680);
static_assert(offsetof(CallState, mxcsrBefore) == 688);
static_assert(offsetof(CallState, mxcsrAfter) == 692);
static_assert(offsetof(CallState, fpucwBefore) == 696);
static_assert(offsetof(CallState, fpucwAfter) == 698);
static_assert(offsetof(CallState, fpuEnv) == 704);
static_assert(offsetof(CallState, establisher) == 736);

}  // namespace

extern "C" {
CallState nuqtestWin64State asm("nuqtest_win64_state");
void nuqtestWin64Call() asm("nuqtest_win64_call");
void nuqtestWin64Landing() asm("nuqtest_win64_landing");
EXCEPTION_DISPOSITION nuqtestWin64Handler(EXCEPTION_RECORD* rec, void* frame, CONTEXT* ctx,
                                          DISPATCHER_CONTEXT* dc) asm("nuqtest_win64_handler");
}

// The thunk's frame, above the return address of its own caller: eight
// pushes, then 280 bytes (rsp 16-aligned at the call):
//   [rsp +   0, +32)  shadow space of the callee
//   [rsp +  32, +48)  stack arguments 5 and 6
//   [rsp +  48, +112) canary
//   [rsp + 112, +272) the caller's xmm6 to xmm15
#define S "nuqtest_win64_state"
asm(R"(
  .text
  .globl nuqtest_win64_call
  .globl nuqtest_win64_landing
  .def nuqtest_win64_call; .scl 2; .type 32; .endef
  .seh_proc nuqtest_win64_call
nuqtest_win64_call:
  push %rbp
  .seh_pushreg %rbp
  push %rbx
  .seh_pushreg %rbx
  push %rdi
  .seh_pushreg %rdi
  push %rsi
  .seh_pushreg %rsi
  push %r12
  .seh_pushreg %r12
  push %r13
  .seh_pushreg %r13
  push %r14
  .seh_pushreg %r14
  push %r15
  .seh_pushreg %r15
  sub $280, %rsp
  .seh_stackalloc 280
  movaps %xmm6, 112(%rsp)
  .seh_savexmm %xmm6, 112
  movaps %xmm7, 128(%rsp)
  .seh_savexmm %xmm7, 128
  movaps %xmm8, 144(%rsp)
  .seh_savexmm %xmm8, 144
  movaps %xmm9, 160(%rsp)
  .seh_savexmm %xmm9, 160
  movaps %xmm10, 176(%rsp)
  .seh_savexmm %xmm10, 176
  movaps %xmm11, 192(%rsp)
  .seh_savexmm %xmm11, 192
  movaps %xmm12, 208(%rsp)
  .seh_savexmm %xmm12, 208
  movaps %xmm13, 224(%rsp)
  .seh_savexmm %xmm13, 224
  movaps %xmm14, 240(%rsp)
  .seh_savexmm %xmm14, 240
  movaps %xmm15, 256(%rsp)
  .seh_savexmm %xmm15, 256
  .seh_endprologue
  .seh_handler nuqtest_win64_handler, @except

  cld
  mov %rsp, )" S R"(+656(%rip)
  stmxcsr )" S R"(+688(%rip)
  fnstcw )" S R"(+696(%rip)
  mov )" S R"(+40(%rip), %rax
  mov %rax, 32(%rsp)
  mov )" S R"(+48(%rip), %rax
  mov %rax, 40(%rsp)
  mov )" S R"(+280(%rip), %rax
  mov %rax, 48(%rsp)
  mov )" S R"(+288(%rip), %rax
  mov %rax, 56(%rsp)
  mov )" S R"(+296(%rip), %rax
  mov %rax, 64(%rsp)
  mov )" S R"(+304(%rip), %rax
  mov %rax, 72(%rsp)
  mov )" S R"(+312(%rip), %rax
  mov %rax, 80(%rsp)
  mov )" S R"(+320(%rip), %rax
  mov %rax, 88(%rsp)
  mov )" S R"(+328(%rip), %rax
  mov %rax, 96(%rsp)
  mov )" S R"(+336(%rip), %rax
  mov %rax, 104(%rsp)
  movdqu )" S R"(+120(%rip), %xmm6
  movdqu )" S R"(+136(%rip), %xmm7
  movdqu )" S R"(+152(%rip), %xmm8
  movdqu )" S R"(+168(%rip), %xmm9
  movdqu )" S R"(+184(%rip), %xmm10
  movdqu )" S R"(+200(%rip), %xmm11
  movdqu )" S R"(+216(%rip), %xmm12
  movdqu )" S R"(+232(%rip), %xmm13
  movdqu )" S R"(+248(%rip), %xmm14
  movdqu )" S R"(+264(%rip), %xmm15
  mov )" S R"(+56(%rip), %rbx
  mov )" S R"(+64(%rip), %rbp
  mov )" S R"(+72(%rip), %rdi
  mov )" S R"(+80(%rip), %rsi
  mov )" S R"(+88(%rip), %r12
  mov )" S R"(+96(%rip), %r13
  mov )" S R"(+104(%rip), %r14
  mov )" S R"(+112(%rip), %r15
  mov )" S R"(+8(%rip), %rcx
  mov )" S R"(+16(%rip), %rdx
  mov )" S R"(+24(%rip), %r8
  mov )" S R"(+32(%rip), %r9
  call *)" S R"((%rip)
  mov %rax, )" S R"(+352(%rip)
  jmp 1f
nuqtest_win64_landing:
  movq $1, )" S R"(+360(%rip)
1:
  mov %rsp, )" S R"(+664(%rip)
  mov )" S R"(+656(%rip), %rsp
  mov %rbx, )" S R"(+368(%rip)
  mov %rbp, )" S R"(+376(%rip)
  mov %rdi, )" S R"(+384(%rip)
  mov %rsi, )" S R"(+392(%rip)
  mov %r12, )" S R"(+400(%rip)
  mov %r13, )" S R"(+408(%rip)
  mov %r14, )" S R"(+416(%rip)
  mov %r15, )" S R"(+424(%rip)
  movdqu %xmm6, )" S R"(+432(%rip)
  movdqu %xmm7, )" S R"(+448(%rip)
  movdqu %xmm8, )" S R"(+464(%rip)
  movdqu %xmm9, )" S R"(+480(%rip)
  movdqu %xmm10, )" S R"(+496(%rip)
  movdqu %xmm11, )" S R"(+512(%rip)
  movdqu %xmm12, )" S R"(+528(%rip)
  movdqu %xmm13, )" S R"(+544(%rip)
  movdqu %xmm14, )" S R"(+560(%rip)
  movdqu %xmm15, )" S R"(+576(%rip)
  pushfq
  pop %rax
  mov %rax, )" S R"(+672(%rip)
  stmxcsr )" S R"(+692(%rip)
  fnstcw )" S R"(+698(%rip)
  fnstenv )" S R"(+704(%rip)
  fldenv )" S R"(+704(%rip)
  cmpq $0, )" S R"(+344(%rip)
  je 2f
  mov $1, %ecx
  xgetbv
  mov %rax, )" S R"(+680(%rip)
2:
  mov 48(%rsp), %rax
  mov %rax, )" S R"(+592(%rip)
  mov 56(%rsp), %rax
  mov %rax, )" S R"(+600(%rip)
  mov 64(%rsp), %rax
  mov %rax, )" S R"(+608(%rip)
  mov 72(%rsp), %rax
  mov %rax, )" S R"(+616(%rip)
  mov 80(%rsp), %rax
  mov %rax, )" S R"(+624(%rip)
  mov 88(%rsp), %rax
  mov %rax, )" S R"(+632(%rip)
  mov 96(%rsp), %rax
  mov %rax, )" S R"(+640(%rip)
  mov 104(%rsp), %rax
  mov %rax, )" S R"(+648(%rip)
  # Whatever the callee left (recorded above), the caller goes on with a
  # clean x87 and ymm state and a clear direction flag.
  emms
  cmpq $0, )" S R"(+344(%rip)
  je 3f
  vzeroupper
3:
  cld
  movaps 112(%rsp), %xmm6
  movaps 128(%rsp), %xmm7
  movaps 144(%rsp), %xmm8
  movaps 160(%rsp), %xmm9
  movaps 176(%rsp), %xmm10
  movaps 192(%rsp), %xmm11
  movaps 208(%rsp), %xmm12
  movaps 224(%rsp), %xmm13
  movaps 240(%rsp), %xmm14
  movaps 256(%rsp), %xmm15
  add $280, %rsp
  pop %r15
  pop %r14
  pop %r13
  pop %r12
  pop %rsi
  pop %rdi
  pop %rbx
  pop %rbp
  ret
  .seh_endproc
)");
#undef S

// The thunk's language handler: called by the exception dispatch for a
// fault in a callee once it has unwound, frame by frame, to the thunk.
extern "C" EXCEPTION_DISPOSITION nuqtestWin64Handler(EXCEPTION_RECORD* rec, void* frame, CONTEXT*,
                                                     DISPATCHER_CONTEXT* dc) {
  CallState& s = nuqtestWin64State;
  if (rec->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  if (!s.catchFaults || rec->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return ExceptionContinueSearch;
  s.establisher = reinterpret_cast<uint64_t>(frame);
  s.faultIp = reinterpret_cast<uint64_t>(rec->ExceptionAddress);
  s.faultAddress = rec->NumberParameters >= 2 ? rec->ExceptionInformation[1] : 0;
  // Back into the thunk's frame, every register the frames between had
  // saved restored from their unwind data.
  RtlUnwindEx(frame, reinterpret_cast<void*>(&nuqtestWin64Landing), rec, nullptr, dc->ContextRecord,
              dc->HistoryTable);
  std::fprintf(stderr, "RtlUnwindEx returned\n");
  std::abort();
}

namespace {

using nuqproof::ArgKind;
using nuqproof::Call;
using nuqproof::Entry;
using nuqproof::kNull;

constexpr const char* kGprNames[8] = {"rbx", "rbp", "rdi", "rsi", "r12", "r13", "r14", "r15"};

std::string programDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

// Random calls of each export, then calls at fixed lengths that reach the
// kernels' long paths (the paged copy from 16 KiB), and for the copy form of
// the trim one whose kept part passes the v2 streamed copy (10 MiB).
constexpr int kRandomCalls = 120;
const int32_t kLongLengths[] = {4096, 20000};
constexpr int64_t kStreamedBytes = int64_t{11} << 20;

struct Runner {
  nuqproof::RandomChooser garbage{0x77696e3634ull};
  bool checkYmm = false;
  int failures = 0;
  int calls = 0;
  int faults = 0;  // provoked faults unwound to the thunk

  void fail(const std::string& what, const std::string& call) {
    if (++failures <= 20) std::fprintf(stderr, "FAILED: %s\n  call: %s\n", what.c_str(), call.c_str());
  }

  // Known values for the caller's registers, different for every call.
  void prepare(void* fn, const uint64_t* args, int nargs, const bool* narrow) {
    CallState& s = nuqtestWin64State;
    std::memset(&s, 0, sizeof s);
    s.fn = reinterpret_cast<uint64_t>(fn);
    for (int i = 0; i < 6; ++i) {
      const uint64_t junk = garbage.next() | 1;
      if (i >= nargs) s.args[i] = junk;  // unused registers and slots
      else if (narrow[i]) s.args[i] = (junk << 32) | (args[i] & 0xFFFFFFFFu);
      else s.args[i] = args[i];
    }
    for (uint64_t& g : s.gpr) g = garbage.next();
    for (uint64_t& x : s.xmm) x = garbage.next();
    for (uint64_t& c : s.canary) c = garbage.next();
    s.checkYmm = checkYmm;
  }

  // What the call broke of the convention; empty when nothing.
  std::string conventionFaults(bool faulted) const {
    const CallState& s = nuqtestWin64State;
    std::string err;
    for (int i = 0; i < 8; ++i)
      if (s.gprAfter[i] != s.gpr[i]) err += std::string(kGprNames[i]) + " not kept; ";
    for (int i = 0; i < 10; ++i)
      if (s.xmmAfter[2 * i] != s.xmm[2 * i] || s.xmmAfter[2 * i + 1] != s.xmm[2 * i + 1])
        err += "xmm" + std::to_string(6 + i) + " not kept; ";
    if (s.rspAfter != s.rspBefore) err += "rsp moved by " + std::to_string(int64_t(s.rspAfter - s.rspBefore)) + "; ";
    if (std::memcmp(s.canaryAfter, s.canary, sizeof s.canary) != 0)
      err += "the stack above the shadow space and the arguments was written; ";
    if (faulted) return err;  // a fault leaves the rest as it was at the faulting instruction
    if (s.flagsAfter & (1u << 10)) err += "the direction flag is set; ";
    if ((s.mxcsrAfter & ~0x3Fu) != (s.mxcsrBefore & ~0x3Fu)) err += "MXCSR control bits changed; ";
    if (s.fpucwAfter != s.fpucwBefore) err += "the x87 control word changed; ";
    uint16_t tag;
    std::memcpy(&tag, s.fpuEnv + 8, 2);
    if (tag != 0xFFFF) err += "the x87 tag word is not empty (no emms); ";
    if (s.checkYmm && (s.xinuse & 4)) err += "the upper ymm halves are in use (no vzeroupper); ";
    return err;
  }

  // Runs a call of the differential test through the thunk; returns the
  // outcome as nuqproof::run gives it. `poison` (argument index, or -1)
  // replaces one pointer argument by `bad`; `poisonEntry` one entry of a
  // pointer array instead.
  nuqproof::Outcome run(const Call& c, void* lib, int poison = -1, int poisonEntry = -1,
                        unsigned char* bad = nullptr) {
    nuqproof::Arena arena(c.arena);
    unsigned char* base = arena.base();
    std::vector<std::vector<void*>> arrays(c.ptrArrays.size());
    for (std::size_t k = 0; k < c.ptrArrays.size(); ++k)
      for (int64_t off : c.ptrArrays[k]) arrays[k].push_back(off == kNull ? nullptr : base + off);
    uint64_t args[6] = {};
    bool narrow[6] = {};
    for (std::size_t i = 0; i < c.args.size(); ++i) {
      const nuqproof::ArgSpec& a = c.args[i];
      switch (a.kind) {
        case ArgKind::Int:
          args[i] = static_cast<uint32_t>(a.v);
          narrow[i] = true;
          break;
        case ArgKind::Ptr:
          args[i] = a.v == kNull ? 0 : reinterpret_cast<uint64_t>(base + a.v);
          if (static_cast<int>(i) == poison) args[i] = reinterpret_cast<uint64_t>(bad + a.v % 4096);
          break;
        case ArgKind::PtrArray:
          if (a.v != kNull && static_cast<int>(i) == poison && poisonEntry >= 0)
            arrays[a.v][poisonEntry] = bad + c.ptrArrays[a.v][poisonEntry] % 4096;
          args[i] = a.v == kNull ? 0 : reinterpret_cast<uint64_t>(arrays[a.v].data());
          if (static_cast<int>(i) == poison && poisonEntry < 0) args[i] = reinterpret_cast<uint64_t>(bad);
          break;
      }
    }
    prepare(lib, args, static_cast<int>(c.args.size()), narrow);
    nuqtestWin64State.catchFaults = bad != nullptr;
    nuqtestWin64Call();
    ++calls;
    faults += nuqtestWin64State.faulted ? 1 : 0;
    nuqproof::Outcome o;
    o.status = static_cast<NuqStatus>(nuqtestWin64State.result);
    o.arena = arena.bytes();
    return o;
  }

  // A call through the thunk against the model, and the convention.
  void check(const Call& c, void* lib) {
    const nuqproof::Outcome got = run(c, lib);
    std::string err = conventionFaults(false);
    if (nuqtestWin64State.faulted) err += "faulted; ";
    const nuqproof::Outcome want = nuqproof::run(c, nullptr);
    err += nuqproof::diffOutcomes(c, got, want);
    if (!err.empty()) fail(err, c.describe());
  }
};

bool inImage(uint64_t ip, HMODULE m) {
  HMODULE h = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(ip), &h) &&
         h == m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nuqch_win64_calls <module file>\n");
    return 2;
  }
  const std::string file = argv[1];
  // The class the module needs: the one of the class description that its
  // name carries (nuqch<code>, nuqch_force_<code>); the dispatcher runs
  // anywhere (the base class).
  std::string cls = nuqCpuClasses[0].code;
  for (const auto& k : nuqCpuClasses)
    if (file.find(std::string("nuqch") + k.code) != std::string::npos ||
        file.find(std::string("force_") + k.code) != std::string::npos)
      cls = k.code;
  char missing[128];
  if (nuqProcessorRuns(cls.c_str(), missing, sizeof missing) != 1) {
    std::printf("skipped: this processor lacks %s for %s\n", missing, file.c_str());
    return 77;
  }
  const std::string path = programDir() + file;
  Runner r;
  r.checkYmm = nuqtest::ymmStateVisible();

  // The first call of a freshly loaded module, one load per export: the
  // dispatcher's first call of each export takes a path of its own (it
  // chooses the variant, then forwards).
  for (const Entry& e : nuqproof::entries()) {
    HMODULE fresh = LoadLibraryA(path.c_str());
    void* lib = fresh ? reinterpret_cast<void*>(GetProcAddress(fresh, e.name)) : nullptr;
    if (!lib) {
      r.fail("cannot load the module or resolve the export afresh", e.name);
      if (fresh) FreeLibrary(fresh);
      continue;
    }
    nuqproof::RandomChooser ch(nuqproof::mix(0x66697273ull, nuqproof::hashName(e.name)));
    r.check(nuqproof::build(ch, e, nuqproof::BuildOptions{300, false}), lib);
    FreeLibrary(fresh);
  }

  HMODULE m = LoadLibraryA(path.c_str());
  if (!m) {
    std::fprintf(stderr, "cannot load %s\n", file.c_str());
    return 1;
  }
  HMODULE msvcrt = GetModuleHandleA("msvcrt.dll");

  // An inaccessible reservation, and a readable buffer that ends right
  // before another one.
  constexpr std::size_t kHole = 1 << 16;
  auto* hole = static_cast<unsigned char*>(VirtualAlloc(nullptr, kHole, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
  constexpr std::size_t kEdge = 1 << 20;
  auto* edge = static_cast<unsigned char*>(VirtualAlloc(nullptr, kEdge + kHole, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old;
  if (!hole || !edge || !VirtualProtect(edge + kEdge, kHole, PAGE_NOACCESS, &old)) {
    std::fprintf(stderr, "cannot set up the inaccessible pages\n");
    return 1;
  }
  auto inHoles = [&](uint64_t a) {
    const auto p = reinterpret_cast<unsigned char*>(a);
    return (p >= hole && p < hole + kHole) || (p >= edge + kEdge && p < edge + kEdge + kHole);
  };

  // The version query: its record through the thunk.
  {
    void* fn = reinterpret_cast<void*>(GetProcAddress(m, "nuqchGetLibVersion"));
    const auto direct = reinterpret_cast<decltype(&nuqchGetLibVersion)>(fn)();
    r.prepare(fn, nullptr, 0, nullptr);
    nuqtestWin64Call();
    std::string err = r.conventionFaults(false);
    if (nuqtestWin64State.result != reinterpret_cast<uint64_t>(direct)) err += "another record through the thunk; ";
    if (!err.empty()) r.fail(err, "nuqchGetLibVersion()");
  }

  for (const Entry& e : nuqproof::entries()) {
    void* lib = reinterpret_cast<void*>(GetProcAddress(m, e.name));
    if (!lib) {
      r.fail("no such export", e.name);
      continue;
    }
    // Every export has a function table entry (its unwind data).
    DWORD64 imageBase = 0;
    if (!RtlLookupFunctionEntry(reinterpret_cast<DWORD64>(lib), &imageBase, nullptr))
      r.fail("no function table entry (unwind data) for the export", e.name);

    const uint64_t stream = 0x77363463616c6cull ^ nuqproof::hashName(e.name);
    uint64_t k = 0;
    auto chooser = [&] { return nuqproof::RandomChooser(nuqproof::mix(stream, k++)); };

    // The convention, on random calls and long ones.
    for (int i = 0; i < kRandomCalls; ++i) {
      auto ch = chooser();
      r.check(nuqproof::build(ch, e), lib);
    }
    for (int32_t len : kLongLengths) {
      auto ch = chooser();
      r.check(nuqproof::build(ch, e, nuqproof::BuildOptions{len, false}), lib);
    }
    if (e.shape == nuqproof::Shape::TrimC) {
      // The first of a few random strings whose kept part (the model's
      // dstLen, the fifth argument) is one copy of 10 MiB or more.
      const auto n = static_cast<int32_t>(kStreamedBytes / e.width);
      bool streamed = false;
      for (int tries = 0; tries < 40 && !streamed; ++tries) {
        auto ch = chooser();
        const Call c = nuqproof::build(ch, e, nuqproof::BuildOptions{n, false});
        const nuqproof::Outcome want = nuqproof::run(c, nullptr);
        int32_t kept = 0;
        std::memcpy(&kept, want.arena.data() + c.args[4].v, sizeof kept);
        if (int64_t{kept} * e.width < (int64_t{10} << 20)) continue;
        r.check(c, lib);
        streamed = true;
      }
      if (!streamed) r.fail("no random trim kept 10 MiB", e.name);
    }

    // Faults: each pointer argument (and the first entry of each pointer
    // array) in turn inaccessible, then the source running into an
    // inaccessible page halfway; each followed by the same call, valid.
    bool inModule = false;
    for (int32_t len : {300, 20000}) {
      auto ch = chooser();
      const Call c = nuqproof::build(ch, e, nuqproof::BuildOptions{len, false});
      auto afterFault = [&](const char* what) {
        const CallState& s = nuqtestWin64State;
        if (!s.faulted) return;  // the export never reached that pointer
        std::string err = r.conventionFaults(true);
        if (s.establisher != s.rspBefore) err += "the handler ran for another frame; ";
        if (!inHoles(s.faultAddress)) err += "a fault at another address; ";
        const bool here = inImage(s.faultIp, m);
        if (!here && !(msvcrt && inImage(s.faultIp, msvcrt))) err += "a fault outside the module; ";
        inModule = inModule || here;
        if (!err.empty()) r.fail(err + "(" + what + ")", c.describe());
        r.check(c, lib);  // the program goes on
      };
      for (std::size_t i = 0; i < c.args.size(); ++i) {
        const nuqproof::ArgSpec& a = c.args[i];
        if (a.v == kNull || a.kind == ArgKind::Int) continue;
        r.run(c, lib, static_cast<int>(i), -1, hole + kHole / 2);
        afterFault("an inaccessible pointer argument");
        if (a.kind == ArgKind::PtrArray && !c.ptrArrays[a.v].empty() && c.ptrArrays[a.v][0] != kNull) {
          r.run(c, lib, static_cast<int>(i), 0, hole + kHole / 2);
          afterFault("an inaccessible string of a set");
        }
      }
      // The first argument as a source that runs into the inaccessible
      // page after `half` of its bytes: the fault comes in a kernel's loop.
      if (!c.args.empty() && c.args[0].kind == ArgKind::Ptr && c.args[0].v != kNull) {
        const int64_t bytes = int64_t{len} * e.width;
        const int64_t half = bytes / 2;
        unsigned char* src = edge + kEdge - half;
        std::memcpy(src, c.arena.data() + c.args[0].v, static_cast<std::size_t>(half));
        // The page before the edge stands in for the source; run() adds
        // the source's offset modulo 4096, so start that much lower.
        r.run(c, lib, 0, -1, src - c.args[0].v % 4096);
        afterFault("a source that runs into an inaccessible page");
      }
    }
    if (!inModule) r.fail("no provoked fault came inside the module", e.name);
  }

  if (r.failures) {
    std::fprintf(stderr, "%s: %d failures\n", file.c_str(), r.failures);
    return 1;
  }
  std::printf("%s: %d calls keep the x64 convention (upper ymm halves %s); %d provoked faults, one inside every "
              "export at least, unwound to the caller's handler\n",
              file.c_str(), r.calls, r.checkYmm ? "checked" : "not visible here", r.faults);
  return 0;
}
