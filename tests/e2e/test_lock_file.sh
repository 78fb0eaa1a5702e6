# A data directory that can be written but not listed cannot be locked itself: a lock file
# in it stands in, with the same refusal for a second copy. As root, both copies run as
# nobody, for whom the directory's mode holds.
source "$(dirname "$0")/lib.sh" "$1"

dir="$E2E_ROOT/unlisted"
mkdir "$dir"
: >"$dir/Tavol1.DAT"
run_as=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || fail "setpriv is needed to run as nobody"
    # nobody must reach the program and the directory.
    mkdir "$E2E_ROOT/bin"
    cp "$E2E_BIN" "$E2E_ROOT/bin/tavolin"
    E2E_BIN="$E2E_ROOT/bin/tavolin"
    chmod 0711 "$E2E_ROOT" "$E2E_ROOT/bin"
    chown nobody "$dir" "$dir/Tavol1.DAT"
    run_as=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi
chmod 0333 "$dir"

start_session
type_line "cd '$dir' && bash '$E2E_ROOT/run.sh' ${run_as[*]} '$E2E_BIN'"
wait_for "SELECT OPTION"
first=$(program_pid)
[ -f "$dir/.tavolin.lock" ] || fail "no lock file in the directory"

set +e
(cd "$dir" && "${run_as[@]}" "$E2E_BIN" </dev/null >/dev/null 2>"$E2E_ROOT/err")
code=$?
set -e
expect_eq "$code" 1 "exit code of the second copy"
expect_eq "$(cat "$E2E_ROOT/err")" \
    "tavolin: the account in $dir is in use by another tavolin (process $first)" \
    "the second copy's line"

keys 7 Y
expect_eq "$(exit_code)" 0 "exit code of the first copy"
echo PASS
