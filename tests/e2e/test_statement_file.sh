# Balancing from the bank's file in a real terminal: --statement with an OFX file, the
# review (the bank's amount taken on a difference, the service charge added), the save,
# the archive, and the next month read with F3 from a pasted name.
source "$(dirname "$0")/lib.sh" "$1"

# The statement's dates stand around the program's today.
have_faketime || { echo "SKIP: faketime is not installed"; exit 77; }

# 142753 is 5 November 1990, the day of the journey. October as the register has it:
# check 102 typed as 4.00 where the bank took 40.00, no service charge, check 103 not
# yet cleared.
while read -r number day amount; do
    printf '%s\r\n%s\r\n%s\r\n' "$number" "$day" "$amount"
done >"$E2E_WORK/Tavol1.DAT" <<'ENTRIES'
BAL 142717 1.0000000000E+03
DEP 142718 5.0000000000E+02
101 142722 -2.5500000000E+01
102 142727 -4.0000000000E+00
103 142742 -1.5000000000E+01
ENTRIES

# A statement file as banks write them; the lines are TRNTYPE|DTPOSTED|TRNAMT|CHECKNUM|NAME.
ofx() {
    local balance=$1  # then the last day and the first
    printf 'OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n'
    printf 'CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n'
    printf '<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>'
    printf '<DTSERVER>19901105<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS>'
    printf '<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM>'
    printf '<BANKID>021000021<ACCTID>000987654321<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>'
    printf '<DTSTART>%s<DTEND>%s\r\n' "$3" "$2"
    local n=0
    while IFS='|' read -r type day amount number name; do
        n=$((n + 1))
        printf '<STMTTRN><TRNTYPE>%s<DTPOSTED>%s<TRNAMT>%s<FITID>F%s' "$type" "$day" "$amount" "$n"
        [ -n "$number" ] && printf '<CHECKNUM>%s' "$number"
        printf '<NAME>%s</STMTTRN>\r\n' "$name"
    done
    printf '</BANKTRANLIST><LEDGERBAL><BALAMT>%s<DTASOF>%s</LEDGERBAL></STMTRS></STMTTRNRS>' \
        "$balance" "$2"
    printf '</BANKMSGSRSV1></OFX>\r\n'
}
ofx 1431.50 19901031 19901001 >"$E2E_WORK/october.ofx" <<'LINES'
DEP|19901002|500.00||DEPOSIT
CHECK|19901008|-25.50|101|CHECK 101
CHECK|19901012|-40.00|102|CHECK 102
SRVCHG|19901031|-3.00||MONTHLY SERVICE FEE
LINES

start_session
start_program --statement=october.ofx
wait_for "Statement file october.ofx"
screen_text | grep -qE 'differs +CHECK 102 +102 12OCT90 +-40\.00 +-4\.00' || fail "the difference"
screen_text | grep -qE '√ missing +MONTHLY SERVICE FEE +SC 31OCT90 +-3\.00' ||
    fail "the service charge, marked to be added"
keys F6
wait_for "taken"
screen_text | grep -qE 'taken +CHECK 102 +102 12OCT90 +-40\.00 +-40\.00' || fail "the bank's amount"
keys F1
wait_for "F9  key to Tag Un-Cleared Checks"
wait_for "Statement    1431.50   Cleared    1431.50   Difference       0.00"
screen_text | sed -n 5p | grep -qE '^[^ ]+ +SC +31OCT90 +-3\.00' || fail "the added charge at the head"
keys F1
wait_for "SELECT OPTION"

# What --match says of the statement now is what was saved: check 103 alone is uncleared.
tr -d '\r' <"$E2E_WORK/Tavol3.DAT" | paste -sd' ' >"$E2E_ROOT/uncleared"
expect_eq "$(cat "$E2E_ROOT/uncleared")" "103 142742 -1.5000000000E+01" "the uncleared file"
tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | paste -sd' ' >"$E2E_ROOT/cleared"
expect_eq "$(cat "$E2E_ROOT/cleared")" \
    "BAL 142717  1.0000000000E+03 DEP 142718  5.0000000000E+02 101 142722 -2.5500000000E+01 102 142727 -4.0000000000E+01 SC 142748 -3.0000000000E+00" \
    "the cleared entries"

keys 6
wait_for 'Balanced Account Saved on disk as  "OCT90.DAT"'
keys x
wait_for "SELECT OPTION"
quit_from_menu "exit code after October"
[ -f "$E2E_WORK/OCT90.DAT" ] || fail "no archive"
tr -d '\r' <"$E2E_WORK/Tavol1.DAT" | paste -sd' ' >"$E2E_ROOT/november"
expect_eq "$(cat "$E2E_ROOT/november")" "103 142742 -1.5000000000E+01 BAL 142753  1.4315000000E+03" \
    "the new account"

# The next month: check 103 clears and a deposit the register lacks.
ofx 1516.50 19901130 19901101 >"$E2E_ROOT/november.ofx" <<'LINES'
CHECK|19901107|-15.00|103|CHECK 103
DEP|19901115|100.00||TRANSFER IN
LINES
E2E_DATE="1990-12-05 10:32:05"
start_program
wait_for "SELECT OPTION"
keys 5
wait_for "F9  key to Tag Un-Cleared Checks"
keys F3
wait_for "Statement file: "
# The name pasted, as a terminal brackets a paste.
keys -H $(printf '\033[200~%s\033[201~' "$E2E_ROOT/november.ofx" | od -An -tx1)
keys Enter
wait_for "Statement file november.ofx"
screen_text | grep -qE '√ missing +TRANSFER IN +DEP 15NOV90 +100\.00' || fail "the deposit"
keys F1
wait_for "Statement    1516.50   Cleared    1516.50   Difference       0.00"
keys F1
wait_for "SELECT OPTION"
expect_eq "$(wc -c <"$E2E_WORK/Tavol3.DAT")" 0 "nothing uncleared in November"
grep -q '^DEP' "$E2E_WORK/Tavol1.DAT" || fail "the deposit added"
quit_from_menu "exit code after November"
expect_terminal_whole
echo PASS
