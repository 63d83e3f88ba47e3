// Correctly rounded sin, cos and atan2: a double-double evaluation with a
// rounding test (further below), and for what it leaves, an evaluation in
// integer fixed point.
//
// Numbers are Fx<F>: F + 1 little-endian 32-bit limbs in two's complement,
// the value being the signed integer over 2^(32F) (one integer limb, F
// fraction limbs).  A result is formed as V * 2^k with V in about [1/2, 2),
// so that small results keep their relative precision, then rounded to the
// nearest double when V's error bound (kErr units of V's last bit, far above
// the analysed error of a few hundred units at most) lies on one side of the
// rounding boundary.
//
// sin/cos: |x| = (4n + q + f) * pi/2 with |f| <= 1/2 from the bits of 2/pi
// (all of them that the double's exponent needs, with 128 bits to spare, so
// that even the double closest to a multiple of pi/2, some 2^-62 away,
// keeps its full precision); r = f * pi/2 = R * 2^-k; sin r = r * S(r^2),
// cos r = C(r^2) by their Taylor series in Horner form (coefficients
// 1/(2j+1)! and 1/(2j)! from the table).
// atan2: the octant is taken off so that 0 < t = a/b <= 1; for t >= 2^-12
// CORDIC vectoring of (b, a) sums the angles atan(2^-i); for smaller t the
// series t * (1 - t^2/3 + t^4/5 - ...) with t from an exact bit-by-bit
// division.
#include "core/growth/correctly_rounded_trig.h"

#include <cstdint>

#include "core/plant/double_bits.h"
#include "core/growth/correctly_rounded_trig_tables.h"

