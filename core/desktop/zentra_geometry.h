// Platform-free arithmetic of the mouse on a plant: the hit test against the
// active plant's rectangle, the cursor of each hit-test code, and the rubber
// band of a move or a proportional resize.
#pragma once

#include <cstdint>

#include "core/plant/pixel_rect.h"

using ZentraRect = PixelRect;

struct ZentraLimits {
    int32_t minWidth, maxWidth, minHeight, maxHeight;
};

// Hit-test codes: a sum of edge flags, or the inside.
constexpr int ZentraHitNone = 0;
constexpr int ZentraHitTop = 1;
constexpr int ZentraHitRight = 2;
constexpr int ZentraHitBottom = 4;
constexpr int ZentraHitLeft = 8;
constexpr int ZentraHitInside = 16;

constexpr int ZentraCornerBand = 20;  // pixels from a corner that add the neighbouring edge (at 96 DPI)
constexpr int ZentraEdgeBand = 5;     // width of the sizing band inside the border (at 96 DPI)

// The two bands in pixels of a monitor.  They are sizes for a hand on a
// mouse, so they grow with the monitor's DPI as everything else there does.
struct ZentraBands {
    int32_t edge = ZentraEdgeBand;
    int32_t corner = ZentraCornerBand;
};

// The bands at `dpi` dots per inch, rounded to the nearest pixel.  A DPI
// that cannot be right (0 when it could not be read, or beyond 10 times
// 96) counts as 96.
ZentraBands ZentraBandsForDpi(uint32_t dpi);

// Double to pixel, truncated toward zero; NaN gives 0, values beyond the
// 32-bit range are clamped.
int32_t TruncToInt32Clamped(double v);

// The hit-test code of (x, y) against `rect` (the list view's own test for
// icons comes first and is not part of this).
int HitTestEdges(const ZentraRect& rect, int32_t x, int32_t y, const ZentraBands& bands = ZentraBands{});

// The system cursor id for a hit-test code; 0 when the cursor stays as it is.
int CursorForHitCode(int code);

// The rubber band for the pointer at (x, y) during a drag that started at
// (pressX, pressY) with hit-test `code` on `start`, keeping height = aspect *
// width and the size limits.
ZentraRect ComputeDragRect(const ZentraRect& start, double aspect, int code, int32_t pressX, int32_t pressY,
                           int32_t x, int32_t y, const ZentraLimits& limits);
