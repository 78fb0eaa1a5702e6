# Ctrl-Z, and SIGTSTP from outside, stop the program with the terminal given back as at
# the end (modes, normal screen, cursor, keypad); fg brings it back with the whole screen
# drawn again and the keys working, at the menu and in a line prompt. SIGSTOP cannot be
# caught, so the terminal stays the program's while stopped, but fg still draws it all.
source "$(dirname "$0")/lib.sh" "$1"

# The screen without the status line, whose clock moves on.
still_screen() { screen_text | sed 22d; }

start_session
: >"$E2E_WORK/Tavol1.DAT"
while IFS='|' read -r how where; do
    start_program
    wait_for "SELECT OPTION"
    if [ "$where" = prompt ]; then
        keys 2
        wait_for "Check No."
        keys -l 12
        wait_for "Check No.  12"
    fi
    before=$(still_screen)
    case $how in
        key) keys C-z ;;
        signal) kill -s TSTP "$(program_pid)" ;;
        # The job as a whole, as the shell would stop it.
        stop) kill -s STOP -- "-$(ps -o pgid= -p "$(program_pid)" | tr -d ' ')" ;;
    esac
    wait_for "Stopped"
    if [ "$how" = stop ]; then
        # The shell's notice lands on the program's screen, which fg must draw over.
        type_line fg
    else
        expect_eq "$(pane_flag alternate_on)" 0 "alternate screen while stopped ($how, $where)"
        expect_eq "$(pane_flag cursor_flag)" 1 "cursor while stopped ($how, $where)"
        expect_eq "$(pane_flag keypad_cursor_flag)" 0 "cursor keys mode while stopped ($how, $where)"
        rm -f "$E2E_ROOT/stty.stopped"
        # The answer differs from the line typed, which is on the screen before it runs.
        type_line "stty -g >'$E2E_ROOT/stty.stopped'; echo modes-noted-\$((6 * 7))"
        wait_for "modes-noted-42"
        expect_eq "$(cat "$E2E_ROOT/stty.stopped")" "$(cat "$E2E_ROOT/stty.before")" \
            "terminal modes while stopped ($how, $where)"
        type_line fg
    fi
    waited=0
    until [ "$(pane_flag alternate_on)" = 1 ] && [ "$(still_screen)" = "$before" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "the screen was not drawn again ($how, $where)"
    done
    if [ "$where" = prompt ]; then
        keys -l 3
        wait_for "Check No.  123"
        keys C-c
        expect_eq "$(exit_code)" 130 "exit code after the break ($how, $where)"
    else
        quit_from_menu
    fi
    expect_terminal_whole
    type_line clear
    wait_gone "Stopped"
done <<'TABLE'
key|menu
key|prompt
signal|menu
signal|prompt
stop|prompt
TABLE
echo PASS
