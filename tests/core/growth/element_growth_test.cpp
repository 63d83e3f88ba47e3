// Element growth: trends, death, development, branching and births.
#include "tests/core/growth/growth_fixtures.h"

namespace {

// Adds a leaf (child of the stem, rule 0) to a branch plant: the stem's
// only rule is then used up, so nothing is born.
int32_t AddLeaf(BranchPlant& bp) {
    ElementFields e;
    e.parent = 1;
    e.rule = 0;
    e.type = bp.leafType;
    return AppendElement(bp.b, e);
}

}  // namespace

TEST_CASE("trends: a child takes its parent's trends in its own next step") {
    BranchPlant bp;
    MakeBranchPlant(bp);
    AddLeaf(bp);
    Put(ElementBytes(bp.b, 1), element_rec::waterTrend, int8_t{-1});
    Put(ElementBytes(bp.b, 1), element_rec::fertilizerTrend, int8_t{1});
    Plant p = Finish(bp.b);
    RandomState r;
    GrowthStep(p, r, 1);
    CHECK(EGet(p, 2, element_rec::waterTrend) == -1);
    CHECK(EGet(p, 2, element_rec::fertilizerTrend) == 1);
    // The trend moves the states at the element's own rates (speed 1),
    // although they were ideal.
    CHECK(EGet(p, 2, element_rec::waterState) == 1.0 + -0.01);
    CHECK(EGet(p, 2, element_rec::fertilizerState) == 1.0 + 0.01);
    CHECK(EGet(p, 1, element_rec::waterState) == 1.0 + -0.01);
}

TEST_CASE("trends: ageFactor exactly -1 starts the water trend without a draw") {
    struct Case {
        double ageFactor;
        double waterState;
        int8_t trend;  // expected
        int draws;     // expected for the whole step
    };
    // The stem draws 3 (water trend chances) + 1 (fertilizer); its rule is
    // used up.  The leaf draws only the fertilizer chance when its age
    // factor is -1, all four otherwise.
    const Case cases[] = {
        {-1.0, 1.5, 1, 5},
        {-1.0, 1.0, -1, 5},   // not wetter than the pivot: downward
        {-1.0, 0.75, -1, 5},
        {-0.9999999, 1.5, 0, 8},
        {-1.0000001, 1.5, 0, 8},
    };
    for (const Case& c : cases) {
        CAPTURE(c.ageFactor);
        CAPTURE(c.waterState);
        BranchPlant bp;
        MakeBranchPlant(bp);
        int32_t leaf = AddLeaf(bp);
        PutAt(bp.b, bp.leafModel, growth_model_rec::ageFactor, MakeCurveRef(AppendConstantCurve(bp.b, c.ageFactor)));
        Put(ElementBytes(bp.b, leaf), element_rec::waterState, c.waterState);
        Plant p = Finish(bp.b);
        RandomState r;
        SeedRandom(r, 99);
        RandomState expect = Advanced(r, c.draws);
        GrowthStep(p, r, 1);
        CHECK(EGet(p, leaf, element_rec::waterTrend) == c.trend);
        CHECK(r.state == expect.state);
    }
}

TEST_CASE("trends: the comfort band forces the direction") {
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    PutAt(b, parts.growthModel, growth_model_rec::waterHighTrend, 1.2);
    PutAt(b, parts.growthModel, growth_model_rec::waterLowTrend, 0.8);
    PutAt(b, parts.growthModel, growth_model_rec::fertilizerLowTrend, 0.9);
    Put(ElementBytes(b, 1), element_rec::waterState, 1.25);
    Put(ElementBytes(b, 1), element_rec::fertilizerState, 0.9);  // at the bound: forced
    Put(ElementBytes(b, 1), element_rec::fertilizerTrend, int8_t{1});
    Plant p = Finish(b);
    RandomState r;
    GrowthStep(p, r, 1);
    CHECK(EGet(p, 1, element_rec::waterTrend) == 1);
    CHECK(EGet(p, 1, element_rec::fertilizerTrend) == -1);
    CHECK(EGet(p, 1, element_rec::waterState) == 1.25 + 0.01);
    CHECK(EGet(p, 1, element_rec::fertilizerState) == 0.9 + -0.01);

    // A band whose low mark lies above its high mark: both tests hold and
    // the downward one, tested second, wins.
    PlantBuilder b2;
    MakeTestPlant(b2, &parts);
    PutAt(b2, parts.growthModel, growth_model_rec::waterHighTrend, 0.5);
    PutAt(b2, parts.growthModel, growth_model_rec::waterLowTrend, 1.5);
    PutAt(b2, parts.growthModel, growth_model_rec::fertilizerHighTrend, 0.5);
    PutAt(b2, parts.growthModel, growth_model_rec::fertilizerLowTrend, 1.5);
    Plant q = Finish(b2);
    GrowthStep(q, r, 1);
    CHECK(EGet(q, 1, element_rec::waterTrend) == -1);
    CHECK(EGet(q, 1, element_rec::fertilizerTrend) == -1);
}

