#!/usr/bin/env python3
"""Writes the plant manager's icon file from its text-art source.

The source (art/brimlock_icon.txt) is read by scripts/pixel_art.py.  The
.ico holds the picture at 16 x 16 and, doubled, at 32 x 32, both 32-bit
with an AND mask.

  make_icon.py SOURCE OUT.ico
"""
import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts'))
from pixel_art import read_icon_art  # noqa: E402


def image(pixels, scale):
    n = 16 * scale
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(n)):  # bottom-up rows
        bits = 0
        row_mask = bytearray()
        for x in range(n):
            c = pixels[y // scale][x // scale]
            if c is None:
                xor += b'\0\0\0\0'
                bits = bits << 1 | 1
            else:
                xor += bytes((c[2], c[1], c[0], 255))
                bits = bits << 1
            if x % 8 == 7:
                row_mask.append(bits)
                bits = 0
        while len(row_mask) % 4:
            row_mask.append(0)
        mask += row_mask
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return n, header + bytes(xor) + bytes(mask)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pixels = read_icon_art(sys.argv[1])
    images = [image(pixels, 1), image(pixels, 2)]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(sys.argv[2], 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
