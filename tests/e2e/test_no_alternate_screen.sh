# A terminal without a screen of its own for the program (vt100: no smcup or rmcup) keeps
# whatever was drawn on it: each way out clears it, so nothing of the program's screen is
# left and what comes after starts on the top row, not over the bottom border.
source "$(dirname "$0")/lib.sh" "$1"
infocmp vt100 >/dev/null 2>&1 || { echo "SKIP: terminfo has no vt100"; exit 77; }

start_session
type_line "export TERM=vt100"
: >"$E2E_WORK/Tavol1.DAT"
while IFS='|' read -r way top; do
    start_program
    wait_for "SELECT OPTION"
    case $way in
        quit) keys 7; wait_for "Do you realy want to Quit"; keys y ;;
        break) keys C-c ;;
        SIGTERM) kill -s TERM "$(program_pid)" ;;
    esac
    exit_code >/dev/null
    wait_gone "SELECT OPTION"
    screen_text | grep -qE 'Tavolin |MY CHECKING ACCOUNT|[┌└╒╘═]' &&
        fail "the program's screen is left after $way"
    [ -z "$top" ] || expect_eq "$(screen_text | sed -n 1p)" "$top" "the top row after $way"
    expect_terminal_whole
done <<'TABLE'
quit|  Thank You for using Tavolin
break|^C
SIGTERM|
TABLE
echo PASS