TEST_CASE("states follow the plant's effects at the adapt speed, not at all when equal") {
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    PutAt(b, parts.growthModel, growth_model_rec::adaptByGrowth, MakeCurveRef(AppendConstantCurve(b, 0.5)));
    int32_t effect = AppendConstantCurve(b, 2.0);
    SetField(b, plant_rec::waterEffectByLevel, MakeCurveRef(effect));
    Put(ElementBytes(b, 1), element_rec::waterState, 3.0);          // wetter than the effect: falls
    Put(ElementBytes(b, 1), element_rec::fertilizerState, 1.0);     // equal to the effect (1): stays
    Put(ElementBytes(b, 1), element_rec::waterFallRate, -0.25);
    Plant p = Finish(b);
    RandomState r;
    GrowthStep(p, r, 1);
    CHECK(Get(p, plant_rec::waterEffect) == 2.0);
    CHECK(EGet(p, 1, element_rec::waterState) == 3.0 + 0.5 * -0.25);
    CHECK(EGet(p, 1, element_rec::fertilizerState) == 1.0);
    CHECK(EGet(p, 1, element_rec::waterTrend) == 0);
}

TEST_CASE("death: the bounds survive, one step beyond them dies") {
    enum Which { WaterMin, WaterMax, FertMin, FertMax };
    for (int w = WaterMin; w <= FertMax; ++w) {
        CAPTURE(w);
        PlantBuilder b;
        TestPlantParts parts;
        MakeTestPlant(b, &parts);
        uint8_t* e = ElementBytes(b, 1);
        const bool water = w == WaterMin || w == WaterMax;
        const bool down = w == WaterMin || w == FertMin;
        switch (w) {
            case WaterMin: PutAt(b, parts.growthModel, growth_model_rec::waterMin, 0.5); break;
            case WaterMax: PutAt(b, parts.growthModel, growth_model_rec::waterMax, 1.5); break;
            case FertMin: PutAt(b, parts.growthModel, growth_model_rec::fertilizerMin, 0.5); break;
            case FertMax: PutAt(b, parts.growthModel, growth_model_rec::fertilizerMax, 1.5); break;
        }
        e = ElementBytes(b, 1);
        const double start = down ? 0.75 : 1.25;
        const int8_t trend = down ? -1 : 1;
        if (water) {
            Put(e, element_rec::waterState, start);
            Put(e, element_rec::waterTrend, trend);
            Put(e, element_rec::waterFallRate, -0.25);
            Put(e, element_rec::waterRiseRate, 0.25);
        } else {
            Put(e, element_rec::fertilizerState, start);
            Put(e, element_rec::fertilizerTrend, trend);
            Put(e, element_rec::fertilizerFallRate, -0.25);
            Put(e, element_rec::fertilizerRiseRate, 0.25);
        }
        Plant p = Finish(b);
        RandomState r;
        GrowthStep(p, r, 1);
        REQUIRE(ElementCount(p) == 2);  // exactly on the bound: alive
        CHECK((water ? EGet(p, 1, element_rec::waterState) : EGet(p, 1, element_rec::fertilizerState)) == (down ? 0.5 : 1.5));
        CHECK(EGet(p, 1, element_rec::growth) == 1.0);
        GrowthStep(p, r, 1);
        CHECK(ElementCount(p) == 1);  // beyond it: removed in that step
        CHECK(EGet(p, 0, element_rec::childCount) == 0);
        CHECK(RuleCount(p, 0, 0) == 0);
        std::vector<uint8_t> zero(static_cast<std::size_t>(ElementSize(p)), 0);
        CHECK(std::memcmp(ElementAt(p, 1), zero.data(), zero.size()) == 0);
        CHECK(CheckTreeInvariants(p));
    }
}

