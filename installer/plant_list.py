#!/usr/bin/env python3
"""Writes the installer's list of bundled plants (an NSIS include).

  plant_list.py SPECIES_DIR OUT.nsh

For each SPECIES_DIR/*.plt, in name order, one line

  !insertmacro VDX_PLANT "<file>" "<plant name>"

The plant name is read from the plant file (32 bytes at 2712, ending at
the first zero); the user's copy is called "<plant name>.plt".
"""
import pathlib
import sys

NAME_OFFSET, NAME_SIZE = 2712, 32
BAD = set('<>:"/\\|?*$')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    lines = []
    for path in sorted(pathlib.Path(sys.argv[1]).glob('*.plt')):
        raw = path.read_bytes()[NAME_OFFSET:NAME_OFFSET + NAME_SIZE].split(b'\0')[0]
        name = raw.decode('cp1252')
        if not name or any(c in BAD or ord(c) < 32 for c in name) or name.endswith('.'):
            sys.exit(f'{path}: plant name {name!r} cannot be a file name')
        lines.append(f'!insertmacro VDX_PLANT "{path.name}" "{name}"\n')
    if not lines:
        sys.exit(f'no plant files in {sys.argv[1]}')
    pathlib.Path(sys.argv[2]).write_text(''.join(lines), encoding='utf-8')


if __name__ == '__main__':
    main()
