#!/usr/bin/env bash
# Times `lexicard build` of a 441,616-line word list and 3,000 phrases,
# pruned to 10K, 100K and 500K, side by side with `LC_ALL=C sort` of the same
# two lists, and prints the ratios of the medians. Needs hyperfine (Debian:
# apt install hyperfine) and a build with the default preset.
#
#   bash bench/build.sh            # 5 runs of each
#   RUNS=10 bash bench/build.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
words=${WORDS:-441616}
phrases=${PHRASES:-3000}
list=$work/words-$words.txt
phrase=$work/phrases-$phrases.txt
[ -s "$list" ] && [ -s "$phrase" ] || "$bin/make_corpus" lists "$list" "$phrase" "$words" "$phrases"
ref=$work/reference.pdb
[ -s "$ref" ] || "$bin/lexicard" new --out "$ref" --name Reference --force >/dev/null

build() {
    echo "'$bin/lexicard' build --words '$list' --phrases '$phrase' --ref '$ref'" \
        "--out '$work/built-$1.pdb' --name Built --limit $1"
}
csv=$work/build.csv
hyperfine --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n sort "LC_ALL=C sort '$list' '$phrase' > /dev/null" \
    -n 10K "$(build 10)" -n 100K "$(build 100)" -n 500K "$(build 500)"

awk -F, 'NR > 1 { median[$1] = $4 }
    END {
        printf "\nmedians: sort %.3f s; build to 10K %.3f s, 100K %.3f s, 500K %.3f s\n",
               median["sort"], median["10K"], median["100K"], median["500K"]
        printf "build to 10K / sort:  %.2f (target 0.50 or less)\n", median["10K"] / median["sort"]
        printf "build to 100K / sort: %.2f\n", median["100K"] / median["sort"]
        printf "build to 500K / sort: %.2f\n", median["500K"] / median["sort"]
    }' "$csv"
