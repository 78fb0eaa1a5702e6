#!/usr/bin/env python3
"""Holds every include of the program's sources to the table of layers: a layer includes
only itself and the layers on its line, and only platform/ includes the system's own
headers (libofx and libxml2 only in statement/). Prints each include that breaks the table."""
import pathlib
import re
import sys

ALLOWED = {
    "shell": {"operations", "frame", "account", "support", "platform"},
    "operations": {"frame", "statement", "account", "support", "platform"},
    "frame": {"support", "platform"},
    "statement": {"account", "support", "platform"},
    "export": {"account", "support", "platform"},
    "account": {"support", "platform"},
    "support": {"platform"},
    "platform": set(),
}
# Headers of the system and of ncurses, which belong to the platform layer.
SYSTEM = re.compile(
    r"^(unistd|fcntl|poll|signal|dirent|pwd|grp|termios|term|curses|ncurses|ncursesw/.*|"
    r"getopt|dlfcn|spawn|sched|pthread|sys/.*|linux/.*)\.h$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def main():
    src = pathlib.Path(sys.argv[1])
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or path.parent == src:
            continue  # main.cpp may include any layer
        layer = path.relative_to(src).parts[0]
        if layer not in ALLOWED:
            faults.append(f"{path}: a folder that is in no layer of the table")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, name = match.group(1) == '"', match.group(2)
            where = f"{path.relative_to(src.parent)}:{number}: {line.strip()}"
            if quoted:
                target = name.split("/")[0] if "/" in name else layer
                if target != layer and target not in ALLOWED[layer]:
                    faults.append(f"{where}: {layer} may not include {target}")
            elif layer != "platform":
                if SYSTEM.match(name):
                    faults.append(f"{where}: only platform includes system headers")
                elif name.startswith("libofx") and layer != "statement":
                    faults.append(f"{where}: only statement includes libofx")
                elif name.startswith("libxml") and layer != "statement":
                    faults.append(f"{where}: only statement includes libxml2")
    for fault in faults:
        print(fault)
    print(f"{len(faults)} include(s) against the table of layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
