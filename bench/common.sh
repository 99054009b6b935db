# Sourced by the benchmark scripts: where things are, and what they need.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=${BIN:-$root/build/bin}
work=${WORK:-/tmp/lexicard-bench}
runs=${RUNS:-5}

command -v hyperfine >/dev/null || { echo "hyperfine is missing: apt install hyperfine" >&2; exit 2; }
for tool in lexicard make_corpus; do
    [ -x "$bin/$tool" ] || { echo "$bin/$tool is missing: build with the default preset" >&2; exit 2; }
done
mkdir -p "$work"
