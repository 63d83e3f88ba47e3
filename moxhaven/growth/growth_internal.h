// Inside the growth step: curve values that stay the same for the whole of
// one step, kept per growth model so that each is evaluated once a step.
#pragma once

#include <cstdint>
#include <vector>

#include "../plant/plant_record.h"
#include "random.h"

// For one growth model, at the current step's dayOfYear, stepCount,
// lightLevel and temperature.
struct StepCurveValues {
    int32_t model;
    double ageFactor;            // ageFactor(stepCount)
    double trendByDay;           // trendByDay(dayOfYear)
    double birthByDay;           // birthByDay(dayOfYear)
    double dayLightTemperature;  // growthByDay(day) x growthByLight(light) x growthByTemperature(temperature)
};

// Valid for one step: GrowthStep clears it before growing the elements.
struct StepCurveCache {
    std::vector<StepCurveValues> models;
};

// GrowElement with the step's cache.
int32_t GrowElementInStep(Plant& p, RandomState& r, int32_t index, StepCurveCache& cache);
