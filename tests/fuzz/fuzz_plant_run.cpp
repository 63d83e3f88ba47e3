// The host's own sequence on arbitrary bytes: load, render (the picture
// of the plant as loaded), grow a few steps, render, grow, render.  Whatever the loader accepts must grow and render
// without reading or writing outside a buffer, and the numbers it leaves
// in the plant must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "core/plant/plant_file.h"
#include "core/render/raster.h"
#include "core/render/render_plant.h"

namespace {

// A small screen keeps the images small; larger ones are refused by begin
// (the render then reports kRenderNoImage, which is a valid outcome).
constexpr int32_t kScreenWidth = 320, kScreenHeight = 240;
constexpr int64_t kMaxFuzzPixels = 1 << 20;

struct Canvas {
    SoftImage image;
    DrawTarget soft;
};

bool Begin(void* context, int32_t width, int32_t height) {
    Canvas& c = *static_cast<Canvas*>(context);
    if (static_cast<int64_t>(width) * height > kMaxFuzzPixels) return false;
    return c.soft.begin(c.soft.context, width, height);
}
void Polygon(void* context, const RenderPoint* points, int32_t count, uint32_t colour) {
    Canvas& c = *static_cast<Canvas*>(context);
    c.soft.polygon(c.soft.context, points, count, colour);
}
void Segment(void* context, RenderPoint a, RenderPoint b, uint32_t colour) {
    Canvas& c = *static_cast<Canvas*>(context);
    c.soft.segment(c.soft.context, a, b, colour);
}
void Pixel(void* context, RenderPoint p, uint32_t colour) {
    Canvas& c = *static_cast<Canvas*>(context);
    c.soft.pixel(c.soft.context, p, colour);
}

void Render(Plant& p) {
    Canvas canvas;
    canvas.soft = SoftwareTarget(&canvas.image);
    const DrawTarget target{&canvas, &Begin, &Polygon, &Segment, &Pixel, nullptr};
    RenderParams params;
    params.screenWidth = kScreenWidth;
    params.screenHeight = kScreenHeight;
    params.pixelsPerUnit = Get(p, plant_rec::unitHeight) * kScreenHeight;
    RenderRect rect{};
    (void)RenderPlant(p, params, target, &rect);
    // The render writes plantScale back: it must stay a usable number.
    if (!std::isfinite(Get(p, plant_rec::plantScale))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Plant p;
    std::string reason;
    if (LoadPlantBytes(std::span<const uint8_t>(data, size), p, &reason) != kLoadOk) {
        if (reason.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    RandomState r;
    SeedRandom(r, static_cast<uint32_t>(size));
    Render(p);
    GrowthStep(p, r, 3);
    Render(p);
    GrowthStep(p, r, 2);
    Render(p);
    // A grown plant is still one the loader accepts: growth keeps every
    // number finite and makes nothing the loader refuses.
    Plant again;
    std::string why;
    if (LoadPlantBytes(SerializePlant(p), again, &why) != kLoadOk) {
        std::fprintf(stderr, "grown plant refused: %s\n", why.c_str());
        __builtin_trap();
    }
    return 0;
}
