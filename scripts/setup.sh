#!/bin/sh
# Installs what building, testing and checking davova needs on Debian 12.
# Idempotent and quiet: packages already present are not touched.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
packages="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libssl-dev libxml2-dev qt6-base-dev libgl-dev libglx-dev libopengl-dev
  qpdf poppler-utils mupdf-tools xvfb xauth clang libclang-rt-14-dev time
  clang-format-14 clang-tidy-14 git dpkg-dev file lintian desktop-file-utils appstream man-db
  pybind11-dev python3-dev python3-pytest python3-distributed python3-dask python3-fsspec"
need=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || need="$need $p"
done
# Node.js may come from another packaging that bundles npm; ask for the
# commands, not the packages.
command -v node >/dev/null 2>&1 || need="$need nodejs"
command -v npm >/dev/null 2>&1 || need="$need npm"
if [ -n "$need" ]; then
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need >/dev/null
fi
acceptance="$here/../shared/acceptance"
if [ -x "$acceptance/setup.sh" ] || [ -f "$acceptance/setup.sh" ]; then
  sh "$acceptance/setup.sh"
fi