namespace {

constexpr int kErr = 1 << 13;  // error bound, units of the last fraction bit
constexpr uint64_t kQuietNaN = 0xfff8000000000000ull;  // the SSE default NaN
constexpr int kFastLimbs = 4;
constexpr int kPreciseLimbs = trig_tables::kFracLimbs;  // 10

double WithSign(double d, bool negative) {
    return FromBits((Bits(d) & ~(1ull << 63)) | (negative ? 1ull << 63 : 0));
}
bool SignBit(double d) { return (Bits(d) >> 63) != 0; }
bool IsNaN(double d) { return (Bits(d) & ~(1ull << 63)) > 0x7ff0000000000000ull; }
bool IsInf(double d) { return (Bits(d) & ~(1ull << 63)) == 0x7ff0000000000000ull; }
uint64_t AbsBits(double d) { return Bits(d) & ~(1ull << 63); }

// A positive finite nonzero double as m * 2^e with 2^52 <= m < 2^53.
void Split(double d, uint64_t& m, int& e) {
    const uint64_t u = AbsBits(d);
    const int field = static_cast<int>(u >> 52);
    m = u & ((1ull << 52) - 1);
    if (field == 0) {  // subnormal: normalise
        e = -1074;
        while (m < (1ull << 52)) {
            m <<= 1;
            --e;
        }
    } else {
        m |= 1ull << 52;
        e = field - 1075;
    }
}

int BitLength64(uint64_t v) {
    int n = 0;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

// n * 2^q exactly (n < 2^54, the value a double: the caller rounded it).
double Compose(uint64_t n, int q) {
    if (n == 0) return 0.0;
    const int b = BitLength64(n) - 1;  // n's top bit
    if (b + q >= -1022) {
        const uint64_t norm = b >= 52 ? n >> (b - 52) : n << (52 - b);
        return FromBits((static_cast<uint64_t>(b + q + 1023) << 52) | (norm & ((1ull << 52) - 1)));
    }
    // Subnormal (or the smallest normal after rounding up): q >= -1074.
    return FromBits(n << (q + 1074));
}

template <int F>
struct Fx {
    static constexpr int kLimbs = F + 1;
    uint32_t l[kLimbs] = {};
};

template <int F>
bool IsNegative(const Fx<F>& a) {
    return (a.l[F] >> 31) != 0;
}

template <int F>
bool IsZero(const Fx<F>& a) {
    for (uint32_t v : a.l)
        if (v) return false;
    return true;
}

template <int F>
Fx<F> Add(const Fx<F>& a, const Fx<F>& b) {
    Fx<F> r;
    uint64_t carry = 0;
    for (int i = 0; i < F + 1; ++i) {
        carry += static_cast<uint64_t>(a.l[i]) + b.l[i];
        r.l[i] = static_cast<uint32_t>(carry);
        carry >>= 32;
    }
    return r;
}

template <int F>
Fx<F> Sub(const Fx<F>& a, const Fx<F>& b) {
    Fx<F> r;
    uint64_t borrow = 0;
    for (int i = 0; i < F + 1; ++i) {
        const uint64_t d = static_cast<uint64_t>(a.l[i]) - b.l[i] - borrow;
        r.l[i] = static_cast<uint32_t>(d);
        borrow = (d >> 32) & 1;
    }
    return r;
}

// a / 2^n rounded towards minus infinity.
template <int F>
Fx<F> Shr(const Fx<F>& a, int n) {
    const uint32_t fill = IsNegative(a) ? 0xffffffffu : 0;
    Fx<F> r;
    const int words = n / 32, bits = n % 32;
    for (int i = 0; i < F + 1; ++i) {
        const int j = i + words;
        const uint32_t lo = j < F + 1 ? a.l[j] : fill;
        const uint32_t hi = j + 1 < F + 1 ? a.l[j + 1] : fill;
        r.l[i] = bits == 0 ? lo : (lo >> bits) | (hi << (32 - bits));
    }
    return r;
}

// a * b for a, b >= 0, truncated.
template <int F>
Fx<F> Mul(const Fx<F>& a, const Fx<F>& b) {
    uint32_t p[2 * (F + 1)] = {};
    for (int i = 0; i < F + 1; ++i) {
        uint64_t carry = 0;
        for (int j = 0; j < F + 1; ++j) {
            carry += static_cast<uint64_t>(a.l[i]) * b.l[j] + p[i + j];
            p[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        p[i + F + 1] = static_cast<uint32_t>(carry);
    }
    Fx<F> r;
    for (int i = 0; i < F + 1; ++i) r.l[i] = p[i + F];
    return r;
}

// a / d for a >= 0, truncated.
template <int F>
Fx<F> DivSmall(const Fx<F>& a, uint32_t d) {
    Fx<F> r;
    uint64_t rem = 0;
    for (int i = F; i >= 0; --i) {
        const uint64_t cur = (rem << 32) | a.l[i];
        r.l[i] = static_cast<uint32_t>(cur / d);
        rem = cur % d;
    }
    return r;
}

template <int F>
Fx<F> One() {
    Fx<F> r;
    r.l[F] = 1;
    return r;
}

// A table constant (kPreciseLimbs fraction limbs) cut to F fraction limbs.
template <int F>
Fx<F> FromTable(const uint32_t* t) {
    Fx<F> r;
    for (int i = 0; i < F + 1; ++i) r.l[i] = t[kPreciseLimbs - F + i];
    return r;
}

// m * 2^pos as a fixed-point number (m * 2^(pos - 32F) in value).
template <int F>
Fx<F> Place(uint64_t m, int pos) {
    Fx<F> r;
    for (int i = 0; i < F + 1; ++i) {
        const int lo = 32 * i - pos;  // bit of m that lands on bit 0 of limb i
        uint64_t v;
        if (lo >= 64 || lo <= -32) v = 0;
        else if (lo >= 0) v = m >> lo;
        else v = m << -lo;
        r.l[i] = static_cast<uint32_t>(v);
    }
    return r;
}

template <int F>
int TopBit(const Fx<F>& a) {  // index of the highest set bit, -1 for zero
    for (int i = F; i >= 0; --i)
        if (a.l[i]) return 32 * i + BitLength64(a.l[i]) - 1;
    return -1;
}

// Bits [pos, pos + 32) of a little-endian array of n limbs (zeros beyond).
uint32_t Word(const uint32_t* a, int n, int pos) {
    const int w = pos >= 0 ? pos / 32 : -((31 - pos) / 32);
    const int b = pos - 32 * w;
    auto limb = [&](int i) -> uint64_t { return i >= 0 && i < n ? a[i] : 0; };
    return static_cast<uint32_t>(((limb(w + 1) << 32 | limb(w)) >> b));
}

// Rounds V * 2^k (V > 0) to the nearest double.  The exact value lies in
// [V - below, V + above] (units of V's last bit); strictBelow: it is less
// than V + above.  force: round V itself, ties to even.  False when the
// interval holds a rounding boundary.
template <int F>
bool Round(const Fx<F>& v, int k, int below, int above, bool strictBelow, bool force, double& out) {
    const int top = TopBit(v);
    if (top < 0) return false;
    const int msbExp = top + k - 32 * F;
    const int p = msbExp >= -1022 ? 53 : msbExp + 1075;  // bits kept, down to 2^-1074
    const int s = top - p + 1;                            // bits below the kept ones
    if (s >= 32 * (F + 1)) {  // only for values far below 2^-1075: zero
        if (msbExp >= -1076) return false;
        out = 0.0;
        return true;
    }
    // Too few bits below the kept ones to judge: never for the values
    // formed here.
    if (s < 20 && (!force || s < 1)) return false;
    uint64_t m = 0;
    for (int i = 0; i < 2; ++i)
        m |= static_cast<uint64_t>(Word(v.l, F + 1, s + 32 * i)) << (32 * i);
    if (p < 64) m &= p <= 0 ? 0 : (1ull << p) - 1;
    // d = (V mod 2^s) - 2^(s-1): the distance from the midpoint.
    Fx<F> rem = v;
    for (int i = 0; i < F + 1; ++i) {
        const int lo = 32 * i;
        if (lo >= s) rem.l[i] = 0;
        else if (lo + 32 > s) rem.l[i] &= (1u << (s - lo)) - 1;
    }
    Fx<F> half;
    half.l[(s - 1) / 32] = 1u << ((s - 1) % 32);
    const Fx<F> d = Sub(rem, half);
    bool up;
    if (force) {
        up = !IsNegative(d) && (!IsZero(d) || (m & 1));
    } else {
        Fx<F> small;
        if (!IsNegative(d) && strictBelow && above == 0 && IsZero(d)) {
            up = false;  // on the midpoint, the exact value just below it
        } else if (!IsNegative(d)) {  // above the midpoint: up if V - below is too
            small.l[0] = static_cast<uint32_t>(below);
            const Fx<F> e = Sub(d, small);
            if (IsNegative(e) || IsZero(e)) return false;
            up = true;
        } else {  // below: down if V + above is too
            small.l[0] = static_cast<uint32_t>(above);
            const Fx<F> e = Add(d, small);
            if (!IsNegative(e) && !(strictBelow && IsZero(e))) return false;
            up = false;
        }
    }
    out = Compose(m + (up ? 1 : 0), s + k - 32 * F);
    return true;
}

// ---- double-double fast path ----
//
// Plain IEEE double operations only, none fused (the build forbids
// contraction): Dekker's exact product by Veltkamp splitting and Knuth's
// exact sum.  A result hi + lo comes with an error bound e; it is returned
// when hi + (lo - e) and hi + (lo + e) round to the same double, which
// then is the correctly rounded result.  Otherwise the integer evaluation
// decides.

struct DD {
    double hi, lo;
};

inline DD TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

inline DD FastTwoSum(double a, double b) {  // |a| >= |b| or a == 0
    const double s = a + b;
    return {s, b - (s - a)};
}

inline DD TwoProd(double a, double b) {
    const double p = a * b;
    const double ca = 134217729.0 * a, cb = 134217729.0 * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DD Add(DD a, DD b) {
    DD s = TwoSum(a.hi, b.hi);
    s.lo += a.lo + b.lo;
    return FastTwoSum(s.hi, s.lo);
}

inline DD Neg(DD a) { return {-a.hi, -a.lo}; }

double Abs(double d) { return FromBits(AbsBits(d)); }

// The rounding test: the exact value lies within e of hi + lo.
bool RoundDD(DD v, double e, double& out) {
    v = FastTwoSum(v.hi, v.lo);
    e *= 1.0625;  // room for the rounding of lo +- e
    const double down = v.hi + (v.lo - e), up = v.hi + (v.lo + e);
    if (down != up) return false;
    out = down;
    return true;
}

// |x| < 2^19, |x| >= 2^-27.  r = x - k pi/2 with pi/2 in four parts (the
// products with the first three exact), within 2^-100 of the exact r;
// r = j/64 + b, |b| <= 1/128, and
//   sin r = sa + ca b + sa dc + ca ds,  cos r = ca + ca dc - sa b - sa ds
// with sa, ca = sin, cos(j/64) (to 2^-106), dc = cos b - 1 (b^2/2 exactly
// split, the rest in doubles), ds = sin b - b (in doubles: below 2^-23 b,
// so within 2^-73 b).  Relative error below 2^-73; bound used 2^-70, plus
// 2^-95 absolute after a reduction (r's error, for results near zero).
bool SinCosFast(double x, bool wantSin, bool wantCos, double& sinX, double& cosX) {
    const double ax = Abs(x);
    DD r{ax, 0.0};
    int64_t k = 0;
    if (ax > 0.78) {
        const double shifter = 0x1.8p52;
        const double kd = (ax * 0x1.45f306dc9c883p-1 + shifter) - shifter;  // nearest to ax * 2/pi
        k = static_cast<int64_t>(kd);
        const double t1 = ax - kd * trig_tables::kHalfPi1;  // both exact
        DD t = TwoSum(t1, -(kd * trig_tables::kHalfPi2));
        t.lo -= kd * trig_tables::kHalfPi3;
        t.lo -= kd * trig_tables::kHalfPi4;
        r = TwoSum(t.hi, t.lo);
    }
    const bool rNegative = r.hi < 0;
    if (rNegative) r = Neg(r);
    const int j = static_cast<int>(r.hi * 64.0 + 0.5);
    if (j >= trig_tables::kSinCosSteps) return false;
    const DD b = TwoSum(r.hi - j * 0.015625, r.lo);  // r - j/64, exact
    DD b2 = TwoProd(b.hi, b.hi);
    b2.lo += 2.0 * b.hi * b.lo;
    const double u = b2.hi;
    const double ds = b.hi * u * (-1.0 / 6 + u * (1.0 / 120 - u * (1.0 / 5040 - u * (1.0 / 362880))));
    const double c4 = u * u * (1.0 / 24 - u * (1.0 / 720 - u * (1.0 / 40320)));
    const DD dc{-0.5 * b2.hi, -0.5 * b2.lo + c4};
    const double* t = trig_tables::kSinCosAt[j];
    const DD sa{t[0], t[1]}, ca{t[2], t[3]};
    auto mul = [](DD a, DD c) {  // a * c, lo parts to first order
        DD p = TwoProd(a.hi, c.hi);
        p.lo += a.hi * c.lo + a.lo * c.hi;
        return p;
    };
    const bool odd = (k & 1) != 0;
    DD sinR{0, 0}, cosR{0, 0};
    if ((wantSin && !odd) || (wantCos && odd)) {
        sinR = Add(Add(sa, mul(ca, b)), mul(sa, dc));
        sinR.lo += ca.hi * ds;
        if (rNegative) sinR = Neg(sinR);
    }
    if ((wantSin && odd) || (wantCos && !odd)) {
        cosR = Add(Add(ca, mul(ca, dc)), Neg(mul(sa, b)));
        cosR.lo -= sa.hi * ds;
    }
    const double absErr = k != 0 ? 0x1p-95 : 0.0;
    const bool xNegative = SignBit(x);
    const int q = static_cast<int>(k & 3);
    if (wantSin) {
        DD v = (q & 1) ? cosR : sinR;
        if (q & 2) v = Neg(v);
        if (xNegative) v = Neg(v);
        if (!RoundDD(v, Abs(v.hi) * 0x1p-70 + absErr, sinX)) return false;
    }
    if (wantCos) {
        DD v = (q & 1) ? Neg(sinR) : cosR;
        if (q & 2) v = Neg(v);
        if (!RoundDD(v, Abs(v.hi) * 0x1p-70 + absErr, cosX)) return false;
    }
    return true;
}

// atan2 for finite y, x with 2^-500 < |y|, |x| < 2^500 and a quotient
// min/max above 2^-400: t = min/max (to 2^-104), t = j/64 + ..., with
// atan t = atan(j/64) + atan(s), s = (t - j/64) / (1 + t j/64) (to 2^-100),
// |s| < 2^-7, and atan s = s + s u (-1/3 + u/5 - ...), u = s^2, the second
// term in doubles (below 2^-22 s, so within 2^-73 s).  Relative error below
// 2^-73; bound used 2^-70.
bool Atan2Fast(double y, double x, double& out) {
    const uint64_t ay = AbsBits(y), ax = AbsBits(x);
    constexpr uint64_t kLow = 0x20b0000000000000ull, kHigh = 0x5f30000000000000ull;  // 2^-500, 2^500
    if (ay < kLow || ay > kHigh || ax < kLow || ax > kHigh) return false;
    const bool swap = ay > ax;
    const double a = FromBits(swap ? ax : ay), b = FromBits(swap ? ay : ax);
    const double q = a / b;
    if (q < 0x1p-400) return false;
    const DD p = TwoProd(q, b);
    const DD t = FastTwoSum(q, ((a - p.hi) - p.lo) / b);  // a / b
    const int j = static_cast<int>(t.hi * 64.0 + 0.5);
    const double c = j * 0.015625;
    DD s = t;
    if (j != 0) {
        DD num = TwoSum(t.hi, -c);
        num.lo += t.lo;
        DD tc = TwoProd(t.hi, c);
        tc.lo += t.lo * c;
        const DD den = Add(DD{1.0, 0.0}, tc);
        const double q1 = (num.hi + num.lo) / den.hi;
        DD back = TwoProd(q1, den.hi);
        back.lo += q1 * den.lo;
        const double rest = ((num.hi - back.hi) + num.lo - back.lo) / den.hi;
        s = FastTwoSum(q1, rest);
    }
    const double u = s.hi * s.hi;
    const double d =
        s.hi * u * (-1.0 / 3 + u * (1.0 / 5 - u * (1.0 / 7 - u * (1.0 / 9 - u * (1.0 / 11 - u * (1.0 / 13))))));
    DD angle = FastTwoSum(s.hi, s.lo + d);
    if (j != 0) angle = Add(DD{trig_tables::kAtanAt[j][0], trig_tables::kAtanAt[j][1]}, angle);
    const DD halfPi{trig_tables::kHalfPiPair[0], trig_tables::kHalfPiPair[1]};
    const DD pi{trig_tables::kPiPair[0], trig_tables::kPiPair[1]};
    const bool xNegative = SignBit(x);
    if (swap) angle = xNegative ? Add(halfPi, angle) : Add(halfPi, Neg(angle));
    else if (xNegative) angle = Add(pi, Neg(angle));
    if (SignBit(y)) angle = Neg(angle);
    return RoundDD(angle, Abs(angle.hi) * 0x1p-70, out);
}

// ---- sine and cosine ----

template <int F>
struct Reduced {
    int q = 0;             // quadrant
    bool negative = false; // sign of r
    Fx<F> r;               // |r| = R * 2^-k, R in [1/2, 1)
    int k = 0;
    bool ok = true;
};

template <int F>
Reduced<F> Reduce(uint64_t m, int e, double ax) {
    Reduced<F> red;
    if (ax < 0.785) {  // |x| < pi/4: r = x exactly
        red.r = Place<F>(m, 32 * F - 53);
        red.k = -(e + 53);
        return red;
    }
    // x * 2/pi mod 4 from the words of 2/pi that matter: the bits above
    // the window give multiples of 4, those below less than 2^-(32F+128).
    constexpr int kGuard = 128;
    constexpr int kG = 32 * F + kGuard;  // fraction bits taken
    const int w0 = e >= 2 ? (e - 2) / 32 : 0;
    const int w1 = (e + 181 + 32 * F + 31) / 32 - 1;
    const int nw = w1 - w0 + 1;
    uint32_t p[64] = {};
    const uint32_t mw[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    for (int i = 0; i < nw; ++i) {
        const uint64_t t = trig_tables::kTwoOverPi[w1 - i];
        uint64_t carry = 0;
        for (int j = 0; j < 2; ++j) {
            carry += t * mw[j] + p[i + j];
            p[i + j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
        for (int j = i + 2; carry; ++j) {
            carry += p[j];
            p[j] = static_cast<uint32_t>(carry);
            carry >>= 32;
        }
    }
    const int np = nw + 3;
    const int point = 32 * (w1 + 1) - e;  // binary point of p
    red.q = static_cast<int>(Word(p, np, point) & 3);
    constexpr int kWords = kG / 32;
    uint32_t f[kWords];
    for (int i = 0; i < kWords; ++i) f[i] = Word(p, np, point - kG + 32 * i);
    if (f[kWords - 1] >> 31) {  // f >= 1/2: take f - 1
        red.q = (red.q + 1) & 3;
        red.negative = true;
        uint64_t borrow = 0;
        for (int i = 0; i < kWords; ++i) {
            const uint64_t d = 0 - static_cast<uint64_t>(f[i]) - borrow;
            f[i] = static_cast<uint32_t>(d);
            borrow = (d >> 32) & 1;
        }
    }
    int top = -1;
    for (int i = kWords - 1; i >= 0 && top < 0; --i)
        if (f[i]) top = 32 * i + BitLength64(f[i]) - 1;
    const int z = kG - 1 - top;  // |f| = (normalised) * 2^-z
    if (top < 0 || z > kGuard - 8) {
        red.ok = false;
        return red;
    }
    Fx<F> fn;  // |f| * 2^z in [1/2, 1)
    for (int i = 0; i < F; ++i) fn.l[i] = Word(f, kWords, top + 1 - 32 * F + 32 * i);
    const Fx<F> prod = Mul(fn, FromTable<F>(trig_tables::kPiHalf));
    if (prod.l[F]) {
        red.r = Shr(prod, 1);
        red.k = z - 1;
    } else {
        red.r = prod;
        red.k = z;
    }
    return red;
}

template <int F>
constexpr int SinCosTerms() {
    return 3 * F + 8;
}

// |x| >= 2^-27, finite.
template <int F>
bool SinCosCore(double x, bool wantSin, bool wantCos, bool force, double& sinX, double& cosX) {
    uint64_t m;
    int e;
    Split(x, m, e);
    const Reduced<F> red = Reduce<F>(m, e, FromBits(AbsBits(x)));
    if (!red.ok && !force) return false;
    const Fx<F> u = Shr(Mul(red.r, red.r), 2 * red.k);
    const int n = SinCosTerms<F>();
    static_assert(SinCosTerms<F>() < trig_tables::kTaylorTerms);
    Fx<F> s = FromTable<F>(trig_tables::kSinTaylor[n]), c = FromTable<F>(trig_tables::kCosTaylor[n]);
    // sin x and cos x are +-sin r or +-cos r by the quadrant's parity.
    const bool odd = (red.q & 1) != 0;
    const bool needSinR = (wantSin && !odd) || (wantCos && odd);
    const bool needCosR = (wantSin && odd) || (wantCos && !odd);
    for (int j = n - 1; j >= 0; --j) {
        if (needSinR) s = Sub(FromTable<F>(trig_tables::kSinTaylor[j]), Mul(u, s));
        if (needCosR) c = Sub(FromTable<F>(trig_tables::kCosTaylor[j]), Mul(u, c));
    }
    const Fx<F> sinR = needSinR ? Mul(red.r, s) : s;  // |sin r| * 2^k
    // value of type sin (|sin r| * 2^-k) or cos (cos r) with a sign
    auto value = [&](bool sinType, bool negative, double& out) {
        const bool done = sinType ? Round(sinR, -red.k, kErr, kErr, false, force, out)
                                  : Round(c, 0, kErr, kErr, false, force, out);
        if (done) out = WithSign(out, negative);
        return done;
    };
    const bool xNegative = SignBit(x);
    const int q = red.q;
    if (wantSin) {
        const bool sinType = (q & 1) == 0;
        const bool negative = ((q & 2) != 0) != (sinType && red.negative);
        if (!value(sinType, negative != xNegative, sinX)) return false;
    }
    if (wantCos) {
        const bool sinType = (q & 1) != 0;
        const bool negative = sinType ? ((q == 1) != red.negative) : (q == 2);
        if (!value(sinType, negative, cosX)) return false;
    }
    return true;
}

void SinCosBoth(double x, bool wantSin, bool wantCos, double& s, double& c) {
    if (AbsBits(x) < 0x4120000000000000ull && SinCosFast(x, wantSin, wantCos, s, c)) return;  // |x| < 2^19
    if (SinCosCore<kFastLimbs>(x, wantSin, wantCos, false, s, c)) return;
    if (SinCosCore<kPreciseLimbs>(x, wantSin, wantCos, false, s, c)) return;
    SinCosCore<kPreciseLimbs>(x, wantSin, wantCos, true, s, c);
}

// ---- arc tangent ----

template <int F>
Fx<F> AtanPow2(int i) {
    if (i < trig_tables::kAtanEntries) return FromTable<F>(trig_tables::kAtanPow2[i]);
    // atan(2^-i) = 2^-i - 2^-3i/3 + (below 2^-5i, under the last bit)
    const Fx<F> p = Shr(One<F>(), i);
    return Sub(p, DivSmall(Shr(One<F>(), 3 * i), 3));
}

// Finite, nonzero y and x.
template <int F>
bool Atan2Core(double y, double x, bool force, double& out) {
    double a = FromBits(AbsBits(y)), b = FromBits(AbsBits(x));
    const bool swap = AbsBits(y) > AbsBits(x);
    if (swap) {
        const double t = a;
        a = b;
        b = t;
    }
    uint64_t ma, mb;
    int ea, eb;
    Split(a, ma, ea);
    Split(b, mb, eb);
    const int d = ea - eb;  // t = a/b = (ma/mb) * 2^d, d <= 0
    Fx<F> angle;            // atan(t) * 2^-k
    int k = 0;
    int below = kErr, above = kErr;
    bool strict = false;
    if (d >= -11) {
        // CORDIC vectoring: turn (X, Y) onto the x axis by +-atan(2^-i).
        Fx<F> vx = Place<F>(mb, 32 * F - 53), vy = Place<F>(ma, 32 * F - 53 + d);
        const int n = 32 * F - 8;
        for (int i = 0; i < n; ++i) {
            const Fx<F> dx = Shr(vy, i), dy = Shr(vx, i);
            if (!IsNegative(vy)) {
                vx = Add(vx, dx);
                vy = Sub(vy, dy);
                angle = Add(angle, AtanPow2<F>(i));
            } else {
                vx = Sub(vx, dx);
                vy = Add(vy, dy);
                angle = Sub(angle, AtanPow2<F>(i));
            }
        }
    } else {
        // q = ma/mb bit by bit; atan t = t * (1 - u/3 + u^2/5 - ...), u = t^2.
        Fx<F> q;
        uint64_t rem = ma;
        if (rem >= mb) {
            q.l[F] = 1;
            rem -= mb;
        }
        for (int bit = 32 * F - 1; bit >= 0; --bit) {
            rem <<= 1;
            if (rem >= mb) {
                q.l[bit / 32] |= 1u << (bit % 32);
                rem -= mb;
            }
        }
        const Fx<F> u = Shr(Mul(q, q), -2 * d);
        const int n = 32 * F / 24 + 2;
        const Fx<F> one = One<F>();
        Fx<F> s = DivSmall(one, static_cast<uint32_t>(2 * n + 1));
        for (int j = n - 1; j >= 0; --j) s = Sub(DivSmall(one, static_cast<uint32_t>(2 * j + 1)), Mul(u, s));
        angle = Mul(q, s);
        k = d;
        if (rem == 0 && IsZero(u)) {
            // angle is t itself, exactly; atan t lies less than one unit below.
            below = 1;
            above = 0;
            strict = true;
        }
    }
    const bool xNegative = SignBit(x);
    if (swap || xNegative) {
        // pi/2 - A, pi - A or pi/2 + A, in absolute fixed point
        const Fx<F> abs = k < 0 ? Shr(angle, -k) : angle;
        const Fx<F> base = FromTable<F>(!swap ? trig_tables::kPi : trig_tables::kPiHalf);
        angle = (swap && xNegative) ? Add(base, abs) : Sub(base, abs);
        k = 0;
        below = above = kErr;
        strict = false;
    }
    if (!Round(angle, k, below, above, strict, force, out)) return false;
    out = WithSign(out, SignBit(y));
    return true;
}

}  // namespace

namespace cr_trig_detail {

bool SinCosDoubleDouble(double x, double& sinX, double& cosX) {
    return AbsBits(x) < 0x4120000000000000ull && SinCosFast(x, true, true, sinX, cosX);
}

bool Atan2DoubleDouble(double y, double x, double& result) { return Atan2Fast(y, x, result); }

bool SinCosAt(double x, bool precise, double& sinX, double& cosX) {
    return precise ? SinCosCore<kPreciseLimbs>(x, true, true, false, sinX, cosX)
                   : SinCosCore<kFastLimbs>(x, true, true, false, sinX, cosX);
}

bool Atan2At(double y, double x, bool precise, double& result) {
    return precise ? Atan2Core<kPreciseLimbs>(y, x, false, result) : Atan2Core<kFastLimbs>(y, x, false, result);
}

}  // namespace cr_trig_detail

double CrSin(double x) {
    if (IsNaN(x) || IsInf(x)) return FromBits(kQuietNaN);
    // |x| < 2^-26: sin x = x (1 - x^2/6 ...) is within 2^-54.5 |x| of x.
    if (AbsBits(x) < 0x3e50000000000000ull) return x;
    double s, c;
    SinCosBoth(x, true, false, s, c);
    return s;
}

double CrCos(double x) {
    if (IsNaN(x) || IsInf(x)) return FromBits(kQuietNaN);
    // |x| < 2^-27: cos x = 1 - x^2/2 ... is within 2^-55 of 1.
    if (AbsBits(x) < 0x3e40000000000000ull) return 1.0;
    double s, c;
    SinCosBoth(x, false, true, s, c);
    return c;
}

void CrSinCos(double x, double& sinX, double& cosX) {
    if (IsNaN(x) || IsInf(x) || AbsBits(x) < 0x3e50000000000000ull) {
        sinX = CrSin(x);
        cosX = CrCos(x);
        return;
    }
    SinCosBoth(x, true, true, sinX, cosX);
}

double CrAtan2(double y, double x) {
    if (IsNaN(y) || IsNaN(x)) return FromBits(kQuietNaN);
    const bool yNegative = SignBit(y), xNegative = SignBit(x);
    if (IsInf(y)) {  // as (+-1, +-1) or (+-1, 0)
        y = WithSign(1.0, yNegative);
        x = IsInf(x) ? WithSign(1.0, xNegative) : 0.0;
    } else if (IsInf(x)) {  // as (+-0, +-1)
        y = WithSign(0.0, yNegative);
        x = WithSign(1.0, xNegative);
    }
    if (AbsBits(y) == 0) return WithSign(xNegative ? FromBits(0x400921fb54442d18ull) : 0.0, yNegative);
    if (AbsBits(x) == 0) return WithSign(FromBits(0x3ff921fb54442d18ull), yNegative);
    double r;
    if (Atan2Fast(y, x, r)) return r;
    if (Atan2Core<kFastLimbs>(y, x, false, r)) return r;
    if (Atan2Core<kPreciseLimbs>(y, x, false, r)) return r;
    Atan2Core<kPreciseLimbs>(y, x, true, r);
    return r;
}
