#!/bin/sh
# Installs what is missing, builds the command-line locker and the Python
# package (the release preset) and locks the sample PDF that ships with the project into
# build/sample-out/.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
sh "$here/scripts/setup.sh"
cd "$here"
build="$here/build/release"
cmake --preset release >/dev/null
cmake --build --preset release --target davova-lock davova_python >/dev/null
out="$here/build/sample-out"
mkdir -p "$out"
"$build/davova-lock" --user u --owner o --output "$out" "$here/samples/sample.pdf"
echo "The locked sample is $out/sample-Locked.pdf (256-bit AES, revision 6, the default level; user password \"u\", owner password \"o\")."
echo "The Python package is in $build/python: PYTHONPATH=$build/python /usr/bin/python3 -c 'import davova; help(davova)'"
