/*
 * Puts care values into a plant record, turns days into a step count, and runs growth in pieces so
 * that a caller can look at the plant in between. WatchRound uses them in that way: it works out
 * the steps, applies the care, then grows with a callback. Nothing is kept between calls; the
 * plant and the random state belong to the caller.
 */
#include "tools/plantsim/plantsim_core.h"

#include <charconv>
#include <cmath>
#include <cstdio>

bool ApplyCare(Plant& p, const CareSettings& care, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // An unset value passes, and both ends of the range are allowed.
    auto inRange = [](const std::optional<double>& v, double lo, double hi) {
        return !v || (std::isfinite(*v) && *v >= lo && *v <= hi);
    };
    // Every check comes before the first Put, because a later refusal could not take back a value
    // already written.
    if (!inRange(care.water, 0.0, 1.0)) return fail("--water must be between 0 and 1");
    if (!inRange(care.fertilizer, 0.0, 1.0)) return fail("--fertilizer must be between 0 and 1");
    if (!inRange(care.light, 0.0, 1.0)) return fail("--light must be between 0 and 1");
    if (!inRange(care.temperature, 0.0, 50.0)) return fail("--temperature must be between 0 and 50 (degrees Celsius)");
    uint32_t flags = Get(p, plant_rec::flags);
    if (care.autoCare && *care.autoCare && !(flags & plantflag::autoCareAllowed))
        return fail("this plant does not allow the automatic care system (--auto-care on)");

    if (care.water) Put(p, plant_rec::waterLevel, *care.water);
    if (care.fertilizer) Put(p, plant_rec::fertilizerLevel, *care.fertilizer);
    if (care.light) Put(p, plant_rec::lightLevel, *care.light);
    if (care.temperature) Put(p, plant_rec::temperature, *care.temperature);
    if (care.autoCare) {
        flags = *care.autoCare ? (flags | plantflag::autoCare) : (flags & ~plantflag::autoCare);
        Put(p, plant_rec::flags, flags);
    }
    return true;
}

bool StepsForDays(double days, int32_t stepPeriod, uint32_t* steps) {
    if (stepPeriod <= 0 || !std::isfinite(days) || days < 0) return false;
    // One day at a period of 3600 gives 86400 / 3600 = 24 steps.
    double n = std::floor(days * 86400.0 / static_cast<double>(stepPeriod));
    // Tested before the cast, since converting a double too large for uint32_t is undefined; an
    // infinite product is refused here too.
    if (!(n <= 4294967295.0)) return false;
    *steps = static_cast<uint32_t>(n);
    return true;
}

bool GrowInChunks(Plant& p, RandomState& r, uint32_t total, uint32_t every, ChunkFn after, void* context,
                  GrowthProgressFn progress, void* progressContext) {
    if (every == 0 || every > total) every = total;
    // The geometry refresh at the end of each chunk computes what the next
    // step's first birth (or the final refresh) would compute anyway, so
    // chunking changes no byte of the result.
    struct Offset {
        GrowthProgressFn fn;
        void* ctx;
        uint32_t before, total;
    } off{progress, progressContext, 0, total};
    GrowthProgressFn relay = nullptr;
    if (progress) {
        relay = [](void* c, uint32_t done, uint32_t) {
            auto* o = static_cast<Offset*>(c);
            o->fn(o->ctx, o->before + done, o->total);
        };
    }
    uint32_t done = 0;
    do {
        // A total of 10 with every 4 runs 4, 4 and 2. A total of 0 still passes once with no steps
        // and calls `after`.
        uint32_t chunk = total - done < every ? total - done : every;
        // GrowthStep counts from 0 in each chunk, so the relay adds this to report progress over
        // the whole run.
        off.before = done;
        GrowthStep(p, r, chunk, relay, &off);
        done += chunk;
        if (after && !after(context, p, done)) return false;
    } while (done < total);
    return true;
}

std::string FormatNumber(double v) {
    char buf[64];
    // to_chars writes no terminating zero; res.ptr marks the end of the text.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}
