#!/bin/sh
# Installs what is missing, builds the command-line locker and locks the
# sample PDF that ships with the project into build/sample-out/.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
sh "$here/scripts/setup.sh"
build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDAVOVA_TESTS=OFF -DDAVOVA_BENCH=OFF \
  -DDAVOVA_GUI=OFF >/dev/null
cmake --build "$build" --target davova-lock >/dev/null
out="$here/build/sample-out"
mkdir -p "$out"
"$build/davova-lock" --user u --owner o --output "$out" "$here/samples/sample.pdf"
echo "The locked sample is $out/sample-Locked.pdf (256-bit AES, revision 6, the default level; user password \"u\", owner password \"o\")."
