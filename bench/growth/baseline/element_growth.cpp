// The growth engine as it was before the speed work, kept unchanged but for
// the Old prefix on its names so that the benchmark can run both side by
// side on the same plant.
#include <cmath>
#include "bench/growth/baseline/baseline.h"

namespace baseline {
// One growth step of an element: trends of its water and fertilizer state,
// death outside the survivable bands, development and branching, and the
// birth of a child with its random properties and first orientation.


namespace {

constexpr double kQuarterTurn = 1.570796326795;  // roll offset of a newborn's side vector
constexpr double kTiny = 1e-10;                  // shorter vectors define no direction

// An index read from an element that must name an element before `self`;
// anything else falls back to the root.  The tree operations keep these
// valid, so this only matters for a record damaged in memory.
int32_t EarlierIndex(int32_t v, int32_t self) { return (v >= 0 && v < self) ? v : 0; }

// Reference-ancestor walk of a newborn: the targets of the placement's four
// selectors.  A negative selector counts generations up from the parent, a
// positive one counted ancestors; 0, or an ancestor that does not exist,
// leaves the root.
struct AncestorTargets {
    int32_t orient = 0, twist = 0, frame = 0, side = 0;
};

AncestorTargets FindAncestors(const Plant& p, int32_t child, SpeciesView placement) {
    AncestorTargets t;
    const int32_t selector[4] = {placement[pl::orientSelector], placement[pl::twistSelector],
                                 placement[pl::frameSelector], placement[pl::sideSelector]};
    int32_t* target[4] = {&t.orient, &t.twist, &t.frame, &t.side};
    int32_t depth = 0, nodes = 0;
    int32_t y = Get(ElementAt(p, child), el::parent);
    int32_t below = child;  // every ancestor lies before the element below it
    while (y != -1) {
        if (y < 0 || y >= below) break;
        const uint8_t* ye = ElementAt(p, y);
        depth -= 1;
        if (Get(ye, el::counted) != 0) nodes += 1;
        for (int s = 0; s < 4; ++s) {
            int32_t k = selector[s];
            if (k != 0 && (k == depth || k == nodes) && *target[s] == 0) *target[s] = y;
        }
        below = y;
        y = Get(ye, el::parent);
    }
    return t;
}

// Birth of a child of element `index` by child rule `ruleIndex`.
void GiveBirth(Plant& p, RandomState& r, int32_t index, int ruleIndex) {
    const uint8_t* base = RecordBase(p);

    // 1. All frames belong to the current step.
    OldUpdateGeometry(p);

    SpeciesView type = ElementTypeOf(p, Get(ElementAt(p, index), el::type));
    SpeciesView rule = ChildRuleOf(type, ruleIndex);
    SpeciesView place = PlacementOf(p, rule);
    int32_t childTypeOffset = rule[cr::childType];
    SpeciesView childType = ElementTypeOf(p, childTypeOffset);
    SpeciesView g = GrowthModelOf(p, childType);

    // 2. The new slot (the array may move: addresses are taken afresh).
    int32_t n = OldAddChild(p, index, ruleIndex);
    if (n < 0) return;  // no room for a larger array: no child this time
    uint8_t* ne = ElementAt(p, n);

    // 3. Type and node flag.
    Put(ne, el::type, childTypeOffset);
    Put(ne, el::counted, place[pl::counted]);

    // 4. Random size factors.
    Put(ne, el::scaleXY, RandomRange(r, g[gm::scaleXYMin], g[gm::scaleXYMax]));
    Put(ne, el::scaleZ, RandomRange(r, g[gm::scaleZMin], g[gm::scaleZMax]));

    // 5. Starting states: the effects of the ideal soil.
    Put(ne, el::waterState, OldEvalCurve(base, Get(base, pr::waterEffectByLevel), Get(base, pr::idealWater)));
    Put(ne, el::fertilizerState,
        OldEvalCurve(base, Get(base, pr::fertilizerEffectByLevel), Get(base, pr::idealFertilizer)));

    // 6. The element's own rates, spread around the model's bases.
    double s = g[gm::waterRateSpread];
    double waterFall = (1 + RandomRange(r, -s, s)) * g[gm::waterFallBase];
    Put(ne, el::waterFallRate, waterFall);
    double waterRise = (1 + RandomRange(r, -s, s)) * g[gm::waterRiseBase];
    Put(ne, el::waterRiseRate, waterRise);
    s = g[gm::fertilizerRateSpread];
    double fertilizerFall = (1 + RandomRange(r, -s, s)) * g[gm::fertilizerFallBase];
    Put(ne, el::fertilizerFallRate, fertilizerFall);
    double fertilizerRise = (1 + RandomRange(r, -s, s)) * g[gm::fertilizerRiseBase];
    Put(ne, el::fertilizerRiseRate, fertilizerRise);

    // 7. Attachment point on the parent.
    Vec3 spherical, attachment;
    OldVec3Set(spherical, place[pl::attachRadius], place[pl::attachPolar], place[pl::attachAzimuth]);
    OldSphericalToVec3(attachment, spherical);
    OldVec3Scale(attachment, attachment, RandomRange(r, place[pl::attachScaleMin], place[pl::attachScaleMax]));
    Put(ne, el::attachment, attachment);

    // 8. Reference ancestors.
    AncestorTargets t = FindAncestors(p, n, place);
    Put(ne, el::orientRef, t.orient);
    Put(ne, el::twistRef, t.twist);

    // 9. Angles.
    double polar = RandomRange(r, place[pl::polarMin], place[pl::polarMax]);
    double azimuth = RandomRange(r, place[pl::azimuthMin], place[pl::azimuthMax]);
    double roll = RandomRange(r, place[pl::rollMin], place[pl::rollMax]);
    if (Chance(r, place[pl::polarFlip])) polar = -polar;
    if (Chance(r, place[pl::azimuthFlip])) azimuth = -azimuth;
    if (Chance(r, place[pl::rollFlip])) roll = -roll;
    roll += kQuarterTurn;

    // 10. Direction in the axes of the frame element.
    const uint8_t* fe = ElementAt(p, t.frame);
    Vec3 local, d;
    OldVec3Set(local, CrSin(polar) * CrCos(azimuth), CrSin(polar) * CrSin(azimuth), CrCos(polar));
    OldFrameToWorld(d, local, Get(fe, el::axisX), Get(fe, el::axisY), Get(fe, el::axisZ));

    // 11. Side vector, perpendicular to the direction, rolled.
    const uint8_t* se = ElementAt(p, t.side);
    const uint8_t* ee = ElementAt(p, index);
    Vec3 h;
    OldVec3Cross(h, Get(se, el::axisZ), d);
    if (OldVec3Length(h) < kTiny) {
        // The side element's axis is parallel to the direction: use the
        // child's base point as seen from the side element instead.
        Vec3 scaled, onParent, b;
        OldVec3ScaleEach(scaled, attachment, Get(ee, el::extentX), Get(ee, el::extentY), Get(ee, el::extentZ));
        OldFrameToWorld(onParent, scaled, Get(ee, el::axisX), Get(ee, el::axisY), Get(ee, el::axisZ));
        OldVec3Add(b, Get(ee, el::position), onParent);
        OldVec3Sub(b, b, Get(se, el::position));
        OldVec3Cross(h, b, d);
        if (OldVec3Length(h) < kTiny) h = Get(se, el::axisY);
    }
    Vec3 v;
    OldVec3Cross(v, h, d);
    OldVec3Normalize(v);
    OldVec3Normalize(h);
    double cosRoll = CrCos(roll), sinRoll = CrSin(roll);
    Vec3 u;
    OldVec3Set(u, cosRoll * v.x + sinRoll * h.x, cosRoll * v.y + sinRoll * h.y, cosRoll * v.z + sinRoll * h.z);

    // 12. Side and direction in the frame of the orientation element.
    const uint8_t* re = ElementAt(p, t.orient);
    Vec3 rx = Get(re, el::axisX), ry = Get(re, el::axisY), rz = Get(re, el::axisZ);
    Vec3 localSide, localDirection;
    OldVec3Set(localSide, OldComponentAlong(u, rx), OldComponentAlong(u, ry), OldComponentAlong(u, rz));
    OldVec3Set(localDirection, OldComponentAlong(d, rx), OldComponentAlong(d, ry), OldComponentAlong(d, rz));
    OldVec3Normalize(localSide);
    OldVec3Normalize(localDirection);
    Put(ne, el::localSide, localSide);
    Put(ne, el::localDirection, localDirection);

    // 13. The newborn's own geometry.
    OldComputeGeometry(p, n);
}

// The sign of a stored trend: any positive value runs up, any negative down.
int TrendSign(int8_t t) { return t > 0 ? 1 : (t < 0 ? -1 : 0); }

double DayOfYearArg(const uint8_t* base) { return static_cast<double>(Get(base, pr::dayOfYear)); }
double StepCountArg(const uint8_t* base) {
    return static_cast<double>(static_cast<uint32_t>(Get(base, pr::stepCount)));
}

const OldStepCurveValues& ValuesFor(const Plant& p, OldStepCurveCache& cache, SpeciesView g) {
    for (const OldStepCurveValues& v : cache.models)
        if (v.model == g.offset) return v;
    const uint8_t* base = RecordBase(p);
    const double day = DayOfYearArg(base), age = StepCountArg(base);
    OldStepCurveValues v;
    v.model = g.offset;
    v.ageFactor = OldEvalCurve(base, g[gm::ageFactor], age);
    v.trendByDay = OldEvalCurve(base, g[gm::trendByDay], day);
    v.birthByDay = OldEvalCurve(base, g[gm::birthByDay], day);
    v.dayLightTemperature = OldEvalCurve(base, g[gm::growthByDay], day) *
                            OldEvalCurve(base, Get(base, pr::growthByLight), Get(base, pr::lightLevel)) *
                            OldEvalCurve(base, Get(base, pr::growthByTemperature), Get(base, pr::temperature));
    cache.models.push_back(v);
    return cache.models.back();
}

}  // namespace

int32_t OldGrowElement(Plant& p, RandomState& r, int32_t index) {
    OldStepCurveCache cache;
    return OldGrowElementInStep(p, r, index, cache);
}

int32_t OldGrowElementInStep(Plant& p, RandomState& r, int32_t index, OldStepCurveCache& cache) {
    const uint8_t* base = RecordBase(p);
    uint8_t* e = ElementAt(p, index);
    SpeciesView type = ElementTypeOf(p, Get(e, el::type));
    SpeciesView g = GrowthModelOf(p, type);
    const OldStepCurveValues own = ValuesFor(p, cache, g);  // a copy: the cache may grow below

    // 1. Trends spread from the parent.
    const uint8_t* parent = ElementAt(p, EarlierIndex(Get(e, el::parent), index));
    int8_t waterTrend = Get(e, el::waterTrend);
    int8_t fertilizerTrend = Get(e, el::fertilizerTrend);
    if (Get(parent, el::waterTrend) != 0) waterTrend = Get(parent, el::waterTrend);
    if (Get(parent, el::fertilizerTrend) != 0) fertilizerTrend = Get(parent, el::fertilizerTrend);

    double waterState = Get(e, el::waterState);
    double fertilizerState = Get(e, el::fertilizerState);
    double growth = Get(e, el::growth);

    // 2. Start of a water trend: forced by age, or by chance (by growth, by
    // day, by water state; the first success ends the draws).
    if (waterTrend == 0) {
        bool start = own.ageFactor == -1.0 || Chance(r, OldEvalCurve(base, g[gm::trendByGrowth], growth)) ||
                     Chance(r, own.trendByDay) ||
                     Chance(r, OldEvalCurve(base, g[gm::trendByWater], waterState));
        if (start) {
            double pivot = OldEvalCurve(base, Get(base, pr::waterEffectByLevel), Get(base, pr::idealWater));
            waterTrend = pivot < waterState ? 1 : -1;
        }
    }

    // 3. Start of a fertilizer trend.
    if (fertilizerTrend == 0) {
        if (Chance(r, OldEvalCurve(base, g[gm::fertilizerTrendByFertilizer], fertilizerState))) {
            double pivot =
                OldEvalCurve(base, Get(base, pr::fertilizerEffectByLevel), Get(base, pr::idealFertilizer));
            fertilizerTrend = pivot < fertilizerState ? 1 : -1;
        }
    }

    // 4. Leaving the comfort band forces a trend.
    if (waterState >= g[gm::waterHighTrend]) waterTrend = 1;
    if (waterState <= g[gm::waterLowTrend]) waterTrend = -1;
    if (fertilizerState >= g[gm::fertilizerHighTrend]) fertilizerTrend = 1;
    if (fertilizerState <= g[gm::fertilizerLowTrend]) fertilizerTrend = -1;
    Put(e, el::waterTrend, waterTrend);
    Put(e, el::fertilizerTrend, fertilizerTrend);

    // 5. The states follow the plant's effects, or run in their trend.
    const double waterEffect = Get(base, pr::waterEffect);
    const double fertilizerEffect = Get(base, pr::fertilizerEffect);
    double dw = 0;
    switch (TrendSign(waterTrend)) {
        case -1: dw = g[gm::waterTrendSpeed] * Get(e, el::waterFallRate); break;
        case 1: dw = g[gm::waterTrendSpeed] * Get(e, el::waterRiseRate); break;
        default:
            if (waterEffect < waterState)
                dw = OldEvalCurve(base, g[gm::adaptByGrowth], growth) * Get(e, el::waterFallRate);
            else if (waterEffect > waterState)
                dw = OldEvalCurve(base, g[gm::adaptByGrowth], growth) * Get(e, el::waterRiseRate);
            break;
    }
    double df = 0;
    switch (TrendSign(fertilizerTrend)) {
        case -1: df = g[gm::fertilizerTrendSpeed] * Get(e, el::fertilizerFallRate); break;
        case 1: df = g[gm::fertilizerTrendSpeed] * Get(e, el::fertilizerRiseRate); break;
        default:
            if (fertilizerEffect < fertilizerState)
                df = OldEvalCurve(base, g[gm::adaptByGrowth], growth) * Get(e, el::fertilizerFallRate);
            else if (fertilizerEffect > fertilizerState)
                df = OldEvalCurve(base, g[gm::adaptByGrowth], growth) * Get(e, el::fertilizerRiseRate);
            break;
    }
    waterState += dw;
    fertilizerState += df;
    Put(e, el::waterState, waterState);
    Put(e, el::fertilizerState, fertilizerState);

    // 6. Death outside the survivable bands (the bounds survive).
    if (waterState < g[gm::waterMin] || waterState > g[gm::waterMax] || fertilizerState < g[gm::fertilizerMin] ||
        fertilizerState > g[gm::fertilizerMax]) {
        OldRemoveElement(p, index);
        return index;
    }

    // 7. Development.
    double rate = own.dayLightTemperature * OldEvalCurve(base, g[gm::growthByFertilizer], fertilizerState);
    growth += rate * OldEvalCurve(base, g[gm::growthByWater], waterState);
    Put(e, el::growth, growth);

    // 8. Branching: each rule may make one child per step while the
    // element's limit allows.
    const uint32_t limit = static_cast<uint32_t>(TruncToInt32OrMin(
        OldEvalCurve(base, g[gm::branchingByRate], rate) * static_cast<double>(type[et::maxChildren])));
    const int ruleCount = type[et::ruleCount];
    const int32_t elementSize = ElementSize(p);
    for (int ri = 0; ri < ruleCount; ++ri) {
        // A rule without a counter byte in the record cannot count its
        // children; ValidatePlant keeps such types out.
        if (static_cast<int64_t>(el::ruleChildCounts) + ri >= elementSize) break;
        const uint8_t* cur = ElementAt(p, index);  // may have moved in a birth
        if (static_cast<uint32_t>(Get(cur, el::childCount)) >= limit) break;
        SpeciesView rule = ChildRuleOf(type, ri);
        int8_t made = static_cast<int8_t>(cur[el::ruleChildCounts + static_cast<std::size_t>(ri)]);
        if (static_cast<int>(made) >= static_cast<int>(rule[cr::maxCount])) continue;
        SpeciesView gc = GrowthModelOf(p, ElementTypeOf(p, rule[cr::childType]));
        const OldStepCurveValues& child = ValuesFor(p, cache, gc);
        double chance = OldEvalCurve(base, rule[cr::birthByGrowth], growth) * child.birthByDay * child.ageFactor *
                        OldEvalCurve(base, gc[gm::birthByParentWater], waterState) *
                        OldEvalCurve(base, gc[gm::birthByParentRate], rate);
        if (Chance(r, chance)) GiveBirth(p, r, index, ri);
    }
    return index + 1;
}
}  // namespace baseline
