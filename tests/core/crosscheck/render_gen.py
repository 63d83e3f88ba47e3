#!/usr/bin/env python3
"""Random but valid plant files for the renderer cross-check.

Each fixture is a minimal plant (one constant curve for every growth curve,
element types that never branch) whose renderer records exercise what a
render computes: several appearances with shape columns and rows, shapes with
faces of one to seven references and every edge flag, front, back and
edge-on faces, mix grids, colour ramps with user colours 128..131 and weight
bytes, repeating and jumping ramp curves, brightness corrections, size limits
that force the fit up or down (and width against height), equal element and
face depths, an undrawn appearance and a root whose type has a shape.

    render_gen.py SEED OUT.plt [--invalid]    writes one fixture
"""

import math
import random
import struct
import sys

FIXED_END = 3568
ELEMENT_SIZE = 312
GM_SIZE = 560
GM_CURVES = [48, 72, 96, 120, 144, 168, 192, 216, 240, 264, 288, 312, 464, 488, 512, 536]
FIXED_CURVES = [2328, 2352, 2384, 2408, 2440, 2472, 2536, 2560]


class Builder:
    def __init__(self):
        self.rec = bytearray(FIXED_END)

    def append(self, data, align=8):
        while len(self.rec) % align:
            self.rec.append(0)
        at = len(self.rec)
        self.rec += data
        return at

    def words(self, ws):
        return self.append(b"".join(struct.pack("<I", w & 0xFFFFFFFF) for w in ws), 4)

    def put(self, fmt, off, *vals):
        struct.pack_into(fmt, self.rec, off, *vals)

    def curve(self, points, repeat=0.0, start=0.0, end=1.0):
        data = struct.pack("<dddd", float(len(points)), repeat, start, end)
        for x, y in points:
            data += struct.pack("<dd", x, y)
        return self.append(data)

    def curve_ref(self, off, curve, div=1.0, fac=1.0):
        self.put("<iidd", off, curve, 0, div, fac)


def colour_word(red, green, blue, weight):
    return weight | blue << 8 | green << 16 | red << 24


