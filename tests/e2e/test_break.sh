# Ctrl-C is the break key: the program ends at once, killed by SIGINT (status 130), the
# terminal usable afterwards, both from the menu's poll and from a line prompt that waits
# for a key.
source "$(dirname "$0")/lib.sh" "$1"

start_session
: >"$E2E_WORK/Tavol1.DAT"
while IFS='|' read -r where menu_key prompt; do
    start_program
    wait_for "SELECT OPTION"
    if [ -n "$menu_key" ]; then
        keys "$menu_key"
        wait_for "$prompt"
    fi
    keys C-c
    expect_eq "$(exit_code)" 130 "exit code of the break at $where"
    wait_for "^C"
    expect_terminal_whole
    type_line clear
    wait_gone "^C"
done <<'TABLE'
the menu||
the check number prompt|2|Check No.
TABLE
echo PASS
