#!/bin/sh
# Runs clang-tidy (the checks in .clang-tidy) on every C++ source file the
# build in build/ci compiles, with its compile_commands.json, and fails on
# any finding. Needs that build configured and its generated sources (Qt's
# moc output) present: sh scripts/test.sh makes both, or
#   cmake --preset ci && cmake --build --preset ci
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$here/build/ci}"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy.sh: $build/compile_commands.json is missing; configure with: cmake --preset ci" >&2
  exit 2
fi
sources="^$here/(engine|app|cli|tests|bench|fuzz)/"
/usr/bin/python3 "$(command -v run-clang-tidy-14)" -clang-tidy-binary "$(command -v clang-tidy-14)" -quiet -p "$build" -j "$(nproc)" -header-filter="$sources" "$sources" >"$build/tidy.log" 2>&1 \
  || { grep -E -A3 '(warning|error):' "$build/tidy.log" >&2 || cat "$build/tidy.log" >&2; \
       echo "tidy.sh: clang-tidy found faults (full output in $build/tidy.log)" >&2; exit 1; }
