#!/usr/bin/env bash
# Builds and runs the whole test suite on all three targets (win32 under
# wine) and ends with one summary line.
set -uo pipefail
cd "$(dirname "$0")"
source scripts/toolchains.sh
nuq_ensure_toolchains

failed_targets=()
for t in "${nuq_targets[@]}"; do
  echo "== $t: build"
  rm -rf "build/$t/test-results"
  if ! { cmake --preset "$t" >/dev/null && cmake --build --preset "$t" -j "$nuq_jobs"; }; then
    failed_targets+=("$t(build)")
    continue
  fi
  echo "== $t: test"
  ctest --preset "$t" -j "$nuq_jobs" || failed_targets+=("$t")
done

# One summary over the GoogleTest reports of every target, plus the checks
# that are not GoogleTest programs (export tables, module loads, tables).
passed=0
failed=0
for f in build/*/test-results/*.xml; do
  [ -f "$f" ] || continue
  line=$(grep -m1 '<testsuites ' "$f")
  tests=$(sed -n 's/.* tests="\([0-9]*\)".*/\1/p' <<<"$line")
  failures=$(sed -n 's/.* failures="\([0-9]*\)".*/\1/p' <<<"$line")
  passed=$((passed + tests - failures))
  failed=$((failed + failures))
done
if [ ${#failed_targets[@]} -ne 0 ]; then
  echo "failing: ${failed_targets[*]}"
  failed=$((failed + ${#failed_targets[@]}))
fi
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
