// Vector toolkit shared by the growth model and the renderer.  A result may
// be the same Vec3 as an input: every input is read before the result is
// written.  Defined here so that the compiler can inline them into the
// per-element loops; without contraction (-ffp-contract=off) the results
// are the same as out of line.
#pragma once

#include <cmath>

#include "core/plant/plant_record.h"
#include "core/growth/correctly_rounded_trig.h"

inline void Vec3Set(Vec3& v, double x, double y, double z) { v = Vec3{x, y, z}; }

inline void Vec3Copy(Vec3& dst, const Vec3& src) { dst = src; }

inline void SphericalToVec3(Vec3& dst, const Vec3& s) {
    const double r = s.x, polar = s.y, azimuth = s.z;
    double sp, cp, sa, ca;
    CrSinCos(polar, sp, cp);
    CrSinCos(azimuth, sa, ca);
    dst = Vec3{r * sp * ca, r * sp * sa, r * cp};
}

inline void Vec3Add(Vec3& dst, const Vec3& a, const Vec3& b) { dst = Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

inline void Vec3Sub(Vec3& dst, const Vec3& a, const Vec3& b) { dst = Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

inline void Vec3Scale(Vec3& dst, const Vec3& a, double s) { dst = Vec3{s * a.x, s * a.y, s * a.z}; }

inline void Vec3ScaleEach(Vec3& dst, const Vec3& a, double sx, double sy, double sz) {
    dst = Vec3{a.x * sx, a.y * sy, a.z * sz};
}

inline void Vec3Cross(Vec3& dst, const Vec3& a, const Vec3& b) {
    dst = Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline double Vec3Length(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

inline double ComponentAlong(const Vec3& a, const Vec3& b) { return Vec3Dot(a, b) / Vec3Length(a); }  // (a . b) / |a|

inline void Vec3Normalize(Vec3& v) {
    const double len = Vec3Length(v);
    v = Vec3{v.x / len, v.y / len, v.z / len};
}

// Normalises v in place when its length is a usable divisor; a zero or
// non-finite length (a degenerate frame, parallel axes) leaves v as it was
// and returns false, so the caller can put a sound unit vector in its place.
// Where it succeeds the result is exactly Vec3Normalize's.
inline bool Vec3NormalizeIfSound(Vec3& v) {
    const double len = Vec3Length(v);
    if (!(len > 0) || !std::isfinite(len)) return false;
    v = Vec3{v.x / len, v.y / len, v.z / len};
    return true;
}

// A unit vector perpendicular to the unit vector d, chosen the same way
// every time: d crossed with the coordinate axis it has least of.
inline Vec3 Vec3AnyPerpendicular(const Vec3& d) {
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    Vec3 e{0, 0, 1};
    if (ax <= ay && ax <= az) e = Vec3{1, 0, 0};
    else if (ay <= az) e = Vec3{0, 1, 0};
    Vec3 p;
    Vec3Cross(p, d, e);
    if (!Vec3NormalizeIfSound(p)) p = Vec3{0, 1, 0};
    return p;
}

inline void FrameToWorld(Vec3& dst, const Vec3& v, const Vec3& ax, const Vec3& ay, const Vec3& az) {
    dst = Vec3{v.x * ax.x + v.y * ay.x + v.z * az.x,
               v.x * ax.y + v.y * ay.y + v.z * az.y,
               v.x * ax.z + v.y * ay.z + v.z * az.z};
}
