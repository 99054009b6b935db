#!/usr/bin/env bash
# The heavy jobs on a text with the vocabulary of real large corpora: 100
# MiB drawn with Zipf frequencies from Debian's English, German and French
# word lists (over 800,000 distinct words; apt install wamerican-huge
# wngerman wfrench), and its 1 GiB version. Side by side in one hyperfine
# run, medians:
#   - make --limit 100 against LC_ALL=C wc -w (target 0.6 or less);
#   - sweep of the 12 default limits against one make at 999K followed by
#     one evaluate (target 2 or less);
#   - scan --max 50 against wc -w (target 0.5 or less);
# then make on the 1 GiB text against wc -w (target 1.0 or less) and its
# peak memory (target 256 MiB or less). Checks that every output is the
# same with --threads 1 as with the default. With OLD=DIR (a bin folder of
# an earlier build), times that build against this one's --threads 1 in
# pairs, one after the other, and prints the median of the ratios.
#
#   bash bench/vocabulary.sh                  # 5 runs of each
#   RUNS=10 MEGABYTES_LARGE=0 bash bench/vocabulary.sh
#   OLD=/tmp/old/bin PAIRS=9 bash bench/vocabulary.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
text=$work/vocabulary-100.txt
[ -s "$text" ] || "$bin/make_corpus" vocabulary "$text" 100
ref=$work/reference.pdb
[ -s "$ref" ] || "$bin/lexicard" new --out "$ref" --name Reference --force >/dev/null
lx="'$bin/lexicard' --quiet"

# The outputs, with the default threads and with one.
for threads in "" 1; do
    suffix=${threads:+-t$threads}
    option=${threads:+--threads $threads}
    "$bin/lexicard" --quiet make --text "$text" --ref "$ref" --out "$work/v-made$suffix.pdb" \
        --limit 100 --save-counts "$work/v-counts$suffix.txt" $option
    "$bin/lexicard" --quiet scan --text "$text" --words "$work/v-words$suffix.txt" --max 50 $option
    "$bin/lexicard" --quiet sweep --text "$text" --json $option >"$work/v-sweep$suffix.json"
done
for out in made.pdb counts.txt words.txt sweep.json; do
    cmp "$work/v-${out%.*}.${out##*.}" "$work/v-${out%.*}-t1.${out##*.}" ||
        { echo "$out differs between the default threads and --threads 1" >&2; exit 1; }
done
echo "outputs the same with --threads 1: made.pdb, counts, word list, sweep points"
echo "distinct words counted: $(wc -l <"$work/v-counts.txt")"

csv=$work/vocabulary.csv
hyperfine --warmup 1 --runs "$runs" --export-csv "$csv" \
    -n wc "LC_ALL=C wc -w '$text'" \
    -n make "$lx make --text '$text' --ref '$ref' --out '$work/v-made.pdb' --limit 100" \
    -n scan "$lx scan --text '$text' --words '$work/v-words.txt' --max 50" \
    -n sweep "$lx sweep --text '$text'" \
    -n make+evaluate "$lx make --text '$text' --ref '$ref' --out '$work/v-made-999.pdb' --limit 999 && '$bin/lexicard' evaluate '$work/v-made-999.pdb' '$text'"
awk -F, 'NR > 1 { median[$1] = $4 }
    END {
        printf "\nmedians: wc -w %.3f s, make %.3f s, scan %.3f s, sweep %.3f s, make + evaluate at 999K %.3f s\n",
               median["wc"], median["make"], median["scan"], median["sweep"], median["make+evaluate"]
        printf "make --limit 100 / wc -w:   %.2f (target 0.60 or less)\n", median["make"] / median["wc"]
        printf "scan --max 50 / wc -w:      %.2f (target 0.50 or less)\n", median["scan"] / median["wc"]
        printf "sweep / (make + evaluate):  %.2f (target 2.00 or less)\n",
               median["sweep"] / median["make+evaluate"]
    }' "$csv"

large=${MEGABYTES_LARGE:-1024}
if [ "$large" -gt 0 ]; then
    big=$work/vocabulary-$large.txt
    [ -s "$big" ] || "$bin/make_corpus" vocabulary "$big" "$large"
    csv=$work/vocabulary-large.csv
    hyperfine --warmup 1 --runs "${RUNS_LARGE:-3}" --export-csv "$csv" \
        -n wc "LC_ALL=C wc -w '$big'" \
        -n make "$lx make --text '$big' --ref '$ref' --out '$work/v-made-large.pdb' --limit 100"
    peak=$(/usr/bin/time -f %M "$bin/lexicard" --quiet make --text "$big" --ref "$ref" \
        --out "$work/v-made-large.pdb" --limit 100 2>&1 >/dev/null | tail -1)
    awk -F, -v peak="$peak" -v mb="$large" 'NR > 1 { median[$1] = $4 }
        END {
            printf "\n%s MiB: make %.3f s, wc -w %.3f s\n", mb, median["make"], median["wc"]
            printf "make --limit 100 / wc -w:   %.2f (target 1.00 or less)\n", median["make"] / median["wc"]
            printf "peak memory of make:        %.1f MiB (target 256 or less)\n", peak / 1024
        }' "$csv"
fi

# --threads 1 against the build before, in pairs: each pair runs both, one
# right after the other, so that the machine's drift touches both alike.
if [ -n "${OLD:-}" ]; then
    pairs=${PAIRS:-7}
    for job in make scan; do
        ratios=()
        for ((i = 0; i < pairs; i++)); do
            case $job in
            make) args=(make --text "$text" --ref "$ref" --out "$work/v-pair.pdb" --limit 100) ;;
            scan) args=(scan --text "$text" --words "$work/v-pair.txt" --max 50) ;;
            esac
            old=$( { /usr/bin/time -f %e "$OLD/lexicard" --quiet "${args[@]}" >/dev/null; } 2>&1 | tail -1)
            new=$( { /usr/bin/time -f %e "$bin/lexicard" --quiet "${args[@]}" --threads 1 >/dev/null; } 2>&1 | tail -1)
            ratios+=("$(echo "$new / $old" | bc -l)")
        done
        printf '%s\n' "${ratios[@]}" | sort -n | awk -v job="$job" -v n="$pairs" \
            '{ r[NR] = $1 } END { printf "%s --threads 1 / the build before, median of %d pairs: %.2f (range %.2f to %.2f)\n", job, n, r[int((n + 1) / 2)], r[1], r[n] }'
    done
fi