TEST_CASE("development: rate from day, light, temperature and fertilizer; water scales the growth") {
    PlantBuilder b;
    TestPlantParts parts;
    MakeTestPlant(b, &parts);
    PutAt(b, parts.growthModel, growth_model_rec::growthByDay, MakeCurveRef(AppendConstantCurve(b, 0.5)));
    SetField(b, plant_rec::growthByLight, MakeCurveRef(AppendCurve(b, {{0, 0}, {1, 4}})));       // light 0.5: 2
    SetField(b, plant_rec::growthByTemperature, MakeCurveRef(AppendCurve(b, {{0, 0}, {40, 3}})));  // 20: 1.5
    PutAt(b, parts.growthModel, growth_model_rec::growthByFertilizer, MakeCurveRef(AppendConstantCurve(b, 0.25)));
    PutAt(b, parts.growthModel, growth_model_rec::growthByWater, MakeCurveRef(AppendConstantCurve(b, 3.0)));
    Put(ElementBytes(b, 1), element_rec::growth, 10.0);
    Plant p = Finish(b);
    RandomState r;
    GrowthStep(p, r, 1);
    const double rate = 0.5 * 2.0 * 1.5 * 0.25;
    CHECK(EGet(p, 1, element_rec::growth) == 10.0 + rate * 3.0);
}

TEST_CASE("births: children are grown in the step of their birth, one per rule") {
    BranchPlant bp;
    MakeBranchPlant(bp, 2);
    Plant p = Finish(bp.b);
    RandomState r;
    GrowthStep(p, r, 1);
    REQUIRE(ElementCount(p) == 4);
    CHECK(EGet(p, 1, element_rec::childCount) == 2);
    CHECK(RuleCount(p, 1, 0) == 1);
    CHECK(RuleCount(p, 1, 1) == 1);
    for (int32_t i = 2; i < 4; ++i) {
        CHECK(EGet(p, i, element_rec::parent) == 1);
        CHECK(EGet(p, i, element_rec::rule) == i - 2);
        CHECK(EGet(p, i, element_rec::type) == bp.leafType);
        CHECK(EGet(p, i, element_rec::growth) == 1.0);  // grown once already
    }
    CHECK(CheckTreeInvariants(p));
}

TEST_CASE("births: the birth chance reads the growth after this step's development") {
    BranchPlant bp;
    MakeBranchPlant(bp);
    // No chance below growth 0.5; the stem starts at 0 and grows by 1.
    PutAt(bp.b, RuleOffset(bp.stemType, 0), child_rule_rec::birthByGrowth,
          MakeCurveRef(AppendCurve(bp.b, {{0, 0}, {0.5, 0}, {0.5, 1}})));
    // Its water state after this step's change steers the chance too.
    PutAt(bp.b, bp.leafModel, growth_model_rec::birthByParentWater, MakeCurveRef(AppendCurve(bp.b, {{0, 0}, {0.995, 0}, {0.995, 1}})));
    Put(ElementBytes(bp.b, 1), element_rec::waterState, 0.99);
    Put(ElementBytes(bp.b, 1), element_rec::waterTrend, int8_t{1});  // +0.01: about 1.0 after the change
    Plant p = Finish(bp.b);
    RandomState r;
    GrowthStep(p, r, 1);
    CHECK(ElementCount(p) == 3);
}

