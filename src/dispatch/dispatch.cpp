// The dispatcher module: every export forwards to the frames of the best
// processor class that this processor runs (choice.h). Every class's frames
// and kernels are linked into this module, each as one part whose symbols
// are its own (cmake/NuqPart.cmake); their export entry points are renamed
// nuq_<code>_<name> (nuq_m1_<name>, nuq_s4_<name>, ...). The classes come
// from their description (frame/processor_classes.h), through the build's
// NUQ_DISPATCH_CLASSES.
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
#define NUQ_DISPATCH_DECLARE(code, CODE) NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_DECLARE_##code)
NUQ_DISPATCH_CLASSES(NUQ_DISPATCH_DECLARE)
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
#define NUQ_DISPATCH_RECORD_OF(code, CODE) NUQ_DISPATCH_RECORD(code)
NUQ_DISPATCH_CLASSES(NUQ_DISPATCH_RECORD_OF)
#undef NUQ_DISPATCH_RECORD_OF
#undef NUQ_DISPATCH_RECORD

struct Table {
#define NUQ_DISPATCH_MEMBER(ret, name, params, args) ret(NUQ_CALL* name) params;
  NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_MEMBER)
#undef NUQ_DISPATCH_MEMBER
  const NuqLibVersion*(NUQ_CALL* nuqchGetLibVersion)();
};

// The table of each class, k<CODE> (kM1, kS4, ...), and all of them in the
// order of the choice's Variant.
#define NUQ_DISPATCH_TABLE(code, CODE) \
  constexpr Table k##CODE = {NUQ_DISPATCH_OPERATIONS(NUQ_DISPATCH_ENTRY_##code) & version_##code};
NUQ_DISPATCH_CLASSES(NUQ_DISPATCH_TABLE)
#undef NUQ_DISPATCH_TABLE
#define NUQ_DISPATCH_TABLE_ADDRESS(code, CODE) &k##CODE,
constexpr const Table* kTables[] = {NUQ_DISPATCH_CLASSES(NUQ_DISPATCH_TABLE_ADDRESS)};
#undef NUQ_DISPATCH_TABLE_ADDRESS
static_assert(sizeof kTables / sizeof kTables[0] == kClassCount,
              "the dispatcher's classes are the description's");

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
#if defined(NUQ_DISPATCH_FORCE)
  const Table* t = kTables[static_cast<int>(Variant::NUQ_DISPATCH_FORCE)];  // a test build of one class
#else
  const Table* t = kTables[static_cast<int>(chooseVariant(readProcessor()))];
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
