#!/usr/bin/env bash
# Makes sure the four targets' toolchains are here: installs them when run
# as root, or stops with the exact command to run.
# Sourced by build.sh and test.sh.

nuq_packages=(cmake make g++ g++-multilib g++-mingw-w64-i686 binutils-mingw-w64-i686
              g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
              wine wine32:i386 wine64 googletest libgtest-dev libgtest-dev:i386
              libicu-dev libicu-dev:i386 unicode-data
              libbenchmark-dev libbenchmark-dev:i386 clang libclang-rt-14-dev pkgconf
              debhelper dpkg-dev fakeroot lintian binutils-i686-linux-gnu)

nuq_missing_tools() {
  local missing=()
  command -v cmake >/dev/null || missing+=(cmake)
  command -v g++ >/dev/null || missing+=(g++)
  command -v i686-w64-mingw32-g++-posix >/dev/null || missing+=(mingw)
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(mingw-x86-64)
  command -v wine >/dev/null || missing+=(wine)
  # The installation tests build the examples with pkg-config's flags.
  command -v pkg-config >/dev/null || missing+=(pkgconf)
  # The Debian packages' test: debhelper, lintian, and the i386 binutils
  # that dpkg-buildpackage -ai386 strips and reads the modules with.
  command -v dh >/dev/null || missing+=(debhelper)
  command -v lintian >/dev/null || missing+=(lintian)
  command -v i686-linux-gnu-objdump >/dev/null || missing+=(binutils-i686-linux-gnu)
  [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
  [ -f /usr/lib/x86_64-linux-gnu/libgtest.a ] || missing+=(libgtest-dev)
  [ -d /usr/lib/i386-linux-gnu ] && [ -e /usr/lib/i386-linux-gnu/libicuuc.so ] || missing+=(libicu-dev:i386)
  [ -f /usr/share/unicode/UnicodeData.txt ] || missing+=(unicode-data)
  [ -d /usr/lib/x86_64-linux-gnu/cmake/benchmark ] || missing+=(libbenchmark-dev)
  [ -d /usr/lib/i386-linux-gnu/cmake/benchmark ] || missing+=(libbenchmark-dev:i386)
  if ! echo 'int main(){return 0;}' | g++ -m32 -x c++ - -o /dev/null 2>/dev/null; then
    missing+=(g++-multilib)
  fi
  # The fuzz target: clang with libFuzzer and the sanitizer runtimes.
  if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long){return 0;}' |
       clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o /dev/null 2>/dev/null; then
    missing+=(clang)
  fi
  if command -v wine >/dev/null && ! dpkg -s wine32:i386 >/dev/null 2>&1; then
    missing+=(wine32)
  fi
  # win64's programs need wine's 64-bit loader.
  if command -v wine >/dev/null && ! dpkg -s wine64 >/dev/null 2>&1; then
    missing+=(wine64)
  fi
  echo "${missing[@]}"
}

nuq_ensure_toolchains() {
  local missing
  missing=$(nuq_missing_tools)
  [ -z "$missing" ] && return 0
  local cmd="dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends ${nuq_packages[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing: $missing" >&2
    echo "install the toolchains as root with:" >&2
    echo "  $cmd" >&2
    exit 1
  fi
  echo "== installing toolchains (missing: $missing)"
  dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${nuq_packages[@]}"
  missing=$(nuq_missing_tools)
  if [ -n "$missing" ]; then
    echo "still missing after the install: $missing" >&2
    exit 1
  fi
}

nuq_targets=(linux64 linux32 win32 win64)
nuq_jobs=${NUQ_JOBS:-$(nproc 2>/dev/null || echo 2)}
