// Rendering the plant into a new display pair (image and mask) for the host
// to publish: the host's own pair, its rectangle and the desktop update
// are left to the caller.
#pragma once

#include <windows.h>

#include "platform/win/display_bitmaps_win.h"
#include "core/render/render_plant.h"

// Renders into a new pair compatible with `reference` (the PlantWindow's
// device context, which the caller gets and releases) and derives its mask
// (a screen-format mask when `compatibility` is set).  On kRenderDone `out`
// owns the new pair and `rect` is its rectangle; on any other result
// nothing is left allocated and `out` is untouched (plantScale may still
// have been clamped, see RenderPlant).
int32_t RenderPlantToPair(Plant& p, const RenderParams& params, HDC reference, bool compatibility,
                          DisplayPair& out, RenderRect& rect);
