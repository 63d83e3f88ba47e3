#!/usr/bin/env python3
"""Checks the include graph of the source tree against its layers.

    check_layers.py SOURCE_ROOT

Every quoted include is spelled from the top of the tree
("core/plant/plant_record.h"); an include that names no file of the tree
(a generated header) is not followed, and one spelled relative to the
including file is a fault.  The folders and their layers, lowest first; a
file may include files of its own folder and of lower layers, never of a
higher one:

    core/plant < core/growth < core/render < core/host, core/care,
      core/desktop, core/manager  (with core/platform.h: the core)
    < platform/win, platform/posix
    < zentra, tools/*
    < host/*, brimlock, installer
    < tests/*, bench/*

platform/win and platform/posix are two builds of the same layer and never
include each other.  Folders of one layer may include each other one way,
but no circle of folders may form (host/shell -> host/ui -> host/shell,
say).  The core is every file under core/: it includes nothing outside
core/ and no Windows header, so that it builds and runs natively.
"""
import re
import sys
from pathlib import Path

RANK = {
    "core/plant": 0, "core/growth": 1, "core/render": 2,
    "core/host": 3, "core/care": 3, "core/desktop": 3, "core/manager": 3,
    "core": 0,  # core/platform.h, the interface the platform layer defines
    "platform/win": 4, "platform/posix": 4,
    "zentra": 5, "tools": 5,
    "host": 6, "brimlock": 6, "installer": 6,
    "tests": 7, "bench": 7,
}
# Folders of one layer that must not include each other at all.
APART = {frozenset({"platform/win", "platform/posix"})}
WINDOWS_HEADERS = re.compile(r"^(windows|winuser|wingdi|winbase|commctrl|commdlg|shellapi|winreg|winnt)\.h$", re.I)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".rc"}


def folder_of(rel):
    """The folder a file belongs to: core/<x>, platform/<x>, host/<x>,
    tools/<x>, tests/<x>, bench/<x>, or a top folder."""
    parts = rel.parts
    if len(parts) < 2:
        return None
    if parts[0] in ("core", "platform", "host", "tools", "tests", "bench") and len(parts) > 2:
        return parts[0] + "/" + parts[1]
    if parts[0] in RANK:
        return parts[0]
    return None


def rank_of(folder):
    if folder in RANK:
        return RANK[folder]
    return RANK[folder.split("/")[0]]


def main():
    root = Path(sys.argv[1]).resolve()
    files = [p for p in root.rglob("*") if p.suffix in SUFFIXES and p.is_file()
             and not any(part in ("build", ".git") for part in p.relative_to(root).parts)]
    problems = []
    arrows = {}  # (from folder, to folder) -> an example "file -> file"
    for path in sorted(files):
        rel = path.relative_to(root)
        src = folder_of(rel)
        if src is None:
            continue
        in_core = rel.parts[0] == "core"
        text = path.read_text(errors="replace")
        for kind, name in INCLUDE.findall(text):
            if in_core and WINDOWS_HEADERS.match(Path(name).name):
                problems.append(f"{rel}: the core includes <{name}>")
            if kind != '"':
                continue
            if (root / name).is_file():
                target = Path(name)
            elif (path.parent / name).is_file():
                problems.append(f'{rel}: "{name}" is spelled from its own folder, not from the top of the tree')
                continue
            else:
                continue  # a generated header
            dst = folder_of(target)
            if dst is None:
                continue
            if in_core and target.parts[0] != "core":
                problems.append(f"{rel}: the core includes {target}, which is not platform-free")
            if dst == src:
                continue
            if rank_of(dst) > rank_of(src):
                problems.append(f"{rel}: includes {target}, a higher layer ({src} -> {dst})")
            elif frozenset({src, dst}) in APART:
                problems.append(f"{rel}: includes {target} ({src} and {dst} stand side by side)")
            arrows.setdefault((src, dst), f"{rel} -> {target}")

    # Circles of folders: an arrow a -> b where b also reaches a.
    graph = {}
    for a, b in arrows:
        graph.setdefault(a, set()).add(b)

    def reaches(start, goal):
        seen, todo = set(), [start]
        while todo:
            n = todo.pop()
            if n == goal:
                return True
            if n not in seen:
                seen.add(n)
                todo.extend(graph.get(n, ()))
        return False

    for (a, b), example in sorted(arrows.items()):
        if reaches(b, a):
            problems.append(f"circle through {a} -> {b} (e.g. {example})")

    for p in problems:
        print(p)
    if not problems:
        print(f"{len(files)} files, {len(arrows)} folder arrows: layers and include graph in order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
