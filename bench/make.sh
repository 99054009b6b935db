#!/usr/bin/env bash
# Times `lexicard make` side by side with the tools it should beat, and
# prints the ratios of the medians:
#   - from the 100 MiB generated text to 100K, against `LC_ALL=C wc -w` of it;
#   - from a count file of 441,616 lines to 100K, against `LC_ALL=C sort` of it;
# then the peak memory of `make` from a 1 GiB text (with MEGABYTES_LARGE=0,
# not). Needs hyperfine (Debian: apt install hyperfine), /usr/bin/time
# (Debian: time) and a build with the default preset.
#
#   bash bench/make.sh             # 5 runs of each
#   RUNS=10 bash bench/make.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
text=$work/corpus-100.txt
[ -s "$text" ] || "$bin/make_corpus" text "$text" 100
counts=$work/words-441616.txt
[ -s "$counts" ] || "$bin/make_corpus" lists "$counts" "$work/phrases-3000.txt" 441616 3000
ref=$work/reference.pdb
[ -s "$ref" ] || "$bin/lexicard" new --out "$ref" --name Reference --force >/dev/null

make() { echo "'$bin/lexicard' --quiet make $1 --ref '$ref' --out '$work/made.pdb' --limit 100"; }
csv=$work/make.csv
hyperfine --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n wc "LC_ALL=C wc -w '$text'" \
    -n text "$(make "--text '$text'")" \
    -n sort "LC_ALL=C sort '$counts' > /dev/null" \
    -n counts "$(make "--counts '$counts'")"
awk -F, 'NR > 1 { median[$1] = $4 }
    END {
        printf "\nmedians: make from text %.3f s, wc -w %.3f s; make from counts %.3f s, sort %.3f s\n",
               median["text"], median["wc"], median["counts"], median["sort"]
        printf "make from text / wc -w:   %.2f (target 1.00 or less)\n", median["text"] / median["wc"]
        printf "make from counts / sort:  %.2f (target 0.50 or less)\n", median["counts"] / median["sort"]
    }' "$csv"

large=${MEGABYTES_LARGE:-1024}
if [ "$large" -gt 0 ]; then
    big=$work/corpus-$large.txt
    [ -s "$big" ] || "$bin/make_corpus" text "$big" "$large"
    peak=$(/usr/bin/time -f %M "$bin/lexicard" --quiet make --text "$big" --ref "$ref" \
        --out "$work/made-large.pdb" --limit 999 2>&1 >/dev/null | tail -1)
    printf "peak memory of make from %s MiB of text: %.1f MiB (target 256 or less)\n" \
        "$large" "$(echo "$peak / 1024" | bc -l)"
fi
