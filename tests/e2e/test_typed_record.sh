# A break, a closed window or a signal in the middle of adding loses nothing accepted:
# the export says what is not in the account yet, and the next start puts it there once.
source "$(dirname "$0")/lib.sh" "$1"

BALANCE=$'BAL\r\n142752\r\n 5.0000000000E+02\r\n'

# Waits until the screen shows the prompt on at least count rows (the prompts stand in
# column 34 of the entry area, where no instruction does).
wait_for_rows() {
    local text=$1 count=$2 waited=0
    until [ "$(screen_text | grep -cE -- " {33}$text")" -ge "$count" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "'$text' did not appear $count times"
    done
}

type_entry() {
    keys -l "$1"
    keys Enter
    wait_for_rows "Date" "$2"
    keys -l "$3"
    keys Enter
    wait_for_rows "Amount" "$2"
    keys -l "$4"
    keys Enter
    wait_for_rows "Check No\\." $(($2 + 1))
}

while read -r how; do
    # A server of its own for each way: a server just killed may still hold its name.
    E2E_SERVER="tav$$-$how"
    start_session
    printf '%s' "$BALANCE" >"$E2E_WORK/Tavol1.DAT"
    start_program
    wait_for "SELECT OPTION"
    keys 2
    wait_for "Check No."
    type_entry 2001 1 10NOV90 1.00
    type_entry 2002 2 10NOV90 2.00
    case $how in
        break) keys C-c ;;
        hangup) kill -s HUP "$(program_pid)" ;;
        term) kill -s TERM "$(program_pid)" ;;
        window) program_pid >/dev/null; tmux -L "$E2E_SERVER" kill-server 2>/dev/null || true ;;
    esac
    if [ "$how" = window ]; then
        waited=0
        while kill -0 "$(cat "$E2E_ROOT/pid")" 2>/dev/null; do
            sleep 0.1
            waited=$((waited + 1))
            [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "the program outlived its window"
        done
        E2E_SERVER="tav$$-after-$how"
        start_session
    else
        exit_code >/dev/null
    fi
    printf '%s' "$BALANCE" | cmp -s - "$E2E_WORK/Tavol1.DAT" || fail "the account changed by the $how"

    (cd "$E2E_WORK" && "$E2E_BIN" --export=csv >"$E2E_ROOT/export.csv" 2>"$E2E_ROOT/export.err") ||
        fail "the export failed after the $how"
    grep -qF "2 typed entries in Tavol.TYP are not in the account yet and left out" \
        "$E2E_ROOT/export.err" || fail "the export did not say what is left out: $(cat "$E2E_ROOT/export.err")"
    ! grep -q 2001 "$E2E_ROOT/export.csv" || fail "the export took in what is not in the account"

    start_program
    wait_for "SELECT OPTION"
    quit_from_menu "the start after the $how"
    [ ! -e "$E2E_WORK/Tavol.TYP" ] || fail "the typed record stayed after the $how"
    expect_eq "$(grep -c '^2001' "$E2E_WORK/Tavol1.DAT")" 1 "2001 in the account after the $how"
    expect_eq "$(grep -c '^2002' "$E2E_WORK/Tavol1.DAT")" 1 "2002 in the account after the $how"
    expect_eq "$(grep -c '^BAL' "$E2E_WORK/Tavol1.DAT")" 1 "BAL in the account after the $how"
    (cd "$E2E_WORK" && "$E2E_BIN" --export=csv >/dev/null 2>"$E2E_ROOT/export.err")
    expect_eq "$(cat "$E2E_ROOT/export.err")" "" "the export once all is in"
    tmux -L "$E2E_SERVER" kill-server 2>/dev/null || true
done <<'TABLE'
break
hangup
term
window
TABLE
echo PASS
