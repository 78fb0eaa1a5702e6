# Shared by the end-to-end journeys: the real program in its own tmux server at 80 x 25,
# keys sent with send-keys, the screen read with capture-pane. Source it with the binary.
set -euo pipefail

E2E_BIN=$(realpath "$1")
E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/tavolin-e2e.XXXXXX")
E2E_WORK="$E2E_ROOT/work"
E2E_SERVER="tav$$"
E2E_TIMEOUT=${E2E_TIMEOUT:-20}
# The date every journey runs on, when faketime is there to fix it.
E2E_DATE="1990-11-05 10:32:05"
mkdir -p "$E2E_WORK"
# A server of our own, whatever the invoking user has running.
export TMUX_TMPDIR="$E2E_ROOT"
unset TMUX

e2e_cleanup() {
    tmux -L "$E2E_SERVER" kill-server 2>/dev/null || true
    # A test may leave a directory its owner cannot list or enter.
    chmod -R u+rwx "$E2E_ROOT" 2>/dev/null || true
    rm -rf "$E2E_ROOT"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if tmux -L "$E2E_SERVER" has-session 2>/dev/null; then
        echo "--- screen ---" >&2
        tmux -L "$E2E_SERVER" capture-pane -p -t e2e >&2 || true
    fi
    exit 1
}

# The preload library of faketime, empty when it is not installed.
E2E_FAKETIME_LIB=""
for candidate in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1 \
    /usr/local/lib/faketime/libfaketime.so.1; do
    if [ -f "$candidate" ]; then
        E2E_FAKETIME_LIB=$candidate
        break
    fi
done
have_faketime() { [ -n "$E2E_FAKETIME_LIB" ]; }
# Without a UTF-8 locale the program draws lines with the terminal's own line set and
# typed characters beyond ASCII are not UTF-8, so checks of those are skipped.
have_utf8() { locale -a 2>/dev/null | grep -qiE '^c\.utf-?8$'; }

# tmux will not start without a UTF-8 locale, and LC_ALL, when the caller has it set,
# overrides LANG; the test's own commands keep the caller's locale.
tmux() { LC_ALL=C.UTF-8 command tmux "$@"; }

for terminal in tmux-256color screen-256color; do
    if infocmp "$terminal" >/dev/null 2>&1; then
        E2E_TERM=$terminal
        break
    fi
done
: "${E2E_TERM:=screen}"

cat >"$E2E_ROOT/tmux.conf" <<EOF
set -g status off
set -g default-terminal "$E2E_TERM"
set -g escape-time 0
set -g default-shell "$(command -v bash)"
EOF

# The run script the pane's shell calls: it notes the terminal's modes before and after,
# the program's pid and its exit code, so the test reads them from files, never from
# the invoking terminal.
# A test may run the program several times: each run forgets the last one's code first,
# and writes its own whole, so that no reader takes the old code or half the new.
cat >"$E2E_ROOT/run.sh" <<EOF
ulimit -c 0
rm -f "$E2E_ROOT/rc" "$E2E_ROOT/stty.after"
stty -g >"$E2E_ROOT/stty.before"
( echo "\$BASHPID" >"$E2E_ROOT/pid"; exec "\$@" )
echo "\$?" >"$E2E_ROOT/rc.new" && mv "$E2E_ROOT/rc.new" "$E2E_ROOT/rc"
stty -g >"$E2E_ROOT/stty.after"
EOF

# Starts the session: a plain shell in the work directory, window columns x rows.
start_session() {
    local columns=${1:-80} rows=${2:-25}
    tmux -L "$E2E_SERVER" -f "$E2E_ROOT/tmux.conf" new-session -d -s e2e -x "$columns" -y "$rows" \
        -c "$E2E_WORK" "env PS1='$ ' LANG=C.UTF-8 LC_ALL=C.UTF-8 bash --norc --noprofile -i"
    wait_for '$'
}

# Types a command line into the shell.
type_line() {
    tmux -L "$E2E_SERVER" send-keys -t e2e -l "$1"
    tmux -L "$E2E_SERVER" send-keys -t e2e Enter
}

# Keys by tmux's names (Enter, Escape, C-c, Down, F9) or literal text with -l.
keys() { tmux -L "$E2E_SERVER" send-keys -t e2e "$@"; }

screen_text() { tmux -L "$E2E_SERVER" capture-pane -p -t e2e "$@"; }

pane_flag() { tmux -L "$E2E_SERVER" display -p -t e2e "#{$1}"; }

