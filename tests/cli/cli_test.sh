#!/usr/bin/env bash
# Real runs of the lexicard binary: exit codes and message lines.
# Usage: cli_test.sh PATH_TO_LEXICARD
set -u
lexicard=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export SOURCE_DATE_EPOCH=1268611200 TZ=UTC
passed=0
failed=0

# expect NAME CODE STDOUT STDERR -- COMMAND...: exact exit code and output
expect() {
    local name=$1 code=$2 out=$3 err=$4
    shift 5
    "$@" >stdout.txt 2>stderr.txt
    local got=$?
    local problems=""
    [ "$got" = "$code" ] || problems+=" exit $got, wanted $code;"
    [ "$out" = "*" ] || [ "$(cat stdout.txt)" = "$out" ] || problems+=" stdout: $(cat stdout.txt);"
    [ "$err" = "*" ] || [ "$(cat stderr.txt)" = "$err" ] || problems+=" stderr: $(cat stderr.txt);"
    if [ -z "$problems" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name:$problems"
    fi
}

# check NAME CONDITION...: one more check of what was written
check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL $name"
    fi
}

printf 'The fox and the dog. The fox runs!\n' >text.txt
printf '3   see you\r\n5   how are you\r\n' >phrase.txt

expect version 0 "lexicard 0.1.0" "" -- "$lexicard" --version
expect help 0 "*" "" -- "$lexicard" --help
expect no-subcommand 2 "" "*" -- "$lexicard"
expect bad-direction 2 "" "*" -- "$lexicard" convert --to doc
expect unknown-option 2 "" "*" -- "$lexicard" scan --nope
expect mistyped-option 2 "" "Error: The following arguments were not expected: 50 --limti
Unknown option --limti; did you mean --limit?
lexicard build --help lists the options." -- "$lexicard" build --limti 50
expect new 0 "Success: Output database created successfully!" "" -- "$lexicard" new
expect new-again 1 "" "Error: Output database file already exists - not replaced!" -- "$lexicard" new
expect new-force 0 "Success: Output database created successfully!" "" -- "$lexicard" new --force
expect scan-min 1 "" "Error: Minimum word length can not be less than 2!" -- "$lexicard" scan --text text.txt --min 1
expect scan 0 "Word list saved: 8 words scaned in input file.  Word list saved." "" -- \
    "$lexicard" scan --text text.txt
expect build-limit 1 "" "Error: Database size limit must be between 10K and 999K!" -- "$lexicard" build --limit 5 --force
# --ref and --out both default to LexicardDB.pdb: replacing it must be meant.
cp LexicardDB.pdb before.pdb
expect build-over-ref 1 "" "Error: Cannot write output database file LexicardDB.pdb: it is the same file as reference database file LexicardDB.pdb - nothing written! (replacing the reference was not confirmed; on the command line, --force confirms it)" -- \
    "$lexicard" build --name "Mine" --limit 10
check build-over-ref-kept cmp -s before.pdb LexicardDB.pdb
expect build-typo 1 "" "Error: Cannot open word list file! (wrods.txt: there is no such file)" -- \
    "$lexicard" build --words wrods.txt --phrases "" --force
check build-typo-kept cmp -s before.pdb LexicardDB.pdb
expect build 0 "Lexicard database saved: Lexicard database file created successfully!
Lexicard database saved: Pruning removed 0 words and 1 phrase: it removes at least one entry, even when the lists fit within 10K." "" -- \
    "$lexicard" build --name "Mine" --limit 10 --force
expect export-silent 0 "" "" -- "$lexicard" export --words "" --phrases ""
expect export 0 "Word list saved: Word list file created successfully!
Phrase list saved: Phrase list file created successfully!" "" -- "$lexicard" export --words w.txt --phrases p.txt
expect export-missing 1 "" "Error: Cannot open database file - check file name and type (missing.pdb: there is no such file)" -- \
    "$lexicard" export --pdb missing.pdb
expect to-wde 0 "Success: Output database created successfully!" "" -- "$lexicard" convert
expect to-wde-exists 1 "" "Error: Cannot create output database file - check file name and type! (LexicardDB.wde: it already exists, and a .wde file is never replaced)" -- \
    "$lexicard" convert
expect to-pdb 0 "Success: Output database created successfully!" "" -- \
    "$lexicard" convert --to pdb --in LexicardDB.wde --out back.pdb

