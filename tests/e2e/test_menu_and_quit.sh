# The program's first screen, its colours, the quit question and the way back to the
# shell: farewell on the user's own screen, exit code 0, terminal as it was.
source "$(dirname "$0")/lib.sh" "$1"

start_session
type_line "echo before-tavolin"
wait_for "before-tavolin"
start_program
pass_missing_file_notice

for text in " MY CHECKING ACCOUNT" "1.  LIST CHECKING ACTIVITY" "2.  ADD ENTRIES TO ACCOUNT" \
    "3.  PRINT CHECKING ACTIVITY" "4.  EDIT ACCOUNT" "5.  BALANCE ACCOUNT" \
    "6.  ARCHIVE & START NEW ACCOUNT" "7   E X I T  to  DOS" "SELECT OPTION"; do
    wait_for "$text"
done
expect_eq "$(screen_text | sed -n 18p)" "$(printf '│%27s%-51s│' '' '7   E X I T  to  DOS')" "menu row 18"
if have_utf8; then
    expect_eq "$(screen_text | sed -n 25p)" "╘$(printf '═%.0s' {1..78})╛" "bottom border"
fi
if have_faketime; then
    wait_for " NOV 05, 1990 "
    wait_for " 10:3"
fi

# Colour numbers as the terminal shows them: title 12 light red, heading 13 light
# magenta, menu 14 yellow, status 11 light cyan, "SELECT OPTION" blinking.
coloured=$(screen_text -e)
while IFS='|' read -r sgr text what; do
    grep -qE -- "$(printf '\033')\\[${sgr}m *$text" <<<"$coloured" || fail "$what not in colour $sgr"
done <<'TABLE'
91| Tavolin |title
95|MY CHECKING ACCOUNT|heading
93|1\.  LIST CHECKING ACTIVITY|menu line
5|SELECT OPTION|blinking prompt
96| [A-Z]{3} [0-9]{2}, [0-9]{4} |status date
TABLE

# Any answer but Y or y goes back to the menu.
keys 7
wait_for "Do you realy want to Quit  Y/N"
keys n
wait_for "SELECT OPTION"
wait_gone "Do you realy want to Quit"

keys 7
wait_for "Do you realy want to Quit  Y/N"
keys y
expect_eq "$(exit_code)" 0 "exit code"
wait_for "  Thank You for using Tavolin"
# The farewell has a line of its own: the shell's prompt comes on the next one.
screen_text | grep -qx "  Thank You for using Tavolin" || fail "farewell line not ended"
screen_text | grep -qx "before-tavolin" || fail "the user's screen did not come back"
expect_terminal_whole
echo PASS
