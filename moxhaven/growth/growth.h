// The growth simulation: growth steps (clock, calendar, soil), the growth,
// death and branching of every element, and the geometry of the tree.
// Everything takes the plant and the random generator explicitly.
#pragma once

#include <cstdint>

#include "../plant/plant_record.h"
#include "random.h"

// Called by GrowthStep after each step with the number of steps done so far
// and the total; for progress displays only (it must not touch the plant).
using GrowthProgressFn = void (*)(void* context, uint32_t done, uint32_t total);

// Runs n growth steps and then brings the geometry up to date (also when
// n is 0).  The plant must have passed ValidatePlant.
void GrowthStep(Plant& p, RandomState& r, uint32_t n, GrowthProgressFn progress = nullptr,
                void* progressContext = nullptr);

// One step of element `index` (1 <= index < elementCount).  Returns the index
// to grow next: index + 1, or index itself when the element died (its
// subtree has been removed and the next element took its place).
int32_t GrowElement(Plant& p, RandomState& r, int32_t index);

// Extents, base point and frame of element `index` from its growth state;
// its parent, orientRef and twistRef must be up to date.
void ComputeGeometry(Plant& p, int32_t index);

// Recomputes the whole tree when stepCount differs from the plant's
// lastGeometryStep, then records stepCount; otherwise does nothing.
void UpdateGeometry(Plant& p);

// The calendar day of a plant clock on a calendar without 29 February
// (0 = 1 January, 59 = 1 March, 364 = 31 December), in the computer's local
// time.  Returns false when the clock has no local calendar time (clocks
// before 1970); *day is then left alone.
bool PlantDayOfYear(int32_t clock, int32_t* day);

// The platform's local-time conversion (win/local_time_win.cpp,
// posix/local_time_posix.cpp): day of the year 0..365 and the calendar year.
// False when there is no result for t.
bool LocalYearDay(int64_t t, int32_t* yearDay, int32_t* year);
