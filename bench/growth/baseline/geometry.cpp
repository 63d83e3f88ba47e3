// The growth engine as it was before the speed work, kept unchanged but for
// the Old prefix on its names so that the benchmark can run both side by
// side on the same plant.
#include <cmath>
#include <cstdlib>
#include "bench/growth/baseline/baseline.h"

namespace baseline {
// Element geometry: extents from the size curves (shrunk by wilting), the
// base point on the parent, and the frame carried by an ancestor, twisted
// as the element develops and drooping when it lacks water.


namespace {

constexpr double kTiny = 1e-10;

int32_t EarlierIndex(int32_t v, int32_t self) { return (v >= 0 && v < self) ? v : 0; }

Vec3 Combine2(double a, const Vec3& x, double b, const Vec3& y) {
    return Vec3{a * x.x + b * y.x, a * x.y + b * y.y, a * x.z + b * y.z};
}

// The horizontal of a frame (axes x, y) perpendicular to d; the frame's y
// axis when d is (nearly) along the frame's z axis.
Vec3 HorizontalAcross(const Vec3& d, const Vec3& ax, const Vec3& ay) {
    double d1 = OldComponentAlong(d, ax);
    double d2 = OldComponentAlong(d, ay);
    Vec3 a = Combine2(-d2, ax, d1, ay);
    if (OldVec3Length(a) < kTiny) a = ay;
    return a;
}

// Turns d about w1, measuring its azimuth from w3 toward w2: the new azimuth
// is newAzimuth(old azimuth).  The side vector s turns by the same angle.
// w2 = w1 x w3; the three are normalised first.
template <class AzimuthFn>
void TurnAbout(Vec3& d, Vec3& s, Vec3 w1, Vec3 w3, AzimuthFn newAzimuth) {
    Vec3 w2;
    OldVec3Cross(w2, w1, w3);
    OldVec3Normalize(w3);
    OldVec3Normalize(w2);
    OldVec3Normalize(w1);

    double t1 = OldComponentAlong(d, w3);
    double t2 = OldComponentAlong(d, w2);
    double t3 = OldComponentAlong(d, w1);
    double theta = CrAtan2(std::sqrt(t1 * t1 + t2 * t2), t3);
    double phi = CrAtan2(t2, t1);
    double phiNew = newAzimuth(phi);
    double st = CrSin(theta);
    double a = st * CrCos(phiNew), b = st * CrSin(phiNew);
    d = Vec3{a * w3.x + b * w2.x + t3 * w1.x, a * w3.y + b * w2.y + t3 * w1.y, a * w3.z + b * w2.z + t3 * w1.z};

    double delta = phiNew - phi;
    double u1 = OldComponentAlong(s, w3);
    double u2 = OldComponentAlong(s, w2);
    double u3 = OldComponentAlong(s, w1);
    double thetaS = CrAtan2(std::sqrt(u1 * u1 + u2 * u2), u3);
    double phiS = CrAtan2(u2, u1) + delta;
    double ss = CrSin(thetaS);
    a = ss * CrCos(phiS);
    b = ss * CrSin(phiS);
    s = Vec3{a * w3.x + b * w2.x + u3 * w1.x, a * w3.y + b * w2.y + u3 * w1.y, a * w3.z + b * w2.z + u3 * w1.z};
}

}  // namespace

void OldComputeGeometry(Plant& p, int32_t index) {
    const uint8_t* base = RecordBase(p);
    uint8_t* e = ElementAt(p, index);
    SpeciesView type = ElementTypeOf(p, Get(e, element_rec::type));
    SpeciesView g = GrowthModelOf(p, type);
    const double growth = Get(e, element_rec::growth);
    const double waterState = Get(e, element_rec::waterState);

    // 1. Extents, shrunk by wilting.
    double wilt = OldEvalCurve(base, g[growth_model_rec::extentByWater], waterState);
    double scaleXY = Get(e, element_rec::scaleXY);
    double extentX = OldEvalCurve(base, type[element_type_rec::extentXByGrowth], growth) * wilt * scaleXY;
    double extentY = OldEvalCurve(base, type[element_type_rec::extentYByGrowth], growth) * wilt * scaleXY;
    double extentZ = OldEvalCurve(base, type[element_type_rec::extentZByGrowth], growth) * Get(e, element_rec::scaleZ) * wilt;
    Put(e, element_rec::extentX, extentX);
    Put(e, element_rec::extentY, extentY);
    Put(e, element_rec::extentZ, extentZ);

    // 2. Base point on the parent, in units of the parent's extents.
    const uint8_t* pe = ElementAt(p, EarlierIndex(Get(e, element_rec::parent), index));
    Vec3 att = Get(e, element_rec::attachment);
    Vec3 onParent, scaled, position;
    OldVec3Set(scaled, att.x * Get(pe, element_rec::extentX), att.y * Get(pe, element_rec::extentY), att.z * Get(pe, element_rec::extentZ));
    OldFrameToWorld(onParent, scaled, Get(pe, element_rec::axisX), Get(pe, element_rec::axisY), Get(pe, element_rec::axisZ));
    OldVec3Add(position, Get(pe, element_rec::position), onParent);
    Put(e, element_rec::position, position);

    // 3.
    double twist = OldEvalCurve(base, g[growth_model_rec::twistByGrowth], growth);
    double droop = OldEvalCurve(base, g[growth_model_rec::droopByWater], waterState);

    // 4. Side and direction carried by the orientation ancestor.
    const uint8_t* re = ElementAt(p, EarlierIndex(Get(e, element_rec::orientRef), index));
    Vec3 s, d;
    OldFrameToWorld(s, Get(e, element_rec::localSide), Get(re, element_rec::axisX), Get(re, element_rec::axisY), Get(re, element_rec::axisZ));
    OldFrameToWorld(d, Get(e, element_rec::localDirection), Get(re, element_rec::axisX), Get(re, element_rec::axisY), Get(re, element_rec::axisZ));

    // 5. Twist about an axis of the twist ancestor or of the element itself.
    const int32_t twistMode = g[growth_model_rec::twistMode];
    if (twist != 0 && twistMode != 0) {
        const uint8_t* qe = ElementAt(p, EarlierIndex(Get(e, element_rec::twistRef), index));
        Vec3 qx = Get(qe, element_rec::axisX), qy = Get(qe, element_rec::axisY), qz = Get(qe, element_rec::axisZ);
        Vec3 a = HorizontalAcross(d, qx, qy);
        Vec3 c;
        OldVec3Cross(c, a, d);
        Vec3 w1, w3;
        bool known = true;
        switch (std::llabs(static_cast<long long>(g[growth_model_rec::twistAxes]))) {
            case 0: w1 = qx; w3 = qz; break;
            case 1: w1 = qy; w3 = qz; break;
            case 2: w1 = qz; w3 = qx; break;
            case 3: w1 = d; w3 = a; break;
            case 4: w1 = c; w3 = a; break;
            case 5: w1 = a; w3 = qz; break;
            default: known = false; break;  // no such pair of axes: no twist
        }
        if (known) {
            TurnAbout(d, s, w1, w3, [&](double phi) {
                switch (twistMode) {
                    case 1: return twist + phi;
                    case 2: return twist * phi;
                    case 3: return twist;
                    default: return phi;
                }
            });
        }
    }

    // 6. Droop: the angle from straight down (the root's -z) scales by droop,
    // within the vertical plane through the direction.
    if (droop != 1) {
        const uint8_t* ze = ElementAt(p, 0);
        Vec3 zz = Get(ze, element_rec::axisZ);
        Vec3 a = HorizontalAcross(d, Get(ze, element_rec::axisX), Get(ze, element_rec::axisY));
        Vec3 down{-zz.x, -zz.y, -zz.z};
        TurnAbout(d, s, a, down, [&](double phi) { return droop * phi; });
    }

    // 7. Frame.
    Vec3 x;
    OldVec3Cross(x, s, d);
    OldVec3Normalize(x);
    OldVec3Normalize(s);
    OldVec3Normalize(d);
    Put(e, element_rec::axisX, x);
    Put(e, element_rec::axisY, s);
    Put(e, element_rec::axisZ, d);
}

void OldUpdateGeometry(Plant& p) {
    const int32_t step = Get(p, plant_rec::stepCount);
    if (step == p.lastGeometryStep) return;
    for (int32_t i = 1; i < ElementCount(p); ++i) OldComputeGeometry(p, i);
    p.lastGeometryStep = step;
}
}  // namespace baseline
