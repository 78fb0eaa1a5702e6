# A system clock outside the calendar's years: the program says so in one line and exits
# 1 before it takes the terminal or the account; inside them it goes on as usual.
source "$(dirname "$0")/lib.sh" "$1"
have_faketime || { echo "SKIP: faketime is not installed"; exit 77; }

at() {
    set +e
    (cd "$E2E_WORK" && env LD_PRELOAD="$E2E_FAKETIME_LIB" FAKETIME="@$1" \
        FAKETIME_DONT_FAKE_MONOTONIC=1 ASAN_OPTIONS=verify_asan_link_order=0 \
        "$E2E_BIN" </dev/null >"$E2E_ROOT/out" 2>"$E2E_ROOT/err")
    echo $?
    set -e
}
: >"$E2E_WORK/Tavol1.DAT"
for date in "4000-01-01 00:00:00" "9999-12-31 23:59:59"; do
    expect_eq "$(at "$date")" 1 "exit code at $date"
    expect_eq "$(wc -l <"$E2E_ROOT/err")" 1 "lines on standard error at $date"
    grep -qF "tavolin: the system clock says the year ${date%%-*}" "$E2E_ROOT/err" ||
        fail "no word on the clock at $date: $(cat "$E2E_ROOT/err")"
    expect_eq "$(wc -c <"$E2E_ROOT/out")" 0 "output at $date"
done
# The last day the calendar knows passes the check and gets as far as the terminal.
expect_eq "$(at "3999-12-31 23:00:00")" 1 "exit code on the last day"
grep -qF "standard input is not a terminal" "$E2E_ROOT/err" || fail "refused on the last day"
expect_eq "$(wc -c <"$E2E_WORK/Tavol1.DAT")" 0 "the account"
echo PASS
