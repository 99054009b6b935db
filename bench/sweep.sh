#!/usr/bin/env bash
# Times `lexicard sweep` over its 12 default limits on the 100 MiB generated
# text side by side with one `make` at 999K followed by one `evaluate` of the
# same text, and prints the ratio of the medians (target: 3 or less). Needs
# hyperfine (Debian: apt install hyperfine) and a build with the default
# preset.
#
#   bash bench/sweep.sh             # 5 runs of each
#   RUNS=10 bash bench/sweep.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
text=$work/corpus-100.txt
[ -s "$text" ] || "$bin/make_corpus" text "$text" 100
ref=$work/reference.pdb
[ -s "$ref" ] || "$bin/lexicard" new --out "$ref" --name Reference --force >/dev/null

csv=$work/sweep.csv
hyperfine --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n sweep "'$bin/lexicard' --quiet sweep --text '$text'" \
    -n make+evaluate "'$bin/lexicard' --quiet make --text '$text' --ref '$ref' --out '$work/made-999.pdb' --limit 999 && '$bin/lexicard' evaluate '$work/made-999.pdb' '$text'"
awk -F, 'NR > 1 { median[$1] = $4 }
    END {
        printf "\nmedians: sweep %.3f s, make + evaluate at 999K %.3f s\n",
               median["sweep"], median["make+evaluate"]
        printf "sweep / (make + evaluate): %.2f (target 3.00 or less)\n",
               median["sweep"] / median["make+evaluate"]
    }' "$csv"
