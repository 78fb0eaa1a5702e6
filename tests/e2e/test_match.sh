# --match: one small account with an archive, matched against a month's statement as QIF,
# CSV and OFX; the rows on standard output, the balances on standard error, nothing
# changed in the account's directory, and the refusals in one line with exit code 1.
set -euo pipefail

bin=$(realpath "$1")
root=$(mktemp -d "${TMPDIR:-/tmp}/tavolin-match.XXXXXX")
trap 'rm -rf "$root"' EXIT
account="$root/account"
elsewhere="$root/elsewhere"
mkdir -p "$account" "$elsewhere"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Three lines an entry: the check number or code, the day number, the amount.
entries() {
    while read -r number day amount; do
        printf '%s\r\n%s\r\n%s\r\n' "$number" "$day" "$amount"
    done
}
# 154922 is 29 February 2024. The carried balance; check 099 left uncleared in February;
# then March.
entries >"$account/Tavol1.DAT" <<'ENTRIES'
BAL 154922 1.0000000000E+03
099 154913 -3.0000000000E+01
101 154923 -5.0000000000E+01
102 154924 -4.5000000000E+01
DEP 154927 3.0000000000E+02
TELR 154932 -2.0000000000E+01
103 154942 -7.0000000000E+01
ENTRIES
entries >"$account/FEB24.DAT" <<'ENTRIES'
BAL 154894 8.7700000000E+02
DEP 154908 1.2500000000E+02
SC 154921 -2.0000000000E+00
ENTRIES

cat >"$elsewhere/march.qif" <<'QIF'
!Type:Bank
D02/26/2024
T-7.77
POLD FEE
^
D02/27/2024
T-30.00
N099
PCHECK 99
^
D02/28/2024
T-2.00
PSERVICE CHARGE
^
D03/04/2024
T-50.00
N101
PCHECK 101
^
D03/06/2024
T-54.00
N102
PCHECK 102
^
D03/05/2024
T300.00
PDEPOSIT
^
D03/10/2024
T-20.00
PATM, "MAIN" ST
^
D03/15/2024
T-3.00
PSERVICE CHARGE
^
QIF

# A summary block above the header, a check column, a running balance and a pending row.
cat >"$elsewhere/march.csv" <<'CSV'
Account,Checking ...2333
Balance,1155.00

Posted Date,Check,Description,Amount,Balance,Status
03/04/2024,101,CHECK 101,-50.00,920.00,Posted
03/05/2024,,DEPOSIT,300.00,1220.00,Posted
03/06/2024,102,CHECK 102,-45.00,1175.00,Posted
03/10/2024,,ATM MAIN ST,-20.00,1155.00,Posted
03/21/2024,,CARD PURCHASE,-9.99,,Pending
CSV

# Times and zones far from each other: each line's day is the day as written.
cat >"$elsewhere/march.ofx" <<'OFX'
OFXHEADER:100
DATA:OFXSGML
VERSION:102
SECURITY:NONE
ENCODING:USASCII
CHARSET:1252
COMPRESSION:NONE
OLDFILEUID:NONE
NEWFILEUID:NONE

<OFX>
<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240331120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>
<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>
<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>123456789<ACCTID>000111222333<ACCTTYPE>CHECKING</BANKACCTFROM>
<BANKTRANLIST><DTSTART>20240301000000[-8:PST]<DTEND>20240331235959[-8:PST]
<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20240304235900[-12:BIT]<TRNAMT>-50.00<FITID>1<CHECKNUM>101<NAME>CHECK 101</STMTTRN>
<STMTTRN><TRNTYPE>DEP<DTPOSTED>20240305000100[+14:LINT]<TRNAMT>300.00<FITID>2<NAME>DEPOSIT</STMTTRN>
<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20240306<TRNAMT>-45.00<FITID>3<CHECKNUM>102<NAME>CHECK 102</STMTTRN>
<STMTTRN><TRNTYPE>ATM<DTPOSTED>20240310120000<TRNAMT>-20.00<FITID>4<NAME>ATM MAIN ST</STMTTRN>
</BANKTRANLIST>
<LEDGERBAL><BALAMT>1155.00<DTASOF>20240331</LEDGERBAL>
</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>
OFX

