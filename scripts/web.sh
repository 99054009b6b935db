#!/usr/bin/env bash
# Installs what is missing, builds the page (the core in WebAssembly with
# Debian's Emscripten, and web/), and serves it on http://127.0.0.1:8080/
# until stopped with Ctrl+C. PORT=N serves on another port.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh cmake ninja-build emscripten python3
cmake --preset web
cmake --build --preset web
exec python3 scripts/serve_web.py build-web/web "${PORT:-8080}"
