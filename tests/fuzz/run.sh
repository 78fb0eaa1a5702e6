#!/usr/bin/env bash
# Runs every fuzz target for a while on a working copy of its seed corpus, stops at the
# first crash or sanitizer report, and prints a line per target.
# Usage: run.sh BUILD_DIR SECONDS
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)
work=$build/corpus-work
artifacts=$build/artifacts
mkdir -p "$work" "$artifacts"

found=0
for program in "$build"/tests/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    name=$(basename "$program")
    name=${name#fuzz_}
    corpus=$work/$name
    mkdir -p "$corpus"
    # A corpus grown by earlier runs is kept; the seeds are put back in case it lost any.
    cp -n "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    log=$build/fuzz_$name.log
    status=0
    # A single input running past the timeout counts as a hang, and so as a failure.
    "$program" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" "$corpus" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    files=$(find "$corpus" -type f | wc -l)
    bytes=$(find "$corpus" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    printf 'fuzz %-16s %4s s  %10s runs  corpus %5d files, %8d bytes' \
        "$name" "${took:-?}" "${runs:-?}" "$files" "$bytes"
    if [ "$status" -ne 0 ]; then
        printf '  FAILED (exit %d)\n' "$status"
        echo "---- last lines of $log:"
        tail -n 40 "$log"
        for kept in "$artifacts/$name"-*; do
            [ -f "$kept" ] && echo "input kept: $kept (replay: $program $kept)"
        done
        found=1
        break
    fi
    printf '  ok\n'
done
exit "$found"
