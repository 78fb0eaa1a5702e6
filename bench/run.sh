#!/usr/bin/env bash
# Runs every benchmark program built in the given directory.
set -euo pipefail
dir="${1:-build/bench}"
status=0
for program in "$dir"/bench/bench_*; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" || status=1
done
exit $status
