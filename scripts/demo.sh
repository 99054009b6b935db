#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default

echo
echo "Built the engine, dictionary and list libraries (build/lib)."
echo "The jobs and their command line are not there yet: nothing to run on a sample."
