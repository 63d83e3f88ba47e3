// Load-time checks of the renderer's records (appearances, shapes, faces,
// materials, colour ramps, mix grids): everything they reach must lie in
// the species area of the plant record.
#pragma once

#include <string>
#include <unordered_set>

#include "core/plant/plant_file.h"

// The records one plant's checks have found good so far, shared by all its
// appearances: a curve, shape, material or ramp named many times is read
// once, so the check stays linear in the size of the file.
struct RenderChecks {
    CheckedCurves curves;
    std::unordered_set<uint32_t> shapes, materials, ramps;
};

// Checks the renderer records reached from the appearance at `offset` (a
// GrowthModel's `appearance` field).  Returns false with a reason when
// something points outside the species area.  `done` (may be null) carries
// what earlier calls for the same plant found good.
bool ValidateAppearance(const Plant& p, int32_t offset, std::string* reason, RenderChecks* done = nullptr);
