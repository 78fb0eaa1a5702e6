# A terminal below 80 x 25 gets a plain notice; once it is large enough the whole
# screen is drawn.
source "$(dirname "$0")/lib.sh" "$1"

start_session 70 20
: >"$E2E_WORK/Tavol1.DAT"
start_program
wait_for "Tavolin needs a terminal of at least 80 x 25; this one is 70 x 20."
tmux -L "$E2E_SERVER" resize-window -t e2e -x 80 -y 25
wait_for "SELECT OPTION"
wait_gone "Tavolin needs a terminal"
wait_for " Tavolin "
have_utf8 && expect_eq "$(screen_text | sed -n 25p)" "╘$(printf '═%.0s' {1..78})╛" "bottom border"
keys 7
wait_for "Do you realy want to Quit  Y/N"
keys y
expect_eq "$(exit_code)" 0 "exit code"
expect_terminal_whole
echo PASS
