#!/usr/bin/env bash
# Times `lexicard scan` of the large-vocabulary text with its worker reading
# and cutting ahead, and on one core (taskset: the scan then works inline),
# side by side with `LC_ALL=C wc -w`; checks that both word lists are the
# same, and prints the ratios of the medians. Needs hyperfine, taskset and a
# build with the default preset. Figures mean little on a busy machine: the
# worker needs a core of its own.
#
#   bash bench/scan_threads.sh
#   RUNS=10 bash bench/scan_threads.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
text=$work/vocabulary-100.txt
[ -s "$text" ] || "$bin/make_corpus" vocabulary "$text" 100
command -v taskset >/dev/null || { echo "taskset is missing (util-linux)" >&2; exit 2; }

scan() {
    echo "$1 '$bin/lexicard' --quiet scan --text '$text' --words '$work/words-$2.txt' --max 50"
}
csv=$work/scan_threads.csv
hyperfine --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n ahead "$(scan "" ahead)" -n inline "$(scan "taskset -c 0" inline)" \
    -n wc "LC_ALL=C wc -w '$text'"
cmp "$work/words-ahead.txt" "$work/words-inline.txt"

awk -F, 'NR > 1 { median[$1] = $4 }
    END {
        printf "\nmedians: ahead %.3f s, inline %.3f s, wc -w %.3f s\n",
               median["ahead"], median["inline"], median["wc"]
        printf "ahead / wc -w:    %.2f (target 0.50 or less)\n", median["ahead"] / median["wc"]
        printf "ahead / inline:   %.2f\n", median["ahead"] / median["inline"]
    }' "$csv"
