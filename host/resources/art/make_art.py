#!/usr/bin/env python3
"""Turns the text-art sources of the host's pictures into resource files.
The sources are read by scripts/pixel_art.py (which describes them).

  make_art.py bmp  SOURCE OUT.bmp    8 bits per pixel, palette of the colours
  make_art.py cur  SOURCE OUT.cur    32 x 32 monochrome cursor: the colour
                                     named 'transparent' (R G B ignored) is
                                     see-through, black and white as given.
"""
import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
from pixel_art import read_art  # noqa: E402


def write_bmp(src, out):
    w, h, colours, order, _, rows = read_art(src)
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
    w, h, colours, order, hotspot, rows = read_art(src)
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
