# The printer in a real terminal: a run that prints nothing makes no LPT1.PRN, a report
# makes it; a printer that takes nothing ends in PRINTER ERROR; and Ctrl-C or a signal
# while the printer is waited on ends the program at once, and the printer command too.
source "$(dirname "$0")/lib.sh" "$1"

# The live processes of a process group (zombies do not count).
live_in_group() {
    sed -n 's/^.*) \([A-Za-z]\) -\{0,1\}[0-9]* \([0-9]*\) .*$/\1 \2/p' /proc/[0-9]*/stat 2>/dev/null |
        awk -v group="$1" '$2 == group && $1 != "Z" && $1 != "X"' | wc -l
}

# Waits for the group written to the file to have no live process; a killed process
# takes a moment to go.
expect_group_gone() {
    local group waited=0
    group=$(cat "$1")
    [ -n "$group" ] || fail "no process group in $1"
    until [ "$(live_in_group "$group")" -eq 0 ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "$2: processes of group $group left"
    done
}

quit_program() {
    wait_for "SELECT OPTION"
    keys 7
    wait_for "Do you realy want to Quit  Y/N"
    keys y
    expect_eq "$(exit_code)" 0 "exit code"
}

start_session
: >"$E2E_WORK/Tavol1.DAT"
type_line "unset TAVOLIN_PRINTER TAVOLIN_PRINTER_TIMEOUT"

# Listing and quitting print nothing, so no file is made.
start_program
wait_for "SELECT OPTION"
keys 1
wait_for "Hit any Key to Continue"
keys x
quit_program
[ -e "$E2E_WORK/LPT1.PRN" ] && fail "LPT1.PRN made by a run that printed nothing"

# A report is appended to it, complete by the time the menu is back.
start_program
wait_for "SELECT OPTION"
keys 3
wait_for "Make Sure PRINTER is ON LINE"
keys x
wait_for "SELECT OPTION"
grep -q "MY CHECKING ACCOUNT" "$E2E_WORK/LPT1.PRN" || fail "the report is not in LPT1.PRN"
[ "$(tail -c 1 "$E2E_WORK/LPT1.PRN" | od -An -c | tr -d ' ')" = '\f' ] ||
    fail "the report in LPT1.PRN does not end with its form feed"
quit_program

# A command that never reads: PRINTER ERROR once the time limit has passed.
type_line "export TAVOLIN_PRINTER_TIMEOUT=1 TAVOLIN_PRINTER='|echo \$\$ > $E2E_ROOT/group1; sleep 1000'"
start_program
wait_for "SELECT OPTION"
keys 3
wait_for "Make Sure PRINTER is ON LINE"
keys x
wait_for " PRINTER ERROR "
expect_group_gone "$E2E_ROOT/group1" "the timed-out command"
keys x
quit_program

# Ctrl-C, or a signal that ends the program, while the report waits on the printer (the
# limit far away): the command goes with the program.
while read -r group how code; do
    type_line "export TAVOLIN_PRINTER_TIMEOUT=1000 TAVOLIN_PRINTER='|echo \$\$ > $E2E_ROOT/$group; sleep 1000'"
    start_program
    wait_for "SELECT OPTION"
    keys 3
    wait_for "Make Sure PRINTER is ON LINE"
    keys x
    wait_for ">>  PRINTING  CHECKING  ACCOUNT  <<"
    waited=0
    until [ -s "$E2E_ROOT/$group" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "the printer command did not start"
    done
    if [ "$how" = C-c ]; then keys C-c; else kill -s "$how" "$(program_pid)"; fi
    expect_eq "$(exit_code)" "$code" "exit code after $how while printing"
    expect_group_gone "$E2E_ROOT/$group" "the command after $how"
    expect_terminal_whole
done <<'TABLE'
group2 C-c 130
group3 TERM 143
group4 HUP 129
TABLE
echo PASS
