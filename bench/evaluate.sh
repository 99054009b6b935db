#!/usr/bin/env bash
# Times `lexicard evaluate` of a dictionary built at 999K on the 100 MiB
# generated text side by side with `LC_ALL=C wc -w` of the same text, prints
# the ratio of the medians, and the evaluation's peak memory. The dictionary
# is the text scanned and built as a maintainer would: `scan`, then `build
# --limit 999`. Needs hyperfine (Debian: apt install hyperfine) and a build
# with the default preset.
#
#   bash bench/evaluate.sh         # 5 runs of each
#   RUNS=10 bash bench/evaluate.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
megabytes=${MEGABYTES:-100}
text=$work/corpus-$megabytes.txt
[ -s "$text" ] || "$bin/make_corpus" text "$text" "$megabytes"
evaluate_dictionary "$text"
"$bin/lexicard" info "$dictionary" | grep -E '^(Words|Total size):'
"$bin/lexicard" evaluate "$dictionary" "$text"

csv=$work/evaluate.csv
hyperfine --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n evaluate "'$bin/lexicard' evaluate '$dictionary' '$text'" \
    -n wc "LC_ALL=C wc -w '$text'"

peak=$(/usr/bin/time -f %M "$bin/lexicard" evaluate "$dictionary" "$text" 2>&1 >/dev/null | tail -1)
awk -F, -v peak="$peak" 'NR > 1 { median[$1] = $4 }
    END {
        printf "\nmedians: evaluate %.3f s, wc -w %.3f s\n", median["evaluate"], median["wc"]
        printf "evaluate / wc -w:    %.2f (target 1.00 or less)\n", median["evaluate"] / median["wc"]
        printf "peak memory:         %.1f MiB (target 64 or less)\n", peak / 1024
    }' "$csv"
