// Software rasteriser for the plant image: the same pixels as the
// platform's Polygon (alternate fill, solid one-pixel pen in the fill
// colour), its two-point segments and SetPixel, into a 32-bit image.  Used
// where there is no desktop (tools, tests) and as the reference the GDI
// rendering is compared with.  The work of a primitive is bounded by the
// image: fills walk only the image's rows, pen lines start at their first
// pixel inside it, whatever the coordinates (any int32).
#pragma once

#include <cstdint>
#include <vector>

#include "core/render/render_plant.h"

// One polygon edge walked down the scan lines (the integer edge walk of
// the region scan conversion: the left pixel that is inside, the right
// pixel that is outside).
struct RasterEdge {
    int64_t yTop, yBottom;  // active on scan lines yTop .. yBottom - 1
    int64_t x, d, m, m1, incr1, incr2;
};

// A 32-bit image, rows top to bottom, each pixel 0x00RRGGBB (the layout of
// a 32-bit top-down device-independent bitmap).  Pure black is transparent.
struct SoftImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    // Scratch storage of the polygon fill, kept between polygons so that
    // drawing allocates nothing once it has grown.
    std::vector<RasterEdge> edges;
    std::vector<int32_t> crossings;
    std::vector<int32_t> order;   // edges by their first row
    std::vector<int32_t> active;  // edges of the current row
};

// Pixel value of a Windows colour value (red | green << 8 | blue << 16).
inline uint32_t PixelOfColour(uint32_t colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}
inline uint32_t ColourOfPixel(uint32_t pixel) {
    return (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16;
}

// A new black image; false when it cannot be allocated.
bool RasterBegin(SoftImage& img, int32_t width, int32_t height);
void RasterPolygon(SoftImage& img, const RenderPoint* points, int32_t count, uint32_t colour);
void RasterSegment(SoftImage& img, RenderPoint a, RenderPoint b, uint32_t colour);
void RasterPixel(SoftImage& img, RenderPoint p, uint32_t colour);
// One pen line from a to b, the end point excluded.
void RasterLine(SoftImage& img, RenderPoint a, RenderPoint b, uint32_t pixel);

// A drawing target that renders into `img`.
DrawTarget SoftwareTarget(SoftImage* img);

// The transparency of a software image: 1 where the pixel is pure black,
// 0 everywhere else (the rule of the monochrome mask).
void RebuildSoftMask(const SoftImage& img, std::vector<uint8_t>& mask);
