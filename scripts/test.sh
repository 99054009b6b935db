#!/usr/bin/env bash
# Installs what is missing, checks formatting, then builds and runs the whole
# test suite twice: as released, and under AddressSanitizer and
# UndefinedBehaviorSanitizer.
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
