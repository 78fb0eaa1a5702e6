# What the program answers without taking the screen: --help, --version, a wrong
# argument or option value, no terminal on standard input or output, a terminal
# terminfo does not know.
source "$(dirname "$0")/lib.sh" "$1"

out="$E2E_ROOT/out" err="$E2E_ROOT/err"
while IFS='|' read -r argument code stream text; do
    set +e
    (cd "$E2E_WORK" && "$E2E_BIN" $argument </dev/null >"$out" 2>"$err")
    got=$?
    set -e
    expect_eq "$got" "$code" "exit code of '$argument'"
    grep -qF -- "$text" "$E2E_ROOT/$stream" || fail "'$text' not in $stream of '$argument'"
done <<'TABLE'
--help|0|out|TAVOLIN_PRINTER
--help|0|out|Tavol1.DAT
-h|0|out|man tavolin
--version|0|out|tavolin 1.
-V|0|out|tavolin 1.
--frobnicate|2|err|unknown argument '--frobnicate'
-q|2|err|unknown argument '-q'
Tavol1.DAT|2|err|unknown argument 'Tavol1.DAT'
--export=xml|2|err|unknown export format 'xml'
-C|2|err|'-C' needs a value
|1|err|standard input is not a terminal
TABLE
expect_eq "$(wc -l <"$err")" 1 "lines of the refusal"

# Inside a real terminal: each refusal is one line, and the terminal is left alone.
start_session
while IFS='|' read -r prefix redirect text; do
    expect_refusal_in_terminal "$prefix" "$redirect" "$text"
done <<TABLE
TERM=no-such-terminal||the terminal type 'no-such-terminal' is not known to terminfo
TERM=dumb||the terminal type 'dumb' cannot place the cursor
|>'$E2E_ROOT/screen.out'|standard output is not a terminal
TABLE
echo PASS
