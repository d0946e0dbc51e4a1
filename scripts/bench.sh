#!/usr/bin/env bash
# Runs the benchmark suite, every module of the build (nuqchm1, nuqchv2)
# next to the peers in one program, and writes the report into
# bench/results/:
#   <target>.json  the raw Google Benchmark output
#   <target>.md    throughput in GB/s per family, export, case and size for
#                  each module, with the ratio to the fastest peer
#   <target>.csv   the same numbers, one line per benchmark
#   plots/<target>-<family>.png  throughput against size, every contender
#
# Usage: scripts/bench.sh [linux64|linux32]      (default linux64)
# Environment: NUQ_BENCH_MIN_TIME (seconds per benchmark, default 0.03),
#              NUQ_BENCH_REPETITIONS (default 2: the report takes the best,
#              and the repetitions run in random order, so that a moment
#              of disturbance on a shared machine spoils only one of them),
#              NUQ_BENCH_FILTER (a --benchmark_filter, default all),
#              NUQ_BENCH_CPU (the core to pin to, default the second one).
# Runs on the Linux targets only; the whole suite, both modules and every
# peer, takes about 10 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/toolchains.sh
nuq_ensure_toolchains

target=${1:-linux64}
case $target in
  linux64 | linux32) ;;
  *) echo "benchmarks run on linux64 and linux32 only, not on '$target'" >&2; exit 2 ;;
esac

# The plots need gnuplot; without it the tables are still made.
if ! command -v gnuplot >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "== installing gnuplot"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends gnuplot-nox >/dev/null ||
      echo "gnuplot could not be installed: no plots" >&2
  else
    echo "gnuplot is missing (apt-get install gnuplot-nox): no plots" >&2
  fi
fi

jobs=$((nuq_jobs < 8 ? nuq_jobs : 8))
echo "== $target: build"
cmake --preset "$target" -DNUQ_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset "$target" -j "$jobs" --target nuqch_bench

results=bench/results
mkdir -p "$results/plots"
json=$results/$target.json

# One core, so that the scheduler does not move the measurement around.
pin=()
if command -v taskset >/dev/null; then
  cpus=$(nproc)
  cpu=${NUQ_BENCH_CPU:-$((cpus > 1 ? 1 : 0))}
  pin=(taskset -c "$cpu")
  echo "== $target: run, pinned to core $cpu"
else
  echo "== $target: run (taskset not found: not pinned)"
fi
status=0
"${pin[@]}" "build/$target/bin/nuqch_bench" \
  --benchmark_min_time="${NUQ_BENCH_MIN_TIME:-0.03}" \
  --benchmark_repetitions="${NUQ_BENCH_REPETITIONS:-2}" \
  --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
  --benchmark_filter="${NUQ_BENCH_FILTER:-.}" \
  --benchmark_out="$json" --benchmark_out_format=json \
  --benchmark_format=console --benchmark_counters_tabular=false \
  >"build/$target/bench.log" || status=$?

echo "== $target: report"
python3 scripts/bench_report.py "$json" "$results" "$target"
if [ "$status" -ne 0 ]; then
  echo "the benchmark program failed (status $status): see build/$target/bench.log" >&2
fi
exit "$status"
