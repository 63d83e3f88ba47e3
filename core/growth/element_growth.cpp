// One growth step of an element: trends of its water and fertilizer state,
// death outside the survivable bands, development and branching, and the
// birth of a child with its random properties and first orientation.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/plant/curve.h"
#include "core/plant/plant_file.h"
#include "core/plant/species.h"
#include "core/growth/correctly_rounded_trig.h"
#include "core/growth/growth.h"
#include "core/growth/growth_context.h"
#include "core/growth/tree.h"
#include "core/growth/vec3.h"

namespace {

constexpr double kQuarterTurn = 1.570796326795;  // roll offset of a newborn's side vector

// Reference-ancestor walk of a newborn: the targets of the placement's four
// selectors.  A negative selector counts generations up from the parent, a
// positive one counted ancestors; 0, or an ancestor that does not exist,
// leaves the root.
struct AncestorTargets {
    int32_t orient = 0, twist = 0, frame = 0, side = 0;
};

AncestorTargets FindAncestors(const Plant& p, int32_t child, SpeciesView placement) {
    AncestorTargets t;
    const int32_t selector[4] = {placement[placement_rec::orientSelector], placement[placement_rec::twistSelector],
                                 placement[placement_rec::frameSelector], placement[placement_rec::sideSelector]};
    int32_t* target[4] = {&t.orient, &t.twist, &t.frame, &t.side};
    int32_t depth = 0, nodes = 0;
    int32_t y = Get(ElementAt(p, child), element_rec::parent);
    int32_t below = child;  // every ancestor lies before the element below it
    while (y != -1) {
        if (y < 0 || y >= below) break;
        const uint8_t* ye = ElementAt(p, y);
        depth -= 1;
        if (Get(ye, element_rec::counted) != 0) nodes += 1;
        for (int s = 0; s < 4; ++s) {
            int32_t k = selector[s];
            if (k != 0 && (k == depth || k == nodes) && *target[s] == 0) *target[s] = y;
        }
        below = y;
        y = Get(ye, element_rec::parent);
    }
    return t;
}

// The newborn's random size factors, its starting states (the effects of
// the ideal soil) and its own rates, spread around the model's bases.
// Each stays finite (KeepFinite): a scale that is no number is 1, a
// starting state the plant's own effect now, a rate the model's base.
void DrawNewbornProperties(const uint8_t* base, uint8_t* ne, RandomState& r, SpeciesView g) {
    Put(ne, element_rec::scaleXY, KeepFinite(RandomRange(r, g[growth_model_rec::scaleXYMin], g[growth_model_rec::scaleXYMax]), 1.0));
    Put(ne, element_rec::scaleZ, KeepFinite(RandomRange(r, g[growth_model_rec::scaleZMin], g[growth_model_rec::scaleZMax]), 1.0));

    Put(ne, element_rec::waterState, KeepFinite(EvalCurve(base, Get(base, plant_rec::waterEffectByLevel), Get(base, plant_rec::idealWater)),
                                       Get(base, plant_rec::waterEffect)));
    Put(ne, element_rec::fertilizerState,
        KeepFinite(EvalCurve(base, Get(base, plant_rec::fertilizerEffectByLevel), Get(base, plant_rec::idealFertilizer)),
                   Get(base, plant_rec::fertilizerEffect)));

    double s = g[growth_model_rec::waterRateSpread];
    double waterFall = (1 + RandomRange(r, -s, s)) * g[growth_model_rec::waterFallBase];
    Put(ne, element_rec::waterFallRate, KeepFinite(waterFall, g[growth_model_rec::waterFallBase]));
    double waterRise = (1 + RandomRange(r, -s, s)) * g[growth_model_rec::waterRiseBase];
    Put(ne, element_rec::waterRiseRate, KeepFinite(waterRise, g[growth_model_rec::waterRiseBase]));
    s = g[growth_model_rec::fertilizerRateSpread];
    double fertilizerFall = (1 + RandomRange(r, -s, s)) * g[growth_model_rec::fertilizerFallBase];
    Put(ne, element_rec::fertilizerFallRate, KeepFinite(fertilizerFall, g[growth_model_rec::fertilizerFallBase]));
    double fertilizerRise = (1 + RandomRange(r, -s, s)) * g[growth_model_rec::fertilizerRiseBase];
    Put(ne, element_rec::fertilizerRiseRate, KeepFinite(fertilizerRise, g[growth_model_rec::fertilizerRiseBase]));
}

// The attachment point on the parent, in units of the parent's extents.
Vec3 DrawAttachment(RandomState& r, SpeciesView place) {
    Vec3 spherical, attachment;
    Vec3Set(spherical, place[placement_rec::attachRadius], place[placement_rec::attachPolar], place[placement_rec::attachAzimuth]);
    SphericalToVec3(attachment, spherical);
    Vec3Scale(attachment, attachment, RandomRange(r, place[placement_rec::attachScaleMin], place[placement_rec::attachScaleMax]));
    // A coordinate that is no number puts the child at the parent's base
    // in that direction.
    return Vec3{KeepFinite(attachment.x, 0.0), KeepFinite(attachment.y, 0.0), KeepFinite(attachment.z, 0.0)};
}

struct BirthAngles {
    double polar, azimuth, roll;
};

BirthAngles DrawAngles(RandomState& r, SpeciesView place) {
    BirthAngles a;
    a.polar = RandomRange(r, place[placement_rec::polarMin], place[placement_rec::polarMax]);
    a.azimuth = RandomRange(r, place[placement_rec::azimuthMin], place[placement_rec::azimuthMax]);
    a.roll = RandomRange(r, place[placement_rec::rollMin], place[placement_rec::rollMax]);
    if (Chance(r, place[placement_rec::polarFlip])) a.polar = -a.polar;
    if (Chance(r, place[placement_rec::azimuthFlip])) a.azimuth = -a.azimuth;
    if (Chance(r, place[placement_rec::rollFlip])) a.roll = -a.roll;
    a.roll += kQuarterTurn;
    return a;
}

// The newborn's side vector: perpendicular to its direction d, rolled.
// `parent` is the element that gives birth, `side` the side element.
Vec3 SideVector(const uint8_t* parent, const uint8_t* side, const Vec3& attachment, const Vec3& d, double roll) {
    Vec3 h;
    Vec3Cross(h, Get(side, element_rec::axisZ), d);
    if (Vec3Length(h) < kTiny) {
        // The side element's axis is parallel to the direction: use the
        // child's base point as seen from the side element instead.
        Vec3 scaled, onParent, b;
        Vec3ScaleEach(scaled, attachment, Get(parent, element_rec::extentX), Get(parent, element_rec::extentY), Get(parent, element_rec::extentZ));
        FrameToWorld(onParent, scaled, Get(parent, element_rec::axisX), Get(parent, element_rec::axisY), Get(parent, element_rec::axisZ));
        Vec3Add(b, Get(parent, element_rec::position), onParent);
        Vec3Sub(b, b, Get(side, element_rec::position));
        Vec3Cross(h, b, d);
        if (Vec3Length(h) < kTiny) h = Get(side, element_rec::axisY);
    }
    Vec3 v;
    Vec3Cross(v, h, d);
    Vec3Normalize(v);
    Vec3Normalize(h);
    double cosRoll, sinRoll;
    CrSinCos(roll, sinRoll, cosRoll);
    Vec3 u;
    Vec3Set(u, cosRoll * v.x + sinRoll * h.x, cosRoll * v.y + sinRoll * h.y, cosRoll * v.z + sinRoll * h.z);
    return u;
}

// Birth of a child of element `index` by child rule `ruleIndex`.
void GiveBirth(Plant& p, RandomState& r, int32_t index, int ruleIndex, GrowthContext& context) {
    const uint8_t* base = RecordBase(p);

    // The frames the newborn is placed in belong to the current step.
    UpdateGeometryIn(p, context);
    PlaceDeferred(p, index, context);

    SpeciesView type = ElementTypeOf(p, Get(ElementAt(p, index), element_rec::type));
    SpeciesView rule = ChildRuleOf(type, ruleIndex);
    SpeciesView place = PlacementOf(p, rule);
    int32_t childTypeOffset = rule[child_rule_rec::childType];
    SpeciesView childType = ElementTypeOf(p, childTypeOffset);
    SpeciesView g = GrowthModelOf(p, childType);

    // The new slot (the array may move: addresses are taken afresh).
    int32_t n = AddChild(p, index, ruleIndex);
    if (n < 0) return;  // no room for a larger array: no child this time
    uint8_t* ne = ElementAt(p, n);
    Put(ne, element_rec::type, childTypeOffset);
    Put(ne, element_rec::counted, place[placement_rec::counted]);
    DrawNewbornProperties(base, ne, r, g);
    const Vec3 attachment = DrawAttachment(r, place);
    Put(ne, element_rec::attachment, attachment);

    AncestorTargets t = FindAncestors(p, n, place);
    for (int32_t a : {t.orient, t.twist, t.frame, t.side}) PlaceDeferred(p, a, context);
    Put(ne, element_rec::orientRef, t.orient);
    Put(ne, element_rec::twistRef, t.twist);
    const BirthAngles angles = DrawAngles(r, place);

    // Direction in the axes of the frame element.
    const uint8_t* fe = ElementAt(p, t.frame);
    Vec3 local, d;
    double sinPolar, cosPolar, sinAzimuth, cosAzimuth;
    CrSinCos(angles.polar, sinPolar, cosPolar);
    CrSinCos(angles.azimuth, sinAzimuth, cosAzimuth);
    Vec3Set(local, sinPolar * cosAzimuth, sinPolar * sinAzimuth, cosPolar);
    FrameToWorld(d, local, Get(fe, element_rec::axisX), Get(fe, element_rec::axisY), Get(fe, element_rec::axisZ));
    const Vec3 u = SideVector(ElementAt(p, index), ElementAt(p, t.side), attachment, d, angles.roll);

    // Side and direction kept in the frame of the orientation element, so
    // that they follow it as it turns.
    const uint8_t* re = ElementAt(p, t.orient);
    Vec3 rx = Get(re, element_rec::axisX), ry = Get(re, element_rec::axisY), rz = Get(re, element_rec::axisZ);
    Vec3 localSide, localDirection;
    Vec3Set(localSide, ComponentAlong(u, rx), ComponentAlong(u, ry), ComponentAlong(u, rz));
    Vec3Set(localDirection, ComponentAlong(d, rx), ComponentAlong(d, ry), ComponentAlong(d, rz));
    // A degenerate frame or side element (zero-length axes) leaves nothing
    // to normalise: the direction then follows the orientation element's z
    // axis and the side is some fixed perpendicular of it, so the newborn
    // stays a finite element instead of carrying NaN into every later step.
    const bool sideSound = Vec3NormalizeIfSound(localSide);
    if (!Vec3NormalizeIfSound(localDirection)) localDirection = Vec3{0, 0, 1};
    if (!sideSound) localSide = Vec3AnyPerpendicular(localDirection);
    Put(ne, element_rec::localSide, localSide);
    Put(ne, element_rec::localDirection, localDirection);

    ComputeGeometryIn(p, n, context);
}

// Before RemoveElement(p, index): takes what the removal takes out of the
// pending geometry pass.  The removal takes the element, its subtree (an
// element whose parent goes), and every later element already marked dead
// (growth -1).  Without memory for the list the pass is placed in full
// first instead, which gives the same geometry.
void DropFromDeferred(Plant& p, int32_t index, GrowthContext& context) {
    DeferredPass& d = context.deferred;
    if (!d.active) return;
    const int32_t count = ElementCount(p);
    const std::size_t pending = d.placed.size();
    if (static_cast<std::size_t>(index) >= pending) return;  // only elements born after the pass go
    std::vector<uint8_t>& goes = d.goes;
    try {
        goes.assign(static_cast<std::size_t>(count - index), 0);
    } catch (const std::bad_alloc&) {
        PlaceAllDeferred(p, context);
        return;
    }
    goes[0] = 1;
    for (int32_t i = index + 1; i < count; ++i) {
        const uint8_t* e = ElementAt(p, i);
        const int32_t parent = Get(e, element_rec::parent);
        const bool inSubtree = parent >= index && parent < i && goes[static_cast<std::size_t>(parent - index)];
        if (inSubtree || Get(e, element_rec::growth) == -1.0) goes[static_cast<std::size_t>(i - index)] = 1;
    }
    std::size_t to = static_cast<std::size_t>(index);
    for (std::size_t from = static_cast<std::size_t>(index); from < pending; ++from) {
        if (goes[from - static_cast<std::size_t>(index)]) continue;
        d.growth[to] = d.growth[from];
        d.water[to] = d.water[from];
        d.placed[to] = d.placed[from];
        ++to;
    }
    d.growth.resize(to);
    d.water.resize(to);
    d.placed.resize(to);
}

// The sign of a stored trend: any positive value runs up, any negative down.
int TrendSign(int8_t t) { return t > 0 ? 1 : (t < 0 ? -1 : 0); }

struct Trends {
    int8_t water, fertilizer;
};

// The element's trends: taken over from the parent, started by age or by
// chance, or forced by leaving the comfort band.
Trends NextTrends(const Plant& p, RandomState& r, const uint8_t* e, const uint8_t* parent, SpeciesView g,
                  const ModelCurves& m, GrowthContext& context) {
    const uint8_t* base = RecordBase(p);
    Trends t{Get(e, element_rec::waterTrend), Get(e, element_rec::fertilizerTrend)};
    if (Get(parent, element_rec::waterTrend) != 0) t.water = Get(parent, element_rec::waterTrend);
    if (Get(parent, element_rec::fertilizerTrend) != 0) t.fertilizer = Get(parent, element_rec::fertilizerTrend);
    const double waterState = Get(e, element_rec::waterState);
    const double fertilizerState = Get(e, element_rec::fertilizerState);
    const double growth = Get(e, element_rec::growth);

    // A water trend starts when age forces it, or by chance: by growth, by
    // day, by water state; the first success ends the draws.
    if (t.water == 0) {
        bool start = m.ageFactorNow == -1.0 || Chance(r, context.Eval(m.trendByGrowth, growth)) ||
                     Chance(r, m.trendByDayNow) || Chance(r, context.Eval(m.trendByWater, waterState));
        if (start) {
            double pivot = EvalCurve(base, Get(base, plant_rec::waterEffectByLevel), Get(base, plant_rec::idealWater));
            t.water = pivot < waterState ? 1 : -1;
        }
    }
    if (t.fertilizer == 0) {
        if (Chance(r, context.Eval(m.fertilizerTrendByFertilizer, fertilizerState))) {
            double pivot = EvalCurve(base, Get(base, plant_rec::fertilizerEffectByLevel), Get(base, plant_rec::idealFertilizer));
            t.fertilizer = pivot < fertilizerState ? 1 : -1;
        }
    }
    if (waterState >= g[growth_model_rec::waterHighTrend]) t.water = 1;
    if (waterState <= g[growth_model_rec::waterLowTrend]) t.water = -1;
    if (fertilizerState >= g[growth_model_rec::fertilizerHighTrend]) t.fertilizer = 1;
    if (fertilizerState <= g[growth_model_rec::fertilizerLowTrend]) t.fertilizer = -1;
    return t;
}

// How far a state moves this step: at the trend's speed while a trend
// runs, otherwise toward the plant's effect at the adaptation rate.
// `adapt` gives adaptByGrowth(growth), evaluated only when needed.
template <class Adapt>
double StateChange(int8_t trend, double speed, double state, double effect, double fallRate, double riseRate,
                   Adapt adapt) {
    switch (TrendSign(trend)) {
        case -1: return speed * fallRate;
        case 1: return speed * riseRate;
        default:
            if (effect < state) return adapt() * fallRate;
            if (effect > state) return adapt() * riseRate;
            return 0;
    }
}

// Each child rule may make one child per step while the element's limit
// allows.
void Branch(Plant& p, RandomState& r, int32_t index, const TypeCurves& tc, SpeciesView type, double growth,
            double waterState, double rate, GrowthContext& context) {
    const ModelCurves& m = *tc.model;
    const uint32_t limit = static_cast<uint32_t>(
        TruncToInt32OrMin(context.Eval(m.branchingByRate, rate) * static_cast<double>(type[element_type_rec::maxChildren])));
    const int ruleCount = static_cast<int>(tc.rules.size());
    const int32_t elementSize = ElementSize(p);
    for (int ri = 0; ri < ruleCount; ++ri) {
        // A rule without a counter byte in the record cannot count its
        // children; ValidatePlant keeps such types out.
        if (static_cast<int64_t>(element_rec::ruleChildCounts) + ri >= elementSize) break;
        const uint8_t* cur = ElementAt(p, index);  // may have moved in a birth
        if (static_cast<uint32_t>(Get(cur, element_rec::childCount)) >= limit) break;
        SpeciesView rule = ChildRuleOf(type, ri);
        // The counter and the limit are bytes; both count up to 127 only
        // (a limit or a count above it works as 127), so a count can never
        // wrap round past 255 to 0.
        const int made = std::min<int>(cur[element_rec::ruleChildCounts + static_cast<std::size_t>(ri)], kMaxRuleCount);
        if (made >= std::min<int>(rule[child_rule_rec::maxCount], kMaxRuleCount)) continue;
        const RuleCurves& rc = tc.rules[static_cast<std::size_t>(ri)];
        const ModelCurves& child = context.Now(p, *rc.childModel);
        double chance = context.Eval(rc.birthByGrowth, growth) * child.birthByDayNow * child.ageFactorNow *
                        context.Eval(child.birthByParentWater, waterState) *
                        context.Eval(child.birthByParentRate, rate);
        if (Chance(r, chance)) {
            if (context.births >= kMaxBirthsPerStep) break;  // enough for one step
            ++context.births;
            GiveBirth(p, r, index, ri, context);
        }
    }
}

}  // namespace

