#!/usr/bin/env python3
"""The include check on small trees: each case is one file's includes, and whether the
check must take it. A tree with no sources, or a table with no layers, must fail too.

    test_check_includes.py CHECK_INCLUDES_PY"""
import pathlib
import subprocess
import sys
import tempfile

TABLE = """layer platform
uses
headers unistd.h sys/* ctime
layer support
uses platform
headers
layer account
uses support
headers xxhash-not-here.h
layer operations
uses account
headers
"""

# (file that includes, its include line, taken?)
CASES = [
    ("support/text.cpp", '#include "platform/files.h"', True),
    ("support/text.cpp", '#include <string>', True),
    ("operations/listing.cpp", '#include "platform/files.h"', True),  # through account
    ("support/text.cpp", '#include "operations/listing.h"', False),
    ("support/text.cpp", '#include <operations/listing.h>', False),
    ("support/text.cpp", '#include "platform/../operations/listing.h"', False),
    ("support/text.cpp", '#include "platform/nowhere.h"', False),
    ("account/entries.cpp", '#include <time.h>', False),
    ("account/entries.cpp", '#include <ctime>', False),
    ("account/entries.cpp", '#include <xxhash.h>', False),
    ("account/entries.cpp", '#include <xxhash-not-here.h>', True),
    ("platform/files.cpp", '#include <ctime>', True),
    ("platform/files.cpp", '#include <sys/stat.h>', True),
    ("platform/files.cpp", '#include <curses.h>', False),
    ("platform/files.cpp", '#include "support/text.h"', False),
    ("operations/listing.cpp", '#include "operations/listing.h"', True),
    ("operations/listing.cpp", '#include "listing.h"', False),
    ("platform/files.cpp", '#include "platform/clock.h"', True),
    ("platform/files.cpp", '#include "platform/keys.h"', False),  # keys.cpp uses files
]

TREE = ["platform/files.h", "platform/files.cpp", "platform/clock.h", "platform/keys.h",
        "platform/keys.cpp", "support/text.h", "support/text.cpp",
        "account/entries.h", "account/entries.cpp", "operations/listing.h",
        "operations/listing.cpp", "main.cpp"]


def run(check, src, table_text):
    table = src.parent / "layers.txt"
    table.write_text(table_text)
    return subprocess.run([sys.executable, check, str(src), str(table)],
                          capture_output=True, text=True)


def main():
    check = sys.argv[1]
    failures = []
    for including, line, taken in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            src = pathlib.Path(tmp) / "src"
            for name in TREE:
                (src / name).parent.mkdir(parents=True, exist_ok=True)
                (src / name).write_text("// a file\n")
            (src / "platform" / "keys.cpp").write_text('#include "platform/files.h"\n')
            (src / including).write_text(line + "\n")
            result = run(check, src, TABLE)
            if (result.returncode == 0) != taken:
                failures.append(f"{including}: {line}: {'refused' if taken else 'taken'}\n"
                                f"{result.stdout}")
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / "src"
        src.mkdir()
        if run(check, src, TABLE).returncode == 0:
            failures.append("an empty tree was taken")
        (src / "support").mkdir()
        (src / "support" / "text.cpp").write_text("#include <string>\n")
        if run(check, src, "").returncode == 0:
            failures.append("an empty table was taken")
    for failure in failures:
        print(failure)
    print(f"{len(CASES) + 2 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
