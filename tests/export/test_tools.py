#!/usr/bin/env python3
# The export read by the real tools: a balanced account with every code, a future entry
# and an uncleared file, exported from another directory with -C; hledger and ledger must
# find the program's own end balance and every entry, and a CSV parser the same entries.
# Then periods made by the program itself, named in every order, with a month missing and
# with a carried balance changed by hand; and what the export refuses. Arguments: the
# program, the end-balance helper, the helper that makes periods.
import csv
import datetime
import io
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM, END_BALANCE, MAKE_PERIODS = (os.path.abspath(arg) for arg in sys.argv[1:4])
FIRST_DAY = datetime.date(1600, 1, 1)

# (file, check number or code, date, signed amount). Tavol1.DAT holds what the bank has
# cleared, Tavol3.DAT what it has not; 2090 is after any day this test runs on.
ENTRIES = [
    ("Tavol1.DAT", "BAL", "1990-11-01", "1000.00"),
    ("Tavol1.DAT", "101", "1990-11-02", "-25.50"),
    ("Tavol1.DAT", "DEP", "1990-11-05", "1500.00"),
    ("Tavol1.DAT", "XDEP", "1990-11-06", "120.25"),
    ("Tavol1.DAT", "SC", "1990-11-07", "-3.75"),
    ("Tavol1.DAT", "TELR", "1990-11-08", "-60.00"),
    ("Tavol1.DAT", "102", "2090-01-15", "-99.99"),
    ("Tavol3.DAT", "103", "1990-11-09", "-45.10"),
    ("Tavol3.DAT", "DEP", "1990-11-10", "250.00"),
    ("Tavol3.DAT", "40000", "2090-02-01", "-12.34"),
]
# The texts beside the files, by file and number; a ";" would start a comment in both tools.
TEXTS = {("Tavol1.DAT", "101"): "ACME; Hardware (nails)",
         ("Tavol1.DAT", "TELR"): "ATM #4 | cash",
         ("Tavol3.DAT", "DEP"): "Café Zoë refund"}
CODES = {"DEP", "XDEP", "BAL", "SC", "TELR"}
DESCRIPTIONS = {"DEP": "Deposit", "XDEP": "Deposit", "BAL": "Beginning balance",
                "SC": "Service charge", "TELR": "Withdrawal"}

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def account_lines(check_no, date, amount):
    day = (datetime.date.fromisoformat(date) - FIRST_DAY).days
    return "%s\r\n%d\r\n%s\r\n" % (check_no, day, format(float(amount), " .10E"))


def run(args, cwd, env=None, stdin=None):
    # Bytes both ways, so that the CSV's CR LF line ends come through as they are.
    result = subprocess.run(args, cwd=cwd, env=env, capture_output=True,
                            input=None if stdin is None else stdin.encode())
    result.stdout, result.stderr = result.stdout.decode(), result.stderr.decode()
    return result


def export(fmt, cwd, *extra, env=None):
    result = run([PROGRAM, "--export=" + fmt, *extra], cwd, env)
    check(result.returncode == 0 and result.stderr == "",
          "export %s %s: code %d, %r" % (fmt, extra, result.returncode, result.stderr))
    return result.stdout


def tool(args, journal, cwd):
    for name in ("hledger", "ledger"):
        if shutil.which(name) is None:
            sys.exit("FAIL: %s is not installed (make deps installs it)" % name)
    # The entries' texts are UTF-8, which hledger reads only in a UTF-8 locale.
    result = run(args + ["-f", "-"], cwd, env=dict(os.environ, LC_ALL="C.UTF-8"), stdin=journal)
    check(result.returncode == 0, "%s: code %d, %s" % (args, result.returncode, result.stderr))
    return result


def strict_checks(journal, cwd, what):
    # Declared accounts and commodity, dates in order: no error and no warning.
    for args in (["hledger", "check", "--strict", "ordereddates"],
                 ["ledger", "--strict", "--pedantic", "balance"]):
        result = tool(args, journal, cwd)
        check(result.stderr == "", "%s: %s warns: %s" % (what, args[0], result.stderr))


def dollars(text):
    # The one amount of a balance report: "$1234.56  Assets:Checking", or 0 alone.
    words = text.split()
    return words[0].lstrip("$") if words else ""


def cents(amount):
    return "%.2f" % float(amount)


