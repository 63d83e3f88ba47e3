// The host's own display pair, gHost.display: the PlantImage and PlantMask
// of gHost.plantRect's size, guarded by the display lock (host.h).  Every
// operation here takes the lock itself (it is recursive), for as long as it
// uses or replaces the pair and gHost.plantRect, and no longer.
#pragma once

#include <windows.h>

#include "platform/win/display_bitmaps_win.h"

// Start-up: the first pair at gHost.plantRect's size, black; filled from the
// image cache when the plant's showOldImage flag is set.
void InitImage();

// ResizeImage and ShowDrawingPlacard are declared in host.h.

// Publishing a finished render: `fresh` (image drawn, mask derived) becomes
// the pair and `newRect` gHost.plantRect as one step with respect to
// painting, hit testing, stretching and the placard; the old pair is
// destroyed; the shared block's active rectangle and aspect follow when this
// plant's care dialog is open; the desktop repaints the union of the old and
// new rectangles.  `fresh` is emptied.  A plant moved since the render copied
// it (gHost.placementGeneration is no longer `placementGeneration`; -1: not
// looked at) makes the pair stale: it is destroyed and nothing changes.  The
// check is made under the display lock, which a move holds to set
// gHost.plantRect.
void PublishDisplayPair(DisplayPair& fresh, const RECT& newRect, LONG placementGeneration = -1);

// ZentraCodePaint: draws the plant into the desktop list view, clipped to the region
// the desktop left in the shared block.  Only while the desktop paints (the
// painting bit of the block's lock word is set): a ZentraCodePaint that
// arrives late would draw over the icons.
void PaintPlant();

// ZentraCodeHitTest: true when (x, y), in list view coordinates, is on the plant.
bool HitTestPlant(int32_t x, int32_t y);

// Image cache of the plant (the ".PIM" beside the plant file).
void SaveImageCache();
void LoadImageCache();

// Shutdown: destroys the pair.
void FreeDisplayBitmaps();
