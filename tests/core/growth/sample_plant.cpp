/*
 * Builds plants for long growth runs: one species of root, trunk, branches and leaves, either left
 * as a root with a young trunk or filled up to a requested number of elements. Both public
 * functions initialise the builder, add the species, set the care flags and finalize, in that
 * order. The species brings its own first two elements, and the filling step relies on the trunk
 * being element 1. Filling draws from a small generator of its own, so a layout depends only on
 * the count and the seed.
 */
#include "tests/core/growth/sample_plant.h"

#include <cmath>
#include <vector>

namespace {

struct WildSpecies {
    int32_t trunkType, branchType, leafType;
    int32_t branchModel, leafModel;
};

constexpr double kPi = 3.14159265358979323846;

// Appends models and placements, then types, then elements, because the later ones refer to the
// earlier by index. It needs a freshly initialised builder, as the trunk's parent is given as
// element 0. Without mortal, the branch and leaf trends set here use the zero curve; birthScale
// multiplies the birth curves of trunk and branch.
WildSpecies MakeWildSpecies(PlantBuilder& b, bool mortal, double birthScale = 1.0) {
    const CurveRef one = MakeCurveRef(b.oneCurve);
    const CurveRef zero = MakeCurveRef(b.zeroCurve);
    WildSpecies s{};
    int32_t appearance = AppendZeros(b, kTestAppearanceSize);

    GrowthModelFields trunk = DefaultGrowthModelFields(b);
    trunk.appearance = appearance;
    trunk.twistMode = 1;
    trunk.twistAxes = 3;
    trunk.twistByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0}, {200, 0.8}}));
    trunk.growthByDay = MakeCurveRef(AppendCurve(b, {{0, 0.05}, {180, 0.1}, {364, 0.05}}));
    int32_t trunkModel = AppendGrowthModel(b, trunk);

    // A copy, so a trunk field must be set before this line to reach the branches and, through
    // them, the leaves.
    GrowthModelFields branch = trunk;
    branch.scaleXYMin = 0.8;
    branch.scaleXYMax = 1.2;
    branch.scaleZMin = 0.7;
    branch.scaleZMax = 1.3;
    branch.twistAxes = 4;
    branch.twistMode = 2;
    branch.twistByGrowth = MakeCurveRef(AppendCurve(b, {{0, 1}, {30, 1.2}}));
    branch.droopByWater = MakeCurveRef(AppendCurve(b, {{0.5, 0.6}, {1.0, 0.95}, {1.2, 1.0}}));
    branch.extentByWater = MakeCurveRef(AppendCurve(b, {{0.5, 0.5}, {1.0, 1.0}}));
    // Zero up to growth 20, then rising to 0.02 at 21, so young branches are spared this trend.
    branch.trendByGrowth = mortal ? MakeCurveRef(AppendCurve(b, {{0, 0}, {20, 0}, {21, 0.02}})) : zero;
    branch.fertilizerTrendByFertilizer = mortal ? MakeCurveRef(AppendConstantCurve(b, 0.0005)) : zero;
    branch.waterFallBase = -0.04;
    branch.waterRiseBase = 0.04;
    branch.waterRateSpread = 0.3;
    branch.fertilizerFallBase = -0.02;
    branch.fertilizerRiseBase = 0.02;
    branch.fertilizerRateSpread = 0.2;
    branch.waterMin = 0.5;
    branch.waterMax = 1.5;
    branch.fertilizerMin = 0.6;
    branch.fertilizerMax = 1.4;
    branch.waterLowTrend = 0.55;
    branch.adaptByGrowth = MakeCurveRef(AppendConstantCurve(b, 0.5));
    branch.birthByParentRate = MakeCurveRef(AppendCurve(b, {{0, 0}, {0.05, 1}}));
    branch.branchingByRate = MakeCurveRef(AppendCurve(b, {{0, 0.5}, {0.1, 1}}));
    branch.growthByDay = trunk.growthByDay;
    s.branchModel = AppendGrowthModel(b, branch);

    GrowthModelFields leaf = branch;
    leaf.twistMode = 3;
    leaf.twistAxes = 5;
    leaf.twistByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0.2}, {10, 0.6}}));
    leaf.droopByWater = MakeCurveRef(AppendCurve(b, {{0.5, 0.3}, {1.0, 0.8}}));
    leaf.trendByGrowth = mortal ? MakeCurveRef(AppendCurve(b, {{0, 0}, {8, 0}, {9, 0.05}})) : zero;
    // Zero until day 300, then rising to 0.01 at day 330. The clock set below starts near day 317,
    // already more than halfway up this slope.
    leaf.trendByDay = mortal ? MakeCurveRef(AppendCurve(b, {{0, 0}, {300, 0}, {330, 0.01}, {364, 0.01}})) : zero;
    s.leafModel = AppendGrowthModel(b, leaf);
    (void)one;

    PlacementFields bp;
    bp.attachScaleMin = 0.6;
    bp.attachScaleMax = 1.0;
    bp.polarMin = 0.3;
    bp.polarMax = 0.9;
    bp.polarFlip = 0.5;
    bp.azimuthMin = 0;
    bp.azimuthMax = 2 * kPi;
    bp.azimuthFlip = 0.5;
    bp.rollMin = -0.3;
    bp.rollMax = 0.3;
    bp.rollFlip = 0.5;
    int32_t branchPlace = AppendPlacement(b, bp);
    PlacementFields lp = bp;
    lp.attachPolar = 1.2;
    lp.attachAzimuth = 0.7;
    lp.counted = 0;
    lp.orientSelector = 1;
    lp.twistSelector = -2;
    lp.frameSelector = -1;
    lp.sideSelector = 2;
    lp.polarMin = 0.8;
    lp.polarMax = 1.4;
    int32_t leafPlace = AppendPlacement(b, lp);

    const CurveRef lenZ = MakeCurveRef(AppendCurve(b, {{0, 0}, {40, 3}}));
    const CurveRef lenXY = MakeCurveRef(AppendCurve(b, {{0, 0}, {40, 0.3}}));
    ElementTypeFields leafType = DefaultElementTypeFields(b, s.leafModel);
    leafType.extentXByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0}, {10, 1}}));
    leafType.extentYByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0}, {10, 0.1}}));
    leafType.extentZByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0}, {10, 1.5}}));
    s.leafType = AppendElementType(b, leafType);

    ElementTypeFields branchType = DefaultElementTypeFields(b, s.branchModel);
    branchType.extentXByGrowth = lenXY;
    branchType.extentYByGrowth = lenXY;
    branchType.extentZByGrowth = lenZ;
    // Equals the limits of the two rules together, 2 + 3, so neither rule can use up the other's
    // room.
    branchType.maxChildren = 5;
    // Branches bear branches, but the type's own index exists only after its append, so the rule
    // starts with 0 and SetRuleChildType sets it afterwards.
    ChildRuleFields sub = DefaultChildRuleFields(b, 0, branchPlace);
    sub.maxCount = 2;
    // Zero up to growth 6, then rising to 0.04 at 12: growth 9 gives 0.02, times birthScale.
    sub.birthByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0}, {6, 0}, {12, 0.04}}), 1.0, birthScale);
    branchType.rules.push_back(sub);
    ChildRuleFields leafRule = DefaultChildRuleFields(b, s.leafType, leafPlace);
    leafRule.maxCount = 3;
    leafRule.birthByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0}, {2, 0.1}}), 1.0, birthScale);
    branchType.rules.push_back(leafRule);
    s.branchType = AppendElementType(b, branchType);
    SetRuleChildType(b, s.branchType, 0, s.branchType);

    ElementTypeFields trunkType = DefaultElementTypeFields(b, trunkModel);
    trunkType.extentXByGrowth = lenXY;
    trunkType.extentYByGrowth = lenXY;
    trunkType.extentZByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0}, {100, 8}}));
    trunkType.maxChildren = 12;
    ChildRuleFields tb = DefaultChildRuleFields(b, s.branchType, branchPlace);
    tb.maxCount = 6;
    tb.birthByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0}, {1, 0.2}}), 1.0, birthScale);
    trunkType.rules.push_back(tb);
    ChildRuleFields tl = DefaultChildRuleFields(b, s.leafType, leafPlace);
    tl.maxCount = 4;
    tl.birthByGrowth = MakeCurveRef(AppendCurve(b, {{0, 0.1}, {1, 0.3}}), 1.0, birthScale);
    trunkType.rules.push_back(tl);
    s.trunkType = AppendElementType(b, trunkType);

    ElementTypeFields rootType = DefaultElementTypeFields(b, trunkModel);
    rootType.maxChildren = 1;
    rootType.rules.push_back(DefaultChildRuleFields(b, s.trunkType, branchPlace));
    int32_t root = AppendElementType(b, rootType);

    AppendRootElement(b, root);
    ElementFields t;
    t.parent = 0;
    t.type = s.trunkType;
    t.counted = 1;
    t.growth = 1.0;
    AppendElement(b, t);

    SetField(b, plant_rec::seasonByDay, MakeCurveRef(AppendCurve(b, {{0, 0.5}, {182, 1.5}, {364, 0.5}})));
    SetField(b, plant_rec::waterUseByCount, MakeCurveRef(AppendCurve(b, {{0, 0.001}, {1000, 0.01}})));
    SetField(b, plant_rec::fertilizerUseByCount, MakeCurveRef(AppendCurve(b, {{0, 0.0005}, {1000, 0.005}})));
    SetField(b, plant_rec::waterUseByTemperature, MakeCurveRef(AppendCurve(b, {{0, 0.5}, {40, 2}})));
    SetField(b, plant_rec::waterEffectByLevel, MakeCurveRef(AppendCurve(b, {{0, 0.4}, {0.5, 1.0}, {2, 1.6}})));
    SetField(b, plant_rec::fertilizerEffectByLevel, MakeCurveRef(AppendCurve(b, {{0, 0.5}, {0.5, 1.0}, {2, 1.5}})));
    SetField(b, plant_rec::growthByLight, MakeCurveRef(AppendCurve(b, {{0, 0}, {1, 2}})));
    SetField(b, plant_rec::growthByTemperature, MakeCurveRef(AppendCurve(b, {{0, 0}, {25, 1.5}, {50, 0}})));
    // At level 0.5 both effect curves give 1.0, so automatic care holds water and fertilizer at a
    // neutral effect.
    SetField(b, plant_rec::idealWater, 0.5);
    SetField(b, plant_rec::idealFertilizer, 0.5);
    SetField(b, plant_rec::waterLevel, 0.5);
    SetField(b, plant_rec::fertilizerLevel, 0.5);
    // Ten minutes per step: 144 steps make a day, and a run of 4000 covers nearly 28 days.
    SetField(b, plant_rec::stepPeriod, 600);
    SetField(b, plant_rec::clock, 1700000000);
    return s;
}

}  // namespace

