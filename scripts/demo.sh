#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main jobs on the bundled
# sample: a fresh dictionary, a scan of samples/sample.txt into a word list,
# a dictionary built from that list and samples/phrases.txt, exported back
# to lists, and converted to a .wde database file and back.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default

lexicard="$root/build/bin/lexicard"
out="$root/build/demo"
rm -rf "$out"
mkdir -p "$out"
cd "$out"

step() { printf '\n$ lexicard %s\n' "$*"; "$lexicard" "$@"; }

step new --out LexicardDB.pdb --name "Sample dictionary"
step scan --text "$root/samples/sample.txt" --words word.txt --min 2 --max 30
echo "word.txt, the most frequent words:"
sort -rn word.txt | head -5
step build --words word.txt --phrases "$root/samples/phrases.txt" --ref LexicardDB.pdb \
    --out Sample.pdb --name "Lighthouse" --limit 10 --pruned-words pruned-words.txt
step make --text "$root/samples/sample.txt" --phrases "$root/samples/phrases.txt" \
    --ref LexicardDB.pdb --out Made.pdb --name "Made to measure" --limit 10
step check Sample.pdb
step predict Sample.pdb th --count 5
# The text the dictionary was scanned from flatters it; a text held out tells more.
step evaluate Sample.pdb "$root/samples/sample.txt"
step info Sample.pdb
step export --pdb Sample.pdb --words exported-words.txt --phrases exported-phrases.txt
echo "exported-phrases.txt:"
cat exported-phrases.txt
step convert --to wde --in Sample.pdb --out Sample.wde
step convert --to pdb --in Sample.wde --out Sample-back.pdb
if cmp -s <(tail -c +79 Sample.pdb) <(tail -c +79 Sample-back.pdb); then
    echo "Sample-back.pdb holds the same records as Sample.pdb."
fi
echo
echo "Files written in $out:"
ls -l
