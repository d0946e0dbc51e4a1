/*
 * nuqinfo: loads a nuqch module through the platform's own loader, prints
 * its version record, tells whether this processor can run the module's
 * processor class, and counts the exports it resolves by name (and, on
 * Windows, by ordinal). Only the version query is called; for the
 * dispatcher (nuqch) that is its first call, so it shows the dispatcher's
 * choice.
 *
 *   nuqinfo <module file>
 *
 * It also lists the processor classes of the description
 * (src/frame/processor_classes.h, through cpu_class.h), whether this
 * processor runs each, and the one the dispatcher takes here.
 *
 * Exits with 0 when the version query answers and every export resolves,
 * whether or not this processor can run the module, and, for the
 * dispatcher itself (nuqch), when it reports the class it must choose.
 */
#include <stdio.h>
#include <string.h>

#include "cpu_class.h"
#include "nuqch.h"
#include "nuq_export_names.h"

#if defined(_WIN32)
#  include <windows.h>
typedef HMODULE Module;
static Module openModule(const char* path) { return LoadLibraryA(path); }
static void* symbol(Module m, const char* name) { return (void*)GetProcAddress(m, name); }
/* The loader's own reason for the last failure: its error code and text
 * (193, "is not a valid Win32 application", for a module of the other
 * pointer size). */
static const char* loadError(void) {
  static char text[512];
  const DWORD code = GetLastError();
  int n = snprintf(text, sizeof text, "error %lu", (unsigned long)code);
  if (n > 0 && n < (int)sizeof text - 3) {
    char* at = text + n;
    at[0] = ':', at[1] = ' ';
    if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, at + 2,
                        (DWORD)(sizeof text - (size_t)n - 2), NULL))
      at[0] = '\0';
  }
  for (n = (int)strlen(text); n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '); --n)
    text[n - 1] = '\0';
  return text;
}
#else
#  include <dlfcn.h>
typedef void* Module;
static Module openModule(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void* symbol(Module m, const char* name) { return dlsym(m, name); }
/* The loader's own reason ("wrong ELF class: ELFCLASS32" for a module of the
 * other pointer size, "cannot open shared object file" for a missing one). */
static const char* loadError(void) {
  const char* e = dlerror();
  return e ? e : "unknown reason";
}
#endif

typedef const NuqLibVersion*(NUQ_CALL* GetLibVersionFn)(void);

#define NAME_ENTRY(name, ordinal) {#name, ordinal},
static const struct {
  const char* name;
  int ordinal;
} kExports[] = {NUQ_FOR_EACH_EXPORT(NAME_ENTRY)};

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: nuqinfo <module file>\n");
    return 2;
  }
  Module m = openModule(argv[1]);
  if (!m) {
    fprintf(stderr, "nuqinfo: cannot load %s: %s\n", argv[1], loadError());
    return 1;
  }
  GetLibVersionFn getVersion = (GetLibVersionFn)symbol(m, "nuqchGetLibVersion");
  if (!getVersion) {
    fprintf(stderr, "nuqinfo: %s has no nuqchGetLibVersion\n", argv[1]);
    return 1;
  }
  const NuqLibVersion* v = getVersion();
  printf("%s\n", argv[1]);
  printf("  version     %d.%d build %d.%d (%s, %s)\n", (int)v->versionMajor, (int)v->versionMinor,
         (int)v->buildHigh, (int)v->buildLow, v->versionText, v->buildDateText);
  printf("  cpu code    %.4s\n", v->cpuCode);
  printf("  module name %s\n", v->moduleName);
  /* A module of one class carries its code in its name (nuqchm1); the
     dispatcher (nuqch) reports the class it chose for this processor, its
     test builds (nuqch_force_<code>) the one they always take. */
  int wrongChoice = 0;
  const char* best = nuqBestClass();
  if (strncmp(v->moduleName, "nuqch", 5) != 0 || strncmp(v->moduleName + 5, v->cpuCode, 2) != 0) {
    printf("  dispatches  to the %.2s kernels\n", v->cpuCode);
    if ((strcmp(v->moduleName, "nuqch.so") == 0 || strcmp(v->moduleName, "nuqch.dll") == 0) &&
        strncmp(v->cpuCode, best, 2) != 0) {
      printf("  wrong       choice: this cpu's best class is %s\n", best);
      wrongChoice = 1;
    }
  }
  {
    size_t i;
    printf("  classes    ");
    for (i = 0; i < sizeof nuqCpuClasses / sizeof nuqCpuClasses[0]; ++i) {
      char missing[128];
      const int runs = nuqProcessorRuns(nuqCpuClasses[i].code, missing, sizeof missing);
      printf(" %s (%s)", nuqCpuClasses[i].code, runs == 1 ? "runs" : "cannot");
    }
    printf("; the dispatcher takes %s here\n", best);
  }
  {
    char missing[128];
    switch (nuqProcessorRuns(v->cpuCode, missing, sizeof missing)) {
      case 1: printf("  this cpu    runs it\n"); break;
      case 0: printf("  this cpu    cannot run it (lacks %s)\n", missing); break;
      default: printf("  this cpu    unknown processor class\n"); break;
    }
  }

  int count = (int)(sizeof kExports / sizeof kExports[0]);
  int byName = 0;
  int byOrdinal = 0;
  for (int i = 0; i < count; ++i) {
    void* p = symbol(m, kExports[i].name);
    if (p) ++byName;
    else printf("  missing     %s\n", kExports[i].name);
#if defined(_WIN32)
    if (p && (void*)GetProcAddress(m, (LPCSTR)(ULONG_PTR)kExports[i].ordinal) == p) ++byOrdinal;
#endif
  }
  printf("  exports     %d of %d resolved by name", byName, count);
#if defined(_WIN32)
  printf(", %d at their ordinals", byOrdinal);
#else
  byOrdinal = byName;
#endif
  printf("\n");
  return (byName == count && byOrdinal == count && !wrongChoice) ? 0 : 1;
}
