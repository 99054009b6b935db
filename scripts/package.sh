#!/usr/bin/env bash
# Builds the Debian package (build/lexicard_VERSION_ARCH.deb) and checks it:
# its contents, lintian, and the programs and manual pages unpacked into a
# scratch root.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset web
cmake --build --preset web
cmake --preset default
cmake --build --preset default --target lexicard lexicard-builder package_files
(cd build && cpack -G DEB)
deb=$(ls build/lexicard_*.deb)
echo "== $deb"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/lexicard ./usr/bin/lexicard-builder \
    ./usr/share/man/man1/lexicard.1.gz ./usr/share/man/man1/lexicard-builder.1.gz \
    ./usr/share/applications/lexicard-builder.desktop \
    ./usr/share/icons/hicolor/scalable/apps/lexicard.svg \
    ./usr/share/bash-completion/completions/lexicard \
    ./usr/share/doc/lexicard/copyright ./usr/share/doc/lexicard/changelog.gz \
    ./usr/share/lexicard/web/index.html ./usr/share/lexicard/web/worker.js \
    ./usr/share/lexicard/web/lexicard.js ./usr/share/lexicard/web/lexicard.wasm; do
    grep -qxF "$path" <<<"$contents" || { echo "missing from the package: $path"; exit 1; }
done
for library in libqt6widgets6 libqt6charts6 libqt6svg6 libarchive13; do
    dpkg-deb -f "$deb" Depends | grep -q "$library" ||
        { echo "dependencies were not worked out: $library is missing"; exit 1; }
done

lintian --fail-on error,warning "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
"$root/usr/bin/lexicard" --version
man -l "$root/usr/share/man/man1/lexicard.1.gz" | grep -q -- '--encoding'
man -l "$root/usr/share/man/man1/lexicard-builder.1.gz" | grep -q 'lexicard-builder'
bash -c "source '$root/usr/share/bash-completion/completions/lexicard' && complete -p lexicard" >/dev/null
echo "== package checked"