class Fixture:
    def __init__(self, seed, invalid=False):
        # invalid: also data that species never hold (curve results outside
        # the ramps, shapes and grids, weights above 100, faces without
        # references, elements of size 0, image sizes without meaning), to
        # check the renderer's own choices for them.
        self.invalid = invalid
        self.r = random.Random(seed)
        self.big = self.r.random() < 0.15  # many elements, many faces
        self.b = Builder()
        self.max_faces = 1
        self.max_vertices = 1

    # --------------------------------------------------------- descriptors
    def desc(self, points, div=1, fac=1, repeat=0.0, start=0.0, end=1.0):
        return (self.b.curve(points, repeat, start, end), div, fac)

    def position_desc(self, n, lo, hi):
        """A curve over [lo, hi] with values in [0, n): a ramp position,
        a shape column or row."""
        r = self.r
        if self.invalid and r.random() < 0.3:
            return r.choice([
                self.desc([(lo, -2.0), (hi, n + 3.0)]),
                self.desc([(lo, -0.5)]),
                self.desc([(lo, float(n))]),
                self.desc([(lo, 1e12)]),
            ])
        kind = r.randrange(5)
        top = n - r.choice([1e-9, 0.001, 0.25, 0.5, 1.0]) if n > 0 else 0.0
        top = max(top, 0.0)
        if kind == 0:  # constant, possibly a whole number
            y = r.choice([0.0, top, float(r.randrange(n))])
            return self.desc([(lo, y)])
        if kind == 1:  # a rising line
            return self.desc([(lo, 0.0), (hi, top)])
        if kind == 2:  # a jump in the middle
            mid = (lo + hi) / 2
            return self.desc([(lo, 0.0), (mid, top / 3), (mid, top), (hi, top)])
        if kind == 3:  # a repeating stretch over a tenth of the range
            span = (hi - lo) / 10
            return self.desc([(lo, 0.0), (lo + span, top), (hi, top * 0.5)], repeat=float(r.randrange(1, 6)) + 0.5,
                             start=lo, end=lo + span)
        # a divisor and factor at work: x / 2 then y * 2
        return self.desc([(lo * 2, 0.0), (hi * 2, top / 2)], div=2, fac=2)

    # --------------------------------------------------------- colours
    def colour(self):
        r = self.r
        roll = r.random()
        if roll < 0.15:
            weight = 128 + r.randrange(4)
        elif roll < 0.4:
            weight = r.choice([0, 10, 50, 99, 100])
        else:
            weight = r.randrange(101)
        grey = r.random() < 0.1
        if grey:
            g = r.randrange(256)
            rgb = (g, g, g)
        else:
            rgb = tuple(r.choice([0, 255, r.randrange(256)]) for _ in range(3))
        return self.b.words([colour_word(rgb[0], rgb[1], rgb[2], weight)])

    def ramp(self):
        n = self.r.choice([1, 1, 2, 3, 4, 6])
        entries = [self.colour() for _ in range(n)]
        d = self.position_desc(n, 0.0, 10.0)
        return self.b.words([n, d[0], d[1], d[2]] + entries)

    def material(self, ramps):
        r = self.r
        picks = [r.choice(ramps) for _ in range(12)]
        u = self.coord_desc(self.u_max)
        v = self.coord_desc(self.v_max)
        return self.b.words(picks + list(u) + list(v))

    def coord_desc(self, top):
        """waterState / fertilizerState in [0, 2] -> a grid coordinate in [0, top]."""
        r = self.r
        if self.invalid and r.random() < 0.3:
            return r.choice([
                self.desc([(0.0, -1.5), (2.0, top)]),
                self.desc([(0.0, top + 5.0)]),
                self.desc([(0.0, 1e7)]),
                self.desc([(0.0, 1e10)]),
            ])
        kind = r.randrange(4)
        if kind == 0:
            return self.desc([(0.0, r.choice([0.0, 1.0, top, r.uniform(0, top)]))])
        if kind == 1:
            return self.desc([(0.0, 0.0), (2.0, top)])
        if kind == 2:
            return self.desc([(0.0, top), (1.0, 1.0), (2.0, 0.0)])
        return self.desc([(0.0, 0.0), (1.0, 1.0), (1.0, top * 0.8), (2.0, top)])

    # --------------------------------------------------------- shapes
    def shape(self, materials):
        r = self.r
        unit = r.choice([1, 10, 100, 1000, 7, 65536])
        nv = r.randrange(3, 30 if self.big else 10)
        style = r.randrange(4)
        verts = []
        for _ in range(nv):
            if style == 0:  # flat in the y-z plane: equal face depths
                verts.append((0, r.randint(-unit, unit), r.randint(-unit, unit)))
            elif style == 1:  # flat in the x-z plane: normals with x exactly 0
                verts.append((r.randint(-unit, unit), 0, r.randint(-unit, unit)))
            else:
                verts.append(tuple(r.randint(-unit, unit) for _ in range(3)))
        vl = self.b.words([c & 0xFFFFFFFF for v in verts for c in v])
        nf = r.randrange(1, 25 if self.big else 8)
        faces = []
        for _ in range(nf):
            if faces and r.random() < 0.1:  # the same face again: equal depth
                faces.append(list(faces[-1]))
                continue
            n = r.choice([1, 2, 3, 3, 4, 4, 5, 7])
            n = min(n, nv)
            refs = self.face_refs(verts, n)
            if self.invalid and r.random() < 0.1:
                refs = []
            n = len(refs)
            flags = [r.choice([0, 0, 1, 1, 2, 3, 15]) for _ in range(n)]
            faces.append([r.choice(materials), n] + [i | f << 28 for i, f in zip(refs, flags)])
        self.max_faces = max(self.max_faces, nf)
        self.max_vertices = max(self.max_vertices, nv)
        words = [unit, nv, vl, nf]
        for f in faces:
            words += f
        return self.b.words(words)

    def face_refs(self, verts, n):
        r = self.r
        for _ in range(50):
            refs = r.sample(range(len(verts)), n)
            if n < 3:
                return refs
            a, b, c = (verts[i] for i in refs[:3])
            ab = [b[k] - a[k] for k in range(3)]
            ac = [c[k] - a[k] for k in range(3)]
            cross = (ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0])
            if any(cross):
                return refs
        return refs[:2]

    def appearance(self, ramps, columns=None):
        r = self.r
        cols = r.choice([1, 1, 2, 3]) if columns is None else columns
        rows = r.choice([1, 1, 2])
        if cols == 0:
            return self.b.words([0, 0, 2, 0, 1, 1] + [0] * 12)
        materials = [self.material(ramps) for _ in range(r.randrange(1, 4))]
        shapes = [self.shape(materials) for _ in range(cols * rows)]
        grid_w = trunc_int(self.u_max) + 2
        grid_h = trunc_int(self.v_max) + 2
        grid = []
        for _ in range(grid_w * grid_h):
            pw = r.choice([0, 100, r.randrange(101)])
            qw = r.choice([0, 100, r.randrange(101)])
            if self.invalid and r.random() < 0.3:
                pw = r.choice([150, 250, 1000, 0xFFFFFF])
                qw = r.randrange(256)
            grid.append(pw << 8 | qw)
        column = self.position_desc(cols, 0.0, 10.0)
        row = self.position_desc(rows, 0.0, 2.0)
        light = r.choice([
            self.desc([(-1.0, -0.3), (1.0, 0.3)]),
            self.desc([(-1.0, 0.5), (0.0, 0.0), (1.0, -0.2)]),
            self.desc([(0.0, 0.0)]),
            self.desc([(-1.0, -1.5), (1.0, 1.5)]),
        ])
        edge = r.choice([
            self.desc([(0.0, -0.3), (200.0, 0.2)]),
            self.desc([(0.0, 0.0)]),
            self.desc([(0.0, -2.0), (50.0, 2.0)]),
        ])
        uthr = r.choice([0, 1, 1, 2])
        vthr = r.choice([0, 1, 1, 2])
        words = [cols, rows, grid_w, 0xDEADBEEF, uthr, vthr]
        for d in (column, row, light, edge):
            words += list(d)
        return self.b.words(words + shapes + grid)

    # --------------------------------------------------------- plant
    def build(self):
        r = self.r
        b = self.b
        self.u_max = r.choice([0.0, 1.0, 1.5, 2.75, 3.0])
        self.v_max = r.choice([0.0, 1.0, 1.2, 2.0])
        const = b.curve([(0.0, 1.0)])
        placement = b.append(bytes(136))
        ramps = [self.ramp() for _ in range(r.randrange(3, 8))]
        appearances = [self.appearance(ramps) for _ in range(r.randrange(1, 4))]
        appearances.append(self.appearance(ramps, columns=0))
        types = []
        for ap in appearances:
            gm = b.append(bytes(GM_SIZE))
            b.put("<i", gm, ap)
            for off in GM_CURVES:
                b.curve_ref(gm + off, const)
            et = b.append(bytes(88 + 40))
            b.put("<i", et, gm)
            for off in (8, 32, 56):
                b.curve_ref(et + off, const)
            b.put("<B", et + 84, 1)
            b.put("<iB", et + 88, et, 0)
            b.curve_ref(et + 88 + 8, const)
            b.put("<i", et + 88 + 32, placement)
            types.append(et)

        # fixed fields
        for off in FIXED_CURVES:
            b.curve_ref(off, const)
        header = len(b.rec)
        count = r.randrange(2, 400 if self.big else 40)
        b.put("<iiiiii", 2240, header, ELEMENT_SIZE, self.max_faces, self.max_vertices, count, 4)
        b.put("<d", 2264, r.choice([0.02, 0.06, 0.1, 0.25]))
        b.put("<d", 2272, r.choice([1.0, 0.5, 2.0, r.uniform(0.2, 3.0)]))
        # anchors off the screen too: the rectangle then has negative places
        b.put("<dd", 2280, r.uniform(-0.3, 1.3), r.uniform(-0.2, 1.3))
        b.put("<iiiii", 2296, count, 1700000000, 600, 10, 1000)
        ld = r.choice([(0.55, -0.5, 0.67), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0),
                       (r.uniform(-1, 1), r.uniform(-1, 1), r.uniform(-1, 1))])
        b.put("<ddd", 2496, *ld)
        b.put("<d", 2616, r.choice([0.0, 0.0, -0.5, 0.5, -1.0, 1.0, r.uniform(-0.7, 0.7)]))
        b.put("<I", 2624, 0x08)
        b.put("<d", 2632, 1.3)
        # size limits: loose, tight (forcing the fit up or down), crossed
        mode = r.randrange(6)
        if mode == 0:
            lim = (0.0, 1.0, 0.0, 1.0)
        elif mode == 1:  # grow to fill
            lim = (0.5, 0.9, 0.6, 0.9)
        elif mode == 2:  # shrink
            lim = (0.0, 0.05, 0.0, 0.08)
        elif mode == 3:  # width against height
            lim = (0.0, 0.1, 0.5, 0.9)
        elif mode == 4:  # lower limits above the upper ones: the lower win
            lim = (0.3, 0.1, 0.4, 0.2)
        else:
            lim = tuple(sorted([r.uniform(0, 0.6), r.uniform(0, 0.6)])) + \
                tuple(sorted([r.uniform(0, 0.8), r.uniform(0, 0.8)]))
        if self.invalid and r.random() < 0.15:
            lim = r.choice([(40.0, 50.0, 40.0, 50.0), (0.0, 1e300, 0.0, 1e300), (0.0, 0.0, 0.0, 0.0)])
        b.put("<dddd", 2680, *lim)
        if self.invalid and r.random() < 0.05:
            b.put("<d", 2264, r.choice([0.0, -0.1]))
        b.put("<32s", 2712, b"Fixture")
        for off in (3324, 3328, 3332, 3336):
            b.put("<I", off, colour_word(r.randrange(256), r.randrange(256), r.randrange(256),
                                         r.choice([0, 30, 100, r.randrange(101)])))

        elements = bytearray()
        xs = [r.uniform(-1, 1) for _ in range(4)]
        for i in range(count):
            e = bytearray(ELEMENT_SIZE)
            struct.pack_into("<i", e, 0, -1 if i == 0 else 0)
            # the root: a drawable type (it must not be drawn all the same)
            struct.pack_into("<i", e, 12, types[0] if i == 0 else r.choice(types))
            ext = [r.choice([0.1, 0.5, 1.0, r.uniform(0.02, 1.5), 1e-6]) for _ in range(3)]
            if self.invalid and r.random() < 0.15:
                ext = [0.0, 0.0, 0.0]
            struct.pack_into("<dddd", e, 32, r.uniform(0, 10), *ext)
            struct.pack_into("<dd", e, 80, r.choice([0.0, 1.0, 2.0, r.uniform(0, 2)]),
                             r.choice([0.0, 1.0, 2.0, r.uniform(0, 2)]))
            if r.random() < 0.3:
                ax, ay, az = (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)
            else:
                ax, ay, az = random_frame(r)
            struct.pack_into("<ddd", e, 184, *ax)
            struct.pack_into("<ddd", e, 208, *ay)
            struct.pack_into("<ddd", e, 232, *az)
            px = r.choice(xs) if r.random() < 0.4 else r.uniform(-1, 1)  # equal depths
            struct.pack_into("<ddd", e, 280, px, r.uniform(-1.5, 1.5), r.uniform(-0.5, 3))
            elements += e
        return bytes(b.rec) + bytes(elements)


def trunc_int(x):
    return int(x)


def random_frame(r):
    def unit(v):
        l = math.sqrt(sum(c * c for c in v))
        return tuple(c / l for c in v)

    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    d = unit((r.uniform(-1, 1), r.uniform(-1, 1), r.uniform(-0.3, 1)))
    s = unit(cross(d, (0.3, 0.2, 0.9)))
    return cross(s, d), s, d


def make_fixture(seed, invalid=False):
    return Fixture(seed, invalid).build()


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--invalid"):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[2], "wb") as f:
        f.write(make_fixture(int(argv[1]), len(argv) == 4))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