# The text typed after "Check No." in adding so far, and a wait until it reads $1 ($2
# names the step for the failure).
check_number_field() {
    screen_text | sed -n 's/^│ *Check No\.  \(.*\)│$/\1/p' | sed 's/ *$//'
}

wait_for_field() {
    local waited=0
    until [ "$(check_number_field)" = "$1" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] ||
            fail "$2: the check number reads '$(check_number_field)', not '$1'"
    done
}

# Waits until the text is on the screen.
wait_for() {
    local text=$1 waited=0
    until screen_text | grep -qF -- "$text"; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "'$text' did not appear"
    done
}

# Waits until the text has gone from the screen.
wait_gone() {
    local text=$1 waited=0
    while screen_text | grep -qF -- "$text"; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "'$text' did not go away"
    done
}

# Starts the program through the run script, with the date fixed where faketime exists.
start_program() {
    rm -f "$E2E_ROOT/rc" "$E2E_ROOT/pid" "$E2E_ROOT/stty.after"
    local command="bash '$E2E_ROOT/run.sh'"
    if have_faketime; then
        command+=" env LD_PRELOAD='$E2E_FAKETIME_LIB' FAKETIME='@$E2E_DATE'"
        command+=" FAKETIME_DONT_FAKE_MONOTONIC=1 ASAN_OPTIONS=verify_asan_link_order=0"
    fi
    type_line "$command '$E2E_BIN' $*"
}

program_pid() {
    local waited=0
    until [ -s "$E2E_ROOT/pid" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "the program did not start"
    done
    cat "$E2E_ROOT/pid"
}

# Waits for the program to end and gives its exit code.
exit_code() {
    local waited=0
    until [ -s "$E2E_ROOT/rc" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ "$waited" -lt $((E2E_TIMEOUT * 10)) ] || fail "the program did not end"
    done
    # The run script writes the modes right after the code.
    until [ -s "$E2E_ROOT/stty.after" ]; do sleep 0.1; done
    cat "$E2E_ROOT/rc"
}

expect_eq() {
    [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"
}

# The terminal is as the shell had it: same modes, normal screen, cursor shown,
# keypad in its normal mode, and the shell still answers.
expect_terminal_whole() {
    expect_eq "$(cat "$E2E_ROOT/stty.after")" "$(cat "$E2E_ROOT/stty.before")" "terminal modes"
    expect_eq "$(pane_flag alternate_on)" 0 "alternate screen"
    expect_eq "$(pane_flag cursor_flag)" 1 "cursor shown"
    expect_eq "$(pane_flag keypad_cursor_flag)" 0 "cursor keys mode"
    # The answer differs from the line typed, and from the answers of earlier calls.
    E2E_CHECKS=$((${E2E_CHECKS:-0} + 1))
    type_line "echo shell-$E2E_CHECKS-is-\$((6 * 7))"
    wait_for "shell-$E2E_CHECKS-is-42"
}

# Runs the program in the session with an environment prefix and arguments, and expects
# it to refuse in one line on standard error with exit code 1, the terminal left alone.
expect_refusal_in_terminal() {
    local prefix=$1 arguments=$2 text=$3 err="$E2E_ROOT/refusal"
    rm -f "$E2E_ROOT/rc" "$E2E_ROOT/stty.after"
    type_line "$prefix bash '$E2E_ROOT/run.sh' '$E2E_BIN' $arguments 2>'$err'"
    expect_eq "$(exit_code)" 1 "exit code with '$prefix' '$arguments'"
    grep -qF -- "$text" "$err" || fail "'$text' not said with '$prefix' '$arguments'"
    expect_eq "$(wc -l <"$err")" 1 "lines of the refusal"
    expect_terminal_whole
}

# Passes the missing-account notice that comes before the first menu.
pass_missing_file_notice() {
    wait_for "File Does Not Exist, Select ADD ENTRIES TO ACCOUNT from main menu"
    wait_for "Hit any Key to Continue"
    keys x
    wait_for "SELECT OPTION"
}

# From the menu: adds one entry dated today (number, amount), then QUIT saves it.
add_entry_and_quit() {
    keys 2
    wait_for "To Suspend Entries Type QUIT After Check No."
    keys -l "$1"
    keys Enter Enter
    keys -l "$2"
    keys Enter
    keys -l QUIT
    keys Enter
    wait_for "SELECT OPTION"
}

# Quits from the main menu with Y and expects exit code 0; the argument names the check.
quit_from_menu() {
    keys 7
    wait_for "Do you realy want to Quit  Y/N"
    keys Y
    expect_eq "$(exit_code)" 0 "${1:-exit code}"
}