snapshot() { (cd "$account" && ls -lA --time-style=full-iso && sha256sum ./*); }
before=$(snapshot)

# Runs --match from elsewhere with a name relative to there (and any further options);
# out and err are kept.
match() {
    local status=0 file=$1
    shift
    (cd "$elsewhere" && "$bin" -C "$account" --match="$file" "$@") >"$root/out" 2>"$root/err" ||
        status=$?
    echo "$status"
}
expect_match() { # file, expected standard error, expected standard output (stdin), options
    local status file=$1 err=$2
    shift 2
    status=$(match "$file" "$@")
    [ "$status" = 0 ] || fail "$1: exit code $status: $(cat "$root/err")"
    diff -u - "$root/out" || fail "$1: the rows differ"
    diff -u <(printf '%s\n' "$err") "$root/err" || fail "$1: standard error differs"
}

header=status,number,date,amount,statement_date,statement_number,statement_amount,statement_text

expect_match march.qif "statement balance unknown" <<EOF
$header
cleared,099,2024-02-20,-30.00,2024-02-27,99,-30.00,CHECK 99
cleared,101,2024-03-01,-50.00,2024-03-04,101,-50.00,CHECK 101
cleared,DEP,2024-03-05,300.00,2024-03-05,,300.00,DEPOSIT
cleared,TELR,2024-03-10,-20.00,2024-03-10,,-20.00,"ATM, ""MAIN"" ST"
differs,102,2024-03-02,-45.00,2024-03-06,102,-54.00,CHECK 102
outstanding,103,2024-03-20,-70.00,,,,
missing,,,,2024-03-15,,-3.00,SERVICE CHARGE
earlier,SC,2024-02-28,-2.00,2024-02-28,,-2.00,SERVICE CHARGE
before-period,,,,2024-02-26,,-7.77,OLD FEE
EOF

march_rows="$header
cleared,101,2024-03-01,-50.00,2024-03-04,101,-50.00,CHECK 101
cleared,102,2024-03-02,-45.00,2024-03-06,102,-45.00,CHECK 102
cleared,DEP,2024-03-05,300.00,2024-03-05,,300.00,DEPOSIT
cleared,TELR,2024-03-10,-20.00,2024-03-10,,-20.00,ATM MAIN ST
outstanding,103,2024-03-20,-70.00,,,,"

# The entries before the file are counted, and listed when asked.
expect_match march.csv "statement 1155.00  cleared 1155.00  difference 0.00
1 pending row skipped
file starts 2024-03-04
1 entry before the file, tags as they are (--before-file lists them)" <<<"$march_rows"
expect_match march.csv "statement 1155.00  cleared 1155.00  difference 0.00
1 pending row skipped
file starts 2024-03-04" --before-file <<<"$march_rows
before-file,099,2024-02-20,-30.00,,,,"

for zone in Pacific/Kiritimati Etc/GMT+12 UTC; do
    TZ=$zone expect_match march.ofx "statement 1155.00  cleared 1155.00  difference 0.00
file starts 2024-03-01
1 entry before the file, tags as they are (--before-file lists them)" <<<"$march_rows"
done

# Refused in one line, exit code 1.
sed 's/^T-/T+/; t; s/^T/T-/' "$elsewhere/march.qif" >"$elsewhere/reversed.qif"
# Every line in the archive: the file is of the period before.
printf '!Type:Bank\nD02/28/2024\nT-2.00\nPSERVICE CHARGE\n^\n' >"$elsewhere/old.qif"
printf 'nothing to read\n' >"$elsewhere/note.txt"
while IFS='|' read -r file text; do
    status=$(match "$file")
    [ "$status" = 1 ] || fail "$file: exit code $status, not 1"
    [ "$(wc -l <"$root/err")" = 1 ] || fail "$file: more than one line: $(cat "$root/err")"
    grep -qF -- "$text" "$root/err" || fail "$file: '$(cat "$root/err")' lacks '$text'"
    [ ! -s "$root/out" ] || fail "$file: rows written"
done <<'TABLE'
reversed.qif|amounts appear reversed (credit card?)
old.qif|already balanced
note.txt|note.txt
missing.qif|missing.qif
TABLE
mkdir "$root/empty"
status=0
"$bin" -C "$root/empty" --match="$elsewhere/march.qif" >/dev/null 2>"$root/err" || status=$?
[ "$status" = 1 ] || fail "no account: exit code $status"
grep -q "Tavol1.DAT" "$root/err" || fail "no account: $(cat "$root/err")"

diff <(echo "$before") <(snapshot) || fail "the account's directory changed"
echo PASS