TEST_CASE("births: random properties drawn in order") {
    BranchPlant bp;
    MakeBranchPlant(bp);
    PlantBuilder& b = bp.b;
    PutAt(b, bp.leafModel, growth_model_rec::scaleXYMin, 0.5);
    PutAt(b, bp.leafModel, growth_model_rec::scaleXYMax, 1.5);
    PutAt(b, bp.leafModel, growth_model_rec::scaleZMin, 2.0);
    PutAt(b, bp.leafModel, growth_model_rec::scaleZMax, 1.0);  // lo above hi is fine
    PutAt(b, bp.leafModel, growth_model_rec::waterRateSpread, 0.3);
    PutAt(b, bp.leafModel, growth_model_rec::fertilizerRateSpread, 0.1);
    PutAt(b, bp.leafModel, growth_model_rec::waterFallBase, -0.02);
    PutAt(b, bp.leafModel, growth_model_rec::waterRiseBase, 0.03);
    PutAt(b, bp.leafModel, growth_model_rec::fertilizerFallBase, -0.04);
    PutAt(b, bp.leafModel, growth_model_rec::fertilizerRiseBase, 0.05);
    PutAt(b, bp.placement, placement_rec::attachScaleMin, 0.25);
    PutAt(b, bp.placement, placement_rec::attachScaleMax, 0.75);
    PutAt(b, bp.placement, placement_rec::polarMin, 0.2);
    PutAt(b, bp.placement, placement_rec::polarMax, 0.9);
    PutAt(b, bp.placement, placement_rec::azimuthMin, -1.0);
    PutAt(b, bp.placement, placement_rec::azimuthMax, 2.0);
    PutAt(b, bp.placement, placement_rec::rollMin, 0.1);
    PutAt(b, bp.placement, placement_rec::rollMax, 0.4);
    PutAt(b, bp.placement, placement_rec::polarFlip, 0.5);
    PutAt(b, bp.placement, placement_rec::azimuthFlip, 0.5);
    PutAt(b, bp.placement, placement_rec::rollFlip, 0.5);
    SetField(b, plant_rec::idealWater, 0.6);
    SetField(b, plant_rec::waterEffectByLevel, MakeCurveRef(AppendCurve(b, {{0, 0}, {1, 2}})));
    Plant p = Finish(b);

    RandomState r;
    SeedRandom(r, 12345);
    RandomState q = Advanced(r, 4);  // the stem's trend chances
    const double ruleDraw = DrawUnit(q);
    REQUIRE(ruleDraw < 1.0);
    auto range = [&](double lo, double hi) { return lo + (hi - lo) * DrawUnit(q); };
    const double scaleXY = range(0.5, 1.5);
    const double scaleZ = range(2.0, 1.0);
    const double wf = (1 + range(-0.3, 0.3)) * -0.02;
    const double wr = (1 + range(-0.3, 0.3)) * 0.03;
    const double ff = (1 + range(-0.1, 0.1)) * -0.04;
    const double fr = (1 + range(-0.1, 0.1)) * 0.05;
    const double attach = range(0.25, 0.75);
    double polar = range(0.2, 0.9);
    double azimuth = range(-1.0, 2.0);
    range(0.1, 0.4);                      // roll
    const bool polarFlipped = DrawUnit(q) < 0.5, azimuthFlipped = DrawUnit(q) < 0.5;
    REQUIRE(polarFlipped != azimuthFlipped);  // the seed shows the order of the two draws
    if (polarFlipped) polar = -polar;
    if (azimuthFlipped) azimuth = -azimuth;
    DrawUnit(q);                          // rollFlip
    q = Advanced(q, 4);                   // the newborn's own step

    GrowthStep(p, r, 1);
    REQUIRE(ElementCount(p) == 3);
    CHECK(r.state == q.state);
    CHECK(EGet(p, 2, element_rec::scaleXY) == scaleXY);
    CHECK(EGet(p, 2, element_rec::scaleZ) == scaleZ);
    CHECK(EGet(p, 2, element_rec::waterFallRate) == wf);
    CHECK(EGet(p, 2, element_rec::waterRiseRate) == wr);
    CHECK(EGet(p, 2, element_rec::fertilizerFallRate) == ff);
    CHECK(EGet(p, 2, element_rec::fertilizerRiseRate) == fr);
    Vec3 a = EGet(p, 2, element_rec::attachment);
    CHECK(a.x == 0.0);
    CHECK(a.y == 0.0);
    CHECK(a.z == attach);  // (0, 0, 1) scaled
    CHECK(EGet(p, 2, element_rec::counted) == 1);
    // Born at the ideal water effect (1.2), then one step of adapting
    // toward the plant's effect (2.0).
    CHECK(EGet(p, 2, element_rec::waterState) == doctest::Approx(1.2 + wr).epsilon(1e-15));
    // Parent frame = orientation frame (identity axes): the local direction
    // is the drawn direction itself.
    Vec3 d = EGet(p, 2, element_rec::localDirection);
    Vec3 expected{std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)};
    CHECK(NearVec(d, expected, 1e-12));
    Vec3 s = EGet(p, 2, element_rec::localSide);
    CHECK(Near(s.x * d.x + s.y * d.y + s.z * d.z, 0.0, 1e-12));  // side perpendicular to direction
}

