#!/usr/bin/env bash
# Times `lexicard scan` of a 100 MiB text side by side with `LC_ALL=C wc -w`
# and with the shell pipeline `tr | sort | uniq -c` on the same file, and
# prints the ratios of the medians. Needs hyperfine (Debian: apt install
# hyperfine) and a build with the default preset.
#
#   bash bench/scan.sh             # 5 runs of each
#   RUNS=10 bash bench/scan.sh
#   WORK=/var/tmp/lexicard bash bench/scan.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
megabytes=${MEGABYTES:-100}
text=$work/corpus-$megabytes.txt
[ -s "$text" ] || "$bin/make_corpus" text "$text" "$megabytes"

csv=$work/scan.csv
hyperfine --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n scan "'$bin/lexicard' scan --text '$text' --words '$work/words.txt' --min 2 --max 50" \
    -n wc "LC_ALL=C wc -w '$text'" \
    -n pipeline "LC_ALL=C tr -cs A-Za-z '\n' < '$text' | LC_ALL=C sort | uniq -c > '$work/pipeline.txt'"

awk -F, 'NR > 1 { median[$1] = $4 }
    END {
        printf "\nmedians: scan %.3f s, wc -w %.3f s, pipeline %.3f s\n",
               median["scan"], median["wc"], median["pipeline"]
        printf "scan / wc -w:        %.2f (target 1.00 or less)\n", median["scan"] / median["wc"]
        printf "pipeline / scan:     %.1f (target 10 or more)\n", median["pipeline"] / median["scan"]
    }' "$csv"
