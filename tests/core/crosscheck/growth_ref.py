#!/usr/bin/env python3
"""Second, independent implementation of the plant growth model.

It reads a plant file, runs growth steps (clock and calendar, soil, element
growth with deaths and births, the element tree, the geometry) and writes
the plant file back, so that its bytes can be compared with the native
`plantsim grow`.  Only the standard library is used; Python floats are IEEE
doubles, and every formula is evaluated in the order it is written in the
growth model's description.

    growth_ref.py grow IN.plt --steps N [--seed S] -o OUT.plt
"""

import math

import mpmath
import struct
import sys
import time

# ---------------------------------------------------------------- numbers

_D = struct.Struct('<d')
_I = struct.Struct('<i')
_U = struct.Struct('<I')
_B = struct.Struct('<B')
_b = struct.Struct('<b')

# The NaN that x86 produces for invalid operations (0/0, inf - inf).
DEFAULT_NAN = _D.unpack(b'\x00\x00\x00\x00\x00\x00\xf8\xff')[0]
INF = float('inf')


def wrap32(v):
    """Signed 32-bit wraparound."""
    v &= 0xFFFFFFFF
    return v - 0x100000000 if v & 0x80000000 else v


def u32(v):
    return v & 0xFFFFFFFF


def s8(v):
    v &= 0xFF
    return v - 0x100 if v & 0x80 else v


def trunc_int32(v):
    """Double -> int32 truncation toward zero; out of range (and NaN) gives
    INT32_MIN, like the x86 conversion instruction."""
    if not (-2147483649.0 < v < 2147483648.0):
        return -0x80000000
    return int(v)


def _trunc(v):
    """Truncation toward zero, kept as a double."""
    return float(math.trunc(v)) if math.isfinite(v) else v


def fdiv(a, b):
    """IEEE division (Python raises on a zero divisor)."""
    try:
        return a / b
    except ZeroDivisionError:
        if a != a:
            return a
        if a == 0.0:
            return DEFAULT_NAN
        neg = (math.copysign(1.0, a) < 0) != (math.copysign(1.0, b) < 0)
        return -INF if neg else INF


# sin, cos and atan2 are correctly rounded in the engine (the nearest
# double to the exact value): here from mpmath at 200 bits, rounded once
# more to the nearest double; remembered, as the growth asks for the same
# angles again and again.
_MP = mpmath.MPContext()
_MP.prec = 200


def _nearest(v):
    return mpmath.libmp.to_float(v._mpf_, rnd="n")


_SIN, _COS, _ATAN2 = {}, {}, {}  # by argument bits (so that -0 is not +0)


def fsin(x):
    if x != x or math.isinf(x):
        return DEFAULT_NAN
    if x == 0.0:
        return x
    key = _D.pack(x)
    r = _SIN.get(key)
    if r is None:
        r = _SIN[key] = _nearest(_MP.sin(_MP.mpf(x)))
    return r


def fcos(x):
    if x != x or math.isinf(x):
        return DEFAULT_NAN
    key = _D.pack(x)
    r = _COS.get(key)
    if r is None:
        r = _COS[key] = _nearest(_MP.cos(_MP.mpf(x)))
    return r


def fatan2(y, x):
    if y != y or x != x:
        return DEFAULT_NAN
    if y == 0.0 or x == 0.0 or math.isinf(y) or math.isinf(x):
        return math.atan2(y, x)  # exact cases: zeros, +-pi/2, +-pi, +-pi/4 ...
    key = _D.pack(y) + _D.pack(x)
    r = _ATAN2.get(key)
    if r is None:
        r = _ATAN2[key] = _nearest(_MP.atan2(_MP.mpf(y), _MP.mpf(x)))
    return r


def fsqrt(x):
    try:
        return math.sqrt(x)
    except ValueError:
        return DEFAULT_NAN


# ---------------------------------------------------------------- vectors
# A Vec3 is a tuple (x, y, z).

def v_add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def v_sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def v_scale(a, s):
    return (s * a[0], s * a[1], s * a[2])


def v_scale_each(a, sx, sy, sz):
    return (a[0] * sx, a[1] * sy, a[2] * sz)


def v_cross(a, b):
    return (a[1] * b[2] - a[2] * b[1],
            a[2] * b[0] - a[0] * b[2],
            a[0] * b[1] - a[1] * b[0])


def v_dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def v_length(a):
    return fsqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])


