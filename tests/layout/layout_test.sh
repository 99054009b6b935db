#!/usr/bin/env bash
# The folders keep their layers: the core (everything outside platform/ and
# the front ends) reaches the machine only through platform/, includes only
# folders at or below its own, and builds alone with nothing found beyond
# the compiler.
# Usage: layout_test.sh SOURCE_DIR [BUILD_DIR_FOR_A_SCRATCH_CONFIGURE]
set -u
src=$1
scratch=${2:-}
cd "$src" || exit 2
broken=0
fail() {
    echo "$1"
    broken=1
}

# Lowest first: a core folder may include its own headers and those of the
# folders before it.
core=(engine pdb dictionary text make app app/jobs app/inspect app/document)
rank_of() {
    local i
    for i in "${!core[@]}"; do
        [ "${core[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}
# app/outcome.h is app's own; app/jobs/x.h is app/jobs's.
layer_of() {
    case "$1" in
        app/*/*) echo "${1%/*}" ;;
        *) echo "${1%%/*}" ;;
    esac
}
front_ends='^app/(cli|gui|web)/'

core_files=$(git ls-files -- engine pdb dictionary text make app | grep -E '\.(cc|h)$' |
    grep -vE "$front_ends")
[ -n "$core_files" ] || fail "no core sources found under $src"

for file in $core_files; do
    # The machine's own interfaces, libarchive and threads are the platform's.
    grep -nE '^#include <(archive\.h|archive_entry\.h|thread|unistd\.h|dirent\.h|fcntl\.h|sys/[^>]*)>' "$file" |
        while IFS= read -r hit; do echo "$file:$hit: belongs in platform/"; done | grep . && broken=1
    grep -nE 'std::filesystem|std::fopen|\bfopen\(|::stat\(|::lstat\(|::fstat\(|mkdtemp|::opendir' "$file" |
        while IFS= read -r hit; do echo "$file:$hit: the core reaches files through FileSystem"; done |
        grep . && broken=1

    folder=$(layer_of "$file")
    own=$(rank_of "$folder")
    while IFS= read -r included; do
        target=$(layer_of "$included")
        case "$included" in
            platform/*) fail "$file includes $included: the core never includes the platform" ;;
            app/cli/* | app/gui/* | app/web/*) fail "$file includes $included: the core never includes a front end" ;;
        esac
        rank=$(rank_of "$target")
        [ "$rank" -lt 0 ] && continue  # a header beside it, or a third party's
        [ "$rank" -gt "$own" ] && fail "$file includes $included, a layer above $folder/"
    done < <(grep -oE '^#include "[^"]+"' "$file" | sed 's/#include "//; s/"$//')
done

# Only the platform and what is built beside the core look for libraries.
while IFS= read -r hit; do
    case "$hit" in
        platform/* | app/cli/* | app/gui/* | app/web/* | tests/* | bench/* | fuzz/*) ;;
        *) fail "$hit: the core finds no library" ;;
    esac
done < <(git grep -nE 'find_package\((LibArchive|Threads)' -- '*CMakeLists.txt' '*.cmake')

# The core configured alone finds neither libarchive nor threads.
if [ -n "$scratch" ]; then
    rm -rf "$scratch"
    if cmake -S "$src" -B "$scratch" -DLEXICARD_CORE_ONLY=ON >"$scratch.log" 2>&1; then
        grep -qiE '^(LibArchive|Threads|CMAKE_HAVE_LIBC_PTHREAD|CMAKE_THREAD)' "$scratch/CMakeCache.txt" &&
            fail "configuring the core alone looked for libarchive or threads"
        grep -q 'lexicard_core' "$scratch/build.ninja" "$scratch/Makefile" 2>/dev/null ||
            fail "configuring the core alone made no lexicard_core target"
    else
        cat "$scratch.log"
        fail "the core alone does not configure"
    fi
    rm -rf "$scratch" "$scratch.log"
fi

[ "$broken" = 0 ] && echo "the core keeps its layers"
exit "$broken"
