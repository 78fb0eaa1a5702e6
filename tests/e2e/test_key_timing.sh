# Keys as the terminal writes them, at set gaps, through a relay that owns the program's
# terminal: Alt with a key in one write does nothing, an Esc written on its own is Esc
# however soon a key follows it, Esc [ and Esc ] do not eat the keys after them, a
# cursor key split between two writes is still the key, and Esc then x typed while a
# long account loads are Esc and x.
source "$(dirname "$0")/lib.sh" "$1"

RELAY=$(realpath "$(dirname "$0")/relay.py")
CONTROL="$E2E_ROOT/relay.control"
DONE="$E2E_ROOT/relay.done"
mkfifo "$CONTROL"
: >"$DONE"
sent=0

# Runs the relay's steps (see relay.py) and waits until they have all been carried out.
relay() {
    echo "$*" >"$CONTROL"
    sent=$((sent + 1))
    local waited=0
    until [ "$(wc -l <"$DONE")" -ge "$sent" ]; do
        sleep 0.05
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 20)) ] || fail "the relay did not carry out '$*'"
    done
}

# The check numbers of the listing's rows on the screen, one a line.
listed_numbers() {
    screen_text | sed -nE 's/^│ +([0-9]+) {5}[0-9]{2}[A-Z]{3}[0-9]{2} .*/\1/p'
}

# An account of the given entries, checks 1 to n in the list's order (the file holds the
# list tail first), all dated before today.
write_account() {
    python3 - "$1" "$E2E_WORK/Tavol1.DAT" <<'PY'
import sys
count, path = int(sys.argv[1]), sys.argv[2]
with open(path, "wb") as out:
    for number in range(count, 0, -1):
        out.write(b"%d\r\n142700\r\n-1.0000000000E+00\r\n" % number)
PY
}

start_session
write_account 3
rm -f "$E2E_ROOT/rc" "$E2E_ROOT/pid" "$E2E_ROOT/stty.after"
command="bash '$E2E_ROOT/run.sh' python3 '$RELAY' '$CONTROL' '$DONE'"
if have_faketime; then
    command+=" env LD_PRELOAD='$E2E_FAKETIME_LIB' FAKETIME='@$E2E_DATE'"
    command+=" FAKETIME_DONT_FAKE_MONOTONIC=1 ASAN_OPTIONS=verify_asan_link_order=0"
fi
type_line "$command '$E2E_BIN'"
wait_for "SELECT OPTION"

# At the menu: Alt-1 in one write is no choice; Esc alone then 7, however soon, is.
relay 1b31 @50 37
wait_for "Do you realy want to Quit  Y/N"
screen_text | grep -qF "TOTAL >>" && fail "Alt-1 at the menu listed the account"
relay 6e
wait_gone "Do you realy want to Quit"
for gap in 0 5 20; do
    relay 1b = @$gap 37
    wait_for "Do you realy want to Quit  Y/N"
    relay 6e
    wait_gone "Do you realy want to Quit"
done

# In a line prompt, where Esc clears what was typed.
relay 32
wait_for "Check No."
relay 31 32
wait_for_field 12 "typed"
relay 1b = @10 5d @60 31 @60 32 @60 33
wait_for_field "]123" "Esc alone, then ] and keys 60 ms apart"
relay 1b = @10 5b @60 78 @60 79
wait_for_field "[XY" "Esc alone, then [ and keys"
relay 1b5d @150 34
wait_for_field "[XY4" "Alt-] then a key after the pause"
relay 1b5b @150 35
wait_for_field "[XY45" "Alt-[ then a key after the pause"
relay 1b5b @20 41 @20 36
wait_for_field "[XY456" "a cursor key split between two writes"
relay 1b4f @20 41 @20 37
wait_for_field "[XY4567" "an SS3 cursor key split between two writes"
relay 1b = @5 38
wait_for_field 8 "Esc alone then 8"
relay 1b @5 08 51 55 49 54 0d
wait_for "SELECT OPTION"

# Typed while a long account loads: 1, then Esc, then x 80 ms later, waiting when the
# program comes back to the keys (it is stopped once it has read the 1, so that they wait
# however fast the machine loads). Esc ends the listing's first page, x its second.
write_account 200000
relay 31 = STOP 1b @80 78 @20 CONT
wait_for "<< MORE >>  Hit any KEY to Continue"
waited=0
until listed_numbers | grep -qx 53; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] ||
        fail "Esc and x typed ahead did not both turn a page (last row $(listed_numbers | tail -1))"
done
sleep 0.3
expect_eq "$(listed_numbers | tail -1)" 53 "the last row after two pages turned"

keys C-c
expect_eq "$(exit_code)" 130 "exit code after the break"
expect_terminal_whole
echo PASS
