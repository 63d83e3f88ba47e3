// The growth engine as it was before the speed work, kept unchanged but for
// the Old prefix on its names so that the benchmark can run both side by
// side on the same plant.
#include <cmath>
#include "bench/growth/baseline/baseline.h"

namespace baseline {


void OldVec3Set(Vec3& v, double x, double y, double z) { v = Vec3{x, y, z}; }

void OldVec3Copy(Vec3& dst, const Vec3& src) { dst = src; }

void OldSphericalToVec3(Vec3& dst, const Vec3& s) {
    const double r = s.x, polar = s.y, azimuth = s.z;
    const double sp = CrSin(polar);
    dst = Vec3{r * sp * CrCos(azimuth), r * sp * CrSin(azimuth), r * CrCos(polar)};
}

void OldVec3Add(Vec3& dst, const Vec3& a, const Vec3& b) { dst = Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

void OldVec3Sub(Vec3& dst, const Vec3& a, const Vec3& b) { dst = Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

void OldVec3Scale(Vec3& dst, const Vec3& a, double s) { dst = Vec3{s * a.x, s * a.y, s * a.z}; }

void OldVec3ScaleEach(Vec3& dst, const Vec3& a, double sx, double sy, double sz) {
    dst = Vec3{a.x * sx, a.y * sy, a.z * sz};
}

void OldVec3Cross(Vec3& dst, const Vec3& a, const Vec3& b) {
    dst = Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double OldVec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double OldComponentAlong(const Vec3& a, const Vec3& b) { return OldVec3Dot(a, b) / OldVec3Length(a); }

double OldVec3Length(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

void OldVec3Normalize(Vec3& v) {
    const double len = OldVec3Length(v);
    v = Vec3{v.x / len, v.y / len, v.z / len};
}

void OldFrameToWorld(Vec3& dst, const Vec3& v, const Vec3& ax, const Vec3& ay, const Vec3& az) {
    dst = Vec3{v.x * ax.x + v.y * ay.x + v.z * az.x,
               v.x * ax.y + v.y * ay.y + v.z * az.y,
               v.x * ax.z + v.y * ay.z + v.z * az.z};
}
}  // namespace baseline