expect check 0 "OK" "" -- "$lexicard" check LexicardDB.wde
expect check-missing 2 "" "Error: Cannot open missing.pdb: there is no such file" -- "$lexicard" check missing.pdb
expect predict 0 "$(printf '3\tthe')" "" -- "$lexicard" predict LexicardDB.pdb T
expect predict-phrases 0 "$(printf '5\thow are you')" "" -- "$lexicard" predict back.pdb Ho --phrases
expect diff-same 0 "words: 0 removed, 0 added, 0 changed
phrases: 0 removed, 0 added, 0 changed" "" -- "$lexicard" diff LexicardDB.pdb LexicardDB.wde
expect diff-trouble 2 "" "*" -- "$lexicard" diff LexicardDB.pdb missing.pdb
expect info-usage 2 "" "*" -- "$lexicard" info
printf 'fox 3\n2\tdog\n' >counts.txt
expect make 0 "Dictionary made: 5 of 5 words counted kept in 1,196 bytes; they save an estimated 50.9% of the keystrokes of the input." \
    "Warning: text.txt is named more than once: it is read once" -- \
    "$lexicard" make --text text.txt --text text.txt --counts counts.txt --phrases phrase.txt \
    --out Made.pdb --limit 10 --name Made
expect make-check 0 "OK" "" -- "$lexicard" check Made.pdb
expect make-nothing 1 "" "Error: Name at least one text or count file to count words in!" -- \
    "$lexicard" make --out Nothing.pdb
check make-wrote-nothing [ ! -e Nothing.pdb ]
# What cannot be a dictionary or a text is refused at once, with the reason.
mkfifo fifo.pdb
mkdir folder.txt
expect info-device 2 "" "Error: Cannot open /dev/zero: it is not a regular file" -- "$lexicard" info /dev/zero
expect info-fifo 2 "" "Error: Cannot open fifo.pdb: it is not a regular file" -- "$lexicard" info fifo.pdb
expect export-device 1 "" "Error: Cannot open database file - check file name and type (/dev/zero: it is not a regular file)" -- \
    "$lexicard" export --pdb /dev/zero
expect make-folder 1 "" "Error: Cannot read folder.txt: there are no files in it - no dictionary made!" -- \
    "$lexicard" make --text folder.txt --out Nothing.pdb
expect scan-device 1 "" "Error: Cannot open text file /dev/zero: it is a device, not a file - word list not saved" -- \
    "$lexicard" scan --text /dev/zero --words zero-w.txt
cp text.txt notes.txt
expect scan-typo 1 "" "Error: Cannot open text file typo.txt: there is no such file - word list not saved" -- \
    "$lexicard" scan --text typo.txt --words notes.txt
expect scan-over-text 1 "" "Error: Cannot write word list file notes.txt: it is the same file as text file notes.txt - nothing written!" -- \
    "$lexicard" scan --text notes.txt --words notes.txt
check scan-kept-text cmp -s text.txt notes.txt
ln -s notes.txt notes.csv
expect sweep-over-text 1 "" "Error: Cannot write CSV file notes.csv: it is the same file as text file notes.txt - nothing written!" -- \
    "$lexicard" sweep --text notes.txt --limits 10 --csv notes.csv
check sweep-kept-text cmp -s text.txt notes.txt
# Files a folder of texts brings in are inputs too, named or not.
mkdir ff
cp text.txt ff/a.txt
cp text.txt ff/b.txt
expect make-into-text-folder 1 "" "Error: Cannot write output database file ff/a.txt: it is the same file as text file ff/a.txt - nothing written!" -- \
    "$lexicard" make --text ff --out ff/a.txt --limit 10
expect make-counts-into-text-folder 1 "" "Error: Cannot write count file to save ff/b.txt: it is the same file as text file ff/b.txt - nothing written!" -- \
    "$lexicard" make --text notes.txt --text ff --out ff.pdb --save-counts ff/b.txt
expect scan-into-text-folder 1 "" "Error: Cannot write word list file ff/b.txt: it is the same file as text file ff/b.txt - nothing written!" -- \
    "$lexicard" scan --text ff --words ff/b.txt
expect sweep-into-text-folder 1 "" "Error: Cannot write CSV file ff/a.txt: it is the same file as text file ff/a.txt - nothing written!" -- \
    "$lexicard" sweep --text ff --limits 10 --csv ff/a.txt
