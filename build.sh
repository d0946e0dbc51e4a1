#!/usr/bin/env bash
# Builds and packages the library for all three targets into dist/<target>/
# (the module of each processor class, header, module definitions, import
# libraries, info program), then loads each module through its platform's
# loader and prints its version record, whether this processor can run it,
# and the number of exports it resolves.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/toolchains.sh
nuq_ensure_toolchains

# The processor classes, one module each (nuq_add_variant in CMakeLists.txt).
variants=(m1 v2)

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
  for v in "${variants[@]}"; do
    case $t in
      win32) (cd "dist/$t/bin" && WINEDEBUG=-all wine nuqinfo.exe "nuqch$v.dll") || status=1 ;;
      *) "dist/$t/bin/nuqinfo" "dist/$t/lib/nuqch$v.so" || status=1 ;;
    esac
  done
done
exit $status
