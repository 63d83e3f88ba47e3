// The growth engine as it was before the speed work, kept unchanged but for
// the Old prefix on its names so that the benchmark can run both side by
// side on the same plant.
#include "bench/growth/baseline/baseline.h"

namespace baseline {
// The growth step: plant clock and calendar, consumption of water and
// fertilizer (or automatic care), the plant-wide effects, and one step of
// every element.

bool OldPlantDayOfYear(int32_t clock, int32_t* day) {
    // Clocks before 1970 have no local calendar time (as with the Windows
    // runtime); the day then stays as it was.
    if (clock < 0) return false;
    int32_t yearDay = 0, year = 0;
    if (!LocalYearDay(static_cast<int64_t>(clock), &yearDay, &year)) return false;
    // Every year divisible by 4 is taken as a leap year: its 29 February
    // shares the day number of 28 February.
    if (year % 4 == 0 && yearDay > 58) yearDay -= 1;
    *day = yearDay;
    return true;
}

static void RunOneStep(Plant& p, RandomState& r, OldStepCurveCache& cache) {
    // 1. The clock advances one period (wrapping as 32-bit integers do).
    uint32_t clock = static_cast<uint32_t>(Get(p, plant_rec::clock)) + static_cast<uint32_t>(Get(p, plant_rec::stepPeriod));
    Put(p, plant_rec::clock, static_cast<int32_t>(clock));

    // 2. Calendar day.
    int32_t day = Get(p, plant_rec::dayOfYear);
    if (OldPlantDayOfYear(static_cast<int32_t>(clock), &day)) Put(p, plant_rec::dayOfYear, day);

    // 3. Age.
    Put(p, plant_rec::stepCount, static_cast<int32_t>(static_cast<uint32_t>(Get(p, plant_rec::stepCount)) + 1u));

    const uint8_t* base = RecordBase(p);

    // 4. Season.
    double season = OldEvalCurve(base, Get(p, plant_rec::seasonByDay), static_cast<double>(Get(p, plant_rec::dayOfYear)));

    // 5. Consumption, or automatic care.
    if (Get(p, plant_rec::flags) & plantflag::autoCare) {
        Put(p, plant_rec::waterLevel, Get(p, plant_rec::idealWater));
        Put(p, plant_rec::fertilizerLevel, Get(p, plant_rec::idealFertilizer));
        Put(p, plant_rec::temperature, Get(p, plant_rec::idealTemperature));
        Put(p, plant_rec::lightLevel, Get(p, plant_rec::idealLight));
    } else {
        double c = static_cast<double>(static_cast<uint32_t>(Get(p, plant_rec::elementCount)));
        double water = Get(p, plant_rec::waterLevel) - OldEvalCurve(base, Get(p, plant_rec::waterUseByCount), c) *
                                                    OldEvalCurve(base, Get(p, plant_rec::waterUseByTemperature), Get(p, plant_rec::temperature)) *
                                                    season;
        Put(p, plant_rec::waterLevel, water);
        double fertilizer =
            Get(p, plant_rec::fertilizerLevel) - OldEvalCurve(base, Get(p, plant_rec::fertilizerUseByCount), c) * season;
        Put(p, plant_rec::fertilizerLevel, fertilizer);
    }

    // 6. How well the soil suits the plant.
    Put(p, plant_rec::waterEffect, OldEvalCurve(base, Get(p, plant_rec::waterEffectByLevel), Get(p, plant_rec::waterLevel)));
    Put(p, plant_rec::fertilizerEffect, OldEvalCurve(base, Get(p, plant_rec::fertilizerEffectByLevel), Get(p, plant_rec::fertilizerLevel)));

    // 7. Every element but the root, in index order; elementCount is read
    // anew each pass, so children born now are grown in this step too.
    cache.models.clear();
    int32_t i = 1;
    while (i < ElementCount(p)) i = OldGrowElementInStep(p, r, i, cache);
}

void OldGrowthStep(Plant& p, RandomState& r, uint32_t n, OldGrowthProgressFn progress, void* progressContext) {
    OldStepCurveCache cache;
    for (uint32_t k = 0; k < n; ++k) {
        RunOneStep(p, r, cache);
        if (progress) progress(progressContext, k + 1, n);
    }
    OldUpdateGeometry(p);
}
}  // namespace baseline
