// Render time per frame: RenderPlant into the software image (the whole
// render: passes, colours, rasterising), the rasteriser alone replaying
// the frame's draw list, and cairo (antialiasing off, even-odd fill, a
// one-pixel stroke for the outline, segments and pixels) drawing the same
// list into an image of the same size, in the same run.
//
//   bench_render [plant.plt ...]     (generated plants of 2000 and 20000
//                                     elements are always included; each
//                                     plant also at the largest scale its
//                                     size limits allow)
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/plant/plant_file.h"
#include "core/render/raster.h"
#include "core/render/render_plant.h"
#include "tests/core/render/render_fixture.h"

namespace {

struct Op {
    int kind;  // 0 polygon, 1 segment, 2 pixel
    uint32_t colour;
    std::vector<RenderPoint> pts;
};

struct Recorder {
    SoftImage img;
    std::vector<Op> ops;
};

DrawTarget RecordingTarget(Recorder& r) {
    DrawTarget t{};
    t.context = &r;
    t.begin = [](void* c, int32_t w, int32_t h) { return RasterBegin(static_cast<Recorder*>(c)->img, w, h); };
    t.polygon = [](void* c, const RenderPoint* p, int32_t n, uint32_t col) {
        static_cast<Recorder*>(c)->ops.push_back(Op{0, col, {p, p + n}});
    };
    t.segment = [](void* c, RenderPoint a, RenderPoint b, uint32_t col) {
        static_cast<Recorder*>(c)->ops.push_back(Op{1, col, {a, b}});
    };
    t.pixel = [](void* c, RenderPoint p, uint32_t col) { static_cast<Recorder*>(c)->ops.push_back(Op{2, col, {p}}); };
    return t;
}

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

RenderParams Params(const Plant& p) {
    RenderParams r;
    r.screenWidth = 1024;
    r.screenHeight = 768;
    r.pixelsPerUnit = Get(p, plant_rec::unitHeight) * 768.0;
    return r;
}

// Repeats `f` until at least `seconds` have passed; seconds per call.
template <class F>
double TimePerCall(F f, double seconds = 0.6) {
    f();  // warm up
    int n = 0;
    const double t0 = Now();
    double t;
    do {
        f();
        ++n;
        t = Now();
    } while (t - t0 < seconds);
    return (t - t0) / n;
}

void CairoDraw(cairo_t* cr, const std::vector<Op>& ops) {
    for (const Op& o : ops) {
        cairo_set_source_rgb(cr, (o.colour & 0xFF) / 255.0, (o.colour >> 8 & 0xFF) / 255.0,
                             (o.colour >> 16 & 0xFF) / 255.0);
        if (o.kind == 2) {
            cairo_rectangle(cr, o.pts[0].x, o.pts[0].y, 1, 1);
            cairo_fill(cr);
            continue;
        }
        // Pixel centres at +0.5 so that a one-pixel stroke covers whole pixels.
        cairo_move_to(cr, o.pts[0].x + 0.5, o.pts[0].y + 0.5);
        for (std::size_t k = 1; k < o.pts.size(); ++k) cairo_line_to(cr, o.pts[k].x + 0.5, o.pts[k].y + 0.5);
        if (o.kind == 0) {
            cairo_close_path(cr);
            cairo_fill_preserve(cr);
        }
        cairo_stroke(cr);
    }
}

void Bench(const std::string& name, Plant& plant) {
    Recorder rec;
    RenderRect rect{};
    if (RenderPlant(plant, Params(plant), RecordingTarget(rec), &rect) != kRenderDone) {
        std::printf("%-28s nothing to draw\n", name.c_str());
        return;
    }
    const int32_t w = rec.img.width, h = rec.img.height;
    std::size_t faces = 0;
    for (const Op& o : rec.ops) faces += o.kind == 0;

    SoftImage img;
    const double full = TimePerCall([&] {
        RenderPlant(plant, Params(plant), SoftwareTarget(&img), &rect);
    });
    const double rasterOnly = TimePerCall([&] {
        RasterBegin(img, w, h);
        for (const Op& o : rec.ops) {
            if (o.kind == 0)
                RasterPolygon(img, o.pts.data(), static_cast<int32_t>(o.pts.size()), o.colour);
            else if (o.kind == 1)
                RasterSegment(img, o.pts[0], o.pts[1], o.colour);
            else
                RasterPixel(img, o.pts[0], o.colour);
        }
    });
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_line_width(cr, 1.0);
    const double cairoTime = TimePerCall([&] {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        CairoDraw(cr, rec.ops);
        cairo_surface_flush(surface);
    });
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    std::printf("%-28s %7d %8zu %5dx%-5d %9.3f %9.3f %9.3f %7.2f %7.2f\n", name.c_str(),
                static_cast<int>(ElementCount(plant)), faces, static_cast<int>(w), static_cast<int>(h), full * 1e3,
                rasterOnly * 1e3, cairoTime * 1e3, cairoTime / full, cairoTime / rasterOnly);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("%-28s %7s %8s %11s %9s %9s %9s %7s %7s\n", "plant", "elems", "faces", "image", "render ms",
                "raster ms", "cairo ms", "c/rend", "c/rast");
    for (int i = 1; i < argc; ++i) {
        Plant p;
        std::string why;
        if (LoadPlantFromPath(argv[i], p, &why) != kLoadOk) {
            std::printf("%-28s cannot load: %s\n", argv[i], why.c_str());
            continue;
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        Bench(name, p);
        Put(p, plant_rec::plantScale, 1e6);  // as large as the size limits allow
        Bench(name + " largest", p);
    }
    for (int32_t n : {2000, 20000}) {
        Plant p = MakeGeneratedPlant(n, 99);
        Bench("generated " + std::to_string(n), p);
        Put(p, plant_rec::plantScale, 1e6);
        Bench("generated " + std::to_string(n) + " largest", p);
    }
    return 0;
}
