"""The reader of the 16 x 16 text-art sources of the icons.

A source names one colour per character ("colour C R G B", or
"colour C transparent") and then, after a line "pixels", 16 rows of 16
characters.  Lines that start with '#' and empty lines are skipped.

  read_icon_art(path) -> 16 rows of 16 entries, each (R, G, B) or None
                         (transparent)
"""
import sys

SIZE = 16


def read_icon_art(path):
    colours, rows, in_pixels = {}, [], False
    with open(path, encoding='ascii') as f:
        for raw in f:
            line = raw.rstrip('\n')
            if line.startswith('#') or not line.strip():
                continue
            if in_pixels:
                rows.append(line)
                continue
            words = line.split()
            if words[0] == 'pixels':
                in_pixels = True
            elif words[0] == 'colour':
                colours[words[1]] = None if words[2] == 'transparent' else tuple(int(v) for v in words[2:5])
    if len(rows) != SIZE or any(len(r) != SIZE for r in rows):
        sys.exit(f'{path}: the picture must be {SIZE} rows of {SIZE} characters')
    return [[colours[c] for c in r] for r in rows]
