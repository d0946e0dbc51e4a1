#!/usr/bin/env bash
# Builds and runs the whole test suite on all four targets (win32 and win64
# under wine), then the sanitizer and fuzz checks, and ends with one summary
# line.
#
# The targets build one after another in the background, at the lowest
# priority, while the tests run one target after another in the foreground,
# each as soon as its build is done: a build takes what the tests leave idle
# (a test run's end, where one long program is left; programs waiting on the
# wine server) and never slows them. Each target's build output is printed
# before its tests; each target's line gives the time it added to the run.
set -uo pipefail
cd "$(dirname "$0")"
source scripts/toolchains.sh
nuq_ensure_toolchains

# The four targets, then checks on x86-64 Linux only: the whole suite with
# AddressSanitizer and UndefinedBehaviorSanitizer (asan), the concurrency
# test with ThreadSanitizer (tsan), and a short libFuzzer run (fuzz, clang).
# Arguments name some of them, to run those only.
targets=("${nuq_targets[@]}" asan tsan fuzz)
[ "$#" -gt 0 ] && targets=("$@")
for t in "${nuq_targets[@]}" asan tsan fuzz; do
  rm -rf "build/$t/test-results"
done
state=build/test-run
rm -rf "$state"
mkdir -p "$state"

# The Windows programs run in wine prefixes of their builds, each with one
# wine session for the whole run (cmake/wine-run, cmake/wine64-run), made
# while linux64 builds.
export NUQ_WINE_PREFIX=${NUQ_WINE_PREFIX:-$PWD/build/win32/wine}
export NUQ_WINE64_PREFIX=${NUQ_WINE64_PREFIX:-$PWD/build/win64/wine}
wine_started=()
for t in "${targets[@]}"; do
  case $t in
    win32) cmake/wine-run --start > "$state/wine.log" 2>&1 & wine_started+=($!) ;;
    win64) cmake/wine64-run --start > "$state/wine64.log" 2>&1 & wine_started+=($!) ;;
  esac
done

# The builds, in a session of their own: at the lowest priority while tests
# run (the session too, where the kernel shares the processor between
# sessions first), at the normal one while the tests wait for them (where
# this user may raise a priority again; root can). Each writes
# <target>.build when it ends: its status and seconds.
build_all() {
  local t started status
  for t in "$@"; do
    started=$SECONDS
    { cmake --preset "$t" >/dev/null && cmake --build --preset "$t" -j "$nuq_jobs"; } > "$state/$t.log" 2>&1
    status=$?
    echo "$status $((SECONDS - started))" > "$state/$t.build.part"
    mv "$state/$t.build.part" "$state/$t.build"
  done
}
export state nuq_jobs
setsid bash -c "$(declare -f build_all); build_all \"\$@\"" build_all "${targets[@]}" &
builds=$!
build_priority() {
  renice -n "$1" -g "$builds" >/dev/null 2>&1
  echo "$1" 2>/dev/null > "/proc/$builds/autogroup"
}
builds_running() {
  local pid comm st
  read -r pid comm st _ 2>/dev/null < "/proc/$builds/stat" && [ "$st" != Z ]
}
finish() {
  [ -n "$builds" ] && kill -- -"$builds" 2>/dev/null
  cmake/wine-run --stop
  cmake/wine64-run --stop
}
trap finish EXIT

failed_targets=()
run_started=$SECONDS
for t in "${targets[@]}"; do
  started=$SECONDS
  echo "== $t: build"
  while [ ! -f "$state/$t.build" ]; do
    if ! builds_running && [ ! -f "$state/$t.build" ]; then
      echo "the builds ended before $t's" >> "$state/$t.log"
      echo "1 0" > "$state/$t.build"
    fi
    sleep 1
  done
  read -r status build_seconds < "$state/$t.build"
  cat "$state/$t.log"
  echo "== $t: built in $build_seconds s"
  if [ "$status" -ne 0 ]; then
    failed_targets+=("$t(build)")
    echo "== $t: $((SECONDS - started)) s"
    continue
  fi
  if [ "${#wine_started[@]}" -gt 0 ] && { [ "$t" = win32 ] || [ "$t" = win64 ]; }; then
    wait "${wine_started[@]}"
    wine_started=()
    cat "$state"/wine*.log 2>/dev/null
  fi
  echo "== $t: test"
  build_priority 19
  ctest --preset "$t" -j "$nuq_jobs" --output-junit test-results/ctest.xml || failed_targets+=("$t")
  build_priority 0
  echo "== $t: $((SECONDS - started)) s"
done
wait "$builds"
builds=
echo "== all targets: $((SECONDS - run_started)) s"

# One summary over every target: GoogleTest cases and the other checks.
missing=0
for t in "${failed_targets[@]}"; do
  case $t in *"(build)") echo "failing: $t"; missing=$((missing + 1)) ;; esac
done
python3 scripts/summary.py
status=$?
[ "$missing" -eq 0 ] && [ "$status" -eq 0 ]
