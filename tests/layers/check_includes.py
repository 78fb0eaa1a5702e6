#!/usr/bin/env python3
"""Holds every include of the program's sources to the table of layers that the build
writes (layers.txt, from the libraries each folder links): a layer includes only itself,
the layers it uses and what those use in turn, the C++ standard library's headers that
reach nothing of the machine, and the outside headers its line lists. Every include is
resolved against src/, quoted or angled, so a path can't walk round the table. Prints
each include that breaks the table; fails as well when it finds nothing to check.

    check_includes.py SRC LAYERS_TXT"""
import fnmatch
import os
import pathlib
import re
import sys

# The standard library's headers, less those that reach the clock, signals, files,
# locales or threads: those are the machine's, and only a layer that lists them has them.
STANDARD = set("""
algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
cinttypes climits cmath compare complex concepts coroutine cstddef cstdint cstdio cstdlib
cstring cuchar cwchar cwctype deque exception execution expected format forward_list
functional initializer_list iomanip ios iosfwd istream iterator limits list map memory
memory_resource new numbers numeric optional ostream queue ranges ratio scoped_allocator
set source_location span sstream stack stdexcept streambuf string string_view
system_error tuple type_traits typeindex typeinfo unordered_map unordered_set utility
valarray variant vector version
""".split())
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_table(path):
    """The layers as {name: (uses, header patterns)}, uses closed over what they use."""
    table, layer = {}, None
    for line in pathlib.Path(path).read_text().splitlines():
        key, _, rest = line.partition(" ")
        if key == "layer":
            layer = rest.strip()
            table[layer] = [set(), []]
        elif key == "uses" and layer:
            table[layer][0] = set(rest.split())
        elif key == "headers" and layer:
            table[layer][1] = rest.split()
    changed = True
    while changed:
        changed = False
        for uses, _ in table.values():
            wider = set(uses)
            for used in uses:
                wider |= table.get(used, [set()])[0]
            if wider != uses:
                uses |= wider
                changed = True
    return table


def resolve(src, including, name, quoted):
    """The file under src/ that an include names, as a path relative to src/, or None."""
    bases = [including.parent, src] if quoted else [src]
    for base in bases:
        candidate = pathlib.Path(os.path.normpath(base / name))
        if candidate.is_file():
            try:
                return candidate.relative_to(src)
            except ValueError:
                return None  # outside the tree
    return None


def circle(graph):
    """One circle of the graph {node: set of nodes} as a list of nodes, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def check(src, table):
    """The faults, and how many files were read."""
    faults, scanned = [], 0
    # The platform's files by name (a header and its source are one): who uses whom.
    platform_uses = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        scanned += 1
        if path.parent == src:
            continue  # main.cpp may include any layer
        layer = path.relative_to(src).parts[0]
        if layer not in table:
            faults.append(f"{path}: a folder that is in no layer of the table")
            continue
        uses, headers = table[layer]
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quoted, name = match.group(1) == '"', match.group(2)
            where = f"{path.relative_to(src.parent)}:{number}: {line.strip()}"
            target = resolve(src, path, name, quoted)
            if target is not None:
                if len(target.parts) < 2:
                    faults.append(f"{where}: {layer} may not include main's files")
                    continue
                into = target.parts[0]
                if layer == "platform" == into and target.stem != path.stem:
                    platform_uses.setdefault(path.stem, set()).add(target.stem)
                if into != layer and into not in uses:
                    faults.append(f"{where}: {layer} may not include {into}")
                elif name != target.as_posix():
                    faults.append(f"{where}: name it as {target.as_posix()}")
            elif quoted:
                faults.append(f"{where}: no such file under {src.name}/")
            elif name in STANDARD:
                continue
            elif not any(fnmatch.fnmatchcase(name, pattern) for pattern in headers):
                faults.append(f"{where}: {layer} may not include <{name}>")
    found = circle(platform_uses)
    if found:
        faults.append("platform files use each other in a circle: " + " -> ".join(found))
    return faults, scanned


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    src = pathlib.Path(sys.argv[1]).resolve()
    table = read_table(sys.argv[2])
    if not table:
        print(f"{sys.argv[2]}: no layers in the table")
        return 1
    faults, scanned = check(src, table)
    for fault in faults:
        print(fault)
    if scanned == 0:
        print(f"{src}: no source files to check")
        return 1
    print(f"{len(faults)} include(s) against the table of layers in {scanned} file(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
