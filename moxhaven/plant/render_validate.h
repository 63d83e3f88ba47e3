// Load-time checks of the renderer's records (appearances, shapes, faces,
// materials, colour ramps, mix grids): everything they reach must lie inside
// the plant record.
#pragma once

#include <string>

#include "plant_record.h"

// Checks the renderer records reached from the appearance at `offset` (a
// GrowthModel's `appearance` field).  Returns false with a reason when
// something points outside the record.
bool ValidateAppearance(const Plant& p, int32_t offset, std::string* reason);