check text-folder-kept cmp -s text.txt ff/a.txt
check text-folder-kept-b cmp -s text.txt ff/b.txt
check text-folder-nothing-made [ ! -e ff.pdb ]
# Two outputs on one file: the later would replace the earlier.
expect export-lists-twice 1 "" "Error: Cannot write phrase list file both.txt: it is also the word list file both.txt - nothing written!" -- \
    "$lexicard" export --words both.txt --phrases both.txt
check export-lists-twice-wrote-nothing [ ! -e both.txt ]
mkdir onlybin
printf 'idx\0\0\1' >onlybin/e.dat
cp notes.txt kept-words.txt
expect scan-nothing-but-binary 1 "" "Warning: onlybin/e.dat is not text (a NUL byte in its first 512 bytes): passed over
Error: Cannot read text file onlybin: it holds no text: every file in it was passed over - word list not saved" -- \
    "$lexicard" scan --text onlybin --words kept-words.txt
check scan-nothing-but-binary-kept cmp -s notes.txt kept-words.txt
expect evaluate 0 "Words:              8
Keystrokes without: 33
Keystrokes with:    16
Savings:            51.5%
Picked from offers: 8
Unknown words:      0
Offers shown:       5
Read as:            Windows-1252" "" -- "$lexicard" evaluate LexicardDB.wde text.txt
expect evaluate-json 0 '{"words": 8, "keystrokesWithout": 33, "keystrokesWith": 16, "savings": 0.5151515151515151, "offered": 8, "unknown": 0, "count": 1, "encodings": {"utf-8": 0, "cp1252": 1}}' "" -- \
    "$lexicard" evaluate LexicardDB.pdb text.txt --count 1 --json
expect evaluate-no-text 2 "" "Error: Cannot open text file missing.txt: there is no such file" -- "$lexicard" evaluate LexicardDB.pdb missing.txt
expect threads-before-command 2 "" "Error: --threads goes after the command: lexicard make --threads 2" -- \
    "$lexicard" --threads 2 make --text text.txt
expect evaluate-count-0 2 "" 'Error: --count: "0" is not a number of entries of 1 or more
lexicard evaluate --help lists the options.' -- "$lexicard" evaluate LexicardDB.pdb text.txt --count 0
expect sweep-count-word 2 "" 'Error: --count: "five" is not a number of entries of 1 or more
lexicard sweep --help lists the options.' -- "$lexicard" sweep --text text.txt --count five
expect info 0 "*" "" -- "$lexicard" info back.pdb --json
grep -q '"name": "Mine", "type": "....", "creator": "K418"' stdout.txt ||
    { failed=$((failed + 1)); echo "FAIL info: $(head -c 200 stdout.txt)"; }

# What was written; the converted-back file differs only in its header,
# and keeps the name of the .pdb beside the .wde.
if [ "$(cat w.txt)" = "$(printf '1       and\r\n1       dog\r\n2       fox\r\n1       runs\r\n3       the\r')" ] &&
    [ "$(cat p.txt)" = "$(printf '5       how are you\r')" ] &&
    cmp -s <(tail -c +33 back.pdb) <(tail -c +33 LexicardDB.pdb) &&
    [ "$(head -c 4 LexicardDB.pdb)" = "Mine" ] && [ "$(head -c 5 back.pdb | tr -d '\0')" = "Mine" ]; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
    echo "FAIL outputs: w.txt, p.txt or the converted .pdb differ"
fi


# UTF-8: the word with a letter Windows-1252 lacks is skipped and counted.
printf 'Caf\xc3\xa9 \xc4\x86evapi caf\xc3\xa9 na\xc3\xafve\n' >utf8.txt
expect bad-encoding 2 "" "*" -- "$lexicard" scan --encoding latin1
expect scan-utf8 0 "Word list saved: 3 words scaned in input file.  Word list saved.
Word list saved: 1 word skipped: it holds a character Windows-1252 lacks, or bytes that are not UTF-8." "" -- \
    "$lexicard" scan --text utf8.txt --words utf8-w.txt --encoding utf-8
check utf8-list [ "$(cat utf8-w.txt)" = "$(printf '2       caf\xc3\xa9\r\n1       na\xc3\xafve\r')" ]
expect build-utf8 0 "Lexicard database saved: Lexicard database file created successfully!
Lexicard database saved: Pruning removed no entry: the lists fit within 999K." "" -- \
    "$lexicard" build --words utf8-w.txt --phrases "" --out utf8.pdb --encoding utf-8
