#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for
# SECONDS (default 60) from its seeds in fuzz/seeds/<target>. What a run
# learns is kept in build-fuzz/corpus/<target>; an input that breaks a target
# is saved in build-fuzz/findings/ and fails the script.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(pdb wde lists scan bucket counts evaluate make archive)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build-fuzz/findings build-fuzz/logs
failed=0
summary=""
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    log=build-fuzz/logs/$target.log
    mkdir -p "$corpus"
    echo "== fuzz_$target for ${seconds}s"
    if ! build-fuzz/bin/fuzz_"$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/findings/"$target"- \
        "$corpus" fuzz/seeds/"$target" >"$log" 2>&1; then
        failed=1
        echo "fuzz_$target found a problem; its log:"
        tail -40 "$log"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    summary+=$(printf '%-14s %12s executions  coverage %s edges\n' "fuzz_$target" "${runs:-?}" "${cov:-?}")
    summary+=$'\n'
done
echo "== summary"
printf '%s' "$summary"
exit $failed
