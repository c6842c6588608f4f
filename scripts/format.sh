#!/bin/sh
# Formats every C++ file of the tree with clang-format 14 and .clang-format.
# With --check it changes nothing and fails, naming each file and line, when
# a file is not formatted.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
format=$(command -v clang-format-14 || command -v clang-format)
case "${1:-}" in
  --check) mode="--dry-run --Werror" ;;
  "") mode="-i" ;;
  *) echo "usage: sh scripts/format.sh [--check]" >&2; exit 2 ;;
esac
git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' | xargs -0 -n 50 -P "$(nproc)" "$format" $mode