def component_along(a, b):
    return fdiv(v_dot(a, b), v_length(a))


def v_normalize(v):
    n = v_length(v)
    return (fdiv(v[0], n), fdiv(v[1], n), fdiv(v[2], n))


def frame_to_world(v, ax, ay, az):
    return (v[0] * ax[0] + v[1] * ay[0] + v[2] * az[0],
            v[0] * ax[1] + v[1] * ay[1] + v[2] * az[1],
            v[0] * ax[2] + v[1] * ay[2] + v[2] * az[2])


def spherical_to_vec3(r, polar, azimuth):
    return (r * fsin(polar) * fcos(azimuth),
            r * fsin(polar) * fsin(azimuth),
            r * fcos(polar))


# ---------------------------------------------------------------- random

class Random:
    def __init__(self, seed=1):
        self.state = u32(seed)

    def next(self):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def uniform(self):
        return self.next() / 32767.0

    def range(self, lo, hi):
        return lo + (hi - lo) * self.uniform()

    def chance(self, p):
        return self.uniform() < p


# ---------------------------------------------------------------- record layout

# PlantRecord fixed fields
HEADER_SIZE = 2240
ELEMENT_SIZE = 2244
CAPACITY = 2256
CAPACITY_STEP = 2260
ELEMENT_COUNT = 2296
CLOCK = 2300
STEP_PERIOD = 2304
DAY_OF_YEAR = 2308
STEP_COUNT = 2312
WATER_EFFECT = 2320
WATER_USE_BY_COUNT = 2328
WATER_USE_BY_TEMPERATURE = 2352
FERTILIZER_EFFECT = 2376
FERTILIZER_USE_BY_COUNT = 2384
SEASON_BY_DAY = 2408
TEMPERATURE = 2432
GROWTH_BY_TEMPERATURE = 2440
LIGHT_LEVEL = 2464
GROWTH_BY_LIGHT = 2472
WATER_LEVEL = 2520
FERTILIZER_LEVEL = 2528
WATER_EFFECT_BY_LEVEL = 2536
FERTILIZER_EFFECT_BY_LEVEL = 2560
IDEAL_WATER = 2584
IDEAL_FERTILIZER = 2592
IDEAL_TEMPERATURE = 2600
IDEAL_LIGHT = 2608
FLAGS = 2624
FLAG_AUTO_CARE = 0x04
FIXED_END = 3568

# ElementType
ET_GROWTH_MODEL = 0
ET_EXTENT_X = 8
ET_EXTENT_Y = 32
ET_EXTENT_Z = 56
ET_MAX_CHILDREN = 80
ET_RULE_COUNT = 84
ET_RULES = 88
RULE_SIZE = 40
# ChildRule
CR_CHILD_TYPE = 0
CR_MAX_COUNT = 4
CR_BIRTH_BY_GROWTH = 8
CR_PLACEMENT = 32
# GrowthModel
GM_SCALE_XY_MIN = 8
GM_SCALE_XY_MAX = 16
GM_SCALE_Z_MIN = 24
GM_SCALE_Z_MAX = 32
GM_TWIST_MODE = 40
GM_TWIST_AXES = 44
GM_TWIST_BY_GROWTH = 48
GM_EXTENT_BY_WATER = 72
GM_DROOP_BY_WATER = 96
GM_TREND_BY_DAY = 120
GM_TREND_BY_WATER = 144
GM_FERT_TREND_BY_FERT = 168
GM_TREND_BY_GROWTH = 192
GM_BIRTH_BY_DAY = 216
GM_AGE_FACTOR = 240
GM_BIRTH_BY_PARENT_WATER = 264
GM_BIRTH_BY_PARENT_RATE = 288
GM_BRANCHING_BY_RATE = 312
GM_WATER_FALL_BASE = 336
GM_WATER_RISE_BASE = 344
GM_WATER_RATE_SPREAD = 352
GM_FERT_FALL_BASE = 360
GM_FERT_RISE_BASE = 368
GM_FERT_RATE_SPREAD = 376
GM_WATER_TREND_SPEED = 384
GM_FERT_TREND_SPEED = 392
GM_WATER_LOW_TREND = 400
GM_WATER_HIGH_TREND = 408
GM_FERT_LOW_TREND = 416
GM_FERT_HIGH_TREND = 424
GM_WATER_MIN = 432
GM_WATER_MAX = 440
GM_FERT_MIN = 448
GM_FERT_MAX = 456
GM_GROWTH_BY_WATER = 464
GM_GROWTH_BY_FERT = 488
GM_ADAPT_BY_GROWTH = 512
GM_GROWTH_BY_DAY = 536
# Placement
PL_ATTACH_RADIUS = 0
PL_ATTACH_POLAR = 8
PL_ATTACH_AZIMUTH = 16
PL_ATTACH_SCALE_MIN = 24
PL_ATTACH_SCALE_MAX = 32
PL_COUNTED = 40
PL_ORIENT_SEL = 44
PL_TWIST_SEL = 48
PL_FRAME_SEL = 52
PL_SIDE_SEL = 56
PL_POLAR_MIN = 64
PL_POLAR_MAX = 72
PL_POLAR_FLIP = 80
PL_AZIMUTH_MIN = 88
PL_AZIMUTH_MAX = 96
PL_AZIMUTH_FLIP = 104
PL_ROLL_MIN = 112
PL_ROLL_MAX = 120
PL_ROLL_FLIP = 128

