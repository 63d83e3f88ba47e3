// The growth step: clock, calendar, consumption, automatic care, effects.
#include "tests/core/growth/growth_fixtures.h"

namespace {

struct DayCase {
    int year, month, day;
    int32_t expected;
};

}  // namespace

TEST_CASE("calendar: 29 February shares day 58 in years divisible by 4") {
    UseUtc();
    // Days count from 0: 28 February is 31 + 27 = 58 and 1 March is 59 in both kinds of year, so
    // leap years end at 364 too. The last year lies just inside the range of signed 32-bit
    // seconds.
    const DayCase cases[] = {
        {2024, 1, 1, 0},    {2024, 2, 28, 58}, {2024, 2, 29, 58},  {2024, 3, 1, 59},
        {2024, 12, 31, 364}, {2023, 2, 28, 58}, {2023, 3, 1, 59},   {2023, 12, 31, 364},
        {2000, 2, 29, 58},  {2000, 12, 31, 364}, {1970, 1, 1, 0},   {2037, 12, 31, 364},
    };
    for (const DayCase& c : cases) {
        // A start value outside the range of days exposes a call that succeeds without writing,
        // even with the tolerance of 1.
        int32_t day = -7;
        CAPTURE(c.year);
        CAPTURE(c.month);
        CAPTURE(c.day);
        // Noon keeps the date unchanged if the local clock is off by a few hours.
        int64_t t = UtcSeconds(c.year, c.month, c.day, 12);
        REQUIRE(PlantDayOfYear(static_cast<int32_t>(t), &day));
        if (kWindowsBuild)
            CHECK(std::abs(day - c.expected) <= 1);  // the runtime's time zone may differ under Wine
        else
            CHECK(day == c.expected);
    }
}

TEST_CASE("calendar: a clock before 1970 keeps the day") {
    int32_t day = 123;
    CHECK_FALSE(PlantDayOfYear(-86400, &day));
    CHECK(day == 123);
}

TEST_CASE("growth step: clock, stepCount and dayOfYear advance per step") {
    UseUtc();
    PlantBuilder b;
    MakeTestPlant(b);
    SetField(b, plant_rec::stepPeriod, 3600);
    // 2024-02-28 22:00 UTC: the third hourly step lands on 29 February.
    SetField(b, plant_rec::clock, static_cast<int32_t>(UtcSeconds(2024, 2, 28, 22)));
    SetField(b, plant_rec::stepCount, 5);
    Plant p = Finish(b);
    RandomState r;

    GrowthStep(p, r, 1);
    CHECK(Get(p, plant_rec::clock) == UtcSeconds(2024, 2, 28, 23));
    CHECK(Get(p, plant_rec::stepCount) == 6);
    GrowthStep(p, r, 2);  // 29 February 01:00
    CHECK(Get(p, plant_rec::clock) == UtcSeconds(2024, 2, 29, 1));
    CHECK(Get(p, plant_rec::stepCount) == 8);
    if (!kWindowsBuild) CHECK(Get(p, plant_rec::dayOfYear) == 58);
    // A day of hourly steps in one batch. 28 and 29 February both had day 58, and 1 March moves on
    // to 59.
    GrowthStep(p, r, 24);  // 1 March 01:00
    if (!kWindowsBuild) CHECK(Get(p, plant_rec::dayOfYear) == 59);
}

// All four levels start away from their ideals. The exact comparisons need the ideal values stored
// as they are, with no use subtracted afterwards.
TEST_CASE("growth step: automatic care restores the ideal values every step") {
    PlantBuilder b;
    MakeTestPlant(b);
    SetField(b, plant_rec::flags, plantflag::autoCare | plantflag::autoCareAllowed);
    SetField(b, plant_rec::idealWater, 0.7);
    SetField(b, plant_rec::idealFertilizer, 0.3);
    SetField(b, plant_rec::idealTemperature, 23.5);
    SetField(b, plant_rec::idealLight, 0.8);
    SetField(b, plant_rec::waterLevel, 0.01);
    SetField(b, plant_rec::fertilizerLevel, 2.0);
    SetField(b, plant_rec::temperature, 45.0);
    SetField(b, plant_rec::lightLevel, 0.0);
    // Water and fertilizer use that would show if consumption ran.
    int32_t use = AppendConstantCurve(b, 0.05);
    SetField(b, plant_rec::waterUseByCount, MakeCurveRef(use));
    SetField(b, plant_rec::fertilizerUseByCount, MakeCurveRef(use));
    SetField(b, plant_rec::waterUseByTemperature, MakeCurveRef(b.oneCurve));
    // Gives twice the level, so the ideal 0.7 reads as 1.4; an effect taken from the starting
    // level 0.01 would be 0.02.
    int32_t effect = AppendCurve(b, {{0, 0}, {1, 2}});
    SetField(b, plant_rec::waterEffectByLevel, MakeCurveRef(effect));
    Plant p = Finish(b);
    RandomState r;
    for (int i = 0; i < 3; ++i) {
        GrowthStep(p, r, 1);
        CHECK(Get(p, plant_rec::waterLevel) == 0.7);
        CHECK(Get(p, plant_rec::fertilizerLevel) == 0.3);
        CHECK(Get(p, plant_rec::temperature) == 23.5);
        CHECK(Get(p, plant_rec::lightLevel) == 0.8);
        CHECK(Get(p, plant_rec::waterEffect) == doctest::Approx(1.4).epsilon(1e-15));
        // Spoils the level again, or the second and third rounds would find it already at 0.7 and
        // prove nothing.
        Put(p, plant_rec::waterLevel, -3.0);  // whatever the user set
    }
}

