// Entry of the Windows module. There is nothing to set up or tear down, so
// every notification (process and thread, attach and detach) succeeds at
// once; any export may be called as soon as the module is loaded. The link
// names it as the entry point: _DllMain@12 (stdcall) on 32-bit x86, plain
// DllMain on x86-64, which has one calling convention.
#if defined(__i386__)
#  define NUQ_ENTRY_CALL __attribute__((stdcall))
#else
#  define NUQ_ENTRY_CALL
#endif

extern "C" int NUQ_ENTRY_CALL DllMain(void* /*instance*/, unsigned long /*reason*/, void* /*reserved*/) {
  return 1;
}
