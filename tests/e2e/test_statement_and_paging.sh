# Balancing a long account against the statement's ending balance with the real keys:
# F2 and the live difference, paging with PgDn, PgUp, Home and End, and ";" to save.
source "$(dirname "$0")/lib.sh" "$1"

# A deposit of 500.00 and checks 101 to 140 of 10.00 each, head first once loaded (the
# file holds the tail first); the bank has not yet cleared 139 and 140.
{
    for i in $(seq 140 -1 101); do
        printf '%s\r\n%s\r\n%s\r\n' "$i" $((142700 + i - 100)) "-1.0000000000E+01"
    done
    printf 'DEP\r\n142700\r\n 5.0000000000E+02\r\n'
} >"$E2E_WORK/Tavol1.DAT"

# The check number on the pointer's row: the only list row with a character in column 26.
pointer_at() {
    screen_text | sed -nE 's/^[^ ]+ {24}[^ ]+ +([0-9A-Z]+)  [0-9]{2}[A-Z]{3}[0-9]{2} .*/\1/p'
}
wait_pointer() {
    local waited=0
    until [ "$(pointer_at)" = "$1" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "the pointer did not reach $1"
    done
}
esc=$(printf '\033')

start_session
start_program
wait_for "SELECT OPTION"
keys 5
wait_for "F1 to Save/End  ---  Esc to Abort"
wait_pointer DEP
screen_text | sed -n 4p | grep -qE '^[^ ]+ {78}[^ ]+$' || fail "row 4 not blank before F2"

keys F2
wait_for "Statement ending balance: "
keys -l "120"
keys Enter
wait_for "Statement     120.00   Cleared     100.00   Difference      20.00"
screen_text -e | grep -qE -- "Difference ${esc}\\[91m +20\\.00" || fail "difference not in red"

# End and Up reach the two uncleared checks; tagging them brings the difference to zero.
keys End
wait_pointer 140
wait_for "E N D"
keys F9 Up F9
wait_for "Cleared     120.00   Difference       0.00"
screen_text -e | grep -qE -- "Difference ${esc}\\[92m +0\\.00" || fail "zero difference not in green"
screen_text -e | grep -qE -- "${esc}\\[97m +139  " || fail "check 139 not shown as tagged"

# Home shows the first page; PgDn three times walks back to the last entry, and PgUp
# moves 16 up with the pointer on its row.
keys Home
wait_pointer DEP
wait_gone "E N D"
keys NPage
wait_pointer 116
keys NPage
wait_pointer 132
wait_for "E N D"
keys NPage
wait_pointer 140
screen_text -e | grep -qE -- "${esc}\\[97m +140  " || fail "check 140 not redrawn as tagged"
keys PPage
wait_pointer 124
wait_gone "E N D"
keys Down
wait_pointer 125

# A lone ";" would end the tmux command, hence the escape.
keys -l '\;'
wait_for "SELECT OPTION"
tr -d '\r' <"$E2E_WORK/Tavol3.DAT" | sed -n '1p;4p' | paste -sd' ' >"$E2E_ROOT/numbers"
expect_eq "$(cat "$E2E_ROOT/numbers")" "140 139" "uncleared file, tail first"
expect_eq "$(tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | grep -c '^1[0-4][0-9]$')" 38 "checks left cleared"
! grep -q "1\.2000000000E+02" "$E2E_WORK/Tavol1.DAT" "$E2E_WORK/Tavol3.DAT" ||
    fail "the statement balance reached a file"

quit_from_menu
expect_terminal_whole
echo PASS
