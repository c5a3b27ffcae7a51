#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
#   scripts/test.sh              # normal build in build/
#   scripts/test.sh --sanitize   # AddressSanitizer + UBSan build in build-asan/
#   scripts/test.sh --tsan       # ThreadSanitizer build in build-tsan/
# The normal run also checks that every C++ file is in the repository's
# clang-format style (scripts/check_format.sh), compiles the whole tree
# with clang's thread-safety analysis as errors (build-clang/;
# scripts/thread_safety.sh) and ends with a short run of every fuzz target
# (clang, in build-fuzz/; scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build_dir=build
cmake_args=()
sanitize=0
tsan=0
if [[ "${1:-}" == "--sanitize" ]]; then
  sanitize=1
  build_dir=build-asan
  cmake_args+=(-DCORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
elif [[ "${1:-}" == "--tsan" ]]; then
  tsan=1
  build_dir=build-tsan
  # Optimised (a Debug build under ThreadSanitizer is too slow for the
  # Chromium tests' deadlines); the benchmarks are not run.
  cmake_args+=(-DCORVANE_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DCORVANE_BUILD_BENCH=OFF)
fi

jobs=$(nproc)
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}"
cmake --build "$build_dir" -j "$jobs"

if [[ $sanitize == 0 && $tsan == 0 ]]; then
  status=0
  ./scripts/check_format.sh || status=1
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" || status=1
  ./scripts/thread_safety.sh || status=1
  # Each fuzz target for a short smoke time.
  ./scripts/fuzz.sh 20 || status=1
  exit $status
fi

if [[ $tsan == 1 ]]; then
  # Every race stops its program with both stacks. Races inside system
  # libraries that are not ours are listed, one per line with the reason,
  # in scripts/tsan_suppressions.txt.
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan_suppressions.txt"
  status=0
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE chromium ||
    status=1
  ctest --test-dir "$build_dir" --output-on-failure -j 1 -L chromium ||
    status=1
  exit $status
fi

# Sanitizer run. Every finding stops its program with a stack; leaks in
# system libraries that are not ours are listed, one per line with the
# reason, in scripts/lsan_suppressions.txt. (A test's own ENVIRONMENT
# property, where it sets one of these variables, takes precedence.)
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan_suppressions.txt:print_suppressions=0"
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE chromium ||
  status=1
# The Chromium tests one at a time: a sanitized build is slow, and these
# wait on a real browser.
ctest --test-dir "$build_dir" --output-on-failure -j 1 -L chromium || status=1
exit $status
