// Load-time checks of the renderer's records (appearances, shapes, faces,
// materials, colour ramps, mix grids): everything they reach must lie in
// the species area of the plant record.
#pragma once

#include <string>

#include "plant_file.h"

// Checks the renderer records reached from the appearance at `offset` (a
// GrowthModel's `appearance` field).  Returns false with a reason when
// something points outside the species area.  `curves` (may be null)
// remembers the curves already checked.
bool ValidateAppearance(const Plant& p, int32_t offset, std::string* reason, CheckedCurves* curves = nullptr);