int32_t GrowElement(Plant& p, RandomState& r, int32_t index) {
    GrowthContext context;
    return GrowElementInStep(p, r, index, context);
}

int32_t GrowElementInStep(Plant& p, RandomState& r, int32_t index, GrowthContext& context) {
    const uint8_t* base = RecordBase(p);
    uint8_t* e = ElementAt(p, index);
    const int32_t typeOffset = Get(e, element_rec::type);
    const TypeCurves& tc = context.Type(p, typeOffset);
    const ModelCurves& m = context.Now(p, *tc.model);
    SpeciesView type = ElementTypeOf(p, typeOffset);
    SpeciesView g = GrowthModelOf(p, type);

    const uint8_t* parent = ElementAt(p, EarlierIndex(Get(e, element_rec::parent), index));
    const Trends trends = NextTrends(p, r, e, parent, g, m, context);
    Put(e, element_rec::waterTrend, trends.water);
    Put(e, element_rec::fertilizerTrend, trends.fertilizer);

    double waterState = Get(e, element_rec::waterState);
    double fertilizerState = Get(e, element_rec::fertilizerState);
    double growth = Get(e, element_rec::growth);
    bool adapted = false;
    double adaptValue = 0;
    auto adapt = [&] {
        if (!adapted) adaptValue = context.Eval(m.adaptByGrowth, growth);
        adapted = true;
        return adaptValue;
    };
    const double dw = StateChange(trends.water, g[growth_model_rec::waterTrendSpeed], waterState, Get(base, plant_rec::waterEffect),
                                  Get(e, element_rec::waterFallRate), Get(e, element_rec::waterRiseRate), adapt);
    const double df = StateChange(trends.fertilizer, g[growth_model_rec::fertilizerTrendSpeed], fertilizerState,
                                  Get(base, plant_rec::fertilizerEffect), Get(e, element_rec::fertilizerFallRate),
                                  Get(e, element_rec::fertilizerRiseRate), adapt);
    // A state that cannot move by a number stays where it was.
    waterState = KeepFinite(waterState + dw, waterState);
    fertilizerState = KeepFinite(fertilizerState + df, fertilizerState);
    Put(e, element_rec::waterState, waterState);
    Put(e, element_rec::fertilizerState, fertilizerState);

    // Death outside the survivable bands (the bounds themselves survive).
    if (waterState < g[growth_model_rec::waterMin] || waterState > g[growth_model_rec::waterMax] || fertilizerState < g[growth_model_rec::fertilizerMin] ||
        fertilizerState > g[growth_model_rec::fertilizerMax]) {
        // The pending geometry pass is indexed by element: it drops the
        // elements that go and closes up as the array does.
        DropFromDeferred(p, index, context);
        context.removalBytes += static_cast<uint64_t>(ElementCount(p) - index) * static_cast<uint64_t>(ElementSize(p));
        RemoveElement(p, index);
        context.ForgetFrom(index);
        return index;
    }

    // Development.
    double rate = m.dayLightTemperature * context.Eval(m.growthByFertilizer, fertilizerState);
    growth = KeepFinite(growth + rate * context.Eval(m.growthByWater, waterState), growth);
    Put(e, element_rec::growth, growth);

    Branch(p, r, index, tc, type, growth, waterState, rate, context);
    return index + 1;
}
