"""The reader of the text-art sources of the pictures: the host's bitmaps
and cursor (host/resources/art/make_art.py) and the icons
(brimlock/make_icon.py, installer/side_picture.py).

A source holds a header and a picture:

    # comment
    size W H              (the icons have none: they are 16 x 16)
    colour C R G B        (one per character used; '.' etc. allowed), or
    colour C transparent
    pad C                 (optional: rows shorter than W are padded with C)
    hotspot X Y           (cursors only)
    pixels
    <H rows of W characters; blanks are ignored, so frames of a strip can
     be written side by side>

Lines that start with '#' and empty lines are skipped.

  read_art(path, size=None) -> Art: w, h, colours ({C: (R, G, B) or None}),
                               order (the colours as declared), hotspot,
                               rows (H texts of W characters); `size` is
                               the size of a source without a size line
  read_icon_art(path)       -> 16 rows of 16 entries, each (R, G, B) or
                               None (transparent)
"""
import sys
from collections import namedtuple

ICON_SIZE = 16

Art = namedtuple('Art', 'w h colours order hotspot rows')


def read_art(path, size=None):
    colours = {}
    order = []
    pad = None
    hotspot = (0, 0)
    rows = []
    in_pixels = False
    with open(path, encoding='ascii') as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip('\n')
            if in_pixels:
                if line.strip() == '' or line.startswith('#'):
                    continue
                rows.append(line.replace(' ', ''))
                continue
            words = line.split()
            if not words or words[0].startswith('#'):
                continue
            if words[0] == 'size':
                size = (int(words[1]), int(words[2]))
            elif words[0] == 'colour':
                ch = words[1]
                if len(ch) != 1 or ch in colours:
                    sys.exit(f'{path}:{lineno}: bad or repeated colour character')
                if words[2] == 'transparent':
                    colours[ch] = None
                else:
                    colours[ch] = tuple(int(v) for v in words[2:5])
                order.append(ch)
            elif words[0] == 'pad':
                pad = words[1]
            elif words[0] == 'hotspot':
                hotspot = (int(words[1]), int(words[2]))
            elif words[0] == 'pixels':
                in_pixels = True
            else:
                sys.exit(f'{path}:{lineno}: unknown keyword {words[0]}')
    if size is None:
        sys.exit(f'{path}: no size')
    w, h = size
    if pad is not None:
        rows = [r + pad * (w - len(r)) for r in rows]
        rows += [pad * w] * (h - len(rows))
    if len(rows) != h:
        sys.exit(f'{path}: {len(rows)} rows, expected {h}')
    for i, r in enumerate(rows):
        if len(r) != w:
            sys.exit(f'{path}: row {i} has {len(r)} pixels, expected {w}')
        for ch in r:
            if ch not in colours:
                sys.exit(f'{path}: row {i}: colour {ch!r} not declared')
    return Art(w, h, colours, order, hotspot, rows)


def read_icon_art(path):
    art = read_art(path, (ICON_SIZE, ICON_SIZE))
    if (art.w, art.h) != (ICON_SIZE, ICON_SIZE):
        sys.exit(f'{path}: the picture must be {ICON_SIZE} rows of {ICON_SIZE} characters')
    return [[art.colours[c] for c in r] for r in art.rows]
