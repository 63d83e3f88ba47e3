#!/usr/bin/env python3
"""Writes the plant manager's icon file from its text-art source.

The source (art/brimlock_icon.txt) names one colour per character
("colour C R G B", or "colour C transparent") and then, after "pixels", 16 rows of 16
characters.  The .ico holds the picture at 16 x 16 and, doubled, at
32 x 32, both 32-bit with an AND mask.

  make_icon.py SOURCE OUT.ico
"""
import struct
import sys


def parse(path):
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
            elif words[0] == 'colour' and words[2] == 'transparent':
                colours[words[1]] = None
            elif words[0] == 'colour':
                colours[words[1]] = tuple(int(v) for v in words[2:5])
    if len(rows) != 16 or any(len(r) != 16 for r in rows):
        sys.exit(f'{path}: the picture must be 16 rows of 16 characters')
    return [[colours[c] for c in r] for r in rows]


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
    pixels = parse(sys.argv[1])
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
