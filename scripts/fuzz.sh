#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan + UBSan, in build-fuzz/) and runs each
# for SECONDS (default 60) on its corpus in fuzz/corpus/<name>/.
#   scripts/fuzz.sh [SECONDS] [NAME...]
# New inputs a run finds go to build-fuzz/fuzz-corpus/<name>/ (the corpus in
# the repository stays small and only grows by hand); a crash, leak or hang
# stops that target with its input saved in build-fuzz/fuzz-findings/<name>/.
# Copy such an input into fuzz/corpus/<name>/ once mended: fuzz_corpus_test
# then replays it in every test run. The last line of each target's log
# gives its executions and coverage. Exit status 1 when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build_dir=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCORVANE_FUZZ=ON \
  -DCORVANE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target corvane_fuzzers

if (($#)); then
  names=("$@")
else
  names=()
  for dir in fuzz/corpus/*/; do names+=("$(basename "$dir")"); done
fi

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for name in "${names[@]}"; do
  work="$build_dir/fuzz-corpus/$name"
  findings="$build_dir/fuzz-findings/$name"
  log="$build_dir/fuzz-logs/$name.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  if "$build_dir/fuzz/fuzz_$name" "$work" "fuzz/corpus/$name" \
    -dict=fuzz/fuzz.dict -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$findings/" >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    status=1
  fi
  stats=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  echo "fuzz $name: $result, ${runs:-?} executions; $stats"
  if [[ $result == FAILED ]]; then
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 || true
  fi
done
exit $status
