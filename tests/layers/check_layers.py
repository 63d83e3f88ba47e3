#!/usr/bin/env python3
"""Checks the include graph of the source tree against its layers.

    check_layers.py SOURCE_ROOT

Layers, lowest first; a file may include files of its own layer and of the
layers below, never of a layer above:

    plant < growth < render < win, posix < shell, ui, zentra, resources, brimlock
          < tools < tests, bench

win and posix are two builds of the same layer and never include each
other.  Folders of one layer may include each other, but no circle of
folders may form (shell -> ui -> shell, say).  The core library (plant,
growth, render and the platform-free files of shell, ui and zentra) also
includes no Windows header, so that it builds and runs natively.

KNOWN_ARROWS lists folder arrows that still close a circle and are being
removed; they are left out of the circle search, and the check fails when
a listed arrow is gone, so that the list only shrinks.
"""
import re
import sys
from pathlib import Path

RANK = {
    "plant": 0, "growth": 1, "render": 2, "win": 3, "posix": 3,
    "shell": 4, "ui": 4, "zentra": 4, "resources": 4, "brimlock": 4,
    "tools": 5, "tests": 6, "bench": 6,
}
# Folders of one layer that must not include each other at all.
APART = {frozenset({"win", "posix"})}
# The platform-free files outside plant/, growth/ and render/ that moxcore
# compiles, with their headers.
CORE_FILES = {
    "moxhaven/shell/host_logic.cpp", "moxhaven/shell/host_logic.h",
    "moxhaven/ui/care_logic.cpp", "moxhaven/ui/care_logic.h",
    "zentra/zentra_geometry.cpp", "zentra/zentra_geometry.h",
}
CORE_FOLDERS = {"plant", "growth", "render"}
WINDOWS_HEADERS = re.compile(r"^(windows|winuser|wingdi|winbase|commctrl|commdlg|shellapi|winreg|winnt)\.h$", re.I)
# Arrows (from folder, to folder) that still close a circle and are being
# removed.  None are left; the check keeps the list so that a known arrow can
# be named while it is taken out.
KNOWN_ARROWS = set()

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".rc"}
# Include folders the build passes (besides the including file's own).
SEARCH = ["moxhaven", ".", "zentra"]


def folder_of(rel):
    parts = rel.parts
    if parts[0] == "moxhaven" and len(parts) > 2:
        return parts[1]
    if parts[0] in ("zentra", "brimlock", "tools", "tests", "bench"):
        return parts[0]
    return None


def resolve(root, including, name):
    for base in [including.parent] + [root / s for s in SEARCH]:
        p = (base / name).resolve()
        if p.is_file() and root in p.parents:
            return p.relative_to(root)
    return None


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
        in_core = src in CORE_FOLDERS or rel.as_posix() in CORE_FILES
        text = path.read_text(errors="replace")
        for kind, name in INCLUDE.findall(text):
            if in_core and WINDOWS_HEADERS.match(Path(name).name):
                problems.append(f"{rel}: the core includes <{name}>")
            if kind != '"':
                continue
            target = resolve(root, path, name)
            if target is None:
                continue
            dst = folder_of(target)
            if dst is None:
                continue
            if in_core and not (dst in CORE_FOLDERS or target.as_posix() in CORE_FILES):
                problems.append(f"{rel}: the core includes {target}, which is not platform-free")
            if dst == src:
                continue
            if RANK[dst] > RANK[src]:
                problems.append(f"{rel}: includes {target}, a higher layer ({src} -> {dst})")
            elif frozenset({src, dst}) in APART:
                problems.append(f"{rel}: includes {target} ({src} and {dst} stand side by side)")
            arrows.setdefault((src, dst), f"{rel} -> {target}")

    # Circles of folders: an arrow a -> b where b also reaches a.
    graph = {}
    for a, b in arrows:
        if (a, b) not in KNOWN_ARROWS:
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
        if reaches(b, a) and (a, b) not in KNOWN_ARROWS:
            problems.append(f"circle through {a} -> {b} (e.g. {example})")
    for a, b in sorted(KNOWN_ARROWS):
        if (a, b) not in arrows:
            problems.append(f"{a} -> {b} is gone: remove it from KNOWN_ARROWS")

    for p in problems:
        print(p)
    if not problems:
        print(f"{len(files)} files, {len(arrows)} folder arrows: layers and include graph in order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
