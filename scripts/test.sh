#!/bin/sh
# Installs what is missing, builds everything once with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite; then runs the
# tests of what davova-lock does on several threads under ThreadSanitizer, and
# builds the fuzz targets with clang in a build of their own and runs each
# briefly.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
sh "$here/scripts/setup.sh"
build="$here/build/ci"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVOVA_SANITIZE=ON >/dev/null
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 1500

tsan="$here/build/tsan"
cmake -S "$here" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVOVA_GUI=OFF -DDAVOVA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$tsan" --target davova-lock test_cli test_engine_security
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" "$tsan/tests/test_cli"
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" "$tsan/tests/test_engine_security"

fuzz="$here/build/fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDAVOVA_FUZZ=ON -DDAVOVA_TESTS=OFF -DDAVOVA_GUI=OFF -DDAVOVA_BENCH=OFF >/dev/null
cmake --build "$fuzz" --target davova_fuzzers
ctest --test-dir "$fuzz" -L fuzz-smoke --output-on-failure -j "$(nproc)"
