// The GDI drawing target of the plant renderer: a memory device context
// with a bitmap in the screen's format, polygons drawn with Polygon in the
// default (alternate) fill mode with a solid brush and a solid one-pixel
// pen of the same colour, segments as two-point polygons, pixels with
// SetPixel.  RenderPlantToPair renders a whole new display pair for the
// host to publish.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "core/render/render_plant.h"

struct GdiCanvas {
    HDC reference = nullptr;  // gives the screen's format; not owned
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ firstBitmap = nullptr, firstPen = nullptr, firstBrush = nullptr;
    int32_t width = 0, height = 0;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    uint32_t penColour = 0, brushColour = 0;
    std::vector<POINT> points;  // grows to the largest face, then stays
};

// A target drawing into `canvas` (whose `reference` is set); begin makes
// the w x h bitmap, filled black, background black.
DrawTarget GdiTarget(GdiCanvas* canvas);

// Deselects and deletes the canvas's pen and brush (the bitmap stays).
void ReleaseCanvasTools(GdiCanvas& canvas);

// Deletes everything the canvas made, bitmap included.
void DestroyGdiCanvas(GdiCanvas& canvas);
