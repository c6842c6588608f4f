#!/bin/sh
# Builds the Debian package (the package preset), checks it with lintian,
# installs it with dpkg (and apt-get for the libraries it needs), and locks
# the shipped sample with the installed davova-lock, checking the result
# with qpdf. Needs root or sudo for the installation.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build="$here/build/package"
cmake --preset package >/dev/null
cmake --build --preset package >/dev/null
rm -f "$build"/davova_*.deb
cpack --preset package >/dev/null
deb=$(ls "$build"/davova_*_amd64.deb)
echo "check-package.sh: built $(basename "$deb")"

lintian --fail-on error "$deb" || {
  echo "check-package.sh: lintian reports errors in $(basename "$deb")" >&2; exit 1; }

contents=$(dpkg-deb -c "$deb")
for path in /usr/bin/davova /usr/bin/davova-lock /usr/share/applications/davova.desktop \
  /usr/share/icons/hicolor/256x256/apps/davova.png /usr/share/davova/site/index.html \
  /usr/share/doc/davova/copyright /usr/share/doc/davova/changelog.Debian.gz \
  /usr/share/man/man1/davova-lock.1.gz /usr/share/bash-completion/completions/davova-lock \
  /usr/share/zsh/vendor-completions/_davova-lock /usr/share/icons/hicolor/scalable/apps/davova.svg \
  /usr/share/metainfo/com.qorvelpdf.davova.metainfo.xml \
  /usr/lib/python3/dist-packages/davova/__init__.py; do
  echo "$contents" | grep -q " \.$path\$" || {
    echo "check-package.sh: $(basename "$deb") lacks $path" >&2; exit 1; }
done

SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
$SUDO dpkg -i "$deb" >/dev/null 2>&1 || \
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -f install -y -qq >/dev/null
dpkg-query -W -f '${Status}\n' davova | grep -q "install ok installed"

/usr/bin/davova-lock --version
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
/usr/bin/davova-lock --level 3 --user u --owner o --output "$out" samples/sample.pdf >/dev/null
qpdf --requires-password "$out/sample-Locked.pdf" || {
  echo "check-package.sh: the installed davova-lock wrote an unprotected file" >&2; exit 1; }
qpdf --check --password=u "$out/sample-Locked.pdf" >/dev/null
qpdf --show-encryption --password=o "$out/sample-Locked.pdf" | grep -q "^file encryption method: AESv3$"
(cd "$out" && /usr/bin/python3 -c "import davova; print(davova.lock('$here/samples/sample.pdf', '$out/py/', user='u', owner='o'))") >/dev/null
qpdf --requires-password "$out/py/sample-Locked.pdf"
echo "check-package.sh: the installed davova-lock locked samples/sample.pdf (qpdf: 256-bit AES, opens with the user password), and so did the installed Python package"
