# The register through the real keyboard: started with --register, an entry added with
# its text typed as it is (Caps Lock is off there), found again with /, and Esc saves the
# account and its texts; the menu's 8 brings it back with the text in place.
source "$(dirname "$0")/lib.sh" "$1"

start_session
start_program --register
# No account yet: the start's notice, then the register, empty.
wait_for "File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu"
keys x
wait_for "R E G I S T E R"
wait_for "(a new entry: Enter)"
# The new row: Enter keeps today's date; the number, the text and the amount.
keys Enter Enter
keys -l 101
keys Enter
keys -l "Acme Hardware"
keys Enter
keys -l 25.50
keys Enter
wait_for "Acme Hardware"
keys -l "/hardware"
keys Enter
keys Escape
wait_for "SELECT OPTION"
wait_for "-25.50"
expect_eq "$(tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | sed -n 1p)" 101 "the entry saved"
grep -q " 1 Acme Hardware$" "$E2E_WORK/Tavol1.TXT" || fail "the text not saved beside it"
[ ! -e "$E2E_WORK/Tavol.TYP" ] || fail "the typed record left behind"

keys 8
wait_for "Acme Hardware"
keys Escape
wait_for "SELECT OPTION"
quit_from_menu
expect_terminal_whole
echo PASS
