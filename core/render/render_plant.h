// The plant renderer's platform-free part: measures the plant, fits
// plantScale to the size limits, places the image by the anchor, sorts
// elements and faces by depth, lights and colours every face and drives a
// narrow drawing interface.  Publishing the finished image is the caller's.
#pragma once

#include <cstdint>

#include "core/plant/pixel_rect.h"
#include "core/plant/plant_record.h"

struct RenderPoint {
    int32_t x, y;
};

using RenderRect = PixelRect;

// The drawing interface.  Every render calls begin once (a new image of
// width x height, all black) and then the primitives in painter's order.
// Colours are Windows colour values (red | green << 8 | blue << 16).
struct DrawTarget {
    void* context;
    // False when the image cannot be made; the render then stops.
    bool (*begin)(void* context, int32_t width, int32_t height);
    // A filled polygon (alternate fill) outlined by a one-pixel pen, both in
    // `colour`; count < 2 draws nothing.
    void (*polygon)(void* context, const RenderPoint* points, int32_t count, uint32_t colour);
    // A segment drawn as a polygon of the two points.
    void (*segment)(void* context, RenderPoint a, RenderPoint b, uint32_t colour);
    void (*pixel)(void* context, RenderPoint p, uint32_t colour);
    // Optional (may be null): told about each face before it is drawn, with
    // its n screen points, one edge flag per vertex reference, and the
    // fill and edge colours.
    void (*face)(void* context, const RenderPoint* points, const uint8_t* flags, int32_t count, uint32_t fill,
                 uint32_t edge);
};

// Values of the host that a render reads.
struct RenderParams {
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    double pixelsPerUnit = 0.0;  // unitHeight * screenHeight
    // Polled once per element in both passes; a true result abandons the
    // render.  Null: never.
    bool (*stopRequested)(void* context) = nullptr;
    void* stopContext = nullptr;
};

enum RenderResult : int32_t {
    kRenderDone = 0,      // the target holds the new image; *rect is set
    kRenderStopped = 1,   // abandoned by the stop request
    kRenderNothing = 2,   // no element has a vertex to draw; nothing changed
    kRenderNoImage = 3,   // the image cannot be made (no usable size, or begin failed)
    kRenderNoMemory = 4,  // the work arrays could not be allocated
};

// Renders the plant into `target`.  plantScale is clamped to the size
// limits as soon as the extent pass has finished (kept even when the render
// is abandoned later).  On kRenderDone `rect` is the new image rectangle in
// screen pixels.  On any other result the target's image is to be thrown
// away by the caller; the previous picture stays wherever the caller keeps
// it.
int32_t RenderPlant(Plant& p, const RenderParams& params, const DrawTarget& target, RenderRect* rect);

// Largest image side and area a render makes; larger sizes (from size
// limits far beyond the screen) give kRenderNoImage.
constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{1} << 26;
