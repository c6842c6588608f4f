#!/bin/sh
# Installs what is missing, builds the command-line locker and runs it.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
sh "$here/scripts/setup.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAVOVA_TESTS=OFF -DDAVOVA_BENCH=OFF >/dev/null
cmake --build "$build" --target davova-lock >/dev/null
"$build/davova-lock" --version
