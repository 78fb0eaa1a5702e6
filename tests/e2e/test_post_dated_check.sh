# A check post-dated into the next year, typed with a two-digit year on 22 December
# 2026: kept in the file but out of the totals and the listing until its day comes.
source "$(dirname "$0")/lib.sh" "$1"

if ! have_faketime; then
    echo "SKIP: the journey needs faketime to fix the date"
    exit 77
fi

# The summary bar's figures: beginning balance, deposits, checks, misc charges, end balance.
expect_summary() {
    local figures
    figures=$(screen_text | sed -n 24p | tr -s ' │' ' ' | sed 's/^ //; s/ $//')
    expect_eq "$figures" "$1" "summary bar on $E2E_DATE"
}

E2E_DATE="2026-12-22 10:32:05"
start_session
start_program
pass_missing_file_notice
wait_for " DEC 22, 2026 "

keys 2
wait_for "To Suspend Entries Type QUIT After Check No."
# Check No., the date typed over the offered one (empty: today), the amount.
while IFS='|' read -r number date amount; do
    keys -l "$number"
    keys Enter
    [ -z "$date" ] || keys -l "$date"
    keys Enter
    keys -l "$amount"
    keys Enter
done <<'TABLE'
dep||500
101||25.50
102|15JAN27|40
TABLE
keys -l quit
keys Enter
wait_for "SELECT OPTION"
wait_for "474.50"
expect_summary "0.00 500.00 -25.50 0.00 474.50"
# 15 January 2027, not 1927: day 155973 counted from 1 January 1600.
expect_eq "$(tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | sed -n '1,2p' | paste -sd' ')" "102 155973" \
    "the post-dated check as saved"

keys 1
wait_for "TOTAL >>"
wait_for "101     22DEC26     -25.50"
screen_text | grep -qF "474.50" || fail "listing total"
if screen_text | grep -qE "102 |15JAN27"; then fail "the post-dated check is listed before its day"; fi
keys x
wait_for "SELECT OPTION"
quit_from_menu

# On its day it counts.
E2E_DATE="2027-01-15 09:00:00"
start_program
wait_for " JAN 15, 2027 "
wait_for "434.50"
expect_summary "0.00 500.00 -65.50 0.00 434.50"
keys 1
wait_for "TOTAL >>"
wait_for "102     15JAN27     -40.00"
wait_for "101     22DEC26     -25.50"
keys x
wait_for "SELECT OPTION"
quit_from_menu
expect_terminal_whole
echo PASS