TEST_CASE("branching: limits, used-up rules and rule counters up to 127") {
    struct Case {
        const char* name;
        uint32_t maxChildren;
        double branching;
        uint8_t maxCount0;
        int existingByRule0;
        uint8_t forcedCounter0;  // 0: leave
        int expectedBirths;
        int expectedDraws;  // by GrowElement of the stem
    };
    const Case cases[] = {
        // rule 0 used up: skipped without a draw, rules 1 and 2 still tried
        {"used-up rule", 10, 1.0, 1, 1, 0, 2, 4 + (1 + 13) * 2},
        // limit 2 reached after rule 1's birth: rule 2 draws nothing
        {"limit mid-rules", 2, 1.0, 1, 1, 0, 1, 4 + 1 + 13},
        // 0.5 * 3 = 1.5 truncates to 1
        {"truncated limit", 3, 0.5, 1, 0, 0, 1, 4 + 1 + 13},
        // limit 0: nothing tried
        {"no children", 1, 0.9, 1, 0, 0, 0, 4},
        // maxCount 0 never makes a child
        {"maxCount 0", 10, 1.0, 0, 0, 0, 2, 4 + (1 + 13) * 2},
        // a counter of 200 counts as 127, not below maxCount 1: no draw
        {"counter above 127", 10, 1.0, 1, 0, 200, 2, 4 + (1 + 13) * 2},
        // a limit of 200 works as 127: a counter of 127 has reached it ...
        {"limit above 127 reached", 10, 1.0, 200, 0, 127, 2, 4 + (1 + 13) * 2},
        // ... and one of 126 has not
        {"limit above 127 not reached", 10, 1.0, 200, 0, 126, 3, 4 + (1 + 13) * 3},
    };
    for (const Case& c : cases) {
        CAPTURE(c.name);
        BranchPlant bp;
        MakeBranchPlant(bp, 3, c.maxChildren);
        PlantBuilder& b = bp.b;
        PutAt(b, RuleOffset(bp.stemType, 0), child_rule_rec::maxCount, c.maxCount0);
        PutAt(b, bp.stemModel, growth_model_rec::branchingByRate, MakeCurveRef(AppendConstantCurve(b, c.branching)));
        for (int i = 0; i < c.existingByRule0; ++i) AddLeaf(bp);
        Plant p = Finish(b);
        if (c.forcedCounter0) ElementAt(p, 1)[element_rec::ruleChildCounts] = c.forcedCounter0;
        const int32_t before = ElementCount(p);
        RandomState r;
        SeedRandom(r, 7);
        RandomState expect = Advanced(r, c.expectedDraws);
        CHECK(GrowElement(p, r, 1) == 2);
        CHECK(ElementCount(p) - before == c.expectedBirths);
        CHECK(r.state == expect.state);
    }
}

