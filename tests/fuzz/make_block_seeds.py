#!/usr/bin/env python3
"""Seed shared blocks for fuzz_shared_block: the blocks a desktop and its
hosts really leave (a few registered plants, a path, a paint region), and
the edges of each field.

    make_block_seeds.py DIR
"""
import os
import struct
import sys

SIZE = 4464


def block(count=0, clients=(), name=b"", rects=None, header=None):
    b = bytearray(SIZE)
    struct.pack_into("<I", b, 0, 0x10040)             # listView
    struct.pack_into("<d", b, 24, 2.0)                # aspect
    struct.pack_into("<I", b, 36, 0xC0F5)             # messageId
    b[40:40 + len(name)] = name[:256]
    if rects is not None:
        left = min(r[0] for r in rects) if rects else 0
        top = min(r[1] for r in rects) if rects else 0
        right = max(r[2] for r in rects) if rects else 0
        bottom = max(r[3] for r in rects) if rects else 0
        hdr = header or (32, 1, len(rects), 16 * len(rects))
        struct.pack_into("<IIII4i", b, 296, *hdr, left, top, right, bottom)
        for i, r in enumerate(rects):
            struct.pack_into("<4i", b, 328 + 16 * i, *r)
    struct.pack_into("<i", b, 4392, count)
    for i, h in enumerate(clients):
        struct.pack_into("<I", b, 4396 + 4 * i, h)
    return bytes(b)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    seeds = {
        "zero": bytes(SIZE),
        "two_plants": block(2, (0x20050, 0x20062), b"C:\\Plants\\Fern.plt",
                            [(320, 330, 380, 390), (10, 600, 20, 610), (500, 600, 520, 640)]),
        "sixteen": block(16, [0x30000 + 2 * i for i in range(17)], b"x" * 256, [(0, 0, 1024, 768)]),
        "full_region": block(1, (0x20050,), b"a.plt", [(2 * i, 2 * i, 2 * i + 1, 2 * i + 1) for i in range(254)]),
        "too_many_rects": block(1, (0x20050,), b"a.plt", [(0, 0, 1, 1)] * 10, header=(32, 1, 255, 16 * 255)),
        "bad_count": block(-7, (), b"", []),
        "big_count": block(0x7FFFFFFF, (1,) * 17, b"", []),
        "inverted_rects": block(1, (1,), b"", [(10, 10, 5, 5), (0, 0, 0, 0), (-5, -5, 5, 5)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name + ".blk"), "wb") as f:
            f.write(data)
    # A block that changes between two reads.
    with open(os.path.join(out, "changed.blk"), "wb") as f:
        f.write(seeds["two_plants"] + seeds["bad_count"])


if __name__ == "__main__":
    main()
