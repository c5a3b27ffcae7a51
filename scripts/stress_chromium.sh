#!/usr/bin/env bash
# Runs the Chromium-labelled tests over and over, two at a time, to find
# the ones that fail only now and then (a loaded machine makes them likelier:
# run it next to other work). Counts the runs and failures of each test
# binary; the output of every failed run is kept.
#   scripts/stress_chromium.sh [RUNS] [BUILD_DIR] [TEST_REGEX]
# RUNS rounds of every matching test (default 8), in BUILD_DIR (default
# build/, built already); TEST_REGEX picks tests by name as ctest -R does.
# Exits non-zero when any run failed. Logs go to BUILD_DIR/stress/.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-8}
build_dir=${2:-build}
regex=${3:-}
log_dir="$build_dir/stress"
mkdir -p "$log_dir"
rm -f "$log_dir"/*.log

select=(-L chromium)
[[ -n "$regex" ]] && select+=(-R "$regex")
mapfile -t tests < <(ctest --test-dir "$build_dir" "${select[@]}" -N |
                     sed -n 's/^ *Test *#[0-9]*: //p')
if [[ ${#tests[@]} == 0 ]]; then
  echo "no Chromium tests in $build_dir" >&2
  exit 2
fi

declare -A failed
for test in "${tests[@]}"; do failed[$test]=0; done
total=0
failures=0
for ((round = 1; round <= runs; ++round)); do
  round_log="$log_dir/round-$round.log"
  ctest --test-dir "$build_dir" "${select[@]}" -j 2 --output-on-failure \
    >"$round_log" 2>&1 || true
  for test in "${tests[@]}"; do
    total=$((total + 1))
    if ! grep -Eq "Test +#[0-9]+: $test \.+ +Passed" "$round_log"; then
      failed[$test]=$((failed[$test] + 1))
      failures=$((failures + 1))
      echo "round $round: $test failed (see $round_log)"
    fi
  done
  echo "round $round of $runs done: $failures failures in $total test-binary runs"
done

echo
echo "test binary: failures / runs"
for test in "${tests[@]}"; do
  echo "  $test: ${failed[$test]} / $runs"
done
echo "total: $failures failures in $total test-binary runs"
[[ $failures == 0 ]]
