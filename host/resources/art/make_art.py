#!/usr/bin/env python3
"""Turns the text-art sources of the host's pictures into resource files.

A source file holds a header and a picture:

    # comment
    size W H
    colour C R G B        (one per character used; '.' etc. allowed)
    pad C                 (optional: rows shorter than W are padded with C)
    hotspot X Y           (cursors only)
    pixels
    <H rows of W characters; blanks are ignored, so frames of a strip can
     be written side by side>

  make_art.py bmp  SOURCE OUT.bmp    8 bits per pixel, palette of the colours
  make_art.py cur  SOURCE OUT.cur    32 x 32 monochrome cursor: the colour
                                     named 'transparent' (R G B ignored) is
                                     see-through, black and white as given.
"""
import struct
import sys


def parse(path):
    size = None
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
    return w, h, colours, order, hotspot, rows


def write_bmp(src, out):
    w, h, colours, order, _, rows = parse(src)
    index = {ch: i for i, ch in enumerate(order)}
    stride = (w + 3) & ~3
    pixels = bytearray()
    for r in reversed(rows):
        line = bytes(index[ch] for ch in r)
        pixels += line + b'\0' * (stride - w)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in (colours[c] for c in order))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, len(order), 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    with open(out, 'wb') as f:
        f.write(header + info + palette + pixels)


def write_cur(src, out):
    w, h, colours, order, hotspot, rows = parse(src)
    if (w, h) != (32, 32):
        sys.exit(f'{src}: a cursor is 32 x 32')
    xor_rows, and_rows = [], []
    for r in reversed(rows):
        xbits = abits = 0
        for x, ch in enumerate(r):
            c = colours[ch]
            bit = 1 << (31 - x)
            if c is None:
                abits |= bit
            elif c != (0, 0, 0):
                xbits |= bit
        xor_rows.append(struct.pack('>I', xbits))
        and_rows.append(struct.pack('>I', abits))
    bits = b''.join(xor_rows) + b''.join(and_rows)
    info = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, len(bits), 0, 0, 2, 0)
    palette = struct.pack('<BBBBBBBB', 0, 0, 0, 0, 255, 255, 255, 0)
    image = info + palette + bits
    directory = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', 32, 32, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    with open(out, 'wb') as f:
        f.write(directory + entry + image)


if __name__ == '__main__':
    if len(sys.argv) != 4 or sys.argv[1] not in ('bmp', 'cur'):
        sys.exit(__doc__)
    (write_bmp if sys.argv[1] == 'bmp' else write_cur)(sys.argv[2], sys.argv[3])
