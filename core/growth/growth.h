// The growth simulation: growth steps (clock, calendar, soil), the growth,
// death and branching of every element, and the geometry of the tree.
// Everything takes the plant and the random generator explicitly.
#pragma once

#include <cstdint>

#include "core/plant/plant_record.h"
#include "core/platform.h"
#include "core/growth/random.h"

// Bounds on the work of one growth step, far above what any species needs
// (a bundled plant holds at most a few thousand elements): a damaged or
// hostile file must not keep the worker inside one step, holding the plant,
// for more than a moment, nor run it out of memory.
//  - The tree holds at most kMaxElements elements: a birth beyond makes no
//    child, as when the array cannot grow.
//  - At most kMaxBirthsPerStep children are born in one step (newborns grow
//    in the step of their birth, so a chain could otherwise go on and on).
//  - Deaths move the elements behind them down; once the deaths of a step
//    have moved kMaxRemovalBytes, the elements not yet grown wait for the
//    next step.
constexpr int32_t kMaxElements = 100000;
constexpr int32_t kMaxBirthsPerStep = 20000;
constexpr uint64_t kMaxRemovalBytes = 2ull << 30;

// Called by GrowthStep after each step with the number of steps done so far
// and the total; for progress displays only (it must not touch the plant).
// Between the steps of a batch the elements' geometry may lag behind; it is
// complete when GrowthStep returns.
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

// The automatic care system: soil, light and warmth as the species likes
// them (water, fertilizer, temperature and light set to their ideals).
// Applied at every growth step while it is on, and when it is switched on.
void ApplyAutomaticCare(Plant& p);

// A copy of `species` grown for `steps` growth steps under automatic care,
// its random generator seeded with `seed`: the age a species is shown at
// (its icon, its picture in the plant manager).  The same species, steps
// and seed give the same plant.  The species must have passed ValidatePlant.
Plant GrowSpeciesCopy(const Plant& species, uint32_t steps, uint32_t seed);

// The calendar day of a plant clock on a calendar without 29 February
// (0 = 1 January, 59 = 1 March, 364 = 31 December), in the computer's local
// time.  Returns false when the clock has no local calendar time (clocks
// before 1970); *day is then left alone.
bool PlantDayOfYear(int32_t clock, int32_t* day);

