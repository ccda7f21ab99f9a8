#!/usr/bin/env python3
"""Fails when an end-to-end test reaches into the program by a name not kept
for it.

The tests that drive the desktop program through gdb (tests/desktop_e2e.py,
tests/fault/*.py) may name, in the program, only what desktop/e2e_names.h
lists: its own externs and the names its opening comment gives. A name in
an anonymous namespace or of a library's insides breaks a test as soon as
someone renames a file-private variable.

    check_e2e_names.py [ROOT]
"""
import pathlib
import re
import sys

TESTS = ("tests/desktop_e2e.py", "tests/wayland_e2e.py", "tests/fault")
HEADER = "desktop/e2e_names.h"


def kept(root):
    text = (root / HEADER).read_text()
    names = set(re.findall(r"^extern [^;]*?\b(g_\w+);", text, re.M))
    comment = " ".join(l[2:] for l in text.splitlines() if l.startswith("//"))
    names |= set(re.findall(r"\b(g_\w+)\b", comment))
    return names


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else ".")
    names = kept(root)
    files = []
    for t in TESTS:
        p = root / t
        files += sorted(p.rglob("*.py")) if p.is_dir() else [p]
    found = []
    for path in files:
        for number, line in enumerate(path.read_text().splitlines(), 1):
            where = f"{path.relative_to(root)}:{number}"
            if "anonymous namespace" in line or re.search(r"\._M_\w+", line):
                found.append(f"{where}: a file-private or library-internal name")
            for literal in re.findall(r"\"((?:[^\"\\]|\\.)*)\"", line):
                for name in re.findall(r"\b(g_\w+)", literal):
                    if name not in names:
                        found.append(f"{where}: {name} is not kept in {HEADER}")
    for line in found:
        print(line, file=sys.stderr)
    if found:
        return 1
    print(f"e2e names: the tests read only the {len(names)} names kept for them")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
