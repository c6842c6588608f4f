#!/bin/sh
# Installs what is missing and runs every check CI runs, each in a build of
# its own (CMakePresets.json names them):
# - ci: everything built with AddressSanitizer and UndefinedBehaviorSanitizer,
#   warnings as errors, and the whole test suite; then clang-tidy on every
#   source file it compiles;
# - release-check: the Release build a plain configure gives, tests included,
#   warnings as errors (optimisation brings warnings of its own), and the
#   tests that measure the memory a lock takes;
# - python: the Python package davova (without sanitizers, so that the
#   system interpreter loads it) and its pytest suite, the real Dask cluster
#   test included;
# - tsan: the tests of what davova-lock and the writer do on several threads under
#   ThreadSanitizer;
# - fuzz: the fuzz targets built with clang, each run briefly;
# - package: the Debian package, checked with lintian, installed, and its
#   davova-lock used to lock the sample;
# - the source format (clang-format), last, so that a file left unformatted
#   does not hide the results of the rest.
# Each step reports how long it took.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
sh "$here/scripts/setup.sh"
cd "$here"
step_start=$(date +%s)
step_done() {
  now=$(date +%s)
  echo "test.sh: $1 passed in $((now - step_start)) s"
  step_start=$now
}

cmake --preset ci >/dev/null
cmake --build --preset ci
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --preset ci -j "$(nproc)"
step_done "ci build and tests"

sh scripts/tidy.sh build/ci
step_done "clang-tidy"

cmake --preset release-check >/dev/null
cmake --build --preset release-check
# Memory is measured here, without the sanitizers' own.
build/release-check/tests/test_cli --gtest_filter='ChildLockTest.*'
step_done "release build with tests"

cmake --preset python >/dev/null
cmake --build --preset python
ctest --preset python
step_done "Python package and its tests"

cmake --preset tsan >/dev/null
cmake --build --preset tsan
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" build/tsan/tests/test_cli
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" build/tsan/tests/test_engine_security
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}" build/tsan/tests/test_engine_writer
step_done "ThreadSanitizer tests"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j "$(nproc)"
step_done "fuzz smoke runs"

sh scripts/check-package.sh
step_done "Debian package"

sh scripts/format.sh --check
step_done "format check"
