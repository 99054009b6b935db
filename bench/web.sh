#!/usr/bin/env bash
# The page against the command line, side by side in one run, on the 100 MiB
# generated text: `make` to 100K and `evaluate` of a 999K dictionary, the
# command line on one core (taskset -c 0), the page in Debian's headless
# Chromium (its worker is one thread), their runs interleaved
# (bench/web_bench.mjs). The page is timed twice: given the text anew (its
# reading from the File timed too) and with the text held from the run
# before. Prints the medians, their ratios (targets 2.5 or less), the page's
# WebAssembly memory after each job (target 512 MiB or less), and checks that
# the page made the command line's bytes and figures.
# Needs chromium, the default and web presets built, and tests/web's node
# modules (cd tests/web && npm ci).
#
#   bash bench/web.sh              # 5 runs of each
#   RUNS=3 bash bench/web.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
page=${PAGE:-$root/build-web/web}
[ -s "$page/lexicard.wasm" ] || { echo "$page is missing: cmake --preset web && cmake --build --preset web" >&2; exit 2; }
megabytes=${MEGABYTES:-100}
text=$work/corpus-$megabytes.txt
[ -s "$text" ] || "$bin/make_corpus" text "$text" "$megabytes"
ref=$work/reference.pdb
[ -s "$ref" ] || "$bin/lexicard" new --out "$ref" --name Reference --force >/dev/null
evaluate_dictionary "$text"

cli_figures=$("$bin/lexicard" evaluate "$dictionary" "$text")

node "$root/bench/web_bench.mjs" "$page" "$bin/lexicard" "$text" "$ref" "$dictionary" "$runs" "$work/web-page.pdb" \
    "$work/web-page-evaluate.txt" >"$work/web-page.txt"
cat "$work/web-page.txt"
cli_make=$(awk '$1 == "make-cli" { print $2 }' "$work/web-page.txt")
cli_evaluate=$(awk '$1 == "evaluate-cli" { print $2 }' "$work/web-page.txt")
page_make=$(awk '$1 == "make" { print $2 }' "$work/web-page.txt")
page_evaluate=$(awk '$1 == "evaluate" { print $2 }' "$work/web-page.txt")
held_make=$(awk '$1 == "make-held" { print $2 }' "$work/web-page.txt")
held_evaluate=$(awk '$1 == "evaluate-held" { print $2 }' "$work/web-page.txt")

cmp "$work/web-cli.pdb" "$work/web-page.pdb" ||
    { echo "the page's dictionary is not the command line's" >&2; exit 1; }
echo "the page's dictionary is the command line's, byte for byte"
diff <(echo "$cli_figures") "$work/web-page-evaluate.txt" ||
    { echo "the page's figures are not the command line's" >&2; exit 1; }
echo "the page's figures are the command line's"
awk -v cm="$cli_make" -v pm="$page_make" -v ce="$cli_evaluate" -v pe="$page_evaluate" \
    -v hm="$held_make" -v he="$held_evaluate" 'BEGIN {
    printf "\nmedians: command line make %.3f s, evaluate %.3f s\n", cm, ce
    printf "page / command line, make, text read in:     %.2f (%.3f s; target 2.50 or less)\n", pm / cm, pm
    printf "page / command line, make, text held:        %.2f (%.3f s)\n", hm / cm, hm
    printf "page / command line, evaluate, text read in: %.2f (%.3f s; target 2.50 or less)\n", pe / ce, pe
    printf "page / command line, evaluate, text held:    %.2f (%.3f s)\n", he / ce, he
}'
