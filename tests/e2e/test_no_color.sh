# NO_COLOR, set and not empty: no colour anywhere, with bold and reverse standing in, so a
# tagged entry and a refusal still stand out; set but empty, the colours stay.
source "$(dirname "$0")/lib.sh" "$1"

# Whether the screen sets a colour (the resets to the terminal's own, 39 and 49, aside).
screen_has_colour() {
    screen_text -e | grep -qE $'\e\\[([0-9]*;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]'
}

# The attributes in force where the text starts: "bold" or "plain".
attributes_at() {
    screen_text -e | awk -v text="$1" '
    index($0, text) {
        line = substr($0, 1, index($0, text) - 1)
        bold = 0
        while (match(line, /\033\[[0-9;]*m/)) {
            n = split(substr(line, RSTART + 2, RLENGTH - 3), codes, ";")
            if (n == 0) bold = 0
            for (i = 1; i <= n; i++) {
                if (codes[i] == "" || codes[i] == 0 || codes[i] == 22) bold = 0
                else if (codes[i] == 1) bold = 1
            }
            line = substr(line, RSTART + RLENGTH)
        }
        print bold ? "bold" : "plain"
        exit
    }'
}

start_session
while IFS='|' read -r value coloured; do
    type_line "export NO_COLOR='$value'"
    start_program
    pass_missing_file_notice
    if screen_has_colour; then got=yes; else got=no; fi
    expect_eq "$got" "$coloured" "colours at the menu with NO_COLOR='$value'"
    quit_from_menu
done <<'TABLE'
|yes
1|no
TABLE

# Still NO_COLOR=1: entries, then balancing with the middle one tagged.
start_program
pass_missing_file_notice
keys 2
wait_for "To Suspend Entries Type QUIT After Check No."
for entry in "DEP 100" "101 20" "102 5"; do
    keys -l "${entry% *}"
    keys Enter Enter
    keys -l "${entry#* }"
    keys Enter
done
keys -l QUIT
keys Enter
wait_for "SELECT OPTION"
keys 5
wait_for "E N D"
keys Down F9
wait_for "101"
waited=0
until [ "$(attributes_at "101  ")" = bold ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "the tagged entry is not bold"
done
expect_eq "$(attributes_at "DEP  ")" plain "an entry not tagged"
expect_eq "$(attributes_at "102  ")" plain "an entry not tagged"
screen_has_colour && fail "colours in balancing"
keys Escape
wait_for "SELECT OPTION"

keys 6
wait_for "ACCOUNT MUST BE BALANCED PRIOR TO ARCHIVAL"
expect_eq "$(attributes_at "ACCOUNT MUST BE BALANCED")" bold "the refusal"
screen_has_colour && fail "colours in the refusal"
keys x
wait_for "SELECT OPTION"
quit_from_menu
expect_terminal_whole
echo PASS
