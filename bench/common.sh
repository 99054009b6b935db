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

# The dictionary a maintainer builds from a text, as the evaluation's input:
# the text scanned, then built at 999K. Made once, at $work/evaluate-999.pdb.
evaluate_dictionary() {
    local text=$1
    dictionary=$work/evaluate-999.pdb
    [ -s "$dictionary" ] && return
    "$bin/lexicard" --quiet new --out "$work/evaluate-ref.pdb" --force
    "$bin/lexicard" --quiet scan --text "$text" --words "$work/evaluate-words.txt" --min 2 --max 50
    "$bin/lexicard" --quiet build --words "$work/evaluate-words.txt" --phrases "" \
        --ref "$work/evaluate-ref.pdb" --out "$dictionary" --limit 999
}
