# Alt with a key, a bracketed paste's brackets and the terminal's reports (mouse, cursor
# position, colour answers) are never typed, at the menu or in a line prompt; Esc alone
# is still Esc. Mouse reporting left on by an earlier program is turned off.
source "$(dirname "$0")/lib.sh" "$1"

start_session
: >"$E2E_WORK/Tavol1.DAT"
type_line "printf '\\033[?1000h\\033[?1006h\\033[?2004h'; echo reports-on"
wait_for "reports-on"
expect_eq "$(pane_flag mouse_any_flag)" 1 "mouse reporting before the program"
start_program
wait_for "SELECT OPTION"
expect_eq "$(pane_flag mouse_any_flag)" 0 "mouse reporting while the program runs"

# Bytes as the terminal sends them, in hex. Each holds a menu digit that would run a
# choice if it were typed; the 7 after it must bring the quit question straight away.
while IFS='|' read -r what bytes; do
    # shellcheck disable=SC2086
    keys -H $bytes
    keys 7
    wait_for "Do you realy want to Quit  Y/N"
    screen_text | grep -qF "Check No." && fail "$what at the menu started adding"
    keys n
    wait_gone "Do you realy want to Quit"
done <<'TABLE'
Alt-1|1b 31
Alt-2|1b 32
bracketed paste of x|1b 5b 32 30 30 7e 78 1b 5b 32 30 31 7e
SGR mouse report|1b 5b 3c 30 3b 31 32 3b 35 4d
old mouse report|1b 5b 4d 20 32 35
cursor position report|1b 5b 32 34 3b 38 30 52
colour answer|1b 5d 31 31 3b 72 67 62 3a 31 2f 32 2f 33 1b 5c
TABLE

keys 2
wait_for "Check No."
# Typed before, the bytes, typed after: the field. Esc alone then clears the field.
while IFS='|' read -r what typed bytes after field; do
    keys -l "$typed"
    wait_for_field "$typed" "$what, before"
    # shellcheck disable=SC2086
    keys -H $bytes
    keys -l "$after"
    wait_for_field "$field" "$what"
    keys Escape
    wait_for_field "" "Esc after $what"
done <<'TABLE'
Alt-D|12|1b 64|3|123
Alt-Backspace|12|1b 7f|3|123
bracketed paste of 34|12|1b 5b 32 30 30 7e 33 34 1b 5b 32 30 31 7e|5|12345
SGR mouse report|12|1b 5b 3c 30 3b 31 32 3b 35 4d|3|123
old mouse report|12|1b 5b 4d 20 32 35|3|123
cursor position report|12|1b 5b 32 34 3b 38 30 52|3|123
colour answer|12|1b 5d 31 31 3b 72 67 62 3a 31 2f 32 2f 33 07|3|123
TABLE

keys C-c
expect_eq "$(exit_code)" 130 "exit code after the break"
expect_terminal_whole
echo PASS
