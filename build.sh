#!/usr/bin/env bash
# Builds and packages the library for all three targets into dist/<target>/
# (module, header, module definition, import library, info program), then
# loads each module through its platform's loader and prints its version
# record and the number of exports it resolves.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/toolchains.sh
nuq_ensure_toolchains

for t in "${nuq_targets[@]}"; do
  echo "== $t: build"
  cmake --preset "$t" >/dev/null
  cmake --build --preset "$t" -j "$nuq_jobs" --target nuqchm1 nuqinfo
  rm -rf "dist/$t"
  cmake --install "build/$t" --prefix "dist/$t" >/dev/null
done

status=0
for t in "${nuq_targets[@]}"; do
  echo "== $t: load"
  case $t in
    win32) (cd "dist/$t/bin" && WINEDEBUG=-all wine nuqinfo.exe nuqchm1.dll) || status=1 ;;
    *) "dist/$t/bin/nuqinfo" "dist/$t/lib/nuqchm1.so" || status=1 ;;
  esac
done
exit $status