TEST_CASE("growth step: consumption by element count, temperature and season") {
    PlantBuilder b;
    MakeTestPlant(b);
    // Root only: the use curve is read at x = 1.
    b.elements.resize(static_cast<std::size_t>(b.elementSize));
    // Cutting the array leaves the root still counting the removed child, so its total and its
    // rule counter are cleared to match.
    Put(ElementBytes(b, 0), element_rec::childCount, 0);
    ElementBytes(b, 0)[element_rec::ruleChildCounts] = 0;
    int32_t byCount = AppendCurve(b, {{0, 0}, {10, 1}});  // 0.1 per element
    int32_t byTemp = AppendCurve(b, {{0, 0}, {40, 2}});   // 20 degrees: 1
    SetField(b, plant_rec::waterUseByCount, MakeCurveRef(byCount));
    SetField(b, plant_rec::waterUseByTemperature, MakeCurveRef(byTemp));
    // The 0.5 halves what the curve gives. Fertilizer use has no temperature factor in the sums
    // below.
    SetField(b, plant_rec::fertilizerUseByCount, MakeCurveRef(byCount, 1.0, 0.5));
    SetField(b, plant_rec::temperature, 20.0);
    int32_t season = AppendConstantCurve(b, 0.5);
    SetField(b, plant_rec::seasonByDay, MakeCurveRef(season));
    int32_t effect = AppendCurve(b, {{0, 0}, {1, 10}});
    SetField(b, plant_rec::waterEffectByLevel, MakeCurveRef(effect));
    SetField(b, plant_rec::fertilizerEffectByLevel, MakeCurveRef(effect));
    Plant p = Finish(b);
    REQUIRE(ElementCount(p) == 1);
    RandomState r;
    GrowthStep(p, r, 1);
    // Water: 0.1 for one element, times 1 for 20 degrees, times season 0.5, leaves 0.95.
    // Fertilizer: 0.1 times 0.5 times season 0.5 leaves 0.975.
    CHECK(Get(p, plant_rec::waterLevel) == 1.0 - 0.1 * 1.0 * 0.5);
    CHECK(Get(p, plant_rec::fertilizerLevel) == 1.0 - 0.1 * 0.5 * 0.5);
    // The effects come from the levels after consumption: 0.95 gives 9.5 and 0.975 gives 9.75,
    // where the full level would give 10.
    CHECK(Get(p, plant_rec::waterEffect) == doctest::Approx(9.5).epsilon(1e-15));
    CHECK(Get(p, plant_rec::fertilizerEffect) == doctest::Approx(9.75).epsilon(1e-15));
    CHECK(ElementCount(p) == 1);
    CHECK(r.state == RandomState{}.state);  // nothing to grow, nothing drawn

    // With the season at 0 the levels stay.
    Plant q = p;
    int32_t zero = b.zeroCurve;
    // Curve indices from the builder still hold in the loaded plant, so the reference can be
    // swapped in place.
    Put(q, plant_rec::seasonByDay, MakeCurveRef(zero));
    double w = Get(q, plant_rec::waterLevel), f = Get(q, plant_rec::fertilizerLevel);
    GrowthStep(q, r, 4);
    CHECK(Get(q, plant_rec::waterLevel) == w);
    CHECK(Get(q, plant_rec::fertilizerLevel) == f);
}

TEST_CASE("growth step: consumption counts the elements before the step's births") {
    BranchPlant bp;
    MakeBranchPlant(bp);
    int32_t byCount = AppendCurve(bp.b, {{0, 0}, {100, 1}});  // 0.01 per element
    SetField(bp.b, plant_rec::waterUseByCount, MakeCurveRef(byCount));
    SetField(bp.b, plant_rec::waterUseByTemperature, MakeCurveRef(bp.b.oneCurve));
    Plant p = Finish(bp.b);
    RandomState r;
    // The step starts with 2 elements, so it uses 2 x 0.01; counting the newborn leaf as well
    // would use 0.03.
    GrowthStep(p, r, 1);
    CHECK(ElementCount(p) == 3);  // the stem had a child
    CHECK(Get(p, plant_rec::waterLevel) == 1.0 - 0.02);
}

TEST_CASE("growth step: n = 0 changes nothing but the geometry, once") {
    PlantBuilder b;
    MakeTestPlant(b);
    Plant p = Finish(b);
    Plant before = p;
    RandomState r;
    GrowthStep(p, r, 0);
    // The record holds the clock, the step counter and the levels, so comparing it whole shows
    // that no step ran.
    CHECK(p.record == before.record);
    CHECK(r.state == 1u);
    // The stem's extents came from its curves (all 1) and its frame from
    // its local vectors; nothing else in the element array changed.
    CHECK(EGet(p, 1, element_rec::extentZ) == 1.0);
    CHECK(p.lastGeometryStep == 0);
    // The compared ranges leave out bytes 40 to 63 and 184 to 255, where the recomputed extents
    // and frame may differ.
    const uint8_t* a = ElementAt(p, 1);
    const uint8_t* c = ElementAt(before, 1);
    CHECK(std::memcmp(a, c, 40) == 0);                                   // up to growth
    CHECK(std::memcmp(a + 64, c + 64, 184 - 64) == 0);                   // scales .. localDirection
    CHECK(std::memcmp(a + 256, c + 256, 24) == 0);                       // attachment
    // A second call without a step does not recompute.
    EPut(p, 1, element_rec::growth, 5.0);
    // 42 serves as a mark: the extent curve is constant 1, so a recomputation would put 1 back.
    EPut(p, 1, element_rec::extentZ, 42.0);
    GrowthStep(p, r, 0);
    CHECK(EGet(p, 1, element_rec::extentZ) == 42.0);
}
