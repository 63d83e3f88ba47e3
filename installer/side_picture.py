#!/usr/bin/env python3
"""Draws the picture at the side of the installer's last page (164 x 314,
24-bit BMP): the program's icon, a plant in its pot, eight times its size
on a soft green ground.

  side_picture.py ICON_ART.txt OUT.bmp

ICON_ART is the text-art source of the icon (host/resources/art/
moxhaven_icon.txt), read by scripts/pixel_art.py.
"""
import os
import struct
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts'))
from pixel_art import read_icon_art  # noqa: E402

W, H, SCALE = 164, 314, 8


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    art = read_icon_art(sys.argv[1])
    left, top = (W - 16 * SCALE) // 2, 60
    rows = []
    for y in range(H):
        t = y / (H - 1)
        ground = (int(238 - 40 * t), int(246 - 28 * t), int(234 - 44 * t))
        row = bytearray()
        for x in range(W):
            c = ground
            ax, ay = (x - left) // SCALE, (y - top) // SCALE
            if 0 <= ax < 16 and 0 <= ay < 16 and x >= left and y >= top and art[ay][ax] is not None:
                c = art[ay][ax]
            row += bytes((c[2], c[1], c[0]))
        while len(row) % 4:
            row.append(0)
        rows.append(bytes(row))
    pixels = b''.join(reversed(rows))  # bottom-up
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(sys.argv[2], 'wb') as f:
        f.write(header + info + pixels)


if __name__ == '__main__':
    main()