expect export-utf8 0 "Word list saved: Word list file created successfully!" "" -- \
    "$lexicard" export --pdb utf8.pdb --words utf8-back.txt --phrases "" --encoding utf-8
check utf8-round-trip cmp -s utf8-w.txt utf8-back.txt
# The classic jobs read Windows-1252 unless told, and say when a text looks
# like UTF-8; evaluate, make and sweep tell each file's encoding by default.
expect scan-no-auto 2 "" "*" -- "$lexicard" scan --text utf8.txt --encoding auto
expect scan-utf8-warned 0 "Word list saved: 5 words scaned in input file.  Word list saved." \
    "Warning: utf8.txt looks like UTF-8, but was read as Windows-1252; choose UTF-8 as its encoding (--encoding utf-8)" -- \
    "$lexicard" scan --text utf8.txt --words utf8-classic.txt
expect evaluate-told 0 "*" "" -- "$lexicard" evaluate utf8.pdb utf8.txt
check evaluate-told-utf8 grep -qx 'Read as:            UTF-8' stdout.txt
expect quiet 0 "" "" -- "$lexicard" --quiet export --pdb utf8.pdb --words q.txt --phrases ""
expect quiet-after 0 "" "" -- "$lexicard" export --pdb utf8.pdb --words q.txt --phrases "" -q
expect unknown-command 2 "" 'Error: unknown command "biuld"; did you mean "build"?' -- "$lexicard" biuld --limit 10
expect unknown-after-option 2 "" 'Error: unknown command "evalute"; did you mean "evaluate"?' -- "$lexicard" -q evalute x
expect unknown-far 2 "" 'Error: unknown command "frobnicate"; lexicard --help lists the commands' -- "$lexicard" frobnicate
for threads in 0 65 abc; do
    expect "threads-$threads" 2 "" "Error: --threads: \"$threads\" is not a number of threads from 1 to 64
lexicard scan --help lists the options." -- "$lexicard" scan --text utf8.txt --words t.txt --threads "$threads"
done
# A length that is no number would be read as 0 and misreported.
expect scan-min-word 2 "" 'Error: --min: "abc" is not a number of letters
lexicard scan --help lists the options.' -- "$lexicard" scan --text utf8.txt --words t.txt --min abc
expect make-max-suffix 2 "" 'Error: --max: "3x" is not a number of letters
lexicard make --help lists the options.' -- "$lexicard" make --text utf8.txt --max 3x
expect scan-min-1 1 "" "Error: Minimum word length can not be less than 2!" -- \
    "$lexicard" scan --text utf8.txt --words t.txt --min 1
expect threads-1 0 "*" "" -- "$lexicard" scan --text utf8.txt --words t1.txt --encoding utf-8 --threads 1
expect threads-3 0 "*" "" -- "$lexicard" scan --text utf8.txt --words t3.txt --encoding utf-8 --threads 3
check threads-same-list cmp -s t1.txt t3.txt

# A few entries fixed in place, in order; one failing step writes nothing.
cp utf8.pdb edit.pdb
expect edit 0 "Dictionary edited: 4 changes saved to edit.pdb." "" -- \
    "$lexicard" edit edit.pdb --add lantern=9 --set "café=4" --add keeper --remove lantern
expect edit-set 0 "$(printf '4\tcaf\xc3\xa9')" "" -- "$lexicard" predict edit.pdb c
expect edit-added 0 "$(printf '1\tkeeper')" "" -- "$lexicard" predict edit.pdb k
expect edit-removed 0 "" "" -- "$lexicard" predict edit.pdb l
cp edit.pdb edit-before.pdb
expect edit-fails 1 "" 'Error: edit.pdb, --remove nothing: "nothing" could not be removed - nothing written!' -- \
    "$lexicard" edit edit.pdb --add other=2 --remove nothing
check edit-fails-kept cmp -s edit.pdb edit-before.pdb
expect edit-quiet 0 "" "" -- "$lexicard" edit edit.pdb --add quiet=2 -q
expect edit-bad-word 1 "" 'Error: edit.pdb, --add x1=2: A word is letters and apostrophes, and does not begin with an apostrophe - nothing written!' -- \
    "$lexicard" edit edit.pdb --add x1=2
expect edit-phrase 0 "Dictionary edited: 1 change saved to edit.pdb." "" -- \
    "$lexicard" edit edit.pdb --phrase --add "see you soon=7"
