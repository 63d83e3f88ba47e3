// Sample plants for the long growth tests and the benchmark: built from
// code with random placements, twist, droop, trends and deaths.
#pragma once

#include <cstdint>

#include "tools/plantbuild/plant_builder.h"

// A plant that starts as a root and a trunk and grows branches and leaves
// which live a while and die with their subtrees.  autoCare keeps the soil
// ideal unless `withCare` is false (then water and fertilizer are used).
void MakeWildPlant(PlantBuilder& b, bool withCare = true);

// The wild species with `count` elements laid out at once (a random tree
// of branches and leaves below the trunk, all counters right), for
// measuring plants of a given size.  Its elements never start a trend and
// births are rare (about one per step or two), so the size stays near
// `count` over a run of some hundred steps.
void MakeSizedPlant(PlantBuilder& b, int count, uint32_t layoutSeed);
