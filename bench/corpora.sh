#!/usr/bin/env bash
# Times `lexicard scan` of corpora as they come: the 100 MiB generated text
# gzip-compressed against `zcat FILE | LC_ALL=C wc -w`, and the same text as
# a folder of 1,000 files against the single file, all side by side in one
# hyperfine run; prints the ratios of the medians and checks that every
# form gives the single file's word list.
#
#   bash bench/corpora.sh             # 5 runs of each
#   RUNS=10 bash bench/corpora.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
megabytes=${MEGABYTES:-100}
text=$work/corpus-$megabytes.txt
[ -s "$text" ] || "$bin/make_corpus" text "$text" "$megabytes"
gz=$text.gz
[ -s "$gz" ] && [ "$gz" -nt "$text" ] || gzip -c "$text" >"$gz"
folder=$work/corpus-$megabytes-folder
if [ ! -d "$folder" ] || [ "$folder" -ot "$text" ]; then
    rm -rf "$folder"
    mkdir -p "$folder"
    # Cut at line ends: the line break put between two files joins nothing.
    (cd "$folder" && split -n l/1000 -a 4 -d "$text" part-)
fi

scan="'$bin/lexicard' --quiet scan --min 2 --max 50"
csv=$work/corpora.csv
hyperfine --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n gz "$scan --text '$gz' --words '$work/words-gz.txt'" \
    -n zcat "zcat '$gz' | LC_ALL=C wc -w" \
    -n folder "$scan --text '$folder' --words '$work/words-folder.txt'" \
    -n file "$scan --text '$text' --words '$work/words-file.txt'"

for form in gz folder; do
    cmp "$work/words-$form.txt" "$work/words-file.txt" ||
        { echo "the $form scan's word list differs from the file's" >&2; exit 1; }
done
awk -F, 'NR > 1 { median[$1] = $4 }
    END {
        printf "\nmedians: scan of .gz %.3f s, zcat | wc -w %.3f s, scan of folder %.3f s, scan of file %.3f s\n",
               median["gz"], median["zcat"], median["folder"], median["file"]
        printf "scan .gz / zcat | wc -w: %.2f (target 1.30 or less)\n", median["gz"] / median["zcat"]
        printf "folder / file:           %.2f (target 1.20 or less)\n", median["folder"] / median["file"]
    }' "$csv"
