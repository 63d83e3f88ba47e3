// Element geometry: extents from the size curves (shrunk by wilting), the
// base point on the parent, and the frame carried by an ancestor, twisted
// as the element develops and drooping when it lacks water.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/plant/curve.h"
#include "core/plant/species.h"
#include "core/growth/correctly_rounded_trig.h"
#include "core/growth/growth.h"
#include "core/growth/growth_context.h"
#include "core/growth/vec3.h"

namespace {

Vec3 Combine2(double a, const Vec3& x, double b, const Vec3& y) {
    return Vec3{a * x.x + b * y.x, a * x.y + b * y.y, a * x.z + b * y.z};
}

// The horizontal of a frame (axes x, y) perpendicular to d; the frame's y
// axis when d is (nearly) along the frame's z axis.
Vec3 HorizontalAcross(const Vec3& d, const Vec3& ax, const Vec3& ay) {
    double d1 = ComponentAlong(d, ax);
    double d2 = ComponentAlong(d, ay);
    Vec3 a = Combine2(-d2, ax, d1, ay);
    if (Vec3Length(a) < kTiny) a = ay;
    return a;
}

// Turns d about w1, measuring its azimuth from w3 toward w2: the new azimuth
// is newAzimuth(old azimuth).  The side vector s turns by the same angle.
// w2 = w1 x w3; the three are normalised first.
template <class AzimuthFn>
void TurnAbout(Vec3& d, Vec3& s, Vec3 w1, Vec3 w3, AzimuthFn newAzimuth) {
    Vec3 w2;
    Vec3Cross(w2, w1, w3);
    Vec3Normalize(w3);
    Vec3Normalize(w2);
    Vec3Normalize(w1);

    double t1 = ComponentAlong(d, w3);
    double t2 = ComponentAlong(d, w2);
    double t3 = ComponentAlong(d, w1);
    double theta = CrAtan2(std::sqrt(t1 * t1 + t2 * t2), t3);
    double phi = CrAtan2(t2, t1);
    double phiNew = newAzimuth(phi);
    double st = CrSin(theta), sinPhi, cosPhi;
    CrSinCos(phiNew, sinPhi, cosPhi);
    double a = st * cosPhi, b = st * sinPhi;
    d = Vec3{a * w3.x + b * w2.x + t3 * w1.x, a * w3.y + b * w2.y + t3 * w1.y, a * w3.z + b * w2.z + t3 * w1.z};

    double delta = phiNew - phi;
    double u1 = ComponentAlong(s, w3);
    double u2 = ComponentAlong(s, w2);
    double u3 = ComponentAlong(s, w1);
    double thetaS = CrAtan2(std::sqrt(u1 * u1 + u2 * u2), u3);
    double phiS = CrAtan2(u2, u1) + delta;
    double ss = CrSin(thetaS), sinPhiS, cosPhiS;
    CrSinCos(phiS, sinPhiS, cosPhiS);
    a = ss * cosPhiS;
    b = ss * sinPhiS;
    s = Vec3{a * w3.x + b * w2.x + u3 * w1.x, a * w3.y + b * w2.y + u3 * w1.y, a * w3.z + b * w2.z + u3 * w1.z};
}

// The element's shape curves at its growth and water state.
struct ShapeCurves {
    double wilt;                        // extentByWater(waterState)
    double extentX, extentY, extentZ;  // extent curves at growth, before wilting and scaling
    double twist;                       // twistByGrowth(growth)
    double droop;                       // droopByWater(waterState)
};

// Extents, base point and frame of element `index` from its curve values.
void PlaceElement(Plant& p, int32_t index, SpeciesView g, const ShapeCurves& shape) {
    uint8_t* e = ElementAt(p, index);

    // Extents, shrunk by wilting.
    const double wilt = shape.wilt;
    double scaleXY = Get(e, element_rec::scaleXY);
    double extentX = shape.extentX * wilt * scaleXY;
    double extentY = shape.extentY * wilt * scaleXY;
    double extentZ = shape.extentZ * Get(e, element_rec::scaleZ) * wilt;
    // A NaN extent comes from a zero factor times an infinite one: the
    // element has no size along that axis.
    extentX = KeepFinite(extentX, 0.0);
    extentY = KeepFinite(extentY, 0.0);
    extentZ = KeepFinite(extentZ, 0.0);
    Put(e, element_rec::extentX, extentX);
    Put(e, element_rec::extentY, extentY);
    Put(e, element_rec::extentZ, extentZ);

    // Base point on the parent, in units of the parent's extents.
    const uint8_t* pe = ElementAt(p, EarlierIndex(Get(e, element_rec::parent), index));
    Vec3 att = Get(e, element_rec::attachment);
    Vec3 onParent, scaled, position;
    Vec3Set(scaled, att.x * Get(pe, element_rec::extentX), att.y * Get(pe, element_rec::extentY), att.z * Get(pe, element_rec::extentZ));
    FrameToWorld(onParent, scaled, Get(pe, element_rec::axisX), Get(pe, element_rec::axisY), Get(pe, element_rec::axisZ));
    Vec3Add(position, Get(pe, element_rec::position), onParent);
    // Where the point on the parent is no number, the element sits at the
    // parent's base point (finite: the root's is checked at load, every
    // other one is kept finite here).
    const Vec3 parentAt = Get(pe, element_rec::position);
    position = Vec3{KeepFinite(position.x, parentAt.x), KeepFinite(position.y, parentAt.y),
                    KeepFinite(position.z, parentAt.z)};
    Put(e, element_rec::position, position);

    const double twist = shape.twist;
    const double droop = shape.droop;

    // Side and direction carried by the orientation ancestor.
    const uint8_t* re = ElementAt(p, EarlierIndex(Get(e, element_rec::orientRef), index));
    Vec3 s, d;
    FrameToWorld(s, Get(e, element_rec::localSide), Get(re, element_rec::axisX), Get(re, element_rec::axisY), Get(re, element_rec::axisZ));
    FrameToWorld(d, Get(e, element_rec::localDirection), Get(re, element_rec::axisX), Get(re, element_rec::axisY), Get(re, element_rec::axisZ));

    // Twist about an axis of the twist ancestor or of the element itself.
    const int32_t twistMode = g[growth_model_rec::twistMode];
    if (twist != 0 && twistMode != 0) {
        const uint8_t* qe = ElementAt(p, EarlierIndex(Get(e, element_rec::twistRef), index));
        Vec3 qx = Get(qe, element_rec::axisX), qy = Get(qe, element_rec::axisY), qz = Get(qe, element_rec::axisZ);
        Vec3 a = HorizontalAcross(d, qx, qy);
        Vec3 c;
        Vec3Cross(c, a, d);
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

    // Droop: the angle from straight down (the root's -z) scales by droop,
    // within the vertical plane through the direction.
    if (droop != 1) {
        const uint8_t* ze = ElementAt(p, 0);
        Vec3 zz = Get(ze, element_rec::axisZ);
        Vec3 a = HorizontalAcross(d, Get(ze, element_rec::axisX), Get(ze, element_rec::axisY));
        Vec3 down{-zz.x, -zz.y, -zz.z};
        TurnAbout(d, s, a, down, [&](double phi) { return droop * phi; });
    }

    // The frame: x across, y the side, z the direction.
    Vec3 x;
    Vec3Cross(x, s, d);
    // Each normalisation runs only when the ones before it succeeded, so on
    // failure d is still the carried direction.
    const bool sound = Vec3NormalizeIfSound(x) && Vec3NormalizeIfSound(s) && Vec3NormalizeIfSound(d);
    if (!sound) {
        // Side and direction parallel (or one of them zero or not finite):
        // there is no across axis.  Keep the direction where there is one
        // (else the orientation element's, else up) and build a right-handed
        // frame around it, so the element stays finite.
        if (!Vec3NormalizeIfSound(d)) {
            d = Get(re, element_rec::axisZ);
            if (!Vec3NormalizeIfSound(d)) d = Vec3{0, 0, 1};
        }
        x = Vec3AnyPerpendicular(d);
        Vec3Cross(s, d, x);
        if (!Vec3NormalizeIfSound(s)) s = Vec3{0, 1, 0};
    }
    Put(e, element_rec::axisX, x);
    Put(e, element_rec::axisY, s);
    Put(e, element_rec::axisZ, d);
}

}  // namespace

void ComputeGeometry(Plant& p, int32_t index) {
    const uint8_t* base = RecordBase(p);
    const uint8_t* e = ElementAt(p, index);
    SpeciesView type = ElementTypeOf(p, Get(e, element_rec::type));
    SpeciesView g = GrowthModelOf(p, type);
    const double growth = Get(e, element_rec::growth);
    const double waterState = Get(e, element_rec::waterState);
    ShapeCurves c;
    c.wilt = EvalCurve(base, g[growth_model_rec::extentByWater], waterState);
    c.extentX = EvalCurve(base, type[element_type_rec::extentXByGrowth], growth);
    c.extentY = EvalCurve(base, type[element_type_rec::extentYByGrowth], growth);
    c.extentZ = EvalCurve(base, type[element_type_rec::extentZByGrowth], growth);
    c.twist = EvalCurve(base, g[growth_model_rec::twistByGrowth], growth);
    c.droop = EvalCurve(base, g[growth_model_rec::droopByWater], waterState);
    PlaceElement(p, index, g, c);
}

namespace {

// ComputeGeometry with prepared curves, at the given growth and water state.
void PlaceWith(Plant& p, int32_t index, double growth, double waterState, GrowthContext& context) {
    const uint8_t* e = ElementAt(p, index);
    const int32_t typeOffset = Get(e, element_rec::type);
    const TypeCurves& tc = context.Type(p, typeOffset);
    const ModelCurves& m = *tc.model;
    ShapeCurves c;
    c.wilt = context.Eval(m.extentByWater, waterState);
    c.extentX = context.Eval(tc.extentXByGrowth, growth);
    c.extentY = context.Eval(tc.extentYByGrowth, growth);
    c.extentZ = context.Eval(tc.extentZByGrowth, growth);
    c.twist = context.Eval(m.twistByGrowth, growth);
    c.droop = context.Eval(m.droopByWater, waterState);
    const double shape[6] = {c.wilt, c.extentX, c.extentY, c.extentZ, c.twist, c.droop};
    const int32_t parent = EarlierIndex(Get(e, element_rec::parent), index);
    const int32_t orient = EarlierIndex(Get(e, element_rec::orientRef), index);
    const int32_t twist = EarlierIndex(Get(e, element_rec::twistRef), index);
    const SpeciesView g{RecordBase(p), m.offset};
    // The twist ancestor counts only when PlaceElement turns about it.
    const bool usesTwist = c.twist != 0 && g[growth_model_rec::twistMode] != 0;
    if (context.StillPlaced(index, shape, parent, orient, twist, usesTwist)) return;
    // What the elements above read of this one: extents, frame, position.
    // When placing it again leaves all of it as it was (an old leaf on a
    // stem that no longer grows, say), they need not be placed again.
    struct Outputs {
        uint8_t extents[24], axes[72], position[24];
    } before, after;
    auto read = [&](Outputs& o) {
        const uint8_t* at = ElementAt(p, index);
        std::memcpy(o.extents, at + element_rec::extentX.offset, sizeof o.extents);
        std::memcpy(o.axes, at + element_rec::axisX.offset, sizeof o.axes);
        std::memcpy(o.position, at + element_rec::position.offset, sizeof o.position);
    };
    read(before);
    PlaceElement(p, index, g, c);
    read(after);
    context.RecordPlacement(index, shape, parent, orient, twist, std::memcmp(&before, &after, sizeof before) != 0);
}

}  // namespace

void ComputeGeometryIn(Plant& p, int32_t index, GrowthContext& context) {
    const uint8_t* e = ElementAt(p, index);
    PlaceWith(p, index, Get(e, element_rec::growth), Get(e, element_rec::waterState), context);
}

void UpdateGeometryIn(Plant& p, GrowthContext& context) {
    const int32_t step = Get(p, plant_rec::stepCount);
    if (step == p.lastGeometryStep) return;
    // A pass places every element from the states it has now.  Most of
    // what it would place is overwritten by the next pass before anything
    // reads it, so the pass only notes those states here; PlaceDeferred
    // places what a birth reads, FinishGeometry the rest at the end.
    DeferredPass& d = context.deferred;
    const int32_t count = ElementCount(p);
    d.active = true;
    d.growth.resize(static_cast<std::size_t>(count));
    d.water.resize(static_cast<std::size_t>(count));
    d.placed.assign(static_cast<std::size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = ElementAt(p, i);
        d.growth[static_cast<std::size_t>(i)] = Get(e, element_rec::growth);
        d.water[static_cast<std::size_t>(i)] = Get(e, element_rec::waterState);
    }
    if (count > 0) d.placed[0] = 1;  // the root is never placed
    p.lastGeometryStep = step;
}

void PlaceDeferred(Plant& p, int32_t index, GrowthContext& context) {
    DeferredPass& d = context.deferred;
    auto pending = [&](int32_t i) {
        return d.active && i >= 0 && static_cast<std::size_t>(i) < d.placed.size() &&
               !d.placed[static_cast<std::size_t>(i)];
    };
    if (!pending(index)) return;
    // An element is placed after what it reads: its parent, orientation
    // and twist ancestors, all earlier.  Depth first without recursion: a
    // chain may be as long as the plant.
    std::vector<int32_t>& stack = d.stack;
    stack.clear();
    stack.push_back(index);
    while (!stack.empty()) {
        const int32_t k = stack.back();
        if (!pending(k)) {
            stack.pop_back();
            continue;
        }
        const uint8_t* e = ElementAt(p, k);
        bool ready = true;
        for (int32_t ref : {Get(e, element_rec::parent), Get(e, element_rec::orientRef), Get(e, element_rec::twistRef)}) {
            const int32_t r = EarlierIndex(ref, k);
            if (pending(r)) {
                stack.push_back(r);
                ready = false;
            }
        }
        if (!ready) continue;
        stack.pop_back();
        PlaceWith(p, k, d.growth[static_cast<std::size_t>(k)], d.water[static_cast<std::size_t>(k)], context);
        d.placed[static_cast<std::size_t>(k)] = 1;
    }
}

void PlaceAllDeferred(Plant& p, GrowthContext& context) {
    DeferredPass& d = context.deferred;
    if (!d.active) return;
    // Ascending order places every element after what it reads.
    for (std::size_t i = 1; i < d.placed.size(); ++i) {
        if (d.placed[i]) continue;
        PlaceWith(p, static_cast<int32_t>(i), d.growth[i], d.water[i], context);
        d.placed[i] = 1;
    }
    d.active = false;
}

void FinishGeometry(Plant& p, GrowthContext& context) {
    if (Get(p, plant_rec::stepCount) == p.lastGeometryStep) {
        PlaceAllDeferred(p, context);
        return;
    }
    context.deferred.active = false;  // overwritten by this pass
    for (int32_t i = 1; i < ElementCount(p); ++i) ComputeGeometryIn(p, i, context);
    p.lastGeometryStep = Get(p, plant_rec::stepCount);
}

void UpdateGeometry(Plant& p) {
    if (Get(p, plant_rec::stepCount) == p.lastGeometryStep) return;
    GrowthContext context;
    FinishGeometry(p, context);
}
