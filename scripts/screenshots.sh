#!/usr/bin/env bash
# Takes the pictures in docs/screenshots under Xvfb (and the web page's in
# headless Chromium), the dictionary window's
# on a dictionary scanned from the licence texts every Debian system has.
# Needs a build with the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lexicard=build/bin/lexicard
cat /usr/share/common-licenses/* samples/sample.txt >"$work/text.txt"
"$lexicard" --quiet new --out "$work/start.pdb"
"$lexicard" --quiet scan --text "$work/text.txt" --words "$work/words.txt" --min 2 --max 30
"$lexicard" --quiet build --words "$work/words.txt" --phrases samples/phrases.txt \
    --ref "$work/start.pdb" --out "$work/Licences.pdb" --name Licences --limit 200
# The make dialog's chart on the corpus of bench/quality.sh, once it has
# been made there.
corpus=${WORK:-/tmp/lexicard-bench}/quality/corpus.txt
[ -s "$corpus" ] && export LEXICARD_CHART_TEXT=$corpus
xvfb-run -a build/bin/lexicard-screenshots docs/screenshots "$work/Licences.pdb" samples/sample.txt
# The web page's, in headless Chromium: needs the web preset built and
# tests/web's node modules (cd tests/web && npm ci).
if [ -s build-web/web/lexicard.wasm ] && [ -d tests/web/node_modules ]; then
    (cd tests/web && node screenshots.mjs "$PWD/../../build-web/web" "$PWD/../../build/bin" "$PWD/../.." \
        "$PWD/../../docs/screenshots")
fi
