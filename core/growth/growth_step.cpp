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
    uint32_t clock = static_cast<uint32_t>(Get(p, pr::clock)) + static_cast<uint32_t>(Get(p, pr::stepPeriod));
    Put(p, pr::clock, static_cast<int32_t>(clock));

    // Calendar day.
    int32_t day = Get(p, pr::dayOfYear);
    if (PlantDayOfYear(static_cast<int32_t>(clock), &day)) Put(p, pr::dayOfYear, day);

    // Age in steps.
    Put(p, pr::stepCount, static_cast<int32_t>(static_cast<uint32_t>(Get(p, pr::stepCount)) + 1u));

    const uint8_t* base = RecordBase(p);

    // Season.
    double season = EvalCurve(base, Get(p, pr::seasonByDay), static_cast<double>(Get(p, pr::dayOfYear)));

    // Consumption, or automatic care.
    if (Get(p, pr::flags) & plantflag::autoCare) {
        ApplyAutomaticCare(p);
    } else {
        double c = static_cast<double>(static_cast<uint32_t>(Get(p, pr::elementCount)));
        double water = Get(p, pr::waterLevel) - EvalCurve(base, Get(p, pr::waterUseByCount), c) *
                                                    EvalCurve(base, Get(p, pr::waterUseByTemperature), Get(p, pr::temperature)) *
                                                    season;
        // A use that overflows leaves the soil as dry (or wet) as a double
        // can say; a use that is no number at all leaves the level as it was.
        Put(p, pr::waterLevel, KeepFinite(water, Get(p, pr::waterLevel)));
        double fertilizer =
            Get(p, pr::fertilizerLevel) - EvalCurve(base, Get(p, pr::fertilizerUseByCount), c) * season;
        Put(p, pr::fertilizerLevel, KeepFinite(fertilizer, Get(p, pr::fertilizerLevel)));
    }

    // How well the soil suits the plant (an effect the curve cannot give
    // keeps the last one).
    Put(p, pr::waterEffect, KeepFinite(EvalCurve(base, Get(p, pr::waterEffectByLevel), Get(p, pr::waterLevel)),
                                       Get(p, pr::waterEffect)));
    Put(p, pr::fertilizerEffect,
        KeepFinite(EvalCurve(base, Get(p, pr::fertilizerEffectByLevel), Get(p, pr::fertilizerLevel)),
                   Get(p, pr::fertilizerEffect)));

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
