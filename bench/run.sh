#!/usr/bin/env bash
# Runs every benchmark program and the idle measurement of the real program, and prints
# the figures as one table beside their goals.
set -euo pipefail
build=${1:-build/bench}
here=$(cd "$(dirname "$0")" && pwd)
rows=$(mktemp)
trap 'rm -f "$rows" "$rows.json"' EXIT
status=0

for program in "$build"/bench/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    echo "running $(basename "$program") ..." >&2
    # The JSON form: the CSV one cannot take counters that only some runs have.
    "$program" --benchmark_format=json >"$rows.json" 2>/dev/null || status=1
    awk -v prog="$(basename "$program")" '
    function scaled(value, unit,    ns) {
        ns = value * (unit == "us" ? 1e3 : unit == "ms" ? 1e6 : unit == "s" ? 1e9 : 1)
        if (ns < 1e3) return sprintf("%.1f ns", ns)
        if (ns < 1e6) return sprintf("%.1f us", ns / 1e3)
        if (ns < 1e9) return sprintf("%.1f ms", ns / 1e6)
        return sprintf("%.2f s", ns / 1e9)
    }
    function rate(value, what) {
        if (value >= 1e9) return sprintf("%.1f G%s/s", value / 1e9, what)
        if (value >= 1e6) return sprintf("%.1f M%s/s", value / 1e6, what)
        if (value >= 1e3) return sprintf("%.1f k%s/s", value / 1e3, what)
        return sprintf("%.0f %s/s", value, what)
    }
    BEGIN {
        split("family_index per_family_instance_index run_name run_type repetitions " \
              "repetition_index threads iterations cpu_time aggregate_name aggregate_unit " \
              "error_occurred error_message name real_time time_unit items_per_second " \
              "bytes_per_second label", known, " ")
        for (k in known) skip[known[k]] = 1
    }
    /"benchmarks": \[/ { inside = 1; next }
    !inside { next }
    /^    {/ { name = ""; real = ""; unit = ""; items = ""; bytes = ""; label = ""; counters = ""; next }
    /^      "/ {
        line = $0
        sub(/^      "/, "", line)
        key = line; sub(/".*$/, "", key)
        value = line; sub(/^[^:]*: */, "", value); sub(/,$/, "", value); gsub(/"/, "", value)
        if (key == "name") name = value
        else if (key == "real_time") real = value
        else if (key == "time_unit") unit = value
        else if (key == "items_per_second") items = value
        else if (key == "bytes_per_second") bytes = value
        else if (key == "label") label = value
        else if (!(key in skip)) counters = counters sprintf(", %s %g", key, value)
        next
    }
    /^    }/ && name != "" {
        figure = scaled(real + 0, unit)
        if (items != "") figure = figure ", " rate(items + 0, "items")
        else if (bytes != "") figure = figure ", " rate(bytes + 0, "B")
        printf "%s: %s\t%s%s\t%s\n", prog, name, figure, counters, (label != "" ? label : "-")
    }' "$rows.json" >>"$rows"
done

echo "running the steps end to end through a pty ..." >&2
"$build/bench/steps_through_pty" "$build/tavolin" 1000 1000000 >>"$rows" || status=1

echo "running the export of a long account ..." >&2
"$build/bench/export_steps" "$build/tavolin" 1000000 >>"$rows" || status=1

echo "running the idle measurement ..." >&2
bash "$here/idle.sh" "$build/tavolin" >>"$rows" || status=1

{
    printf 'Measure\tFigure\tGoal\n'
    cat "$rows"
} | awk -F'\t' '
    { for (i = 1; i <= 3; i++) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } }
    END {
        format = "%-" width[1] "s  %-" width[2] "s  %s\n"
        rule = ""
        for (i = 0; i < width[1] + width[2] + width[3] + 4; i++) rule = rule "-"
        for (r = 1; r <= NR; r++) {
            printf format, cell[r, 1], cell[r, 2], cell[r, 3]
            if (r == 1) print rule
        }
    }'
exit $status
