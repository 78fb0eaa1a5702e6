# Two copies in one account directory: the second says who holds it and exits 1 without
# touching the terminal, the first goes on working, and a first copy killed outright
# leaves no lock behind.
source "$(dirname "$0")/lib.sh" "$1"

start_session
: >"$E2E_WORK/Tavol1.DAT"
start_program
wait_for "SELECT OPTION"
first=$(program_pid)

second() {
    set +e
    (cd "$E2E_WORK" && "$E2E_BIN" </dev/null >"$E2E_ROOT/out" 2>"$E2E_ROOT/err")
    echo $?
    set -e
}
expect_eq "$(second)" 1 "exit code of the second copy"
expect_eq "$(cat "$E2E_ROOT/err")" \
    "tavolin: the account in $(cd "$E2E_WORK" && pwd -P) is in use by another tavolin (process $first)" \
    "the second copy's line"
expect_eq "$(wc -c <"$E2E_ROOT/out")" 0 "output of the second copy"
# --help and --version answer all the same.
(cd "$E2E_WORK" && "$E2E_BIN" --version </dev/null | grep -q '^tavolin ') || fail "--version while locked"
(cd "$E2E_WORK" && "$E2E_BIN" --help </dev/null | grep -q 'Tavol1.DAT') || fail "--help while locked"

# The first copy still adds and saves.
add_entry_and_quit 101 12.50
expect_eq "$(tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | sed -n 1p)" 101 "the first copy's entry"

# Killed without a chance to clean up, it holds nothing: the next copy gets as far as
# the terminal check.
kill -s KILL "$first"
expect_eq "$(exit_code)" 137 "exit code of the killed copy"
expect_eq "$(second)" 1 "exit code of a copy without a terminal"
grep -qF "standard input is not a terminal" "$E2E_ROOT/err" || fail "the lock outlived its process"
echo PASS
