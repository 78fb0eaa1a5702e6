# A data directory that another user may read but not write: that user cannot open the
# lock file, so holds none of its locks; a lock they take on the directory keeps no copy
# of the owner's out and no save waiting; their own copy is kept out while the owner's
# runs, and offers no typing that could not be kept. As root, the other user is nobody.
source "$(dirname "$0")/lib.sh" "$1"
[ "$(id -u)" = 0 ] || { echo "SKIP: test_shared_directory needs root to be another user; it runs in the root pass"; exit 77; }
command -v setpriv >/dev/null || { echo "SKIP: test_shared_directory needs setpriv"; exit 77; }
command -v flock >/dev/null || { echo "SKIP: test_shared_directory needs flock"; exit 77; }

dir="$E2E_ROOT/owned"
mkdir "$dir" "$E2E_ROOT/bin"
cp "$E2E_BIN" "$E2E_ROOT/bin/tavolin"
E2E_BIN="$E2E_ROOT/bin/tavolin"
chmod 0711 "$E2E_ROOT" "$E2E_ROOT/bin"
chmod 0755 "$dir"
printf 'BAL\r\n142752\r\n 5.0000000000E+02\r\n' >"$dir/Tavol1.DAT"
as_nobody=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)

start_session
type_line "cd '$dir' && bash '$E2E_ROOT/run.sh' '$E2E_BIN'"
wait_for "SELECT OPTION"
owner=$(program_pid)
expect_eq "$(stat -c %a "$dir/.tavolin.lock")" 600 "the lock file's mode"
# nobody's commands name what they open from the directory: CI's temporary directory,
# above it, is root's alone.
! (cd "$dir" && "${as_nobody[@]}" sh -c 'exec 3<.tavolin.lock' 2>/dev/null) ||
    fail "nobody could open the lock file"
(cd "$dir" && "${as_nobody[@]}" sh -c 'exec 3<Tavol1.DAT') || fail "nobody cannot read the account"

# nobody's own copy finds the owner's through the directory.
set +e
(cd "$dir" && "${as_nobody[@]}" "$E2E_BIN" </dev/null >/dev/null 2>"$E2E_ROOT/err")
code=$?
set -e
expect_eq "$code" 1 "exit code of nobody's copy"
expect_eq "$(cat "$E2E_ROOT/err")" \
    "tavolin: the account in $dir is in use by another tavolin (process $owner)" \
    "nobody's copy's line"
quit_from_menu "the owner's first run"

# nobody holds the directory's lock: the owner starts all the same and saves at once.
# The sleep does not hold the lock (-o), so that it goes with flock; its pid is written.
(cd "$dir" && exec "${as_nobody[@]}" flock -x -o . sh -c 'echo $$; exec sleep 120') >"$E2E_ROOT/held" &
holder=$!
# Ended with the test however it ends.
trap 'kill "$holder" $(cat "$E2E_ROOT/held" 2>/dev/null) 2>/dev/null; e2e_cleanup' EXIT
waited=0
until [ -s "$E2E_ROOT/held" ]; do
    sleep 0.1
    waited=$((waited + 1))
    [ "$waited" -lt 100 ] || fail "nobody did not lock the directory"
done
type_line "clear; cd '$dir' && bash '$E2E_ROOT/run.sh' '$E2E_BIN'"
wait_for "SELECT OPTION"
add_entry_and_quit 101 12.50
grep -q '^101' "$dir/Tavol1.DAT" || fail "the owner's entry was not saved"
[ ! -e "$dir/Tavol.TYP" ] || fail "the typed record stayed"
quit_from_menu "the owner's run beside nobody's lock"
kill "$holder" "$(cat "$E2E_ROOT/held")" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

# nobody's copy alone: it shows the account, but adding says at once that nothing typed
# could be kept.
type_line "clear; cd '$dir' && bash '$E2E_ROOT/run.sh' ${as_nobody[*]} '$E2E_BIN'"
wait_for "SELECT OPTION"
keys 2
wait_for "Tavol1.DAT cannot be saved over: its directory cannot be written"
wait_for "Nothing typed could be kept, so nothing is asked for"
screen_text -e | grep -F "its directory cannot be written" | grep -qE $'\e\\[([0-9]*;)*(91|31)[;m]' ||
    fail "the refusal is not in red: $(screen_text -e | grep -F 'its directory cannot be written')"
keys x
wait_for "SELECT OPTION"
quit_from_menu "nobody's run"
[ ! -e "$dir/Tavol.TYP" ] || fail "nobody's run left a typed record"
echo PASS