HALF_PI = 1.570796326795

# Element record: (name, offset, struct) for every field the model uses.
ELEMENT_FIELDS = [
    ('parent', 0, 'i'), ('rule', 4, 'B'), ('childCount', 8, 'i'), ('type', 12, 'i'),
    ('counted', 16, 'B'), ('orientRef', 20, 'i'), ('twistRef', 24, 'i'),
    ('growth', 32, 'd'), ('extentX', 40, 'd'), ('extentY', 48, 'd'), ('extentZ', 56, 'd'),
    ('scaleXY', 64, 'd'), ('scaleZ', 72, 'd'), ('waterState', 80, 'd'), ('fertilizerState', 88, 'd'),
    ('waterTrend', 96, 'b'), ('fertilizerTrend', 97, 'b'),
    ('waterFallRate', 104, 'd'), ('waterRiseRate', 112, 'd'),
    ('fertilizerFallRate', 120, 'd'), ('fertilizerRiseRate', 128, 'd'),
    ('localSide', 136, 'v'), ('localDirection', 160, 'v'),
    ('axisX', 184, 'v'), ('axisY', 208, 'v'), ('axisZ', 232, 'v'),
    ('attachment', 256, 'v'), ('position', 280, 'v'),
]
RULE_CHILD_COUNTS = 304
_V = struct.Struct('<3d')
_PACKERS = {'i': _I, 'B': _B, 'b': _b, 'd': _D, 'v': _V}


class Element:
    """One element, decoded; `raw` carries the bytes the model never touches."""
    __slots__ = [f[0] for f in ELEMENT_FIELDS] + ['counts', 'raw']

    @staticmethod
    def from_bytes(raw):
        e = Element()
        e.raw = bytearray(raw)
        for name, off, kind in ELEMENT_FIELDS:
            p = _PACKERS[kind]
            v = p.unpack_from(e.raw, off)
            setattr(e, name, v if kind == 'v' else v[0])
        e.counts = bytearray(e.raw[RULE_CHILD_COUNTS:])
        return e

    @staticmethod
    def zero(size):
        return Element.from_bytes(bytes(size))

    def to_bytes(self):
        raw = bytearray(self.raw)
        for name, off, kind in ELEMENT_FIELDS:
            p = _PACKERS[kind]
            v = getattr(self, name)
            if kind == 'v':
                p.pack_into(raw, off, *v)
            else:
                p.pack_into(raw, off, v)
        raw[RULE_CHILD_COUNTS:] = self.counts
        return bytes(raw)


# ---------------------------------------------------------------- the plant