expect edit-phrase-shown 0 "$(printf '7\tsee you soon')" "" -- "$lexicard" predict edit.pdb s --phrases
expect edit-bad-frequency 2 "" 'Error: "x=0": the frequency must be between 1 and 32767' -- \
    "$lexicard" edit edit.pdb --set x=0
expect edit-missing 2 "" "Error: Cannot open none.pdb: there is no such file" -- "$lexicard" edit none.pdb --add x

# Corpora as people keep them: compressed, in a folder, in an archive, piped.
mkdir -p corpus/sub
printf 'The fox and the dog.' >corpus/a.txt
printf ' The fox runs!\n' >corpus/sub/b.txt
printf 'The fox and the dog.\n The fox runs!\n' >joined.txt
"$lexicard" scan --text joined.txt --words joined-w.txt >/dev/null
gzip -c joined.txt >joined.gz
tar -czf corpus.tgz -C corpus a.txt sub/b.txt
for form in "corpus" "joined.gz" "corpus.tgz" "corpus/a.txt --text corpus/sub/b.txt"; do
    # shellcheck disable=SC2086 # the form is words on purpose
    expect "scan $form" 0 "Word list saved: 8 words scaned in input file.  Word list saved." "" -- \
        "$lexicard" scan --text $form --words form-w.txt
    check "scan $form wrote the joined text's list" cmp -s form-w.txt joined-w.txt
done
expect scan-piped 0 "Word list saved: 8 words scaned in input file.  Word list saved." "" -- \
    bash -c "gzip -c joined.txt | '$lexicard' scan --text - --words piped-w.txt"
check scan-piped-list cmp -s piped-w.txt joined-w.txt
head -c -12 joined.gz >cut.gz
expect scan-cut 1 "" "Error: Cannot read text file cut.gz: it is damaged or cut short (truncated gzip input) - word list not saved" -- \
    "$lexicard" scan --text cut.gz --words cut-w.txt
mkdir empty
expect make-empty 1 "" "Error: Cannot read empty: there are no files in it - no dictionary made!" -- \
    "$lexicard" make --text corpus --text empty --out Empty.pdb
check cut-and-empty-wrote-nothing [ ! -e cut-w.txt ] && [ ! -e Empty.pdb ]
expect evaluate-archive 0 "*" "" -- "$lexicard" evaluate LexicardDB.pdb corpus.tgz
expect sweep-stdin-twice 2 "" "Error: Cannot open standard input: it is named more than once, and can be read once" -- \
    "$lexicard" sweep --text - --held-out - --limits 10

# Names a header cannot hold as given are refused, and nothing is written.
long=$(printf 'n%.0s' $(seq 32))
expect new-name-long 1 "" "Error: Database name \"$long\" is longer than 31 bytes in Windows-1252 (it takes 32) - nothing written!" -- \
    "$lexicard" new --out Long.pdb --name "$long"
expect new-name-foreign 1 "" "Error: Database name \"$(printf '\xc4\x86evapi')\" holds \"$(printf '\xc4\x86')\", which Windows-1252 lacks - nothing written!" -- \
    "$lexicard" new --out Long.pdb --name "$(printf '\xc4\x86evapi')"
expect new-name-empty 1 "" "Error: A database needs a name - nothing written!" -- \
    "$lexicard" new --out Long.pdb --name ""
check new-names-wrote-nothing [ ! -e Long.pdb ]
expect build-name-long 1 "" "Error: Database name \"$long\" is longer than 31 bytes in Windows-1252 (it takes 32) - nothing written!" -- \
    "$lexicard" build --phrases "" --out Long.pdb --name "$long"
expect convert-named 0 "Success: Output database created successfully!" "" -- \
    "$lexicard" convert --to pdb --in LexicardDB.wde --out named.pdb --name "$(printf 'Caf\xc3\xa9')"
check convert-named-name cmp -s <(head -c 5 named.pdb) <(printf 'Caf\xe9\0')

