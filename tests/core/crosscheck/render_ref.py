#!/usr/bin/env python3
"""Reference model of the plant renderer's arithmetic, written apart from the
C++ renderer so that the two can be compared.

Reads a plant file (.plt) directly and computes what a render hands to the
drawing layer: the clamped plantScale, the image rectangle and every face in
drawing order with its fill and edge colour, screen points and edge flags.

    render_ref.py IN.plt [--screen WxH] [-o faces.json] [--stats]

Prints the draw list as JSON (the layout of `plantsim render --drawlist`);
--stats lists on standard error how often each path of the render was taken.
Exit code 0 when a draw list was produced, 1 when the render gives no image
(nothing drawable, or no usable image size), 2 on a usage or file error.

Plain Python 3, standard library only.  Python floats are IEEE doubles; every
formula is evaluated in the order written, and every double -> int conversion
truncates toward zero.
"""

import json
import math
import struct
import sys

# ---------------------------------------------------------------- plant file

FIXED_END = 3568

# PlantRecord fixed fields
PR_HEADER_SIZE = 2240
PR_ELEMENT_SIZE = 2244
PR_FACE_CAPACITY = 2248
PR_VERTEX_CAPACITY = 2252
PR_UNIT_HEIGHT = 2264
PR_PLANT_SCALE = 2272
PR_ANCHOR_X = 2280
PR_ANCHOR_Y = 2288
PR_ELEMENT_COUNT = 2296
PR_LIGHT_DIRECTION = 2496
PR_BRIGHTNESS = 2616
PR_MIN_WIDTH = 2680
PR_MAX_WIDTH = 2688
PR_MIN_HEIGHT = 2696
PR_MAX_HEIGHT = 2704
USER_COLOUR_BASE = 2812  # + 4 * b for a ColourEntry byte 0 of b >= 128

# Element fields
EL_TYPE = 12
EL_GROWTH = 32
EL_EXTENT_X = 40
EL_EXTENT_Y = 48
EL_EXTENT_Z = 56
EL_WATER_STATE = 80
EL_FERTILIZER_STATE = 88
EL_AXIS_X = 184
EL_AXIS_Y = 208
EL_AXIS_Z = 232
EL_POSITION = 280

MAX_IMAGE_SIDE = 16384
MAX_IMAGE_PIXELS = 1 << 26


# Counts of the paths a render took (see --stats): which cases a set of
# plant files exercises, and which of them lie outside what valid species
# data produce (the names starting with "invalid").
STATS = {}


def note(name):
    STATS[name] = STATS.get(name, 0) + 1


class BadData(Exception):
    """A read outside the plant record."""


class Plant:
    def __init__(self, data):
        if len(data) < FIXED_END:
            raise BadData("file shorter than the fixed fields")
        header = struct.unpack_from("<i", data, PR_HEADER_SIZE)[0]
        if header < FIXED_END or header > len(data):
            raise BadData("bad headerSize")
        self.rec = bytes(data[:header])
        self.element_size = self.i32(PR_ELEMENT_SIZE)
        self.element_count = self.i32(PR_ELEMENT_COUNT)
        need = self.element_size * self.element_count
        if self.element_size < 304 or self.element_count < 0 or header + need > len(data):
            raise BadData("bad element array")
        self.elements = bytes(data[header:header + need])

    # record reads (offsets from the record base)
    def check(self, off, size):
        if off < 0 or off + size > len(self.rec):
            raise BadData("read of %d bytes at %d outside the record" % (size, off))

    def i32(self, off):
        self.check(off, 4)
        return struct.unpack_from("<i", self.rec, off)[0]

    def u32(self, off):
        self.check(off, 4)
        return struct.unpack_from("<I", self.rec, off)[0]

    def f64(self, off):
        self.check(off, 8)
        return struct.unpack_from("<d", self.rec, off)[0]

    def byte(self, off):
        self.check(off, 1)
        return self.rec[off]

    def vec3(self, off):
        return (self.f64(off), self.f64(off + 8), self.f64(off + 16))

    # element reads
    def el_f64(self, i, off):
        return struct.unpack_from("<d", self.elements, i * self.element_size + off)[0]

    def el_i32(self, i, off):
        return struct.unpack_from("<i", self.elements, i * self.element_size + off)[0]

    def el_vec3(self, i, off):
        return struct.unpack_from("<ddd", self.elements, i * self.element_size + off)


