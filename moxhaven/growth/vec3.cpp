/*
 * Builds each result as a complete temporary before assigning it, which is what lets a destination
 * be one of the inputs.
 */
#include "vec3.h"

#include <cmath>

void Vec3Set(Vec3& v, double x, double y, double z) { v = Vec3{x, y, z}; }

void Vec3Copy(Vec3& dst, const Vec3& src) { dst = src; }

// The polar angle is measured from the +z axis: polar 0 gives (0, 0, r), and polar pi/2 with
// azimuth 0 gives (r, 0, 0).
void SphericalToVec3(Vec3& dst, const Vec3& s) {
    const double r = s.x, polar = s.y, azimuth = s.z;
    const double sp = std::sin(polar);
    dst = Vec3{r * sp * std::cos(azimuth), r * sp * std::sin(azimuth), r * std::cos(polar)};
}

void Vec3Add(Vec3& dst, const Vec3& a, const Vec3& b) { dst = Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

void Vec3Sub(Vec3& dst, const Vec3& a, const Vec3& b) { dst = Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

void Vec3Scale(Vec3& dst, const Vec3& a, double s) { dst = Vec3{s * a.x, s * a.y, s * a.z}; }

void Vec3ScaleEach(Vec3& dst, const Vec3& a, double sx, double sy, double sz) {
    dst = Vec3{a.x * sx, a.y * sy, a.z * sz};
}

void Vec3Cross(Vec3& dst, const Vec3& a, const Vec3& b) {
    dst = Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Needs a nonzero a. For a = (2, 0, 0) and b = (3, 4, 0) this is 6 / 2 = 3.
double ComponentAlong(const Vec3& a, const Vec3& b) { return Vec3Dot(a, b) / Vec3Length(a); }

double Vec3Length(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Needs a nonzero v, as 0 / 0 makes every component NaN.
void Vec3Normalize(Vec3& v) {
    const double len = Vec3Length(v);
    v = Vec3{v.x / len, v.y / len, v.z / len};
}

// Preserves lengths only when the three axes are orthonormal.
void FrameToWorld(Vec3& dst, const Vec3& v, const Vec3& ax, const Vec3& ay, const Vec3& az) {
    dst = Vec3{v.x * ax.x + v.y * ay.x + v.z * az.x,
               v.x * ax.y + v.y * ay.y + v.z * az.y,
               v.x * ax.z + v.y * ay.z + v.z * az.z};
}
