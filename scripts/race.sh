#!/usr/bin/env bash
# Runs the race (bench/race/: every export against the routine or loop a
# caller would use instead, a plain interleaved timing on one pinned core)
# and writes its report, bench/results/race-<target>.md: the fixed cost per
# call at lengths 0 and 1 beside memchr's, and the ratio of the fastest
# peer's time to the library's at every size, aligned and at an odd offset.
#
# Usage: scripts/race.sh [linux64|linux32] [extra nuqch_race options]
# Environment: NUQ_RACE_CPU (the core to pin to, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-linux64}
shift || true
case $target in
  linux64 | linux32) ;;
  *) echo "the race runs on linux64 and linux32 only, not on '$target'" >&2; exit 2 ;;
esac
cmake --preset "$target" >/dev/null
cmake --build --preset "$target" -j "${NUQ_JOBS:-$(nproc)}" --target nuqch_race >/dev/null
mkdir -p bench/results
raw=bench/results/race-$target.raw.md
taskset -c "${NUQ_RACE_CPU:-2}" "build/$target/bin/nuqch_race" --markdown \
  --sizes 0,1,2,3,4,7,8,15,16,31,32,63,64,100,128,256,1K,2K,4K,64K,512K,1M "$@" > "$raw"
python3 scripts/race_report.py "$target" "$raw" > "bench/results/race-$target.md"
echo "bench/results/race-$target.md"
