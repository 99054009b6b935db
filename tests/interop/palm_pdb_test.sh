#!/usr/bin/env bash
# Files the tool writes, read by Palm::PDB (Debian's libpalm-perl), and a
# reference written by Palm::PDB, used by the tool.
# Usage: palm_pdb_test.sh PATH_TO_LEXICARD
set -u
lexicard=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export SOURCE_DATE_EPOCH=1268611200 TZ=UTC  # 2010-03-15 00:00 UTC: stamp 3351456000
passed=0
failed=0

check() {  # NAME EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
    fi
}

# Palm::PDB gives dates as Unix time: the stamp less 2082844800.
expected_new="name=Fresh dictionary
dates=1268611200 1268611200 1268611200
type=00000000 creator=K418
records=64
1 size=24 attr=00 id=0"
for i in $(seq 2 64); do expected_new+=$'\n'"$i size=14 attr=00 id=0"; done

"$lexicard" new --out fresh.pdb --name "Fresh dictionary" >/dev/null
check "empty dictionary" "$expected_new" "$(perl "$here/describe_pdb.pl" fresh.pdb)"

perl "$here/make_reference.pl" ref.pdb
printf '7   cat\r\n' >w.txt
printf '3   hi there\r\n' >p.txt
"$lexicard" build --ref ref.pdb --out built.pdb --name "Built" --words w.txt --phrases p.txt >/dev/null
# The header's dates, type, creator and count come from the reference as
# Palm::PDB wrote it (its writer stamps the modification date itself).
expected_built="name=Built
$(perl "$here/describe_pdb.pl" ref.pdb | sed -n 2,4p)"
# Attribute bytes and unique IDs as Palm::PDB reads them from the reference.
reference=$(perl "$here/describe_pdb.pl" ref.pdb | tail -64)
for i in $(seq 1 64); do
    size=14
    [ "$i" = 1 ] && size=24
    [ "$i" = 4 ] && size=34  # bucket 'c' holds "at"
    entry=$(sed -n "${i}p" <<<"$reference")
    expected_built+=$'\n'"$i size=$size ${entry#* * }"
done
check "built under a Palm::PDB reference" "$expected_built" "$(perl "$here/describe_pdb.pl" built.pdb)"

"$lexicard" convert --in built.pdb --out built.wde >/dev/null
"$lexicard" convert --to pdb --in built.wde --out back.pdb >/dev/null
described=$(perl "$here/describe_pdb.pl" back.pdb)
# built.pdb beside built.wde lends its name.
check "converted back: name and stamp" "name=Built
dates=1268611200 1268611200 1268611200" "$(head -2 <<<"$described")"
check "converted back: record sizes" "$(perl "$here/describe_pdb.pl" built.pdb | tail -64 | cut -d' ' -f1,2)" \
    "$(tail -64 <<<"$described" | cut -d' ' -f1,2)"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
