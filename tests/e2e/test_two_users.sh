# Two copies by two users in a data directory that one of them cannot list: root locks
# the directory itself, nobody only the lock file in it, and still neither runs while the
# other does, whichever starts first.
source "$(dirname "$0")/lib.sh" "$1"
[ "$(id -u)" = 0 ] || { echo "SKIP: test_two_users needs root to run a copy as another user; it runs in the root pass"; exit 77; }
command -v setpriv >/dev/null || { echo "SKIP: test_two_users needs setpriv"; exit 77; }

dir="$E2E_ROOT/unlisted"
mkdir "$dir" "$E2E_ROOT/bin"
: >"$dir/Tavol1.DAT"
cp "$E2E_BIN" "$E2E_ROOT/bin/tavolin"
E2E_BIN="$E2E_ROOT/bin/tavolin"
chmod 0711 "$E2E_ROOT" "$E2E_ROOT/bin"
chown nobody "$dir" "$dir/Tavol1.DAT"
chmod 0333 "$dir"
as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)

# The second copy's exit code, its line in err.
second() {
    set +e
    (cd "$dir" && "$@" "$E2E_BIN" </dev/null >/dev/null 2>"$E2E_ROOT/err")
    echo $?
    set -e
}

start_session
for first in root nobody; do
    if [ "$first" = root ]; then
        run_as=()
        other=("${as_nobody[@]}")
    else
        run_as=("${as_nobody[@]}")
        other=()
    fi
    type_line "cd '$dir' && bash '$E2E_ROOT/run.sh' ${run_as[*]} '$E2E_BIN'"
    wait_for "SELECT OPTION"
    pid=$(program_pid)
    expect_eq "$(second "${other[@]}")" 1 "exit code of the second copy ($first first)"
    expect_eq "$(cat "$E2E_ROOT/err")" \
        "tavolin: the account in $dir is in use by another tavolin (process $pid)" \
        "the second copy's line ($first first)"
    keys 7 Y
    expect_eq "$(exit_code)" 0 "exit code of the first copy ($first first)"
    type_line "clear"
done
echo PASS
