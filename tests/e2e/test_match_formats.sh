# One small account against a month's statement in every format the reader knows: the
# same rows from each, and where the file gives its ending balance a difference of 0.00.
set -euo pipefail

bin=$(realpath "$1")
files=$(cd "$(dirname "$0")/../statement" && pwd)
account=$(mktemp -d "${TMPDIR:-/tmp}/tavolin-formats.XXXXXX")
trap 'rm -rf "$account"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# February 2024 as the register has it: the payroll typed a day early, the checks on the
# day they were written, and check 103 that the bank has not seen yet.
while read -r number day amount; do
    printf '%s\r\n%s\r\n%s\r\n' "$number" "$day" "$amount"
done >"$account/Tavol1.DAT" <<'ENTRIES'
BAL 154893 1.0000000000E+03
DEP 154894 1.5000000000E+03
101 154896 -1.2550000000E+02
102 154900 -6.0000000000E+01
TELR 154907 -1.0000000000E+02
DEP 154912 2.5025000000E+02
103 154920 -4.2000000000E+01
SC 154922 -5.0000000000E+00
ENTRIES

# Every column but the bank's text, which each format words its own way.
expected='status,number,date,amount,statement_date,statement_number,statement_amount
cleared,DEP,2024-02-01,1500.00,2024-02-02,,1500.00
cleared,101,2024-02-03,-125.50,2024-02-05,101,-125.50
cleared,102,2024-02-07,-60.00,2024-02-09,102,-60.00
cleared,TELR,2024-02-14,-100.00,2024-02-14,,-100.00
cleared,DEP,2024-02-19,250.25,2024-02-20,,250.25
cleared,SC,2024-02-29,-5.00,2024-02-29,,-5.00
outstanding,103,2024-02-27,-42.00,,,'
balanced="statement 2459.75  cleared 2459.75  difference 0.00"
unknown="statement balance unknown"

while read -r file first; do
    status=0
    "$bin" -C "$account" --match="$files/$file" >"$account/out" 2>"$account/err" || status=$?
    [ "$status" = 0 ] || fail "$file: exit code $status: $(cat "$account/err")"
    diff -u <(echo "$expected") <(cut -d, -f1-7 "$account/out") || fail "$file: the rows differ"
    want=$balanced
    [ "$first" = unknown ] && want=$unknown
    [ "$(head -1 "$account/err")" = "$want" ] || fail "$file: '$(head -1 "$account/err")'"
done <<'TABLE'
ofx1_checking.ofx balanced
ofx2_checking.ofx balanced
qfx_checking.qfx balanced
ofx_savings_checking.ofx balanced
qif_checking.qif unknown
csv_signed.csv balanced
csv_debit_credit.csv balanced
csv_summary.csv balanced
csv_no_header.csv unknown
csv_semicolon.csv balanced
csv_marks.csv balanced
csv_pending.csv balanced
camt053_checking.xml balanced
mt940_checking.sta balanced
csv_german.csv balanced
csv_dutch.csv balanced
csv_french.csv unknown
csv_neobank.csv balanced
TABLE
grep -qx "2 pending rows skipped" <("$bin" -C "$account" --match="$files/csv_pending.csv" 2>&1 >/dev/null) ||
    fail "the pending rows are not counted"
echo PASS
