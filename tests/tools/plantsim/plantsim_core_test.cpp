// plantsim's helpers: the age text, days to steps, care settings.
#include "tests/core/growth/growth_fixtures.h"
#include "tools/plantsim/plantsim_core.h"

// Checks plantsim's helpers by calling them directly, without starting the program: the wording of
// an age, the conversion of days to steps, and care settings applied to a plant. The first two
// cases compare plain inputs with expected results. The third applies settings to one plant in
// turn, so its checks depend on the order of the calls.
TEST_CASE("age text: hours, days, 30-day months and 360-day years") {
    struct Case {
        int32_t period, steps;
        const char* text;
    };
    const int32_t day = 86400;
    // Two neighbouring units are shown, the smaller rounded down: 400 days are one 360-day year
    // with 40 days left, so 1 month. In the wrapped case 4294963696 seconds hold 49710 whole days,
    // which is 138 * 360 + 30.
    const Case cases[] = {
        {600, 0, "0 hours"},
        {3600, 1, "1 hour"},
        {3599, 1, "0 hours"},
        {3600, 25, "1 day, 1 hour"},
        {day, 30, "1 month, 0 days"},
        {day, 360, "1 year, 0 months"},
        {day, 365, "1 year, 0 months"},
        {day, 400, "1 year, 1 month"},
        {day, 2 * 360 + 1, "2 years, 0 months"},
        {day, 2, "2 days, 0 hours"},
        {day, 31, "1 month, 1 day"},
        // The 32-bit product wraps and is read unsigned: 2^32 - 3600 seconds.
        {-3600, 1, "138 years, 1 month"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.period);
        CAPTURE(c.steps);
        CHECK(AgeText(c.period, c.steps) == c.text);
    }
}

TEST_CASE("days to steps") {
    uint32_t n = 0;
    CHECK(StepsForDays(30, 600, &n));
    CHECK(n == 4320);
    CHECK(StepsForDays(1, 7, &n));
    // 86400 / 7 is about 12342.86; the part step is dropped.
    CHECK(n == 12342);
    CHECK(StepsForDays(0.5, 60, &n));
    CHECK(n == 720);
    CHECK_FALSE(StepsForDays(-1, 60, &n));
    CHECK_FALSE(StepsForDays(1, 0, &n));
    // This would be 8.64e13 steps, more than the 32-bit result can hold.
    CHECK_FALSE(StepsForDays(1e9, 1, &n));
}

TEST_CASE("care settings: ranges, the automatic care permission, nothing changed on failure") {
    PlantBuilder b;
    MakeTestPlant(b);
    Plant p = Finish(b);
    std::string error;
    CareSettings ok;
    ok.water = 0.0;
    ok.fertilizer = 1.0;
    ok.light = 0.25;
    ok.temperature = 50.0;
    ok.autoCare = true;
    REQUIRE(ApplyCare(p, ok, &error));
    CHECK(Get(p, plant_rec::waterLevel) == 0.0);
    CHECK(Get(p, plant_rec::fertilizerLevel) == 1.0);
    CHECK(Get(p, plant_rec::lightLevel) == 0.25);
    CHECK(Get(p, plant_rec::temperature) == 50.0);
    CHECK(Get(p, plant_rec::flags) == (plantflag::autoCare | plantflag::autoCareAllowed));
    CareSettings off;
    off.autoCare = false;
    REQUIRE(ApplyCare(p, off, &error));
    CHECK(Get(p, plant_rec::flags) == plantflag::autoCareAllowed);

    const Plant before = p;
    CareSettings bad[5];
    bad[0].water = 1.01;
    bad[1].light = -0.1;
    bad[2].temperature = 50.5;
    // NaN compares false with both limits, so checks of the form "below or above" would let it
    // through.
    bad[3].fertilizer = std::nan("");
    // A valid setting in itself: it must fail because case 4 runs on noAuto, whose permission bit
    // is cleared.
    bad[4].autoCare = true;
    Put(p, plant_rec::flags, 0u);  // automatic care not allowed
    const Plant noAuto = p;
    for (int i = 0; i < 5; ++i) {
        CAPTURE(i);
        Plant q = i == 4 ? noAuto : before;
        CHECK_FALSE(ApplyCare(q, bad[i], &error));
        CHECK_FALSE(error.empty());
        CHECK(q.record == (i == 4 ? noAuto.record : before.record));
    }
}
