#!/usr/bin/env bash
# Installs the Debian 12 packages the build and tests need, when missing;
# given package names, those instead (the benchmarks' inputs).
set -euo pipefail

packages=("$@")
((${#packages[@]})) || packages=(cmake ninja-build g++ googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format libcli11-dev libarchive-dev libpalm-perl qt6-base-dev libqt6svg6 qt6-charts-dev qt6-svg-dev xvfb xauth clang libclang-rt-14-dev dpkg-dev lintian man-db emscripten chromium python3)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
# The page's tests run on the machine's Node.js and npm; Debian's where there
# are none (a NodeSource nodejs carries its own npm, which Debian's conflicts with).
if (($# == 0)) && ! command -v npm >/dev/null; then
    missing+=(nodejs npm)
fi
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