class Plant:
    def __init__(self, data):
        if len(data) < FIXED_END:
            raise ValueError('plant file shorter than its fixed fields')
        header = _I.unpack_from(data, HEADER_SIZE)[0]
        self.rec = bytearray(data[:header])
        if len(self.rec) != header:
            raise ValueError('plant file shorter than its record')
        self.esize = self.i32(ELEMENT_SIZE)
        count = self.i32(ELEMENT_COUNT)
        body = data[header:header + count * self.esize]
        if len(body) != count * self.esize:
            raise ValueError('plant file shorter than its elements')
        self.el = [Element.from_bytes(body[i * self.esize:(i + 1) * self.esize]) for i in range(count)]
        self.put_i32(CAPACITY, count)
        self.last_geometry_step = -1
        self._curve_cache = {}
        self._ref_cache = {}

    # record access
    def i32(self, off):
        return _I.unpack_from(self.rec, off)[0]

    def u32(self, off):
        return _U.unpack_from(self.rec, off)[0]

    def u8(self, off):
        return self.rec[off]

    def f64(self, off):
        return _D.unpack_from(self.rec, off)[0]

    def put_i32(self, off, v):
        _I.pack_into(self.rec, off, wrap32(v))

    def put_f64(self, off, v):
        _D.pack_into(self.rec, off, v)

    @property
    def count(self):
        return len(self.el)

    def to_bytes(self):
        self.put_i32(ELEMENT_COUNT, len(self.el))
        return bytes(self.rec) + b''.join(e.to_bytes() for e in self.el)

    # ------------------------------------------------------------ curves
    def _curve(self, off):
        c = self._curve_cache.get(off)
        if c is None:
            n = trunc_int32(self.f64(off))
            xs = [self.f64(off + 32 + 16 * i) for i in range(n)]
            ys = [self.f64(off + 40 + 16 * i) for i in range(n)]
            c = (n, self.f64(off + 8), self.f64(off + 16), self.f64(off + 24), xs, ys)
            if off >= FIXED_END:        # the species area never changes
                self._curve_cache[off] = c
        return c

    def _ref(self, off):
        r = self._ref_cache.get(off)
        if r is None:
            # curve references are never written by the program
            r = (self.i32(off), self.f64(off + 8), self.f64(off + 16))
            self._ref_cache[off] = r
        return r

    def eval_curve(self, ref_off, x):
        curve_off, xdiv, yfac = self._ref(ref_off)
        n, R, P0, P1, xs, ys = self._curve(curve_off)
        L = P1 - P0
        t = fdiv(x, xdiv)
        if R != 0 and t > P0:
            k = _trunc(fdiv(t - P0, L))
            if k > R:
                k = _trunc(R)
            t = t - k * L
        i = 0
        while i < n and not (xs[i] >= t):
            i += 1
        if i == n:
            lo = hi = n - 1
        else:
            hi = i
            lo = i - 1 if i > 0 else 0
        x_lo, x_hi = xs[lo], xs[hi]
        if x_lo == x_hi:
            slope = 0.0
        else:
            slope = fdiv(ys[hi] - ys[lo], x_hi - x_lo)
        return yfac * (ys[lo] + slope * (t - x_lo))

    # ------------------------------------------------------------ tree
    def add_child(self, parent_index, rule_index):
        p = self.el[parent_index]
        p.counts[rule_index] = (p.counts[rule_index] + 1) & 0xFF
        p.childCount = wrap32(p.childCount + 1)
        count = len(self.el)
        if count == self.i32(CAPACITY):
            # at most 100000 slots at once, and at least one
            step = min(max(self.i32(CAPACITY_STEP), 1), 100000)
            self.put_i32(CAPACITY, self.i32(CAPACITY) + step)
        n = Element.zero(self.esize)
        n.parent = parent_index
        n.rule = rule_index & 0xFF
        self.el.append(n)
        self.put_i32(ELEMENT_COUNT, len(self.el))
        return len(self.el) - 1

    def mark_dead(self, index):
        # Recursive over the children in ascending order; since a parent
        # comes before its children, one ascending pass marks the same set.
        dead = {index}
        self.el[index].growth = -1.0
        for i in range(index + 1, len(self.el)):
            if self.el[i].parent in dead:
                self.el[i].growth = -1.0
                dead.add(i)

    def remove_element(self, index):
        e = self.el[index]
        p = self.el[e.parent]
        p.counts[e.rule] = max(p.counts[e.rule] - 1, 0)  # a counter at 0 stays there
        p.childCount = wrap32(p.childCount - 1)
        self.mark_dead(index)
        j = index
        while j < len(self.el):
            if self.el[j].growth == -1.0:
                for m in range(1, len(self.el)):
                    q = self.el[m]
                    if u32(q.parent) > j:
                        q.parent = wrap32(q.parent - 1)
                    if u32(q.orientRef) > j:
                        q.orientRef = wrap32(q.orientRef - 1)
                    if u32(q.twistRef) > j:
                        q.twistRef = wrap32(q.twistRef - 1)
                del self.el[j]
                self.put_i32(ELEMENT_COUNT, len(self.el))
            else:
                j += 1

    # ------------------------------------------------------------ geometry
    def update_geometry(self):
        step = self.i32(STEP_COUNT)
        if step != self.last_geometry_step:
            for i in range(1, len(self.el)):
                self.compute_geometry(i)
            self.last_geometry_step = step

    def _turn(self, D, S, W1, W3, new_azimuth):
        """Turns D about W1 (azimuth measured from W3) to the azimuth that
        new_azimuth(phi) gives, and S by the same angle."""
        W2 = v_cross(W1, W3)
        W3 = v_normalize(W3)
        W2 = v_normalize(W2)
        W1 = v_normalize(W1)
        t1 = component_along(D, W3)
        t2 = component_along(D, W2)
        t3 = component_along(D, W1)
        theta = fatan2(fsqrt(t1 * t1 + t2 * t2), t3)
        phi = fatan2(t2, t1)
        phi2 = new_azimuth(phi)
        st = fsin(theta)
        D = frame_to_world((st * fcos(phi2), st * fsin(phi2), t3), W3, W2, W1)
        delta = phi2 - phi
        u1 = component_along(S, W3)
        u2 = component_along(S, W2)
        u3 = component_along(S, W1)
        theta_s = fatan2(fsqrt(u1 * u1 + u2 * u2), u3)
        phi_s = fatan2(u2, u1) + delta
        sts = fsin(theta_s)
        S = frame_to_world((sts * fcos(phi_s), sts * fsin(phi_s), u3), W3, W2, W1)
        return D, S

    def compute_geometry(self, index):
        E = self.el[index]
        T = E.type
        G = self.i32(T + ET_GROWTH_MODEL)
        P = self.el[E.parent]
        wilt = self.eval_curve(G + GM_EXTENT_BY_WATER, E.waterState)
        E.extentX = self.eval_curve(T + ET_EXTENT_X, E.growth) * wilt * E.scaleXY
        E.extentY = self.eval_curve(T + ET_EXTENT_Y, E.growth) * wilt * E.scaleXY
        E.extentZ = self.eval_curve(T + ET_EXTENT_Z, E.growth) * E.scaleZ * wilt
        a = E.attachment
        E.position = v_add(P.position, frame_to_world(
            (a[0] * P.extentX, a[1] * P.extentY, a[2] * P.extentZ), P.axisX, P.axisY, P.axisZ))
        twist = self.eval_curve(G + GM_TWIST_BY_GROWTH, E.growth)
        droop = self.eval_curve(G + GM_DROOP_BY_WATER, E.waterState)
        R = self.el[E.orientRef]
        S = frame_to_world(E.localSide, R.axisX, R.axisY, R.axisZ)
        D = frame_to_world(E.localDirection, R.axisX, R.axisY, R.axisZ)
        mode = self.i32(G + GM_TWIST_MODE)
        if twist != 0 and mode != 0:
            Q = self.el[E.twistRef]
            d1 = component_along(D, Q.axisX)
            d2 = component_along(D, Q.axisY)
            A = v_add(v_scale(Q.axisX, -d2), v_scale(Q.axisY, d1))
            if v_length(A) < 1e-10:
                A = Q.axisY
            C = v_cross(A, D)
            axes = abs(self.i32(G + GM_TWIST_AXES))
            W1, W3 = {
                0: (Q.axisX, Q.axisZ),
                1: (Q.axisY, Q.axisZ),
                2: (Q.axisZ, Q.axisX),
                3: (D, A),
                4: (C, A),
                5: (A, Q.axisZ),
            }[axes]
            if mode == 1:
                f = lambda phi: twist + phi
            elif mode == 2:
                f = lambda phi: twist * phi
            elif mode == 3:
                f = lambda phi: twist
            else:
                f = lambda phi: phi
            D, S = self._turn(D, S, W1, W3, f)
        if droop != 1:
            Z = self.el[0]
            d1 = component_along(D, Z.axisX)
            d2 = component_along(D, Z.axisY)
            A = v_add(v_scale(Z.axisX, -d2), v_scale(Z.axisY, d1))
            if v_length(A) < 1e-10:
                A = Z.axisY
            down = (-Z.axisZ[0], -Z.axisZ[1], -Z.axisZ[2])
            D, S = self._turn(D, S, A, down, lambda phi: droop * phi)
        X = v_cross(S, D)
        E.axisX = v_normalize(X)
        E.axisY = v_normalize(S)
        E.axisZ = v_normalize(D)

    # ------------------------------------------------------------ growth
    def growth_step(self, n, rnd, per_step=None):
        for _ in range(n):
            clock = wrap32(self.i32(CLOCK) + self.i32(STEP_PERIOD))
            self.put_i32(CLOCK, clock)
            tm = time.localtime(clock)
            day = tm.tm_yday - 1
            if tm.tm_year % 4 == 0 and day > 58:
                day -= 1
            self.put_i32(DAY_OF_YEAR, day)
            self.put_i32(STEP_COUNT, self.i32(STEP_COUNT) + 1)
            season = self.eval_curve(SEASON_BY_DAY, float(day))
            if self.u32(FLAGS) & FLAG_AUTO_CARE:
                self.put_f64(WATER_LEVEL, self.f64(IDEAL_WATER))
                self.put_f64(FERTILIZER_LEVEL, self.f64(IDEAL_FERTILIZER))
                self.put_f64(TEMPERATURE, self.f64(IDEAL_TEMPERATURE))
                self.put_f64(LIGHT_LEVEL, self.f64(IDEAL_LIGHT))
            else:
                c = float(u32(len(self.el)))
                self.put_f64(WATER_LEVEL, self.f64(WATER_LEVEL)
                             - self.eval_curve(WATER_USE_BY_COUNT, c)
                             * self.eval_curve(WATER_USE_BY_TEMPERATURE, self.f64(TEMPERATURE)) * season)
                self.put_f64(FERTILIZER_LEVEL, self.f64(FERTILIZER_LEVEL)
                             - self.eval_curve(FERTILIZER_USE_BY_COUNT, c) * season)
            self.put_f64(WATER_EFFECT, self.eval_curve(WATER_EFFECT_BY_LEVEL, self.f64(WATER_LEVEL)))
            self.put_f64(FERTILIZER_EFFECT, self.eval_curve(FERTILIZER_EFFECT_BY_LEVEL, self.f64(FERTILIZER_LEVEL)))
            i = 1
            while i < len(self.el):
                i = self.grow_element(i, rnd)
            if per_step is not None:
                per_step(self)
        self.update_geometry()

    def grow_element(self, index, rnd):
        E = self.el[index]
        T = E.type
        G = self.i32(T + ET_GROWTH_MODEL)
        ev = self.eval_curve
        step = float(u32(self.i32(STEP_COUNT)))
        day = float(self.i32(DAY_OF_YEAR))
        # 1. inheritance
        parent = self.el[E.parent]
        if parent.waterTrend != 0:
            E.waterTrend = parent.waterTrend
        if parent.fertilizerTrend != 0:
            E.fertilizerTrend = parent.fertilizerTrend
        # 2. start of a water trend
        if E.waterTrend == 0:
            if (ev(G + GM_AGE_FACTOR, step) == -1.0
                    or rnd.chance(ev(G + GM_TREND_BY_GROWTH, E.growth))
                    or rnd.chance(ev(G + GM_TREND_BY_DAY, day))
                    or rnd.chance(ev(G + GM_TREND_BY_WATER, E.waterState))):
                pivot = ev(WATER_EFFECT_BY_LEVEL, self.f64(IDEAL_WATER))
                E.waterTrend = 1 if pivot < E.waterState else -1
        # 3. start of a fertilizer trend
        if E.fertilizerTrend == 0:
            if rnd.chance(ev(G + GM_FERT_TREND_BY_FERT, E.fertilizerState)):
                pivot = ev(FERTILIZER_EFFECT_BY_LEVEL, self.f64(IDEAL_FERTILIZER))
                E.fertilizerTrend = 1 if pivot < E.fertilizerState else -1
        # 4. comfort band
        if E.waterState >= self.f64(G + GM_WATER_HIGH_TREND):
            E.waterTrend = 1
        if E.waterState <= self.f64(G + GM_WATER_LOW_TREND):
            E.waterTrend = -1
        if E.fertilizerState >= self.f64(G + GM_FERT_HIGH_TREND):
            E.fertilizerTrend = 1
        if E.fertilizerState <= self.f64(G + GM_FERT_LOW_TREND):
            E.fertilizerTrend = -1
        # 5. changes of the states
        adapt = ev(G + GM_ADAPT_BY_GROWTH, E.growth)
        if E.waterTrend < 0:
            dw = self.f64(G + GM_WATER_TREND_SPEED) * E.waterFallRate
        elif E.waterTrend > 0:
            dw = self.f64(G + GM_WATER_TREND_SPEED) * E.waterRiseRate
        else:
            we = self.f64(WATER_EFFECT)
            if we < E.waterState:
                dw = adapt * E.waterFallRate
            elif we > E.waterState:
                dw = adapt * E.waterRiseRate
            else:
                dw = 0.0
        if E.fertilizerTrend < 0:
            df = self.f64(G + GM_FERT_TREND_SPEED) * E.fertilizerFallRate
        elif E.fertilizerTrend > 0:
            df = self.f64(G + GM_FERT_TREND_SPEED) * E.fertilizerRiseRate
        else:
            fe = self.f64(FERTILIZER_EFFECT)
            if fe < E.fertilizerState:
                df = adapt * E.fertilizerFallRate
            elif fe > E.fertilizerState:
                df = adapt * E.fertilizerRiseRate
            else:
                df = 0.0
        E.waterState = E.waterState + dw
        E.fertilizerState = E.fertilizerState + df
        # 6. death
        if (E.waterState < self.f64(G + GM_WATER_MIN) or E.waterState > self.f64(G + GM_WATER_MAX)
                or E.fertilizerState < self.f64(G + GM_FERT_MIN)
                or E.fertilizerState > self.f64(G + GM_FERT_MAX)):
            self.remove_element(index)
            return index
        # 7. development
        rate = (ev(G + GM_GROWTH_BY_DAY, day) * ev(GROWTH_BY_LIGHT, self.f64(LIGHT_LEVEL))
                * ev(GROWTH_BY_TEMPERATURE, self.f64(TEMPERATURE))
                * ev(G + GM_GROWTH_BY_FERT, E.fertilizerState))
        E.growth = E.growth + rate * ev(G + GM_GROWTH_BY_WATER, E.waterState)
        # 8. branching
        limit = u32(trunc_int32(ev(G + GM_BRANCHING_BY_RATE, rate) * float(self.u32(T + ET_MAX_CHILDREN))))
        rules = self.u8(T + ET_RULE_COUNT)
        for r in range(rules):
            E = self.el[index]
            if u32(E.childCount) >= limit:
                break
            rule = T + ET_RULES + RULE_SIZE * r
            # counter and limit count up to 127 only
            if min(E.counts[r], 127) >= min(self.u8(rule + CR_MAX_COUNT), 127):
                continue
            child_type = self.i32(rule + CR_CHILD_TYPE)
            G2 = self.i32(child_type + ET_GROWTH_MODEL)
            p = (ev(rule + CR_BIRTH_BY_GROWTH, E.growth) * ev(G2 + GM_BIRTH_BY_DAY, day)
                 * ev(G2 + GM_AGE_FACTOR, step) * ev(G2 + GM_BIRTH_BY_PARENT_WATER, E.waterState)
                 * ev(G2 + GM_BIRTH_BY_PARENT_RATE, rate))
            if rnd.chance(p):
                self.give_birth(index, r, rnd)
        return index + 1

    def give_birth(self, index, r, rnd):
        T = self.el[index].type
        rule = T + ET_RULES + RULE_SIZE * r
        T2 = self.i32(rule + CR_CHILD_TYPE)
        P = self.i32(rule + CR_PLACEMENT)
        G2 = self.i32(T2 + ET_GROWTH_MODEL)
        f = self.f64
        # 1, 2
        self.update_geometry()
        ni = self.add_child(index, r)
        N = self.el[ni]
        E = self.el[index]
        # 3
        N.type = T2
        N.counted = self.u8(P + PL_COUNTED)
        # 4
        N.scaleXY = rnd.range(f(G2 + GM_SCALE_XY_MIN), f(G2 + GM_SCALE_XY_MAX))
        N.scaleZ = rnd.range(f(G2 + GM_SCALE_Z_MIN), f(G2 + GM_SCALE_Z_MAX))
        # 5
        N.waterState = self.eval_curve(WATER_EFFECT_BY_LEVEL, f(IDEAL_WATER))
        N.fertilizerState = self.eval_curve(FERTILIZER_EFFECT_BY_LEVEL, f(IDEAL_FERTILIZER))
        # 6
        s = f(G2 + GM_WATER_RATE_SPREAD)
        N.waterFallRate = (1 + rnd.range(-s, s)) * f(G2 + GM_WATER_FALL_BASE)
        N.waterRiseRate = (1 + rnd.range(-s, s)) * f(G2 + GM_WATER_RISE_BASE)
        s = f(G2 + GM_FERT_RATE_SPREAD)
        N.fertilizerFallRate = (1 + rnd.range(-s, s)) * f(G2 + GM_FERT_FALL_BASE)
        N.fertilizerRiseRate = (1 + rnd.range(-s, s)) * f(G2 + GM_FERT_RISE_BASE)
        # 7
        N.attachment = v_scale(
            spherical_to_vec3(f(P + PL_ATTACH_RADIUS), f(P + PL_ATTACH_POLAR), f(P + PL_ATTACH_AZIMUTH)),
            rnd.range(f(P + PL_ATTACH_SCALE_MIN), f(P + PL_ATTACH_SCALE_MAX)))
        # 8. reference ancestors
        selectors = [self.i32(P + PL_ORIENT_SEL), self.i32(P + PL_TWIST_SEL),
                     self.i32(P + PL_FRAME_SEL), self.i32(P + PL_SIDE_SEL)]
        targets = [0, 0, 0, 0]
        depth = 0
        nodes = 0
        y = N.parent
        while y != -1:
            depth -= 1
            Y = self.el[y]
            if Y.counted != 0:
                nodes += 1
            for s_i, k in enumerate(selectors):
                if k != 0 and (k == depth or k == nodes) and targets[s_i] == 0:
                    targets[s_i] = y
            y = Y.parent
        N.orientRef, N.twistRef = targets[0], targets[1]
        F = self.el[targets[2]]
        S = self.el[targets[3]]
        # 9. angles
        polar = rnd.range(f(P + PL_POLAR_MIN), f(P + PL_POLAR_MAX))
        azimuth = rnd.range(f(P + PL_AZIMUTH_MIN), f(P + PL_AZIMUTH_MAX))
        roll = rnd.range(f(P + PL_ROLL_MIN), f(P + PL_ROLL_MAX))
        if rnd.chance(f(P + PL_POLAR_FLIP)):
            polar = -polar
        if rnd.chance(f(P + PL_AZIMUTH_FLIP)):
            azimuth = -azimuth
        if rnd.chance(f(P + PL_ROLL_FLIP)):
            roll = -roll
        roll += HALF_PI
        # 10. direction in the frame element's axes
        sp = fsin(polar)
        D = frame_to_world((sp * fcos(azimuth), sp * fsin(azimuth), fcos(polar)), F.axisX, F.axisY, F.axisZ)
        # 11. side vector
        H = v_cross(S.axisZ, D)
        if v_length(H) < 1e-10:
            a = v_scale_each(N.attachment, E.extentX, E.extentY, E.extentZ)
            B = v_sub(v_add(E.position, frame_to_world(a, E.axisX, E.axisY, E.axisZ)), S.position)
            H = v_cross(B, D)
            if v_length(H) < 1e-10:
                H = S.axisY
        V = v_cross(H, D)
        V = v_normalize(V)
        H = v_normalize(H)
        U = v_add(v_scale(V, fcos(roll)), v_scale(H, fsin(roll)))
        # 12. in the frame of the orientation element
        R = self.el[N.orientRef]
        N.localSide = v_normalize((component_along(U, R.axisX), component_along(U, R.axisY),
                                   component_along(U, R.axisZ)))
        N.localDirection = v_normalize((component_along(D, R.axisX), component_along(D, R.axisY),
                                        component_along(D, R.axisZ)))
        # 13
        self.compute_geometry(ni)


# ---------------------------------------------------------------- command line

def grow_bytes(data, steps, seed=1, per_step=None):
    plant = Plant(data)
    plant.growth_step(steps, Random(seed), per_step)
    return plant.to_bytes()


def main(argv):
    import argparse
    ap = argparse.ArgumentParser(description='reference growth of a plant file')
    sub = ap.add_subparsers(dest='cmd', required=True)
    g = sub.add_parser('grow')
    g.add_argument('plant')
    g.add_argument('--steps', type=int, required=True)
    g.add_argument('--seed', type=int, default=1)
    g.add_argument('-o', '--output', required=True)
    a = ap.parse_args(argv)
    with open(a.plant, 'rb') as fh:
        data = fh.read()
    out = grow_bytes(data, a.steps, a.seed)
    with open(a.output, 'wb') as fh:
        fh.write(out)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
