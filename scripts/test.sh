#!/usr/bin/env bash
# Installs what is missing, checks formatting, then builds and runs the whole
# test suite twice: as released, and under AddressSanitizer and
# UndefinedBehaviorSanitizer. The Debian package is built and checked from
# the release build, with the page built and tested in a browser. Last, each fuzz target runs briefly from its seeds
# (scripts/fuzz.sh runs them for longer).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== clang-format"
find . -path './build*' -prune -o \( -name '*.cc' -o -name '*.h' \) -print |
    xargs clang-format --dry-run --Werror

for preset in default asan; do
    echo "== build and test: $preset"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

echo "== the page: built with Emscripten, tested in headless Chromium"
cmake --preset web
cmake --build --preset web
(cd tests/web && npm ci --no-audit --no-fund)
LEXICARD_PAGE="$PWD/build-web/web" LEXICARD_CLI="$PWD/build/bin/lexicard" LEXICARD_SOURCE="$PWD" \
    node --test tests/web/page_test.mjs

echo "== package"
bash scripts/package.sh

echo "== fuzz smoke"
bash scripts/fuzz.sh "${LEXICARD_FUZZ_SECONDS:-20}"
