#!/usr/bin/env bash
# Runs every command of two builds of lexicard on the same inputs, in the
# same folder one after the other, and compares what each printed, its exit
# status and every file it left: a change meant to keep behaviour (a move, a
# split, a new seam) must show no difference at all.
# Usage: bench/differential.sh OLD_LEXICARD NEW_LEXICARD [BENCH_BUILD_BIN]
#   BENCH_BUILD_BIN: a folder holding make_corpus, for a larger generated
#   text beside the samples (skipped when absent).
set -uo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
corpus_bin=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/lexicard-differential.XXXXXX)
[ -n "${DIFF_KEEP:-}" ] && echo "outputs kept in $work" || trap 'rm -rf "$work"' EXIT
inputs="$work/inputs"
mkdir -p "$inputs"
export SOURCE_DATE_EPOCH=1765000000 LC_ALL=C.UTF-8

# Inputs: the samples, a UTF-8 text, a count file, a folder with a link and
# a binary file, packed texts, a damaged dictionary, a generated corpus.
cp "$root/samples/sample.txt" "$root/samples/phrases.txt" "$inputs/"
printf 'Größe über Straße, schöne Grüße aus Köln.\nÄrger über Öl.\n' >"$inputs/utf8.txt"
printf '120 the\n45 lighthouse\nkeeper 30\n7 über\n' >"$inputs/counts.txt"
mkdir -p "$inputs/folder/sub"
cp "$root/samples/sample.txt" "$inputs/folder/a.txt"
ln -s a.txt "$inputs/folder/b.txt"
printf 'binary\0file' >"$inputs/folder/sub/blob.dat"
printf 'more words in a sub folder\n' >"$inputs/folder/sub/c.txt"
gzip -c "$root/samples/sample.txt" >"$inputs/sample.txt.gz"
tar -C "$inputs/folder" -cf "$inputs/folder.tar" a.txt sub
printf 'not a dictionary at all\n' >"$inputs/junk.pdb"
if [ -n "$corpus_bin" ] && [ -x "$corpus_bin/make_corpus" ]; then
    "$corpus_bin/make_corpus" text "$inputs/corpus.txt" 3 >/dev/null || rm -f "$inputs/corpus.txt"
fi
[ -s "$inputs/corpus.txt" ] || cat "$inputs"/sample.txt "$inputs"/sample.txt >"$inputs/corpus.txt"

# One scenario per line: the commands run in a fresh copy of the inputs.
# "L" stands for the lexicard under test.
scenarios=$(cat <<'EOF'
L new --out LexicardDB.pdb --name "Sample dictionary"
L new --out LexicardDB.pdb; L new --out LexicardDB.pdb
L new --out LexicardDB.pdb; L new --out LexicardDB.pdb --force --name Again
L scan --text sample.txt --words word.txt --min 2 --max 30
L scan --text utf8.txt --words word.txt
L scan --text utf8.txt --words word.txt --encoding utf-8
L scan --text folder --words word.txt
L scan --text sample.txt.gz --text folder.tar --words word.txt
L scan --text missing.txt --words word.txt
L scan --text sample.txt --words sample.txt
L scan --text sample.txt --min 9 --max 3
L new --out LexicardDB.pdb; L scan --text sample.txt --words word.txt; L build --words word.txt --phrases phrases.txt --ref LexicardDB.pdb --out Sample.pdb --name Lighthouse --limit 10 --pruned-words pw.txt --pruned-phrases pp.txt
L new --out LexicardDB.pdb; L scan --text sample.txt --words word.txt; L build --words word.txt --phrases phrases.txt --limit 999
L new --out LexicardDB.pdb; L build --words wrods.txt --phrases ""
L new --out LexicardDB.pdb; L build --words phrases.txt --phrases "" --out phrases.txt
L new --out LexicardDB.pdb; L make --text sample.txt --phrases phrases.txt --out Made.pdb --name Made --limit 10 --kept-words kept.txt --dropped-words dropped.txt --save-counts counts-out.txt
L new --out LexicardDB.pdb; L make --text corpus.txt --counts counts.txt --out Made.pdb --limit 60
L new --out LexicardDB.pdb; L make --text corpus.txt --out Made.pdb --limit 30 --most-frequent
L new --out LexicardDB.pdb; L make --text utf8.txt --text folder --out Made.pdb --limit 10 --encoding auto
L new --out LexicardDB.pdb; L make --text nothing.txt --out Made.pdb
L new --out LexicardDB.pdb; L make --text sample.txt --out LexicardDB.pdb
L new --out LexicardDB.pdb; L make --text sample.txt --out Made.pdb --limit 10; L export --pdb Made.pdb --words w.txt --phrases p.txt
L new --out LexicardDB.pdb; L make --text sample.txt --phrases phrases.txt --out Made.pdb --limit 10; L convert --to wde --in Made.pdb --out Made.wde; L convert --to pdb --in Made.wde --out Back.pdb
L new --out LexicardDB.pdb; L convert --in LexicardDB.pdb --out LexicardDB.pdb
L convert --to pdb --in missing.wde --out x.pdb
L new --out LexicardDB.pdb; L make --text sample.txt --out Made.pdb --limit 10; L info Made.pdb; L info Made.pdb --json; L check Made.pdb; L predict Made.pdb th --count 5; L predict Made.pdb "" --phrases
L new --out LexicardDB.pdb; L make --text sample.txt --out A.pdb --limit 10; L make --text corpus.txt --out B.pdb --limit 20; L diff A.pdb B.pdb
L check junk.pdb; L info junk.pdb; L info missing.pdb
L new --out LexicardDB.pdb; L make --text sample.txt --out Made.pdb --limit 10; L evaluate Made.pdb corpus.txt; L evaluate Made.pdb utf8.txt --json
L new --out LexicardDB.pdb; L sweep --text corpus.txt --limits 10,20 --csv sweep.csv
L new --out LexicardDB.pdb; L sweep --text corpus.txt --held-out sample.txt --limits 10
L new --out LexicardDB.pdb; L edit LexicardDB.pdb --add lighthouse=300 --add keeper --set keeper=12 --phrase --add "good night"; L export --pdb LexicardDB.pdb --words w.txt --phrases p.txt
L new --out LexicardDB.pdb; L edit LexicardDB.pdb --remove nothing
L biuld; L build --wrods x; L -q scan --text sample.txt --words quiet.txt; L scan -q --text sample.txt --words quiet2.txt
L --help; L make --help; L --version
EOF
)

run_all() {  # LEXICARD OUTFOLDER
    local lexicard=$1 out=$2 n=0 line
    mkdir -p "$out"
    while IFS= read -r line; do
        n=$((n + 1))
        rm -rf "$work/run"
        cp -a "$inputs" "$work/run"
        (
            cd "$work/run" || exit 2
            L() { "$lexicard" "$@"; echo "exit $?"; }
            eval "$line"
        ) >"$out/$n.out" 2>"$out/$n.err" </dev/null
        # Every file left, by content.
        (cd "$work/run" && find . -type f -print0 | sort -z |
            xargs -0 -r sha256sum) >"$out/$n.files"
    done <<<"$scenarios"
}

run_all "$old" "$work/old"
run_all "$new" "$work/new"
if diff -r "$work/old" "$work/new" >"$work/differences"; then
    echo "no difference in $(wc -l <<<"$scenarios") scenarios ($(cat "$work"/new/*.files | wc -l) files compared)"
else
    cat "$work/differences"
    echo "the two builds differ"
    exit 1
fi
