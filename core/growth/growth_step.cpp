// The growth step: plant clock and calendar, consumption of water and
// fertilizer (or automatic care), the plant-wide effects, and one step of
// every element.
#include <optional>

#include "core/plant/curve.h"
#include "core/growth/growth.h"
#include "core/growth/growth_context.h"

bool PlantDayOfYear(int32_t clock, int32_t* day) {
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

static void RunOneStep(Plant& p, RandomState& r, GrowthContext& context) {
    // The clock advances one period (wrapping as 32-bit integers do).
    uint32_t clock = static_cast<uint32_t>(Get(p, plant_rec::clock)) + static_cast<uint32_t>(Get(p, plant_rec::stepPeriod));
    Put(p, plant_rec::clock, static_cast<int32_t>(clock));

    // Calendar day.
    int32_t day = Get(p, plant_rec::dayOfYear);
    if (PlantDayOfYear(static_cast<int32_t>(clock), &day)) Put(p, plant_rec::dayOfYear, day);

    // Age in steps.
    Put(p, plant_rec::stepCount, static_cast<int32_t>(static_cast<uint32_t>(Get(p, plant_rec::stepCount)) + 1u));

    const uint8_t* base = RecordBase(p);

    // Season.
    double season = EvalCurve(base, Get(p, plant_rec::seasonByDay), static_cast<double>(Get(p, plant_rec::dayOfYear)));

    // Consumption, or automatic care.
    if (Get(p, plant_rec::flags) & plantflag::autoCare) {
        ApplyAutomaticCare(p);
    } else {
        double c = static_cast<double>(static_cast<uint32_t>(Get(p, plant_rec::elementCount)));
        double water = Get(p, plant_rec::waterLevel) - EvalCurve(base, Get(p, plant_rec::waterUseByCount), c) *
                                                    EvalCurve(base, Get(p, plant_rec::waterUseByTemperature), Get(p, plant_rec::temperature)) *
                                                    season;
        // A use that overflows leaves the soil as dry (or wet) as a double
        // can say; a use that is no number at all leaves the level as it was.
        Put(p, plant_rec::waterLevel, KeepFinite(water, Get(p, plant_rec::waterLevel)));
        double fertilizer =
            Get(p, plant_rec::fertilizerLevel) - EvalCurve(base, Get(p, plant_rec::fertilizerUseByCount), c) * season;
        Put(p, plant_rec::fertilizerLevel, KeepFinite(fertilizer, Get(p, plant_rec::fertilizerLevel)));
    }

    // How well the soil suits the plant (an effect the curve cannot give
    // keeps the last one).
    Put(p, plant_rec::waterEffect, KeepFinite(EvalCurve(base, Get(p, plant_rec::waterEffectByLevel), Get(p, plant_rec::waterLevel)),
                                       Get(p, plant_rec::waterEffect)));
    Put(p, plant_rec::fertilizerEffect,
        KeepFinite(EvalCurve(base, Get(p, plant_rec::fertilizerEffectByLevel), Get(p, plant_rec::fertilizerLevel)),
                   Get(p, plant_rec::fertilizerEffect)));

    // Every element but the root, in index order; elementCount is read
    // anew each pass, so children born now are grown in this step too.
    context.NewStep();
    int32_t i = 1;
    while (i < ElementCount(p) && context.removalBytes < kMaxRemovalBytes) i = GrowElementInStep(p, r, i, context);
}

void GrowthStep(Plant& p, RandomState& r, uint32_t n, GrowthProgressFn progress, void* progressContext) {
    std::optional<GrowthContext> context(std::in_place);
    for (uint32_t k = 0; k < n; ++k) {
        RunOneStep(p, r, *context);
        if (progress) {
            // The host lets other threads at the plant here.  They change
            // care values and flags, which are read afresh every step; a
            // plant replaced as a whole starts a new context.
            const uint8_t* record = RecordBase(p);
            const std::size_t recordSize = p.record.size();
            progress(progressContext, k + 1, n);
            if (RecordBase(p) != record || p.record.size() != recordSize) {
                context.emplace();
                p.lastGeometryStep = -1;  // place everything anew at the end
            }
        }
    }
    FinishGeometry(p, *context);
}
