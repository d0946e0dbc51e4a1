#!/usr/bin/env bash
# Builds and runs the whole test suite on all four targets (win32 and win64
# under wine), then the sanitizer and fuzz checks, and ends with one summary
# line.
set -uo pipefail
cd "$(dirname "$0")"
source scripts/toolchains.sh
nuq_ensure_toolchains

# The four targets, then checks on x86-64 Linux only: the whole suite with
# AddressSanitizer and UndefinedBehaviorSanitizer (asan), the concurrency
# test with ThreadSanitizer (tsan), and a short libFuzzer run (fuzz, clang).
failed_targets=()
for t in "${nuq_targets[@]}" asan tsan fuzz; do
  started=$SECONDS
  echo "== $t: build"
  rm -rf "build/$t/test-results"
  if ! { cmake --preset "$t" >/dev/null && cmake --build --preset "$t" -j "$nuq_jobs"; }; then
    failed_targets+=("$t(build)")
    continue
  fi
  echo "== $t: test"
  ctest --preset "$t" -j "$nuq_jobs" --output-junit test-results/ctest.xml || failed_targets+=("$t")
  echo "== $t: $((SECONDS - started)) s"
done

# One summary over every target: GoogleTest cases and the other checks.
missing=0
for t in "${failed_targets[@]}"; do
  case $t in *"(build)") echo "failing: $t"; missing=$((missing + 1)) ;; esac
done
python3 scripts/summary.py
status=$?
[ "$missing" -eq 0 ] && [ "$status" -eq 0 ]
