# Signals from outside leave the terminal whole: the program dies of the signal (or, for
# SIGINT, ends as the break key does) with modes, screen and cursor put back.
source "$(dirname "$0")/lib.sh" "$1"

start_session
: >"$E2E_WORK/Tavol1.DAT"
while read -r signal code; do
    start_program
    wait_for "SELECT OPTION"
    kill -s "$signal" "$(program_pid)"
    expect_eq "$(exit_code)" "$code" "exit code after SIG$signal"
    expect_terminal_whole
done <<'TABLE'
TERM 143
HUP 129
INT 130
SEGV 139
TABLE
echo PASS
