# Entries typed through the real keyboard, saved and totalled; then balancing with the
# arrow and function keys splits the account into the cleared and the uncleared file.
source "$(dirname "$0")/lib.sh" "$1"

start_session
start_program
pass_missing_file_notice

keys 2
wait_for "To Suspend Entries Type QUIT After Check No."
# Typed ahead, as a user may: Check No. (corrected with Backspace where a key name
# follows), the date (Enter takes today) and the amount; lower case comes in as capitals.
while IFS='|' read -r typed correction amount; do
    keys -l "$typed"
    [ -z "$correction" ] || keys "$correction"
    keys Enter Enter
    keys -l "$amount"
    keys Enter
done <<'TABLE'
dep||100
1029|BSpace|20
1019|BSpace|12.50
TABLE
keys -l quit
keys Enter
wait_for "SELECT OPTION"
wait_for "67.50"
tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | sed -n '1p;4p;7p' | paste -sd' ' >"$E2E_ROOT/numbers"
expect_eq "$(cat "$E2E_ROOT/numbers")" "102 101 DEP" "check numbers saved, sorted, last first"
if have_faketime; then
    expect_eq "$(tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | sed -n 2p)" 142753 "today's day number"
fi

# Down to check 101, F9 tags it as not cleared, F1 saves.
keys 5
wait_for "E N D"
keys Down
keys F9
keys F1
wait_for "SELECT OPTION"
expect_eq "$(tr -d '\r' <"$E2E_WORK/Tavol3.DAT" | sed -n 1p)" 101 "uncleared file"
tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | sed -n '1p;4p' | paste -sd' ' >"$E2E_ROOT/numbers"
expect_eq "$(cat "$E2E_ROOT/numbers")" "102 DEP" "cleared entries"

if have_utf8; then
    # Typed characters reach the program as code page 437 bytes: É is 144; a character
    # that has no such byte (the euro sign) is dropped.
    keys 2
    wait_for "To Suspend Entries Type QUIT After Check No."
    keys -l "É7"
    keys Enter Enter Enter
    keys -l "€8"
    keys Enter Enter Enter
    keys -l QUIT
    keys Enter
    wait_for "SELECT OPTION"
    tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | grep -qx "$(printf '\2207')" || fail "É not saved as byte 144"
    tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | grep -qx 8 || fail "the euro sign not dropped"
fi

quit_from_menu
expect_terminal_whole
echo PASS
