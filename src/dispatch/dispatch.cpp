// The dispatcher module: every export forwards to the m1 or the v2 frames,
// whichever this processor runs (choice.h). Both variants' frames and
// kernels are linked into this module, each as one part whose symbols are
// its own (cmake/NuqPart.cmake); their export entry points are renamed
// nuq_m1_<name> and nuq_v2_<name>.
//
// The choice is made on the first call of any export, not when the module
// is loaded: the only state is one pointer to the table of the chosen
// variant, constant-initialised to a table whose entries first choose.
// Threads that make their first calls at once may each choose; they all
// store the same pointer, to constant data, so the race is harmless, and
// every later call is one load and one indirect call.
#include <atomic>
#include <cstddef>

#include "dispatch/choice.h"
#include "nuq_dispatch.h"
#include "nuq_dispatch_exports.h"
#include "nuqch.h"

// The variants' entry points.
#define NUQ_DISPATCH_DECLARE(ret, name, params, args) \
  extern "C" __attribute__((visibility("hidden"))) ret NUQ_CALL nuq_m1_##name params; \
  extern "C" __attribute__((visibility("hidden"))) ret NUQ_CALL nuq_v2_##name params;
NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_DECLARE)
#undef NUQ_DISPATCH_DECLARE

namespace nuq::dispatch {
namespace {

// The version record of each choice: the variant that runs, and the name
// of this module.
#define NUQ_DISPATCH_RECORD(code)                                                         \
  constexpr NuqLibVersion kVersion_##code = {                                             \
      NUQ_VERSION_MAJOR, NUQ_VERSION_MINOR, NUQ_BUILD_HIGH, NUQ_BUILD_LOW, #code,          \
      NUQ_MODULE_FILE,   NUQ_VERSION_TEXT,  NUQ_BUILD_DATE_TEXT,                           \
  };                                                                                      \
  const NuqLibVersion* NUQ_CALL version_##code() { return &kVersion_##code; }
NUQ_DISPATCH_RECORD(m1)
NUQ_DISPATCH_RECORD(v2)
#undef NUQ_DISPATCH_RECORD

struct Table {
#define NUQ_DISPATCH_MEMBER(ret, name, params, args) ret(NUQ_CALL* name) params;
  NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_MEMBER)
#undef NUQ_DISPATCH_MEMBER
  const NuqLibVersion*(NUQ_CALL* nuqchGetLibVersion)();
};

#define NUQ_DISPATCH_ENTRY_M1(ret, name, params, args) &nuq_m1_##name,
#define NUQ_DISPATCH_ENTRY_V2(ret, name, params, args) &nuq_v2_##name,
constexpr Table kM1 = {NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_ENTRY_M1) & version_m1};
constexpr Table kV2 = {NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_ENTRY_V2) & version_v2};
#undef NUQ_DISPATCH_ENTRY_M1
#undef NUQ_DISPATCH_ENTRY_V2

const Table* choose();

// The table before the first choice: each entry chooses, then forwards.
#define NUQ_DISPATCH_FIRST(ret, name, params, args) \
  ret NUQ_CALL first_##name params { return choose()->name args; }
NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_FIRST)
#undef NUQ_DISPATCH_FIRST
const NuqLibVersion* NUQ_CALL first_nuqchGetLibVersion() { return choose()->nuqchGetLibVersion(); }

#define NUQ_DISPATCH_ENTRY_FIRST(ret, name, params, args) &first_##name,
constexpr Table kFirst = {NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_ENTRY_FIRST) & first_nuqchGetLibVersion};
#undef NUQ_DISPATCH_ENTRY_FIRST

// The module's only writable data (named for the 32-bit entry points below).
__attribute__((used)) constinit std::atomic<const Table*> gTable asm("nuq_dispatch_table") = &kFirst;
static_assert(std::atomic<const Table*>::is_always_lock_free);
static_assert(sizeof(gTable) == sizeof(const Table*));

const Table* choose() {
#if defined(NUQ_DISPATCH_FORCE_m1)
  const Table* t = &kM1;  // a test build that always takes m1
#elif defined(NUQ_DISPATCH_FORCE_v2)
  const Table* t = &kV2;  // a test build that always takes v2
#else
  const Table* t = chooseVariant(readProcessor()) == Variant::v2 ? &kV2 : &kM1;
#endif
  gTable.store(t, std::memory_order_release);
  return t;
}

}  // namespace
}  // namespace nuq::dispatch

#if defined(__i386__)
// On 32-bit x86 the compiler's forwarding would first copy the stack
// arguments onto themselves; these entry points only load the table and
// jump, leaving the caller's arguments and return address where the
// variant's frame (which pops them) expects them. eax is free at a call.
#  if defined(__PIC__)
// The address of the next instruction, for the table's address relative to
// the global offset table.
__asm__(
    ".pushsection .text\n"
    "nuq_dispatch_pc:\n\t"
    "movl (%esp), %eax\n\t"
    "ret\n"
    ".popsection\n");
#    define NUQ_DISPATCH_LOAD_TABLE                 \
      "call nuq_dispatch_pc\n\t"                    \
      "addl $_GLOBAL_OFFSET_TABLE_, %%eax\n\t"      \
      "movl nuq_dispatch_table@GOTOFF(%%eax), %%eax\n\t"
#  else
#    define NUQ_DISPATCH_LOAD_TABLE "movl nuq_dispatch_table, %%eax\n\t"
#  endif
#  define NUQ_DISPATCH_JUMP(name)                                                        \
    __asm__ volatile(NUQ_DISPATCH_LOAD_TABLE "jmp *%c0(%%eax)"                            \
                     :                                                                   \
                     : "i"(offsetof(::nuq::dispatch::Table, name)))
#  define NUQ_DISPATCH_EXPORT(ret, name, params, args) \
    extern "C" __attribute__((naked)) ret NUQ_CALL name params { NUQ_DISPATCH_JUMP(name); }
// The arguments are the variant's to read.
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wunused-parameter"
NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_EXPORT)
#  pragma GCC diagnostic pop
extern "C" __attribute__((naked)) const NuqLibVersion* NUQ_CALL nuqchGetLibVersion(void) {
  NUQ_DISPATCH_JUMP(nuqchGetLibVersion);
}
#else
// One load and one indirect jump (the compiler's sibling call).
#  define NUQ_DISPATCH_EXPORT(ret, name, params, args)                         \
    extern "C" ret NUQ_CALL name params {                                      \
      return ::nuq::dispatch::gTable.load(std::memory_order_acquire)->name args; \
    }
NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_EXPORT)

extern "C" const NuqLibVersion* NUQ_CALL nuqchGetLibVersion(void) {
  return ::nuq::dispatch::gTable.load(std::memory_order_acquire)->nuqchGetLibVersion();
}
#endif
#undef NUQ_DISPATCH_EXPORT
