// The module under test, loaded through the platform's own loader, and its
// exports resolved by name: the tests call the library exactly as its users
// do, through the calling convention of the target.
//
//   NUQ(nuqsFindC_8u)(src, len, 'a', &pos)
#pragma once

#include "nuqch.h"

namespace nuqtest {

// The name the test program loads its module by, from beside itself
// (nuqchm1.dll; on Linux the SONAME, libnuqchm1.so.4).
const char* moduleFile();

// The module's name as its version record reports it (nuqchm1.dll,
// nuqchm1.so).
const char* moduleRecordName();

// The processor-class code of the module under test ("m1", "v2"); for the
// dispatcher, the class it chooses on this processor.
const char* variantCode();

// The base class's module (nuqchm1), which the build puts next to every
// test program, so that a program can check its module against it.
const char* baseModuleFile();

// Address of an export of the base-class module, or null when it lacks it;
// fails the program loudly when that module cannot be loaded.
void* baseModuleSymbolOrNull(const char* name);

// Address of an export of the module; fails the test program loudly when
// the module or the export is missing.
void* moduleSymbol(const char* name);

// Address of an export of the module, or null when the module does not
// define it (yet); still fails loudly when the module cannot be loaded.
void* moduleSymbolOrNull(const char* name);

template <class F>
F resolve(const char* name) {
  return reinterpret_cast<F>(moduleSymbol(name));
}

}  // namespace nuqtest

#define NUQ(name)                                                                   \
  ([] {                                                                             \
    static const auto fn = ::nuqtest::resolve<decltype(&::name)>(#name);           \
    return fn;                                                                      \
  }())