root = tempfile.mkdtemp(prefix="tavolin-export-")
try:
    account = os.path.join(root, "account")
    elsewhere = os.path.join(root, "elsewhere")
    os.makedirs(account)
    os.makedirs(elsewhere)
    for name in ("Tavol1.DAT", "Tavol3.DAT"):
        with open(os.path.join(account, name), "w", newline="") as out:
            out.write("".join(account_lines(n, d, a) for f, n, d, a in ENTRIES if f == name))
        with open(os.path.join(account, name[:-4] + ".TXT"), "w", encoding="utf-8") as out:
            for f, n, d, a in ENTRIES:
                if (f, n) in TEXTS and f == name:
                    day = account_lines(n, d, a).split("\r\n")
                    out.write("%d:%s %s %s 1 %s\n" % (len(n), n, day[1], day[2], TEXTS[(f, n)]))

    def program_balance(*names):
        result = run([END_BALANCE, *names], account)
        check(result.returncode == 0, "end balance: " + result.stderr)
        return result.stdout.strip()

    whole, cleared, uncleared = (program_balance("Tavol1.DAT", "Tavol3.DAT"),
                                 program_balance("Tavol1.DAT"), program_balance("Tavol3.DAT"))
    check(whole == "2623.57", "the fixture's end balance is %s" % whole)

    journal = export("ledger", elsewhere, "-C", account)

    # Balances: the whole account, what the bank has cleared, what it has not.
    for hledger, ledger, expected in (([], [], whole), (["--cleared"], ["--cleared"], cleared),
                                      (["--unmarked"], ["--uncleared"], uncleared)):
        got = dollars(tool(["hledger", "balance", "-N", "Assets:Checking"] + hledger,
                           journal, elsewhere).stdout)
        check(got == expected, "hledger balance %s: %s, the program %s" % (hledger, got, expected))
        got = dollars(tool(["ledger", "balance", "Assets:Checking"] + ledger,
                           journal, elsewhere).stdout)
        check(got == expected, "ledger balance %s: %s, the program %s" % (ledger, got, expected))

    strict_checks(journal, elsewhere, "the balanced account")
    printed = tool(["hledger", "print"], journal, elsewhere)
    check(printed.stderr == "", "hledger print warns: " + printed.stderr)
    check(tool(["ledger", "print"], journal, elsewhere).stderr == "", "ledger print warns")

    # Every entry as each tool reads it: date, mark, code, description, amount. Both sort
    # by date; the files' own order is the CSV's to show.
    def expected_rows(slash_dates):
        for f, n, d, a in ENTRIES:
            date = d.replace("-", "/") if slash_dates else d
            text = TEXTS.get((f, n), DESCRIPTIONS.get(n, "Check")).replace(";", ",")
            yield (date, "*" if f == "Tavol1.DAT" else "", n, text, cents(a))

    rows = [r for r in csv.DictReader(io.StringIO(
        tool(["hledger", "print", "-O", "csv"], journal, elsewhere).stdout))
        if r["account"] == "Assets:Checking"]
    got = [(r["date"], r["status"], r["code"], r["description"], cents(r["amount"]))
           for r in rows]
    check(sorted(got) == sorted(expected_rows(False)), "hledger reads the entries as %s" % got)
    rows = [r for r in csv.reader(io.StringIO(
        tool(["ledger", "csv"], journal, elsewhere).stdout)) if r[3] == "Assets:Checking"]
    got = [(r[0], r[6], r[1], r[2], cents(r[5])) for r in rows]
    check(sorted(got) == sorted(expected_rows(True)), "ledger reads the entries as %s" % got)

    # The CSV read back gives the same entries, with TAVOLIN_DIR naming the directory.
    env = dict(os.environ, TAVOLIN_DIR=account)
    table = export("csv", elsewhere, env=env)
    check(table.startswith("date,number,code,amount,cleared,text\r\n"), "CSV header line")
    records = list(csv.DictReader(io.StringIO(table, newline="")))
    got = [(r["number"] or r["code"], r["date"], r["amount"], r["cleared"]) for r in records]
    # In date order; within a day, the files' order.
    want = sorted(((n, d, a, "yes" if f == "Tavol1.DAT" else "no") for f, n, d, a in ENTRIES),
                  key=lambda row: row[1])
    check(got == want, "the CSV gives %s" % got)
    check(all((r["code"] in CODES) != (r["number"] != "") for r in records),
          "each record has a number or a code")
    check(sorted(r["text"] for r in records if r["text"]) == sorted(TEXTS.values()),
          "the CSV's texts are %s" % [r["text"] for r in records])

    # A file named is taken in the account's directory: an archive is cleared, a file of
    # any other name says nothing of clearing.
    os.rename(os.path.join(account, "Tavol3.DAT"), os.path.join(account, "NOV90.DAT"))
    shutil.copy(os.path.join(account, "NOV90.DAT"), os.path.join(account, "KEEP.DAT"))
    for name, mark in (("NOV90.DAT", "yes"), ("KEEP.DAT", "")):
        table = export("csv", elsewhere, "-C", account, name)
        check([r["cleared"] for r in csv.DictReader(io.StringIO(table, newline=""))] ==
              [mark] * 3, "the records of %s are marked %r" % (name, mark))

    # An empty account: a journal the tools read, or the header alone.
    with open(os.path.join(account, "EMPTY.DAT"), "w"):
        pass
    empty = export("ledger", account, "EMPTY.DAT")
    check(empty == "" and tool(["hledger", "print"], empty, account).stderr == "",
          "an empty journal")
    check(export("csv", account, "EMPTY.DAT") == "date,number,code,amount,cleared,text\r\n",
          "an empty CSV")

    # Refusals: one line on standard error, exit code 1, nothing on standard output.
    with open(os.path.join(account, "table.csv"), "w", newline="") as out:
        out.write(table)
    with open(os.path.join(account, "plain.txt"), "w", newline="") as out:
        out.write("".join(account_lines(n, d, a) for f, n, d, a in ENTRIES).replace("\r", ""))
    missing = os.path.join(root, "missing")
    refusals = [
        ([PROGRAM, "--export=csv", "DEC90.DAT"], account, None, "DEC90.DAT: no such file"),
        ([PROGRAM, "--export=ledger", "table.csv"], account, None,
         "table.csv: not an account file (line 1:"),
        ([PROGRAM, "--export=ledger", "plain.txt"], account, None,
         "plain.txt: not an account file (line 1:"),
        ([PROGRAM, "--export=ledger", "Tavol1.DAT", "KEEP.DAT"], account, None,
         "KEEP.DAT: not an archive"),
        ([PROGRAM, "--export=csv", "NOV90.DAT", "DEC90.DAT"], account, None,
         "DEC90.DAT: no such file"),
        ([PROGRAM, "-C", missing, "--export=ledger"], elsewhere, None, "does not exist"),
        ([PROGRAM, "--directory=" + account + "/NOV90.DAT", "--export=csv"], elsewhere, None,
         "is not a directory"),
        ([PROGRAM, "--export=csv"], elsewhere, dict(os.environ, TAVOLIN_DIR=missing),
         "(TAVOLIN_DIR) does not exist"),
        ([PROGRAM, "--export=csv"], elsewhere, None, "Tavol1.DAT: no such file"),
    ]
    for args, cwd, env, text in refusals:
        result = run(args, cwd, env)
        check(result.returncode == 1, "%s: exit code %d" % (args[1:], result.returncode))
        check(result.stdout == "", "%s: wrote %r" % (args[1:], result.stdout[:80]))
        check(result.stderr.count("\n") == 1 and text in result.stderr,
              "%s: said %r" % (args[1:], result.stderr))
    check(sorted(os.listdir(account)) == ["EMPTY.DAT", "KEEP.DAT", "NOV90.DAT", "Tavol1.DAT",
                                          "Tavol1.TXT", "Tavol3.TXT", "plain.txt", "table.csv"],
          "the export wrote no file")

    # Periods made by the program: typed, balanced with one entry left uncleared, archived,
    # and after the last archive a few entries more. The archives: NOV99.DAT, NOV99-1.DAT
    # (a second closing that month), JAN00.DAT, across the turn of the century.
    LAST_ARCHIVE = {2: "NOV99-1.DAT", 3: "JAN00.DAT"}

    def make_periods(count, *extra):
        directory = tempfile.mkdtemp(dir=root)
        result = run([MAKE_PERIODS, directory, str(count), *extra], directory)
        check(result.returncode == 0, "making %d periods: %s" % (count, result.stderr))
        return directory, sorted(result.stdout.split())

    def balance_in(directory, *names):
        result = run([END_BALANCE, *names], directory)
        check(result.returncode == 0, "end balance: " + result.stderr)
        return result.stdout.strip()

    def tool_balances(journal, cwd):
        # Assets:Checking in all, and cleared, as each tool reads the journal.
        got = {}
        for name, cleared in (("hledger", ["-N"]), ("ledger", [])):
            args = [name, "balance"] + cleared + ["Assets:Checking"]
            got[name] = (dollars(tool(args, journal, cwd).stdout),
                         dollars(tool(args + ["--cleared"], journal, cwd).stdout))
        return got

    def csv_total(table):
        # In cents, as the amounts column adds up.
        return "%.2f" % (sum(round(float(r["amount"]) * 100)
                             for r in csv.DictReader(io.StringIO(table, newline=""))) / 100)

    def check_export(directory, names, end, cleared, what, notes=()):
        # Every order of the names gives one journal and one CSV, which the tools read as
        # the account's end balance and, cleared, the last statement's; the notes on
        # standard error are the lines expected, each naming its file.
        outputs = set()
        for order in itertools.permutations(names):
            for fmt in ("ledger", "csv"):
                result = run([PROGRAM, "--export=" + fmt, *order], directory)
                lines = result.stderr.splitlines()
                check(result.returncode == 0 and len(lines) == len(notes) and
                      all(n in line and "Equity:Adjustments" in line
                          for n, line in zip(notes, lines)),
                      "%s, %s %s: code %d, %r" % (what, fmt, order, result.returncode,
                                                  result.stderr))
                outputs.add((fmt, result.stdout))
        check(len(outputs) == 2, "%s: the order of the names changes the export" % what)
        journal = next(text for fmt, text in outputs if fmt == "ledger")
        table = next(text for fmt, text in outputs if fmt == "csv")
        for name, got in tool_balances(journal, directory).items():
            check(got == (end, cleared), "%s: %s finds %s and cleared %s, the program %s and %s"
                  % (what, name, got[0], got[1], end, cleared))
        strict_checks(journal, directory, what)
        check(csv_total(table) == end, "%s: the CSV adds up to %s, the program %s"
              % (what, csv_total(table), end))
        dates = [r["date"] for r in csv.DictReader(io.StringIO(table, newline=""))]
        check(dates == sorted(dates), "%s: the CSV is not in date order" % what)
        return journal, table

    for count in (2, 3):
        directory, names = make_periods(count)
        check(names == sorted(list(LAST_ARCHIVE.values())[:count - 1] + ["NOV99.DAT", "Tavol1.DAT"]),
              "%d periods made %s" % (count, names))
        end = balance_in(directory, "Tavol1.DAT")
        statement = balance_in(directory, LAST_ARCHIVE[count])
        journal, table = check_export(directory, names, end, statement, "%d periods" % count)
        # Each carried balance is a comment, never a second posting.
        check(journal.count("carries forward the total up to") == count,
              "%d periods: the carried balances as comments" % count)
        check(sum(r["code"] == "BAL" for r in csv.DictReader(io.StringIO(table, newline="")))
              == 1, "%d periods: only the first beginning balance in the CSV" % count)

        if count == 3:
            # A month missing: what its archive held comes in as one difference.
            present = [n for n in names if n != "NOV99-1.DAT"]
            check_export(directory, present, end, statement, "NOV99-1.DAT missing",
                         notes=["JAN00.DAT"])
            # The carried balance changed by hand: the program's total follows it, and so
            # does the export, by the difference alone.
            path = os.path.join(directory, "Tavol1.DAT")
            with open(path, newline="") as f:
                lines = f.read().split("\r\n")
            at = lines.index("BAL")
            lines[at + 2] = format(float(lines[at + 2]) + 100.25, " .10E")
            with open(path, "w", newline="") as f:
                f.write("\r\n".join(lines))
            changed = balance_in(directory, "Tavol1.DAT")
            check(changed != end, "the hand-changed balance changes the account")
            check_export(directory, names, changed, statement, "a hand-changed BAL",
                         notes=["Tavol1.DAT"])

    # Balanced but not archived: Tavol1.DAT brings its uncleared file, named or not, and
    # what is cleared is this statement's balance.
    directory, names = make_periods(2, "balanced")
    check(names == ["NOV99.DAT", "Tavol1.DAT", "Tavol3.DAT"], "balanced periods made %s" % names)
    end = balance_in(directory, "Tavol1.DAT", "Tavol3.DAT")
    statement = balance_in(directory, "Tavol1.DAT")
    check_export(directory, ["NOV99.DAT", "Tavol1.DAT"], end, statement, "balanced")
    check_export(directory, names, end, statement, "balanced, Tavol3.DAT named")
finally:
    shutil.rmtree(root)

if failures:
    sys.exit(1)
print("PASS")
