#!/usr/bin/env bash
# Builds and packages the library for all four targets into dist/<target>/
# (the module of each processor class and the dispatcher, header, module definitions, import
# libraries, info program), then loads each module through its platform's
# loader and prints its version record, whether this processor can run it,
# and the number of exports it resolves.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/toolchains.sh
nuq_ensure_toolchains

# The modules: one per processor class (nuq_add_variant in CMakeLists.txt)
# and the dispatcher, which runs whichever class this processor can.
modules=(nuqchm1 nuqchv2 nuqch)

for t in "${nuq_targets[@]}"; do
  echo "== $t: build"
  cmake --preset "$t" >/dev/null
  cmake --build --preset "$t" -j "$nuq_jobs" --target nuq_package
  rm -rf "dist/$t"
  cmake --install "build/$t" --prefix "dist/$t" >/dev/null
done

status=0
for t in "${nuq_targets[@]}"; do
  echo "== $t: load"
  for m in "${modules[@]}"; do
    case $t in
      win32) (cd "dist/$t/bin" && WINEDEBUG=-all wine nuqinfo.exe "$m.dll") || status=1 ;;
      # 64-bit programs run in a wine prefix of their own (cmake/wine64-run).
      win64) (cd "dist/$t/bin" && ../../../cmake/wine64-run nuqinfo.exe "$m.dll") || status=1 ;;
      *) "dist/$t/bin/nuqinfo" "dist/$t/lib/lib$m.so.4" || status=1 ;;
    esac
  done
done
exit $status
