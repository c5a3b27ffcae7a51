#!/usr/bin/env bash
# Compiles every translation unit of the tree with clang and its
# thread-safety analysis as errors (-Wthread-safety -Werror=thread-safety;
# the annotations are in base/thread_annotations.h), in build-clang/. Only
# the object files are built, nothing is linked or run: the analysis is a
# compile-time check. Unoptimised and without debug information, through
# ccache like the other builds. Exit status 1 when a rule is broken.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build-clang
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja \
  -DCORVANE_THREAD_SAFETY=ON -DCMAKE_BUILD_TYPE=ThreadCheck >/dev/null
# Every object file of every target (libraries, programs, tests,
# benchmarks); generated sources are made on the way.
mapfile -t objects < <(ninja -C "$build_dir" -t targets all |
  sed -n 's/^\([^:]*\.o\): .*/\1/p')
ninja -C "$build_dir" -j "$(nproc)" -k 0 "${objects[@]}"
echo "thread_safety: ${#objects[@]} translation units pass the analysis"
