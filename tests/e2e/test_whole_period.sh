# A whole period in a real terminal: add, list, print, edit an amount and delete an
# entry, balance with one tag, archive, and list the new account.
source "$(dirname "$0")/lib.sh" "$1"

# Where the report goes, and the archive name: the month before the program's today.
if have_faketime; then
    archive=OCT90.DAT
else
    archive=$(LC_ALL=C date -d "$(date +%Y-%m-15) -1 month" +%b%y | tr '[:lower:]' '[:upper:]').DAT
fi
start_session
type_line "export TAVOLIN_PRINTER='$E2E_ROOT/printer.out'"
start_program
pass_missing_file_notice

# Adding: two checks, a deposit and a service charge, today's date each time.
keys 2
wait_for "To Suspend Entries Type QUIT After Check No."
while IFS='|' read -r number amount; do
    keys -l "$number"
    keys Enter Enter
    keys -l "$amount"
    keys Enter
done <<'TABLE'
101|25.50
102|40
dep|500
sc|3
TABLE
keys -l quit
keys Enter
wait_for "SELECT OPTION"
# The summary bar: beginning balance, deposits, checks, misc charges, end balance.
wait_for "  0.00        500.00      -68.50        -3.00           431.50"

# The listing, codes first in the order typed, then the checks by number.
keys 1
wait_for "TOTAL >>"
screen_text | grep -E '^[^ ]+ +(SC|DEP|101|102) ' | awk '{print $2, $4}' | paste -sd' ' >"$E2E_ROOT/rows"
expect_eq "$(cat "$E2E_ROOT/rows")" "SC -3.00 DEP 500.00 101 -25.50 102 -40.00" "listed rows"
screen_text | grep -q "TOTAL >>     431.50" || fail "listed total"
keys x
wait_for "SELECT OPTION"

# The report: the values line of the totals ends the page with a form feed.
keys 3
wait_for "Make Sure PRINTER is ON LINE"
keys x
wait_for "SELECT OPTION"
printf '      %s      %s   %s      %s         %s\f' "    0.00" "  500.00" "   -68.50" "  -3.00" \
    "  431.50" >"$E2E_ROOT/values"
tail -c "$(wc -c <"$E2E_ROOT/values")" "$E2E_ROOT/printer.out" | cmp -s - "$E2E_ROOT/values" ||
    fail "the report's totals line"
grep -c $'^ \{25\}  101    [0-9A-Z]\{6,7\}     -25.50\r$' "$E2E_ROOT/printer.out" >"$E2E_ROOT/count" || true
expect_eq "$(cat "$E2E_ROOT/count")" 1 "the report's line of check 101"

# Editing: delete the service charge, then change check 102 to 45 (a check goes negative).
keys 4
wait_for "Enter Check Number or RETURN for next entry"
keys -l sc
keys Enter
wait_for '"Del" key to Erase This Check'
keys DC
wait_for "Enter Check Number or RETURN for next entry"
keys -l 102
keys Enter
wait_for '"Esc" key to restore Amount'
keys -l 45
keys Enter
wait_for "SELECT OPTION"
tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | grep -qx SC && fail "the deleted entry is still saved"
tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | grep -qx -- "-4.5000000000E+01" || fail "the edited amount"

# Balancing: the pointer starts on DEP; check 101 below it is tagged as not cleared.
keys 5
wait_for "E N D"
keys Down F9 F1
wait_for "SELECT OPTION"
expect_eq "$(tr -d '\r' <"$E2E_WORK/Tavol3.DAT" | sed -n 1p)" 101 "uncleared file"

# Archiving keeps the balanced account and carries its balance forward.
keys 6
wait_for "Balanced Account Saved on disk as  \"$archive\""
keys x
wait_for "SELECT OPTION"
[ -f "$E2E_WORK/$archive" ] || fail "no archive $archive"
[ -f "$E2E_WORK/Tavol3.DAT" ] && fail "the uncleared file is still there"

# The new account: the carried balance (500 - 45) and the uncleared check.
keys 1
wait_for "TOTAL >>"
screen_text | grep -E '^[^ ]+ +(BAL|101) ' | awk '{print $2, $4}' | paste -sd' ' >"$E2E_ROOT/rows"
expect_eq "$(cat "$E2E_ROOT/rows")" "BAL 455.00 101 -25.50" "the new account's rows"
screen_text | grep -q "TOTAL >>     429.50" || fail "the new account's total"
keys x
wait_for "SELECT OPTION"

keys 7
wait_for "Do you realy want to Quit  Y/N"
keys y
expect_eq "$(exit_code)" 0 "exit code"
expect_terminal_whole
echo PASS
