#!/usr/bin/env python3
"""Draws the "Drawing Plant..." placard (bitmap resource kPlacardBitmapId).

A 112 x 32 picture, 8 bits per pixel with a 256-entry palette: dark letters
(10, 10, 10) on a light grey panel with a bevelled border and a faint leaf
pattern.  No pixel and no palette entry is pure black, so all of it is
opaque on the desktop.

    placard.py OUT.bmp
"""
import struct
import sys

W, H = 112, 32

# Palette (index: colour as (red, green, blue)).  Unused entries repeat the
# panel grey, so that no entry is black.
PANEL = (212, 212, 204)
PALETTE = {
    0: PANEL,
    1: (10, 10, 10),       # letters
    2: (250, 250, 246),    # bevel light
    3: (232, 232, 226),    # bevel inner light
    4: (120, 120, 112),    # bevel shadow
    5: (164, 164, 156),    # bevel inner shadow
    6: (198, 210, 192),    # leaf
    7: (186, 200, 180),    # leaf vein
}

# Letters, 5 columns wide; '#' is ink.  Lowercase letters sit on the
# baseline (row 6); 'g' has a descender (rows 7 and 8).
GLYPHS = {
    'D': ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### ", "     ", "     "],
    'P': ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    ", "     ", "     "],
    'r': ["     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    ", "     ", "     "],
    'a': ["     ", "     ", " ### ", "    #", " ####", "#   #", " ####", "     ", "     "],
    'w': ["     ", "     ", "#   #", "#   #", "# # #", "# # #", " # # ", "     ", "     "],
    'i': ["  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### ", "     ", "     "],
    'n': ["     ", "     ", "# ## ", "##  #", "#   #", "#   #", "#   #", "     ", "     "],
    'g': ["     ", "     ", " ####", "#   #", "#   #", " ####", "    #", "#   #", " ### "],
    'l': [" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### ", "     ", "     "],
    't': ["  #  ", "  #  ", " ####", "  #  ", "  #  ", "  #  ", "   ##", "     ", "     "],
    '.': ["     ", "     ", "     ", "     ", "     ", " ##  ", " ##  ", "     ", "     "],
    ' ': ["     "] * 9,
}

# A small leaf, drawn faintly in two corners of the panel ('o' leaf, '+' vein).
LEAF = [
    "   oo   ",
    "  oooo  ",
    " oo+ooo ",
    " oo+ooo ",
    "ooo+oooo",
    " oo+ooo ",
    "  o+oo  ",
    "   +    ",
    "   +    ",
]

TEXT = "Drawing Plant..."


def draw():
    px = [[0] * W for _ in range(H)]
    # Leaves first, under the letters.
    for (ox, oy, flip) in ((4, 3, False), (W - 12, H - 12, True)):
        for y, row in enumerate(LEAF):
            for x, c in enumerate(row):
                xx = ox + (len(row) - 1 - x if flip else x)
                yy = oy + (len(LEAF) - 1 - y if flip else y)
                if 0 <= xx < W and 0 <= yy < H:
                    if c == 'o':
                        px[yy][xx] = 6
                    elif c == '+':
                        px[yy][xx] = 7
    # Bevel: two-pixel raised border.
    for x in range(W):
        px[0][x] = 2
        px[1][x] = 3
        px[H - 1][x] = 4
        px[H - 2][x] = 5
    for y in range(H):
        px[y][0] = 2
        px[y][1] = 3
        px[y][W - 1] = 4
        px[y][W - 2] = 5
    px[H - 1][0] = 4
    px[0][W - 1] = 4
    # Letters, centred.
    advance = 6
    width = len(TEXT) * advance - 1
    x0 = (W - width) // 2
    y0 = (H - 9) // 2 + 1
    for i, ch in enumerate(TEXT):
        g = GLYPHS[ch]
        for y, row in enumerate(g):
            for x, c in enumerate(row):
                if c == '#':
                    px[y0 + y][x0 + i * advance + x] = 1
    return px


def write_bmp(path, px):
    stride = (W + 3) & ~3
    palette = b"".join(
        struct.pack("<BBBB", b, g, r, 0)
        for r, g, b in (PALETTE.get(i, PANEL) for i in range(256)))
    rows = b"".join(bytes(px[y]) + b"\0" * (stride - W) for y in range(H - 1, -1, -1))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for colour in PALETTE.values():
        assert colour != (0, 0, 0), "the placard must not hold pure black"
    write_bmp(sys.argv[1], draw())


if __name__ == "__main__":
    main()
