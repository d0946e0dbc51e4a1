#!/usr/bin/env bash
# Runs the race (bench/race/: every export against the routine or loop a
# caller would use instead, a plain interleaved timing on one pinned core)
# and writes its report, bench/results/race-<target>.md: the fixed cost per
# call at lengths 0 and 1 beside memchr's, and the ratio of the fastest
# peer's time to the library's at every size, aligned and at an odd offset,
# for the module of each processor class (v2, s4, m1) and the dispatcher.
#
# A second pass runs the classes without AVX2 (s4, and m1 beside it) with
# the C library told to leave AVX aside, so that their peers are glibc's
# SSE2 routines, the ones a processor of that class gets (without
# AVX_Fast_Unaligned_Load glibc keeps its AVX memcpy and memmove); the report adds
# s4 against those peers and each class against m1 at 4 KiB and 1 MiB.
#
# Usage: scripts/race.sh [linux64|linux32] [extra nuqch_race options]
# Environment: NUQ_RACE_CPU (the core to pin to, default 2), NUQ_RACE_SSE2=0
# (leave out the second pass).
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
sizes=0,1,2,3,4,7,8,15,16,31,32,63,64,100,128,256,1K,2K,4K,64K,512K,1M
cpu=${NUQ_RACE_CPU:-2}
raw=bench/results/race-$target.raw.md
taskset -c "$cpu" "build/$target/bin/nuqch_race" --markdown --modules v2,s4,m1,auto --sizes "$sizes" "$@" > "$raw"
raws=("$raw")
if [ "${NUQ_RACE_SSE2:-1}" != 0 ]; then
  sse2=bench/results/race-$target.sse2.raw.md
  GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX,-AVX512F,-AVX512VL,-AVX512BW,-EVEX,-AVX_Fast_Unaligned_Load \
    taskset -c "$cpu" "build/$target/bin/nuqch_race" --markdown --modules s4,m1 --sizes "$sizes" "$@" > "$sse2"
  raws+=("$sse2")
fi
python3 scripts/race_report.py "$target" "${raws[@]}" > "bench/results/race-$target.md"
echo "bench/results/race-$target.md"
