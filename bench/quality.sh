#!/usr/bin/env bash
# How many keystrokes the dictionaries save on real prose they have not
# seen. A corpus of English from Debian packages (fortunes, the Debian
# reference and project documents, the Perl manuals) is split into a
# training part and a held-out part (every tenth block of 40 lines); the
# training part makes dictionaries at 10, 20, 50, 100, 200 and 500K four
# ways, and `lexicard evaluate` types the held-out part with each:
#   scan + build     the classic jobs: `scan`, then `build --limit K`
#   most frequent    `make --most-frequent`: exact counts, the most frequent
#                    words that fit
#   make             `make`: the words that save the most for their bytes
#   unpruned         every word counted, no limit of size (bench/unpruned.cc:
#                    what `evaluate` would give on such a dictionary)
# Needs a build with the default preset; installs the corpus's packages
# when missing (as root, or with sudo).
#
#   bash bench/quality.sh             # WORK=/tmp/lexicard-bench by default
#   OFFERS=5 LIMITS="10 100" bash bench/quality.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BIN:-$root/build/bin}
work=${WORK:-/tmp/lexicard-bench}/quality
offers=${OFFERS:-5}
limits=${LIMITS:-10 20 50 100 200 500}
lexicard="$bin/lexicard"
for tool in lexicard unpruned; do
    [ -x "$bin/$tool" ] || { echo "$bin/$tool is missing: build with the default preset" >&2; exit 2; }
done
mkdir -p "$work"

bash "$root/scripts/install-deps.sh" fortunes doc-debian debian-reference-en perl-doc bc

corpus=$work/corpus.txt
if [ ! -s "$corpus" ]; then
    {
        # Fortunes: the text files, not their indexes or links.
        find /usr/share/games/fortunes -maxdepth 1 -type f ! -name '*.dat' -print0 |
            sort -z | xargs -0 cat | grep -v '^%$'
        for f in /usr/share/doc/debian/*.txt.gz /usr/share/doc/debian/debian-manifesto.gz; do
            zcat "$f"
        done
        cat /usr/share/doc/debian/FAQ/*.txt 2>/dev/null || true
        # The reference's HTML, tags and entities taken out.
        for f in /usr/share/debian-reference/*.en.html; do
            sed -e 's/<[^>]*>/ /g' -e 's/&[a-z]*;/ /g' "$f"
        done
        # The Perl manuals, not the change logs; POD commands dropped.
        find /usr/share/perl/*/pod -name '*.pod' ! -name '*delta.pod' -print0 | sort -z |
            xargs -0 cat | grep -v '^=' | sed -e 's/[A-Z]<\([^<>]*\)>/\1/g'
    } >"$corpus"
fi
awk -v train="$work/train.txt" -v held="$work/held.txt" \
    '{ if (int((NR - 1) / 40) % 10 == 9) print > held; else print > train }' "$corpus"
printf 'corpus: %s bytes; training %s bytes, held out %s bytes (every tenth block of 40 lines)\n' \
    "$(stat -c %s "$corpus")" "$(stat -c %s "$work/train.txt")" "$(stat -c %s "$work/held.txt")"

cd "$work"
"$lexicard" --quiet new --out ref.pdb --force
"$lexicard" --quiet scan --text train.txt --words scanned.txt --min 2 --max 50 --encoding utf-8
savings() {  # the held-out savings of a dictionary, in per cent
    "$lexicard" evaluate "$1" held.txt --count "$offers" --encoding utf-8 --json |
        sed -e 's/.*"savings": \([0-9.e-]*\).*/\1/' | awk '{ printf "%.1f", $1 * 100 }'
}
made() {  # make at a limit, with extra options
    local limit=$1 out=$2
    shift 2
    "$lexicard" --quiet make --text train.txt --ref ref.pdb --out "$out" --limit "$limit" \
        --encoding utf-8 "$@"
}
unpruned=$("$bin/unpruned" train.txt held.txt "$offers" utf-8 | awk '{ printf "%.1f", $NF * 100 }')
table=$work/quality.txt
printf '%-6s %12s %14s %8s %10s %14s %14s\n' limit "scan+build" "most frequent" make unpruned \
    "make/classic" "make/unpruned" | tee "$table"
for limit in $limits; do
    "$lexicard" --quiet build --words scanned.txt --phrases "" --ref ref.pdb \
        --out "classic-$limit.pdb" --limit "$limit" --encoding utf-8
    made "$limit" "frequent-$limit.pdb" --most-frequent
    made "$limit" "make-$limit.pdb"
    classic=$(savings "classic-$limit.pdb")
    frequent=$(savings "frequent-$limit.pdb")
    make=$(savings "make-$limit.pdb")
    printf '%-6s %11s%% %13s%% %7s%% %9s%% %13.2fx %13.0f%%\n' "${limit}K" "$classic" "$frequent" \
        "$make" "$unpruned" "$(echo "$make / $classic" | bc -l)" \
        "$(echo "100 * $make / $unpruned" | bc -l)" | tee -a "$table"
done
echo
echo "goals: make/classic 3x or more at 10K; make/unpruned 80% or more at 100K, 97% at 500K;"
echo "make never below most frequent"
