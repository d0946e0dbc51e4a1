// Entry of the Windows module. There is nothing to set up or tear down, so
// every notification (process and thread, attach and detach) succeeds at
// once; any export may be called as soon as the module is loaded.
extern "C" int __attribute__((stdcall)) DllMain(void* /*instance*/, unsigned long /*reason*/,
                                                void* /*reserved*/) {
  return 1;
}
