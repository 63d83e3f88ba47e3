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

// Birth of a child of element `index` by child rule `ruleIndex`.
void GiveBirth(Plant& p, RandomState& r, int32_t index, int ruleIndex) {
    const uint8_t* base = RecordBase(p);

    // 1. All frames belong to the current step.
    OldUpdateGeometry(p);

    SpeciesView type = ElementTypeOf(p, Get(ElementAt(p, index), element_rec::type));
    SpeciesView rule = ChildRuleOf(type, ruleIndex);
    SpeciesView place = PlacementOf(p, rule);
    int32_t childTypeOffset = rule[child_rule_rec::childType];
    SpeciesView childType = ElementTypeOf(p, childTypeOffset);
    SpeciesView g = GrowthModelOf(p, childType);

    // 2. The new slot (the array may move: addresses are taken afresh).
    int32_t n = OldAddChild(p, index, ruleIndex);
    if (n < 0) return;  // no room for a larger array: no child this time
    uint8_t* ne = ElementAt(p, n);

    // 3. Type and node flag.
    Put(ne, element_rec::type, childTypeOffset);
    Put(ne, element_rec::counted, place[placement_rec::counted]);

    // 4. Random size factors.
    Put(ne, element_rec::scaleXY, RandomRange(r, g[growth_model_rec::scaleXYMin], g[growth_model_rec::scaleXYMax]));
    Put(ne, element_rec::scaleZ, RandomRange(r, g[growth_model_rec::scaleZMin], g[growth_model_rec::scaleZMax]));

    // 5. Starting states: the effects of the ideal soil.
    Put(ne, element_rec::waterState, OldEvalCurve(base, Get(base, plant_rec::waterEffectByLevel), Get(base, plant_rec::idealWater)));
    Put(ne, element_rec::fertilizerState,
        OldEvalCurve(base, Get(base, plant_rec::fertilizerEffectByLevel), Get(base, plant_rec::idealFertilizer)));

    // 6. The element's own rates, spread around the model's bases.
    double s = g[growth_model_rec::waterRateSpread];
    double waterFall = (1 + RandomRange(r, -s, s)) * g[growth_model_rec::waterFallBase];
    Put(ne, element_rec::waterFallRate, waterFall);
    double waterRise = (1 + RandomRange(r, -s, s)) * g[growth_model_rec::waterRiseBase];
    Put(ne, element_rec::waterRiseRate, waterRise);
    s = g[growth_model_rec::fertilizerRateSpread];
    double fertilizerFall = (1 + RandomRange(r, -s, s)) * g[growth_model_rec::fertilizerFallBase];
    Put(ne, element_rec::fertilizerFallRate, fertilizerFall);
    double fertilizerRise = (1 + RandomRange(r, -s, s)) * g[growth_model_rec::fertilizerRiseBase];
    Put(ne, element_rec::fertilizerRiseRate, fertilizerRise);

    // 7. Attachment point on the parent.
    Vec3 spherical, attachment;
    OldVec3Set(spherical, place[placement_rec::attachRadius], place[placement_rec::attachPolar], place[placement_rec::attachAzimuth]);
    OldSphericalToVec3(attachment, spherical);
    OldVec3Scale(attachment, attachment, RandomRange(r, place[placement_rec::attachScaleMin], place[placement_rec::attachScaleMax]));
    Put(ne, element_rec::attachment, attachment);

    // 8. Reference ancestors.
    AncestorTargets t = FindAncestors(p, n, place);
    Put(ne, element_rec::orientRef, t.orient);
    Put(ne, element_rec::twistRef, t.twist);

    // 9. Angles.
    double polar = RandomRange(r, place[placement_rec::polarMin], place[placement_rec::polarMax]);
    double azimuth = RandomRange(r, place[placement_rec::azimuthMin], place[placement_rec::azimuthMax]);
    double roll = RandomRange(r, place[placement_rec::rollMin], place[placement_rec::rollMax]);
    if (Chance(r, place[placement_rec::polarFlip])) polar = -polar;
    if (Chance(r, place[placement_rec::azimuthFlip])) azimuth = -azimuth;
    if (Chance(r, place[placement_rec::rollFlip])) roll = -roll;
    roll += kQuarterTurn;

    // 10. Direction in the axes of the frame element.
    const uint8_t* fe = ElementAt(p, t.frame);
    Vec3 local, d;
    OldVec3Set(local, CrSin(polar) * CrCos(azimuth), CrSin(polar) * CrSin(azimuth), CrCos(polar));
    OldFrameToWorld(d, local, Get(fe, element_rec::axisX), Get(fe, element_rec::axisY), Get(fe, element_rec::axisZ));

    // 11. Side vector, perpendicular to the direction, rolled.
    const uint8_t* se = ElementAt(p, t.side);
    const uint8_t* ee = ElementAt(p, index);
    Vec3 h;
    OldVec3Cross(h, Get(se, element_rec::axisZ), d);
    if (OldVec3Length(h) < kTiny) {
        // The side element's axis is parallel to the direction: use the
        // child's base point as seen from the side element instead.
        Vec3 scaled, onParent, b;
        OldVec3ScaleEach(scaled, attachment, Get(ee, element_rec::extentX), Get(ee, element_rec::extentY), Get(ee, element_rec::extentZ));
        OldFrameToWorld(onParent, scaled, Get(ee, element_rec::axisX), Get(ee, element_rec::axisY), Get(ee, element_rec::axisZ));
        OldVec3Add(b, Get(ee, element_rec::position), onParent);
        OldVec3Sub(b, b, Get(se, element_rec::position));
        OldVec3Cross(h, b, d);
        if (OldVec3Length(h) < kTiny) h = Get(se, element_rec::axisY);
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
    Vec3 rx = Get(re, element_rec::axisX), ry = Get(re, element_rec::axisY), rz = Get(re, element_rec::axisZ);
    Vec3 localSide, localDirection;
    OldVec3Set(localSide, OldComponentAlong(u, rx), OldComponentAlong(u, ry), OldComponentAlong(u, rz));
    OldVec3Set(localDirection, OldComponentAlong(d, rx), OldComponentAlong(d, ry), OldComponentAlong(d, rz));
    OldVec3Normalize(localSide);
    OldVec3Normalize(localDirection);
    Put(ne, element_rec::localSide, localSide);
    Put(ne, element_rec::localDirection, localDirection);

    // 13. The newborn's own geometry.
    OldComputeGeometry(p, n);
}

// The sign of a stored trend: any positive value runs up, any negative down.
int TrendSign(int8_t t) { return t > 0 ? 1 : (t < 0 ? -1 : 0); }

double DayOfYearArg(const uint8_t* base) { return static_cast<double>(Get(base, plant_rec::dayOfYear)); }
double StepCountArg(const uint8_t* base) {
    return static_cast<double>(static_cast<uint32_t>(Get(base, plant_rec::stepCount)));
}

const OldStepCurveValues& ValuesFor(const Plant& p, OldStepCurveCache& cache, SpeciesView g) {
    for (const OldStepCurveValues& v : cache.models)
        if (v.model == g.offset) return v;
    const uint8_t* base = RecordBase(p);
    const double day = DayOfYearArg(base), age = StepCountArg(base);
    OldStepCurveValues v;
    v.model = g.offset;
    v.ageFactor = OldEvalCurve(base, g[growth_model_rec::ageFactor], age);
    v.trendByDay = OldEvalCurve(base, g[growth_model_rec::trendByDay], day);
    v.birthByDay = OldEvalCurve(base, g[growth_model_rec::birthByDay], day);
    v.dayLightTemperature = OldEvalCurve(base, g[growth_model_rec::growthByDay], day) *
                            OldEvalCurve(base, Get(base, plant_rec::growthByLight), Get(base, plant_rec::lightLevel)) *
                            OldEvalCurve(base, Get(base, plant_rec::growthByTemperature), Get(base, plant_rec::temperature));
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
    SpeciesView type = ElementTypeOf(p, Get(e, element_rec::type));
    SpeciesView g = GrowthModelOf(p, type);
    const OldStepCurveValues own = ValuesFor(p, cache, g);  // a copy: the cache may grow below

    // 1. Trends spread from the parent.
    const uint8_t* parent = ElementAt(p, EarlierIndex(Get(e, element_rec::parent), index));
    int8_t waterTrend = Get(e, element_rec::waterTrend);
    int8_t fertilizerTrend = Get(e, element_rec::fertilizerTrend);
    if (Get(parent, element_rec::waterTrend) != 0) waterTrend = Get(parent, element_rec::waterTrend);
    if (Get(parent, element_rec::fertilizerTrend) != 0) fertilizerTrend = Get(parent, element_rec::fertilizerTrend);

    double waterState = Get(e, element_rec::waterState);
    double fertilizerState = Get(e, element_rec::fertilizerState);
    double growth = Get(e, element_rec::growth);

    // 2. Start of a water trend: forced by age, or by chance (by growth, by
    // day, by water state; the first success ends the draws).
    if (waterTrend == 0) {
        bool start = own.ageFactor == -1.0 || Chance(r, OldEvalCurve(base, g[growth_model_rec::trendByGrowth], growth)) ||
                     Chance(r, own.trendByDay) ||
                     Chance(r, OldEvalCurve(base, g[growth_model_rec::trendByWater], waterState));
        if (start) {
            double pivot = OldEvalCurve(base, Get(base, plant_rec::waterEffectByLevel), Get(base, plant_rec::idealWater));
            waterTrend = pivot < waterState ? 1 : -1;
        }
    }

    // 3. Start of a fertilizer trend.
    if (fertilizerTrend == 0) {
        if (Chance(r, OldEvalCurve(base, g[growth_model_rec::fertilizerTrendByFertilizer], fertilizerState))) {
            double pivot =
                OldEvalCurve(base, Get(base, plant_rec::fertilizerEffectByLevel), Get(base, plant_rec::idealFertilizer));
            fertilizerTrend = pivot < fertilizerState ? 1 : -1;
        }
    }

    // 4. Leaving the comfort band forces a trend.
    if (waterState >= g[growth_model_rec::waterHighTrend]) waterTrend = 1;
    if (waterState <= g[growth_model_rec::waterLowTrend]) waterTrend = -1;
    if (fertilizerState >= g[growth_model_rec::fertilizerHighTrend]) fertilizerTrend = 1;
    if (fertilizerState <= g[growth_model_rec::fertilizerLowTrend]) fertilizerTrend = -1;
    Put(e, element_rec::waterTrend, waterTrend);
    Put(e, element_rec::fertilizerTrend, fertilizerTrend);

    // 5. The states follow the plant's effects, or run in their trend.
    const double waterEffect = Get(base, plant_rec::waterEffect);
    const double fertilizerEffect = Get(base, plant_rec::fertilizerEffect);
    double dw = 0;
    switch (TrendSign(waterTrend)) {
        case -1: dw = g[growth_model_rec::waterTrendSpeed] * Get(e, element_rec::waterFallRate); break;
        case 1: dw = g[growth_model_rec::waterTrendSpeed] * Get(e, element_rec::waterRiseRate); break;
        default:
            if (waterEffect < waterState)
                dw = OldEvalCurve(base, g[growth_model_rec::adaptByGrowth], growth) * Get(e, element_rec::waterFallRate);
            else if (waterEffect > waterState)
                dw = OldEvalCurve(base, g[growth_model_rec::adaptByGrowth], growth) * Get(e, element_rec::waterRiseRate);
            break;
    }
    double df = 0;
    switch (TrendSign(fertilizerTrend)) {
        case -1: df = g[growth_model_rec::fertilizerTrendSpeed] * Get(e, element_rec::fertilizerFallRate); break;
        case 1: df = g[growth_model_rec::fertilizerTrendSpeed] * Get(e, element_rec::fertilizerRiseRate); break;
        default:
            if (fertilizerEffect < fertilizerState)
                df = OldEvalCurve(base, g[growth_model_rec::adaptByGrowth], growth) * Get(e, element_rec::fertilizerFallRate);
            else if (fertilizerEffect > fertilizerState)
                df = OldEvalCurve(base, g[growth_model_rec::adaptByGrowth], growth) * Get(e, element_rec::fertilizerRiseRate);
            break;
    }
    waterState += dw;
    fertilizerState += df;
    Put(e, element_rec::waterState, waterState);
    Put(e, element_rec::fertilizerState, fertilizerState);

    // 6. Death outside the survivable bands (the bounds survive).
    if (waterState < g[growth_model_rec::waterMin] || waterState > g[growth_model_rec::waterMax] || fertilizerState < g[growth_model_rec::fertilizerMin] ||
        fertilizerState > g[growth_model_rec::fertilizerMax]) {
        OldRemoveElement(p, index);
        return index;
    }

    // 7. Development.
    double rate = own.dayLightTemperature * OldEvalCurve(base, g[growth_model_rec::growthByFertilizer], fertilizerState);
    growth += rate * OldEvalCurve(base, g[growth_model_rec::growthByWater], waterState);
    Put(e, element_rec::growth, growth);

    // 8. Branching: each rule may make one child per step while the
    // element's limit allows.
    const uint32_t limit = static_cast<uint32_t>(TruncToInt32OrMin(
        OldEvalCurve(base, g[growth_model_rec::branchingByRate], rate) * static_cast<double>(type[element_type_rec::maxChildren])));
    const int ruleCount = type[element_type_rec::ruleCount];
    const int32_t elementSize = ElementSize(p);
    for (int ri = 0; ri < ruleCount; ++ri) {
        // A rule without a counter byte in the record cannot count its
        // children; ValidatePlant keeps such types out.
        if (static_cast<int64_t>(element_rec::ruleChildCounts) + ri >= elementSize) break;
        const uint8_t* cur = ElementAt(p, index);  // may have moved in a birth
        if (static_cast<uint32_t>(Get(cur, element_rec::childCount)) >= limit) break;
        SpeciesView rule = ChildRuleOf(type, ri);
        int8_t made = static_cast<int8_t>(cur[element_rec::ruleChildCounts + static_cast<std::size_t>(ri)]);
        if (static_cast<int>(made) >= static_cast<int>(rule[child_rule_rec::maxCount])) continue;
        SpeciesView gc = GrowthModelOf(p, ElementTypeOf(p, rule[child_rule_rec::childType]));
        const OldStepCurveValues& child = ValuesFor(p, cache, gc);
        double chance = OldEvalCurve(base, rule[child_rule_rec::birthByGrowth], growth) * child.birthByDay * child.ageFactor *
                        OldEvalCurve(base, gc[growth_model_rec::birthByParentWater], waterState) *
                        OldEvalCurve(base, gc[growth_model_rec::birthByParentRate], rate);
        if (Chance(r, chance)) GiveBirth(p, r, index, ri);
    }
    return index + 1;
}
}  // namespace baseline