TEST_CASE("births: reference ancestors by generations and by counted nodes") {
    // root (counted) - A (counted) - B (not counted) - C (counted); C gives
    // birth.  Walking up from C: depth -1 C (node 1), -2 B, -3 A (node 2),
    // -4 root (node 3).
    struct Case {
        int32_t orientSelector, twistSelector;
        int32_t orientRef, twistRef;
    };
    const Case cases[] = {
        {-1, 1, 3, 3}, {-2, 2, 2, 1}, {-3, 3, 1, 0}, {-4, -9, 0, 0}, {0, -2, 0, 2}, {4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.orientSelector);
        CAPTURE(c.twistSelector);
        PlantBuilder b;
        TestPlantParts parts;
        MakeTestPlant(b, &parts);
        b.elements.resize(static_cast<std::size_t>(b.elementSize));  // root only
        Put(ElementBytes(b, 0), element_rec::childCount, 0);
        ElementBytes(b, 0)[element_rec::ruleChildCounts] = 0;
        PlacementFields ps;
        ps.orientSelector = c.orientSelector;
        ps.twistSelector = c.twistSelector;
        ps.frameSelector = -2;
        ps.sideSelector = 3;
        int32_t place = AppendPlacement(b, ps);
        ElementTypeFields chain = DefaultElementTypeFields(b, parts.growthModel);
        chain.maxChildren = 5;
        chain.rules.push_back(DefaultChildRuleFields(b, 0, place));
        int32_t chainType = AppendElementType(b, chain);
        SetRuleChildType(b, chainType, 0, chainType);
        SetRuleChildType(b, parts.rootType, 0, chainType);
        const uint8_t counted[] = {1, 0, 1};
        for (int i = 0; i < 3; ++i) {
            ElementFields e;
            e.parent = i;
            e.type = chainType;
            e.counted = counted[i];
            AppendElement(b, e);
        }
        Plant p = Finish(b);
        RandomState r;
        REQUIRE(GrowElement(p, r, 3) == 4);
        REQUIRE(ElementCount(p) == 5);
        CHECK(EGet(p, 4, element_rec::parent) == 3);
        CHECK(EGet(p, 4, element_rec::orientRef) == c.orientRef);
        CHECK(EGet(p, 4, element_rec::twistRef) == c.twistRef);
        CHECK(CheckTreeInvariants(p));
    }
}

TEST_CASE("births: a degenerate frame still gives a finite, loadable newborn") {
    // The root's axes are all zero and the newborn takes its frame, side and
    // orientation from the root: there is no direction and no side to
    // normalise.  The newborn must still get unit vectors, and the grown
    // plant must load again (the loader refuses NaN in element state, so a
    // NaN here would make the plant impossible to save).
    struct Case {
        int32_t orient, frame, side;
    };
    const Case cases[] = {{-2, -2, -2}, {-1, -2, -2}, {-2, -1, -2}, {-2, -2, -1}};
    for (const Case& c : cases) {
        CAPTURE(c.orient);
        CAPTURE(c.frame);
        CAPTURE(c.side);
        BranchPlant bp;
        MakeBranchPlant(bp, 1);
        PlacementFields ps;
        ps.orientSelector = c.orient;
        ps.frameSelector = c.frame;
        ps.sideSelector = c.side;
        ps.twistSelector = -2;
        const int32_t place = AppendPlacement(bp.b, ps);
        ElementTypeFields stem = DefaultElementTypeFields(bp.b, bp.stemModel);
        stem.maxChildren = 4;
        stem.rules.push_back(DefaultChildRuleFields(bp.b, bp.leafType, place));
        const int32_t stemType = AppendElementType(bp.b, stem);
        Put(ElementBytes(bp.b, 1), element_rec::type, stemType);
        SetRuleChildType(bp.b, bp.parts.rootType, 0, stemType);
        uint8_t* root = ElementBytes(bp.b, 0);
        Put(root, element_rec::axisX, Vec3{0, 0, 0});
        Put(root, element_rec::axisY, Vec3{0, 0, 0});
        Put(root, element_rec::axisZ, Vec3{0, 0, 0});
        Plant p = Finish(bp.b);
        RandomState r;
        GrowthStep(p, r, 2);
        REQUIRE(ElementCount(p) > 2);
        for (int32_t i = 1; i < ElementCount(p); ++i) {
            CAPTURE(i);
            for (const Vec3& v : {EGet(p, i, element_rec::localSide), EGet(p, i, element_rec::localDirection), EGet(p, i, element_rec::axisX),
                                  EGet(p, i, element_rec::axisY), EGet(p, i, element_rec::axisZ)}) {
                CHECK(Near(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0, 1e-12));
            }
        }
        Plant again;
        std::string why;
        CHECK_MESSAGE(LoadPlantBytes(SerializePlant(p), again, &why) == kLoadOk, why);
    }
}
