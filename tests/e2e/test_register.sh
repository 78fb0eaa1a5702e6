# The register through the real keyboard: started with --register, an entry added with
# its text typed as it is (Caps Lock is off there), a deposit after it, the entry found
# again with / from the deposit's row, and Esc saves the account and its texts; the
# menu's 8 brings it back with the text in place.
source "$(dirname "$0")/lib.sh" "$1"

# Waits until the register's current row, the one drawn black on white, holds the text.
wait_for_current_row() {
    local text=$1 waited=0
    until screen_text -e | grep -F $'\e[47m' | grep -qF -- "$text"; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] ||
            fail "'$text' is not the current row: $(screen_text -e | grep -F $'\e[47m' | cat -v)"
    done
}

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
# A deposit on the new row below it; it sorts above the check and is the current row.
keys Down Enter Enter
keys -l DEP
keys Enter
keys -l Paycheck
keys Enter
keys -l 100
keys Enter
wait_for_current_row "DEP   Paycheck"
keys -l "/hardware"
keys Enter
wait_for_current_row "101   Acme Hardware"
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
