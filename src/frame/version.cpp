// The version query: the address of a constant record, nothing computed.
#include "frame/frame.h"

namespace {

constexpr NuqLibVersion kLibVersion = {
    NUQ_VERSION_MAJOR,
    NUQ_VERSION_MINOR,
    NUQ_BUILD_HIGH,
    NUQ_BUILD_LOW,
    NUQ_CPU_CODE,  // two characters and the two zero bytes behind them
    NUQ_MODULE_FILE,
    NUQ_VERSION_TEXT,
    NUQ_BUILD_DATE_TEXT,
};

}  // namespace

extern "C" const NuqLibVersion* NUQ_CALL nuqchGetLibVersion(void) {
  return &kLibVersion;
}
