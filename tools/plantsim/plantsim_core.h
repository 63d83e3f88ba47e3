// The parts of plantsim that tests use directly: care settings, the age
// text (AgeText, growth/plant_age.h), and growing in chunks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/growth/growth.h"
#include "core/growth/plant_age.h"
#include "core/plant/plant_record.h"

// Care values as the care dialog sets them, each optional.
struct CareSettings {
    std::optional<double> water;        // 0..1
    std::optional<double> fertilizer;   // 0..1
    std::optional<double> light;        // 0..1
    std::optional<double> temperature;  // 0..50 degrees Celsius
    std::optional<bool> autoCare;
};

// Checks the ranges and writes the values into the record.  False (and
// `error` set) when a value is out of range or the automatic care system
// is switched on for a plant that does not allow it; the plant is then
// unchanged.
bool ApplyCare(Plant& p, const CareSettings& care, std::string* error);

// Steps in `days` days at the plant's step period (truncated); false when
// the period is not positive, days is negative or not finite, or the count
// does not fit 32 bits.
bool StepsForDays(double days, int32_t stepPeriod, uint32_t* steps);

// Called after each chunk with the steps done so far; return false to stop.
using ChunkFn = bool (*)(void* context, const Plant& p, uint32_t done);

// Grows `total` steps as GrowthStep(every) repeated (the last chunk may be
// shorter).  The result is byte for byte that of one GrowthStep(total).
// `every` 0 means one chunk.  Returns false when the callback stopped it.
bool GrowInChunks(Plant& p, RandomState& r, uint32_t total, uint32_t every, ChunkFn after, void* context,
                  GrowthProgressFn progress = nullptr, void* progressContext = nullptr);

// Number text for scripts: the shortest form that reads back to the same
// double.
std::string FormatNumber(double v);
