# The account in another directory: -C and TAVOLIN_DIR take the full screen there, what
# is typed lands there and the export finds it; a directory that is not there is refused
# before the terminal is taken.
source "$(dirname "$0")/lib.sh" "$1"

account="$E2E_ROOT/my account"
empty="$E2E_ROOT/empty"
mkdir -p "$account" "$empty"
# DEP of 500 on 3 November 1990, check 101 of 25.50 on the 4th.
printf 'DEP\r\n142751\r\n 5.0000000000E+02\r\n101\r\n142752\r\n-2.5500000000E+01\r\n' \
    >"$account/Tavol1.DAT"

start_session
start_program "-C '$account'"
wait_for "SELECT OPTION"
wait_for "474.50"
keys 2
wait_for "To Suspend Entries Type QUIT After Check No."
keys -l 102
keys Enter Enter
keys -l 4.50
keys Enter
keys -l QUIT
keys Enter
wait_for "470.00"
quit_from_menu "exit code with -C"
expect_eq "$(ls -A "$E2E_WORK")" "" "files left where the program was started"
tr -d '\r' <"$account/Tavol1.DAT" | grep -qx 102 || fail "the entry typed is not in the account"

# The export finds the entry typed, from anywhere.
(cd "$empty" && TAVOLIN_DIR="$account" "$E2E_BIN" --export=csv) >"$E2E_ROOT/export.csv"
grep -q '^[0-9-]*,102,,-4.50,' "$E2E_ROOT/export.csv" || fail "the export lacks 102"

# TAVOLIN_DIR is the default; -C wins over it.
type_line "export TAVOLIN_DIR='$account'"
start_program
wait_for "470.00"
quit_from_menu "exit code with TAVOLIN_DIR"
start_program "-C '$empty'"
pass_missing_file_notice
quit_from_menu "exit code with -C over TAVOLIN_DIR"
type_line "unset TAVOLIN_DIR"

# Refused in one line before the terminal is taken: the terminal stays as it was.
while IFS='|' read -r prefix options text; do
    expect_refusal_in_terminal "$prefix" "$options" "$text"
done <<TABLE
|-C '$E2E_ROOT/missing'|the account directory '$E2E_ROOT/missing' does not exist
|--directory='$account/Tavol1.DAT'|is not a directory
TAVOLIN_DIR='$E2E_ROOT/missing'||(TAVOLIN_DIR) does not exist
TABLE
echo PASS
