#!/bin/sh
# Formats every C++ file of the tree with clang-format 14 and .clang-format.
# With --check it changes nothing: it runs clang-format --dry-run --Werror on
# every file and fails, naming the files that are not formatted.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
format=$(command -v clang-format-14 || command -v clang-format)
files() {
  git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h'
}
case "${1:-}" in
  "")
    files | xargs -0 -n 50 -P "$(nproc)" "$format" -i
    ;;
  --check)
    unformatted=$(files | xargs -0 -n 1 -P "$(nproc)" \
      sh -c '"$0" --dry-run --Werror "$1" 2>/dev/null || echo "$1"' "$format" | sort)
    if [ -n "$unformatted" ]; then
      echo "format.sh: these files are not formatted (sh scripts/format.sh formats them;" >&2
      echo "  $format --dry-run FILE shows where):" >&2
      echo "$unformatted" | sed 's/^/  /' >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: sh scripts/format.sh [--check]" >&2
    exit 2
    ;;
esac
