#!/usr/bin/env bash
# Fails when a C++ file of the repository is not in its clang-format style
# (.clang-format); prints each difference. Build folders are not looked at:
# the files are the ones git tracks (or, outside a git checkout, the
# sources outside build*/ folders).
#   scripts/check_format.sh          # check
#   clang-format -i FILE...          # mend
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cc' '*.h' '*.c' '*.cpp' '*.hpp')
else
  mapfile -t files < <(find . -path './build*' -prune -o -path ./out -prune \
    -o -type f \( -name '*.cc' -o -name '*.h' -o -name '*.c' -o -name '*.cpp' \
    -o -name '*.hpp' \) -print | sort)
fi

if clang-format --dry-run --Werror "${files[@]}"; then
  echo "check_format: ${#files[@]} files in the repository's style"
else
  echo "check_format: files above differ from the repository's style" \
    "(clang-format -i FILE mends one)" >&2
  exit 1
fi
