#!/usr/bin/env bash
# The manual page as man shows it: every example command of EXAMPLES on a
# line of its own, not run together with the next into a paragraph.
# Usage: man_examples.sh SOURCE_DIR
set -u
manual=$1/docs/man/lexicard.1
rendered=$(MANWIDTH=200 man -l "$manual" 2>/dev/null | sed 's/^ *//; s/ *$//')
[ -n "$rendered" ] || { echo "man -l rendered nothing"; exit 1; }
examples=$(sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$manual" | grep -E '^(lexicard |[a-z]+ .*\| lexicard )' |
    sed 's/\\-/-/g')
[ -n "$examples" ] || { echo "no examples found"; exit 1; }
missing=0
count=0
while IFS= read -r example; do
    count=$((count + 1))
    grep -qxF -- "$example" <<<"$rendered" || { echo "not on a line of its own: $example"; missing=1; }
done <<<"$examples"
[ "$missing" = 0 ] && echo "$count examples, each on its own line"
exit "$missing"