void MakeWildPlant(PlantBuilder& b, bool withCare) {
    InitPlantBuilder(b);
    MakeWildSpecies(b, true);
    // autoCareAllowed is set either way, so withCare alone decides whether the levels are restored
    // or left to consumption.
    SetField(b, plant_rec::flags, plantflag::autoCareAllowed | (withCare ? plantflag::autoCare : 0u));
    FinalizePlant(b);
}

void MakeSizedPlant(PlantBuilder& b, int count, uint32_t layoutSeed) {
    InitPlantBuilder(b);
    // Births rare enough that the size stays near `count` over a run, but
    // frequent enough that most steps refresh the whole tree.
    WildSpecies s = MakeWildSpecies(b, false, 4.0 / count);
    SetField(b, plant_rec::flags, plantflag::autoCareAllowed | plantflag::autoCare);
    uint32_t state = layoutSeed;
    // The state wraps modulo 2^32. Dropping its low 8 bits leaves 24, divided by 2^24, so results
    // run from 0 to just below 1. The order of draws fixes the layout: one more draw changes
    // everything after it for the same seed.
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    // Candidates for parents: elements with room under their type's limits.
    std::vector<int32_t> open = {1};
    // The list does not run dry early: a parent leaves it only when full, and by then its branch
    // children have joined it.
    while (BuilderElementCount(b) < count && !open.empty()) {
        std::size_t pick = static_cast<std::size_t>(next() * static_cast<double>(open.size()));
        if (pick >= open.size()) pick = open.size() - 1;
        int32_t parent = open[pick];
        // Points into the element array, which AppendElement may move, so it is fetched anew each
        // round and not used after the append.
        uint8_t* pe = ElementBytes(b, parent);
        const bool trunk = Get(pe, element_rec::type) == s.trunkType;
        // Branches keep to their rules' maxCount; the trunk takes up to 120
        // children per rule (its counters stay within their byte).
        auto full = [&](int rule) {
            const int cap = trunk ? 120 : (rule == 0 ? 2 : 3);
            return pe[element_rec::ruleChildCounts + static_cast<std::size_t>(rule)] >= cap;
        };
        // Prefers leaves, 6 in 10. If the drawn rule is full the other is tried; if both are full,
        // the parent leaves the list and the round adds nothing.
        int rule = next() < 0.4 ? 0 : 1;
        if (full(rule)) rule = 1 - rule;
        if (full(rule)) {
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(pick));
            continue;
        }
        ElementFields e;
        e.parent = parent;
        e.rule = static_cast<uint8_t>(rule);
        e.type = rule == 0 ? s.branchType : s.leafType;
        e.counted = rule == 0 ? 1 : 0;
        e.growth = rule == 0 ? 5 + 30 * next() : 1 + 8 * next();
        double polar = 0.3 + 0.8 * next(), az = 2 * kPi * next();
        // A unit vector. localSide is another at right angles to it, since the sin(az) * cos(az)
        // terms of their dot product cancel.
        e.localDirection = Vec3{std::sin(polar) * std::cos(az), std::sin(polar) * std::sin(az), std::cos(polar)};
        e.localSide = Vec3{-std::sin(az), std::cos(az), 0};
        e.attachment = Vec3{0, 0, 0.5 + 0.5 * next()};
        e.orientRef = parent;
        e.twistRef = parent;
        // Both states start inside the limits of the branch and leaf models: 0.5 to 1.5 for water,
        // 0.6 to 1.4 for fertilizer.
        e.waterState = 1.0;
        e.fertilizerState = 1.0;
        int32_t i = AppendElement(b, e);
        // The leaf type has no rules, so only branches can become parents.
        if (rule == 0) open.push_back(i);
    }
    FinalizePlant(b);
}