def trunc(x):
    """double -> int, toward zero (C's conversion)."""
    return int(x)  # int() of a float truncates toward zero


def trunc64(x):
    """Truncation of a screen coordinate; values no plant can produce (beyond
    +-9e15, infinities, NaN) count as 0."""
    if not (-9.0e15 < x < 9.0e15):
        return 0
    return int(x)


def fdiv(a, b):
    """a / b as IEEE doubles divide (infinity or NaN for b = 0)."""
    try:
        return a / b
    except ZeroDivisionError:
        if a != a or a == 0:
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)


def trunc_int32(x):
    """double -> 32-bit int toward zero; out of range (or NaN) gives INT32_MIN."""
    if not (-2147483649.0 < x < 2147483648.0):
        return -2147483648
    return int(x)


def c_div(a, b):
    """C integer division (truncating)."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


# ---------------------------------------------------------------- curves

def eval_curve(p, curve_off, x_divisor, y_factor, x):
    n = trunc(p.f64(curve_off))
    R = p.f64(curve_off + 8)
    P0 = p.f64(curve_off + 16)
    P1 = p.f64(curve_off + 24)
    L = P1 - P0
    t = fdiv(x, x_divisor)
    if R != 0 and t > P0:
        k = fdiv(t - P0, L)
        k = float(trunc(k)) if math.isfinite(k) else k
        if k > R:
            k = float(trunc(R)) if math.isfinite(R) else R
        t = t - k * L
    i = n
    for j in range(n):
        if p.f64(curve_off + 32 + 16 * j) >= t:
            i = j
            break
    if i == n:
        lo = hi = n - 1
    else:
        hi = i
        lo = i - 1 if i > 0 else 0
    x_lo = p.f64(curve_off + 32 + 16 * lo)
    y_lo = p.f64(curve_off + 40 + 16 * lo)
    x_hi = p.f64(curve_off + 32 + 16 * hi)
    y_hi = p.f64(curve_off + 40 + 16 * hi)
    slope = 0.0 if x_lo == x_hi else (y_hi - y_lo) / (x_hi - x_lo)
    return y_factor * (y_lo + slope * (t - x_lo))


def eval_desc(p, desc_off, x):
    """A curve descriptor: three unsigned words (offset, divisor, factor)."""
    off = p.u32(desc_off)
    div = float(p.u32(desc_off + 4))
    fac = float(p.u32(desc_off + 8))
    return eval_curve(p, off, div, fac, x)


# ---------------------------------------------------------------- colour model

K255 = 0.00392156862745098


def rgb_to_hls(r, g, b):
    r1 = r * K255
    g1 = g * K255
    b1 = b * K255
    mx = max(r1, g1, b1)
    mn = min(r1, g1, b1)
    l = (mx + mn) * 0.5
    if mx == mn:
        return 0.0, 0.0, l
    d = mx - mn
    if l < 0.5:
        s = fdiv(d, mx + mn)
    else:
        s = fdiv(d, 2 - mx - mn)
    if r1 == mx:
        h = fdiv(g1 - b1, d)
    elif g1 == mx:
        h = 2 + fdiv(b1 - r1, d)
    else:
        h = 4 + fdiv(r1 - g1, d)
    h = h * (1.0 / 6.0)
    if h < 0:
        h = h + 1
    return h, s, l


def hue_to_channel(m1, m2, h):
    if h < 0:
        h = h + 1
    if h > 1:
        h = h - 1
    if 6 * h < 1:
        return m1 + (m2 - m1) * 6 * h
    if 2 * h < 1:
        return m2
    if 3 * h < 2:
        return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6
    return m1


def hls_to_rgb(h, s, l):
    if s == 0:
        r = g = b = l
    else:
        if l <= 0.5:
            m2 = l * (1 + s)
        else:
            m2 = l + s - l * s
        m1 = 2 * l - m2
        r = hue_to_channel(m1, m2, h + 1.0 / 3.0)
        g = hue_to_channel(m1, m2, h)
        b = hue_to_channel(m1, m2, h - 1.0 / 3.0)
    return r * 255, g * 255, b * 255


def colour_entry(p, off):
    """(red, green, blue, weight) of the ColourEntry at off, user entries resolved."""
    w = p.byte(off)
    if w >= 128:
        note("user colour %d" % w if w < 132 else "invalid user colour above 131")
        off = USER_COLOUR_BASE + 4 * w
    return (p.byte(off + 3), p.byte(off + 2), p.byte(off + 1), p.byte(off))


def eval_colour_ramp(p, x, ramp):
    n = p.u32(ramp)
    t = eval_desc(p, ramp + 4, x)
    if not (t >= 0):  # below the ramp, or NaN: the first entry alone
        note("invalid ramp position below 0")
        return colour_entry(p, p.u32(ramp + 16))
    if t >= n - 1:  # the last entry alone
        note("ramp position at the last entry" if t < n else "invalid ramp position beyond the ramp")
        return colour_entry(p, p.u32(ramp + 16 + 4 * (n - 1)))
    i = trunc(t)
    f = t - i
    wa = 1 - f
    wb = f
    a = colour_entry(p, p.u32(ramp + 16 + 4 * i))
    b = colour_entry(p, p.u32(ramp + 20 + 4 * i))
    return tuple(trunc(wa * a[k] + wb * b[k]) for k in range(4))


def mix_face_colour(p, x, ramp1, pw, ramp2, qw, ramp3, dl):
    e1 = eval_colour_ramp(p, x, ramp1)
    c = max(pw, e1[3])
    e = c_div(qw * (100 - c), 100)
    rest = 100 - c - e
    e2 = eval_colour_ramp(p, x, ramp2)
    e3 = eval_colour_ramp(p, x, ramp3)
    ch = []
    for k in range(3):
        ch.append(float(c * e1[k]) * 0.01 + float(e * e2[k]) * 0.01 + float(rest * e3[k]) * 0.01)
    h, s, l = rgb_to_hls(ch[0], ch[1], ch[2])
    l = l + dl
    if l > 1:
        note("lightness above 1")
        l = 1.0
    if l < 0:
        note("lightness below 0")
        l = 0.0
    r, g, b = hls_to_rgb(h, s, l)
    out = []
    for v in (r, g, b):
        if v < 10:
            v = 10.0
        if v > 255:
            note("invalid colour channel above 255")
            v = 255.0
        if v != v:
            note("invalid colour channel NaN")
            v = 10.0
        out.append(trunc(v))
    return out[0] | out[1] << 8 | out[2] << 16


def lookup_mix_grid(p, grid, w, u, v):
    if not (u >= 0) or not (v >= 0):
        note("invalid grid coordinate below 0")
    if not (u >= 0):
        u = 0.0
    if not (v >= 0):
        v = 0.0
    if not (u < 4294967296.0) or not (v < 4294967296.0):
        note("invalid grid coordinate beyond the record")
        return 0, 0
    iu = trunc(u)
    iv = trunc(v)
    fu = u - iu
    fv = v - iv
    if fu == 0 or fv == 0:
        note("grid coordinate on a whole number")
    # A grid whose last neighbour lies outside the record gives no weights.
    last = grid + 4 * ((iv + 1) * w + iu + 1)
    if last + 4 > len(p.rec):
        note("invalid grid beyond the record")
        return 0, 0

    def word(index):
        return p.u32(grid + 4 * index)

    a = word(iv * w + iu)
    b = word(iv * w + iu + 1)
    c = word((iv + 1) * w + iu)
    d = word((iv + 1) * w + iu + 1)

    def bilinear(a1, b1, c1, d1):
        return trunc((1 - fv) * ((1 - fu) * a1 + fu * b1) + fv * ((1 - fu) * c1 + fu * d1))

    pw = bilinear(a >> 8, b >> 8, c >> 8, d >> 8)
    qw = bilinear(a & 0xFF, b & 0xFF, c & 0xFF, d & 0xFF)
    return pw, qw


def clamp_value(v, lo, hi):
    if v > hi:
        v = hi
    if v < lo:
        v = lo
    return v


def sort_by_key(records, lo, hi):
    """Quicksort with the last record as pivot; records are [key, ref] lists.
    The left part is sorted by recursion, the right part by the loop; the
    ranges are disjoint, so an explicit stack gives the same result."""
    stack = [(lo, hi)]
    while stack:
        lo, hi = stack.pop()
        while lo < hi:
            x = records[hi][0]
            i = lo - 1
            j = hi
            while True:
                i = i + 1
                while i < hi and records[i][0] < x:
                    i = i + 1
                j = j - 1
                while j > lo and records[j][0] > x:
                    j = j - 1
                if i >= j:
                    break
                records[i], records[j] = records[j], records[i]
            records[i], records[hi] = records[hi], records[i]
            stack.append((lo, i - 1))
            lo = i + 1


# ---------------------------------------------------------------- vectors

def v_add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def v_sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def v_scale(a, s):
    return (s * a[0], s * a[1], s * a[2])


def v_cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def v_dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def v_length(a):
    return math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def v_normalize(a):
    """a / |a|; the length is a double before the three divisions."""
    l = v_length(a)
    return (fdiv(a[0], l), fdiv(a[1], l), fdiv(a[2], l))


# ---------------------------------------------------------------- render

class Drawn:
    """What an element contributes: its appearance and shape."""

    def __init__(self, index, appearance, shape):
        self.index = index
        self.appearance = appearance
        self.shape = shape


def element_appearance(p, i):
    etype = p.el_i32(i, EL_TYPE)
    gm = p.i32(etype)
    return p.i32(gm)


def curve_index(value, count):
    """A curve result as an index into 0 .. count - 1, clamped into it."""
    if not (value >= 0):
        return 0
    if value >= count - 1:
        return count - 1
    return trunc(value)


def choose_shape(p, i, ap):
    cols = p.u32(ap)
    rows = p.u32(ap + 4)
    colv = eval_desc(p, ap + 24, p.el_f64(i, EL_GROWTH))
    rowv = eval_desc(p, ap + 36, p.el_f64(i, EL_WATER_STATE))
    if not (0 <= colv < cols and 0 <= rowv < rows):
        note("invalid shape column or row")
    col = curve_index(colv, cols)
    row = curve_index(rowv, rows)
    return p.u32(ap + 4 * (18 + row * cols + col))


def world_positions(p, i, shape, vertex_capacity):
    unit = float(p.u32(shape))
    count = p.u32(shape + 4)
    if count > vertex_capacity:
        count = max(vertex_capacity, 0)
    vl = p.u32(shape + 8)
    ex = p.el_f64(i, EL_EXTENT_X)
    ey = p.el_f64(i, EL_EXTENT_Y)
    ez = p.el_f64(i, EL_EXTENT_Z)
    ax = p.el_vec3(i, EL_AXIS_X)
    ay = p.el_vec3(i, EL_AXIS_Y)
    az = p.el_vec3(i, EL_AXIS_Z)
    pos = p.el_vec3(i, EL_POSITION)
    out = []
    for k in range(count):
        vx = p.i32(vl + 12 * k)
        vy = p.i32(vl + 12 * k + 4)
        vz = p.i32(vl + 12 * k + 8)
        lx = fdiv(vx * ex, unit)
        ly = fdiv(vy * ey, unit)
        lz = fdiv(vz * ez, unit)
        w = v_scale(ax, lx)
        w = v_add(w, v_scale(ay, ly))
        w = v_add(w, v_scale(az, lz))
        w = v_add(w, pos)
        out.append(w)
    return out


def read_faces(p, shape, face_capacity, vertex_capacity):
    """[(material, [refs])] of the shape."""
    count = p.u32(shape + 12)
    if count > face_capacity:
        count = max(face_capacity, 0)
    at = shape + 16
    faces = []
    for _ in range(count):
        material = p.u32(at)
        n = p.u32(at + 4)
        if n > vertex_capacity:
            n = max(vertex_capacity, 0)
        refs = [p.u32(at + 8 + 4 * k) for k in range(n)]
        faces.append((material, refs))
        at += 8 + 4 * p.u32(at + 4)
    return faces


def render(p, width, height):
    """Returns (plantScale, rect, faces) or None when no image is made."""
    H = height
    W = width
    P = p.f64(PR_UNIT_HEIGHT) * float(H)
    face_capacity = p.i32(PR_FACE_CAPACITY)
    vertex_capacity = p.i32(PR_VERTEX_CAPACITY)
    min_y = min_z = 1e300
    max_y = max_z = -1e300

    drawn = []
    for i in range(1, p.element_count):
        ap = element_appearance(p, i)
        if p.u32(ap) == 0:
            continue
        shape = choose_shape(p, i, ap)
        world = world_positions(p, i, shape, vertex_capacity)
        for w in world:
            if w[1] < min_y:
                min_y = w[1]
            if w[1] > max_y:
                max_y = w[1]
            if w[2] < min_z:
                min_z = w[2]
            if w[2] > max_z:
                max_z = w[2]
        if world:
            drawn.append([p.el_vec3(i, EL_POSITION)[0], Drawn(i, ap, shape)])
    if not drawn:
        note("invalid plant with nothing to draw")
        return None
    if len(set(k for k, _ in drawn)) < len(drawn):
        note("equal element depths")
    sort_by_key(drawn, 0, len(drawn) - 1)

    scale = p.f64(PR_PLANT_SCALE)
    if not (P > 0) or math.isinf(P):
        note("invalid pixels per unit")
        return None  # S below is not positive finite either: no image
    dz = max_z - min_z
    if dz != 0:
        before = scale
        scale = clamp_value(scale, H * p.f64(PR_MIN_HEIGHT) / dz / P, H * p.f64(PR_MAX_HEIGHT) / dz / P)
        if scale != before:
            note("scale raised by the height limit" if scale > before else "scale lowered by the height limit")
    else:
        note("invalid plant without height")
    dy = max_y - min_y
    if dy != 0:
        before = scale
        scale = clamp_value(scale, W * p.f64(PR_MIN_WIDTH) / dy / P, W * p.f64(PR_MAX_WIDTH) / dy / P)
        if scale != before:
            note("scale raised by the width limit" if scale > before else "scale lowered by the width limit")
    else:
        note("invalid plant without width")
    S = scale * P
    if not (S > 0) or math.isinf(S):
        return None
    ax = trunc_int32(W * p.f64(PR_ANCHOR_X))
    ay = trunc_int32(H * p.f64(PR_ANCHOR_Y))
    left = ax + trunc64(min_y * P * scale) - 1
    right = ax + trunc64(max_y * P * scale) + 1
    top = ay - trunc64(max_z * P * scale) - 1
    bottom = ay - trunc64(min_z * P * scale) + 1
    w_img = right - left
    h_img = bottom - top
    if w_img <= 0 or h_img <= 0 or w_img > MAX_IMAGE_SIDE or h_img > MAX_IMAGE_SIDE or \
            w_img * h_img > MAX_IMAGE_PIXELS or left < -2**31 or right >= 2**31 or top < -2**31 or bottom >= 2**31:
        note("invalid image size")
        return None

    light_dir = p.vec3(PR_LIGHT_DIRECTION)
    brightness = p.f64(PR_BRIGHTNESS)
    out_faces = []
    for _key, d in drawn:
        i, ap, shape = d.index, d.appearance, d.shape
        cols = p.u32(ap)
        rows = p.u32(ap + 4)
        grid_w = p.u32(ap + 8)
        u_thr = float(p.u32(ap + 16))
        v_thr = float(p.u32(ap + 20))
        grid = ap + 4 * (18 + cols * rows)
        growth = p.el_f64(i, EL_GROWTH)
        water = p.el_f64(i, EL_WATER_STATE)
        fert = p.el_f64(i, EL_FERTILIZER_STATE)
        edge_term = eval_desc(p, ap + 60, S * p.el_f64(i, EL_EXTENT_Z))
        world = world_positions(p, i, shape, vertex_capacity)
        faces = read_faces(p, shape, face_capacity, vertex_capacity)
        recs = []
        for fi, (material, refs) in enumerate(faces):
            n = len(refs)
            if n == 0:
                key = 0.0
            else:
                sx = 0.0
                for r in refs:
                    sx = sx + world[r & 0x0FFFFFFF][0]
                key = sx / n
            recs.append([key, fi])
        if len(set(k for k, _ in recs)) < len(recs):
            note("equal face depths")
        sort_by_key(recs, 0, len(recs) - 1)
        for _k, fi in recs:
            material, refs = faces[fi]
            n = len(refs)
            if n == 0:
                note("invalid face without references")
                continue
            light = brightness
            front = True
            if n > 2:
                v0 = world[refs[0] & 0x0FFFFFFF]
                v1 = world[refs[1] & 0x0FFFFFFF]
                v2 = world[refs[2] & 0x0FFFFFFF]
                c = v_cross(v_sub(v1, v0), v_sub(v2, v0))
                # A zero normal has no direction, nor has one whose
                # normalisation is not finite: front side, no light term.
                N = None
                if c != (0.0, 0.0, 0.0):
                    N = v_normalize(c)
                    if not all(math.isfinite(x) for x in N):
                        N = None
                if N is None:
                    note("zero normal (side and light are the implementer's choice)")
                else:
                    dd = v_dot(light_dir, N)
                    if N[0] < 0:
                        dd = -dd
                    light = light + eval_desc(p, ap + 48, dd)
                    front = N[0] >= 0
                    note("back face" if not front else ("face with normal x exactly 0" if N[0] == 0 else "front face"))
            else:
                note("face of fewer than 3 references (side is the implementer's choice)")
            u = eval_desc(p, material + 48, water)
            v = eval_desc(p, material + 60, fert)
            side = 0 if front else 1
            ulow = 0 if u < u_thr else 1
            vlow = 0 if v < v_thr else 1
            r1 = p.u32(material + 4 * (0 + side))
            r2 = p.u32(material + 4 * (2 + ulow))
            r3 = p.u32(material + 4 * (4 + vlow))
            e1 = p.u32(material + 4 * (6 + side))
            e2 = p.u32(material + 4 * (8 + ulow))
            e3 = p.u32(material + 4 * (10 + vlow))
            pw, qw = lookup_mix_grid(p, grid, grid_w, u, v)
            fill = mix_face_colour(p, growth, r1, pw, r2, qw, r3, light)
            note("face of %d references" % n if n < 6 else "face of 6 or more references")
            pts = []
            flags = []
            for r in refs:
                wv = world[r & 0x0FFFFFFF]
                pts.append([trunc64((wv[1] - min_y) * S), trunc64((max_z - wv[2]) * S)])
                flags.append(r >> 28)
                note("edge flag %d" % (r >> 28) if (r >> 28) < 3 else "edge flag 3..15")
            edge = mix_face_colour(p, growth, e1, pw, e2, qw, e3, light + edge_term)
            out_faces.append({"fill": fill, "edge": edge, "points": pts, "flags": flags})
    return scale, [left, top, right, bottom], out_faces


def draw_list(path, width, height):
    with open(path, "rb") as f:
        data = f.read()
    p = Plant(data)
    result = render(p, width, height)
    if result is None:
        return None
    scale, rect, faces = result
    return {"plantScale": scale, "rect": rect, "faces": faces}


def main(argv):
    args = argv[1:]
    screen = "1024x768"
    out = None
    path = None
    stats = False
    k = 0
    while k < len(args):
        a = args[k]
        if a == "--screen" and k + 1 < len(args):
            screen = args[k + 1]
            k += 2
        elif a == "--stats":
            stats = True
            k += 1
        elif a in ("-o", "--output") and k + 1 < len(args):
            out = args[k + 1]
            k += 2
        elif path is None and not a.startswith("-"):
            path = a
            k += 1
        else:
            sys.stderr.write(__doc__)
            return 2
    if path is None:
        sys.stderr.write(__doc__)
        return 2
    try:
        w, h = (int(x) for x in screen.lower().split("x"))
    except ValueError:
        sys.stderr.write("render_ref: --screen wants WIDTHxHEIGHT\n")
        return 2
    try:
        dl = draw_list(path, w, h)
    except (OSError, BadData) as e:
        sys.stderr.write("render_ref: %s: %s\n" % (path, e))
        return 2
    if stats:
        for name in sorted(STATS):
            sys.stderr.write("%8d  %s\n" % (STATS[name], name))
    if dl is None:
        sys.stderr.write("render_ref: %s: no image\n" % path)
        return 1
    text = json.dumps(dl)
    if out:
        with open(out, "w") as f:
            f.write(text + "\n")
    else:
        print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