# A damaged dictionary is not exported unless forced: the header record's
# total size (at the first record's offset + 4) made wrong.
cp LexicardDB.pdb damaged.pdb
first=$(od -An -tu1 -j78 -N4 damaged.pdb | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
printf '\x7f' | dd of=damaged.pdb bs=1 seek=$((first + 6)) conv=notrunc status=none
finding=$("$lexicard" check damaged.pdb | head -n 1)
expect export-damaged 1 "" "Error: Database file is damaged - lists not saved! (damaged.pdb: $finding)" -- \
    "$lexicard" export --pdb damaged.pdb --words dw.txt --phrases dp.txt
check export-damaged-wrote-nothing bash -c '[ ! -e dw.txt ] && [ ! -e dp.txt ]'
expect export-damaged-forced 0 "*" "" -- "$lexicard" export --pdb damaged.pdb --words dw.txt --phrases dp.txt --force
check export-damaged-forced-wrote [ -e dw.txt ]

# A text named that is plainly not text stops make; scan warns and reads it.
printf 'GIF89a\1\0\1\0\0 the cat' >image.gif
expect make-not-text 1 "" "Error: Cannot read image.gif: it is not text (a NUL byte in its first 512 bytes) - no dictionary made!" -- \
    "$lexicard" make --text image.gif --out NotText.pdb
check make-not-text-wrote-nothing [ ! -e NotText.pdb ]
expect scan-not-text 0 "Word list saved: 3 words scaned in input file.  Word list saved." \
    "Warning: image.gif is not text (a NUL byte in its first 512 bytes): read all the same" -- \
    "$lexicard" scan --text image.gif --words image-w.txt

# Under a terminal the progress bar is drawn on standard error and erased
# before the outcome line; --quiet draws nothing. Redirected, as in every
# run above, nothing but messages appears.
yes "the quick brown fox jumps over the lazy dog" | head -c 3000000 >long.txt
script -qec "\"$lexicard\" scan --text long.txt --words long-w.txt" pty.log </dev/null >/dev/null
check bar-drawn grep -aq 'Scanning text file *\[#*-*\] *[0-9]*%' pty.log
check bar-named grep -aq '%  long.txt' pty.log
# The last bar may be drawn after the file is done, without its name.
check bar-erased grep -aqP '%(  long.txt)? *\r {60,}\rWord list saved: ' pty.log
script -qec "\"$lexicard\" --quiet scan --text long.txt --words long-w.txt" quiet.log </dev/null >/dev/null
check quiet-no-bar bash -c '! grep -aq "Scanning\|Word list saved" quiet.log'

# A place that cannot be written is told before the long work, with why.
# Root is refused nothing: where the tests run as root, these run as nobody.
mkdir locked
if [ "$(id -u)" = 0 ]; then
    chmod 755 "$work"
    chmod a+r text.txt LexicardDB.pdb
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    chmod 555 locked
    as_user=()
fi
# The text is missing: a sweep run first would say so instead.
expect sweep-csv-unwritable 1 "" "Error: Cannot write locked/points.csv: permission denied" -- \
    "${as_user[@]}" "$lexicard" sweep --text missing.txt --limits 10 --csv locked/points.csv
expect make-unwritable 1 "" "Error: Cannot open kept word list file - kept word list not saved (locked/kept.txt: permission denied; none of the job's files was written)" -- \
    "${as_user[@]}" "$lexicard" make --text text.txt --ref LexicardDB.pdb --out Made2.pdb \
    --kept-words locked/kept.txt --save-counts counts2.txt
check make-unwritable-no-pdb [ ! -e Made2.pdb ]
check make-unwritable-no-counts [ ! -e counts2.txt ]
chmod 755 locked

# SIGTERM (or Ctrl-C) while make waits for its text: the old files stay and
# the hidden ones made beside them are removed.
printf 'old kept\r\n' >int-kept.txt
cp LexicardDB.pdb int.pdb
cp int.pdb int-old.pdb
mkfifo int.fifo
"$lexicard" make --text int.fifo --ref LexicardDB.pdb --out int.pdb --kept-words int-kept.txt \
    --save-counts int-counts.txt >/dev/null 2>&1 &
pid=$!
# The hidden files are made before the text is opened, which waits for a writer.
for _ in $(seq 200); do
    hidden=$(find . -maxdepth 1 -name '.lexicard-*' | wc -l)
    [ "$hidden" -ge 3 ] && break
    sleep 0.05
done
check interrupt-hidden-made [ "$hidden" -ge 3 ]
kill -TERM "$pid"
wait "$pid"
check interrupt-exit [ $? = 143 ]
check interrupt-no-hidden [ -z "$(find . -maxdepth 1 -name '.lexicard-*')" ]
check interrupt-kept-old cmp -s int.pdb int-old.pdb
check interrupt-list-old [ "$(cat int-kept.txt)" = $'old kept\r' ]
check interrupt-no-counts [ ! -e int-counts.txt ]

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
