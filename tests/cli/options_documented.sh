#!/usr/bin/env bash
# Every command and option lexicard takes is in its manual page and in its
# bash completion.
# Usage: options_documented.sh PATH_TO_LEXICARD SOURCE_DIR
set -u
lexicard=$1
manual=$2/docs/man/lexicard.1
completion=$2/res/lexicard.bash
missing=0
options_of() { "$lexicard" "$@" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u; }
commands=$("$lexicard" --help | awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}')
[ -n "$commands" ] || { echo "no commands found in --help"; exit 1; }
for command in $commands; do
    for file in "$manual" "$completion"; do
        grep -qw -- "$command" "$file" || { echo "$command missing from $file"; missing=1; }
    done
    for option in $(options_of "$command") $(options_of); do
        # The manual page escapes its hyphens.
        grep -qF -- "${option//-/\\-}" "$manual" || { echo "$command $option missing from the manual"; missing=1; }
        grep -qF -- "$option" "$completion" || { echo "$command $option missing from the completion"; missing=1; }
    done
done
[ "$missing" = 0 ] && echo "every command and option documented"
