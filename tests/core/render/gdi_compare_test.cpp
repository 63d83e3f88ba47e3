// The GDI drawing and the software rasteriser, pixel by pixel: random
// polygons, segments and pixels, then whole plants (generated ones and the
// bundled species in <build>/species when they have been built).  Every
// difference is counted and reported.
#include <doctest.h>

#include <windows.h>

#include <cstdio>
#include <ios>
#include <string>
#include <vector>

#include "core/plant/plant_file.h"
#include "platform/win/gdi_canvas_win.h"
#include "core/render/raster.h"
#include "platform/win/render_pair_win.h"
#include "core/render/render_plant.h"
#include "tests/core/render/render_fixture.h"

namespace {

// Every call goes to both the GDI canvas and the software image.
struct Both {
    // ReadCanvas reads the pixels back from this canvas, and Compare sets them against the
    // software image's own array.
    GdiCanvas gdi;
    SoftImage soft;
};

DrawTarget BothTarget(Both& b) {
    DrawTarget t{};
    // Only the address is stored, and the lambdas capture nothing, so the Both must stay alive and
    // in place as long as the target is used.
    t.context = &b;
    t.begin = [](void* c, int32_t w, int32_t h) {
        auto* b = static_cast<Both*>(c);
        DrawTarget g = GdiTarget(&b->gdi);
        // The software image is started only if GDI succeeded, and a failure of either one is
        // reported to the caller.
        return g.begin(g.context, w, h) && RasterBegin(b->soft, w, h);
    };
    t.polygon = [](void* c, const RenderPoint* p, int32_t n, uint32_t col) {
        auto* b = static_cast<Both*>(c);
        DrawTarget g = GdiTarget(&b->gdi);
        g.polygon(g.context, p, n, col);
        RasterPolygon(b->soft, p, n, col);
    };
    t.segment = [](void* c, RenderPoint a, RenderPoint e, uint32_t col) {
        auto* b = static_cast<Both*>(c);
        DrawTarget g = GdiTarget(&b->gdi);
        g.segment(g.context, a, e, col);
        RasterSegment(b->soft, a, e, col);
    };
    t.pixel = [](void* c, RenderPoint p, uint32_t col) {
        auto* b = static_cast<Both*>(c);
        DrawTarget g = GdiTarget(&b->gdi);
        g.pixel(g.context, p, col);
        RasterPixel(b->soft, p, col);
    };
    return t;
}

// The canvas bitmap as 32-bit top-down pixels 0x00RRGGBB.
std::vector<uint32_t> ReadCanvas(GdiCanvas& c) {
    // At 32 bits a pixel the rows need no padding, so width times height values hold the whole
    // bitmap.
    std::vector<uint32_t> px(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = c.width;
    // The negative height asks for the top row first, which makes index y * width + x match the
    // software image.
    bi.bmiHeader.biHeight = -c.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // GDI may still hold batched drawing calls; they have to reach the bitmap before its pixels
    // are read.
    GdiFlush();
    // GetDIBits requires that the bitmap is not selected into a device context, so the original
    // one is put in its place for the call and the canvas bitmap is selected again afterwards.
    SelectObject(c.dc, c.firstBitmap);
    const int lines = GetDIBits(c.dc, c.bitmap, 0, static_cast<UINT>(c.height), px.data(), &bi, DIB_RGB_COLORS);
    SelectObject(c.dc, c.bitmap);
    REQUIRE(lines == c.height);
    // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared to keep it out of
    // the comparison.
    for (uint32_t& p : px) p &= 0xFFFFFF;
    return px;
}

struct Diff {
    // Counts all differing pixels but keeps the place and colours of the first one only, in row
    // order.
    int count = 0;
    int firstX = -1, firstY = -1;
    uint32_t gdi = 0, soft = 0;
};

Diff Compare(Both& b) {
    const std::vector<uint32_t> g = ReadCanvas(b.gdi);
    Diff d;
    // The loop below indexes both arrays with one counter, so unequal sizes have to end the test
    // here.
    REQUIRE(g.size() == b.soft.pixels.size());
    std::size_t drawn = 0;
    for (uint32_t px : g) drawn += px != 0;
    CHECK(drawn > 0);  // the comparison means something only when GDI drew
    for (std::size_t i = 0; i < g.size(); ++i)
        if (g[i] != (b.soft.pixels[i] & 0xFFFFFF)) {
            if (d.count++ == 0) {
                // Turns the flat index back into a position: with a width of 100, index 250 is x =
                // 50, y = 2.
                d.firstX = static_cast<int>(i % static_cast<std::size_t>(b.soft.width));
                d.firstY = static_cast<int>(i / static_cast<std::size_t>(b.soft.width));
                d.gdi = g[i];
                d.soft = b.soft.pixels[i];
            }
        }
    return d;
}

struct Screen {
    // The destructor gives the screen context back even when a REQUIRE leaves the test early.
    // Declare a Screen before the canvas that refers to it, so that it is destroyed last.
    HDC dc = GetDC(nullptr);
    ~Screen() { ReleaseDC(nullptr, dc); }
};

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06x", static_cast<unsigned>(v));
    return b;
}

uint32_t NextRand(uint32_t& s) {
    s = s * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a short period, so they are dropped; the
    // result has 24 bits.
    return s >> 8;
}

int32_t RenderBoth(Plant& p, Both& b, int32_t w, int32_t h) {
    RenderParams r;
    r.screenWidth = w;
    r.screenHeight = h;
    r.pixelsPerUnit = Get(p, plant_rec::unitHeight) * static_cast<double>(h);
    RenderRect rect{};
    // A single RenderPlant call feeds both sides, so they receive identical primitives and a
    // difference can only come from the drawing itself.
    return RenderPlant(p, r, BothTarget(b), &rect);
}

void ReportOne(const std::string& name, Plant& p) {
    Screen screen;
    Both b;
    b.gdi.reference = screen.dc;
    const int32_t result = RenderBoth(p, b, 1024, 768);
    // A plant that draws nothing is reported but does not fail the test. The canvas still has to
    // be destroyed by hand on this path.
    if (result != kRenderDone) {
        MESSAGE(name << ": nothing drawn (result " << result << ")");
        DestroyGdiCanvas(b.gdi);
        return;
    }
    ReleaseCanvasTools(b.gdi);
    const Diff d = Compare(b);
    MESSAGE(name << ": " << b.soft.width << " x " << b.soft.height << " pixels, " << d.count << " differ");
    if (d.count != 0)
        MESSAGE("first at (" << d.firstX << ", " << d.firstY << "): gdi " << Hex(d.gdi) << " soft " << Hex(d.soft));
    CHECK(d.count == 0);
    DestroyGdiCanvas(b.gdi);
}

// As loaded, then as large as the size limits allow (long edges, big fills).
void ReportPlant(const std::string& name, Plant& p) {
    ReportOne(name, p);
    // This changes the caller's plant, so the order matters: the size as loaded must be drawn
    // first.
    Put(p, plant_rec::plantScale, 1e6);
    ReportOne(name + " at its largest", p);
}

}  // namespace

TEST_CASE("random polygons, segments and pixels: GDI and software agree") {
    Screen screen;
    // A fixed seed makes each round repeatable, so the round number in a message is enough to find
    // a failing case again.
    uint32_t s = 2024;
    int total = 0;
    for (int round = 0; round < 30; ++round) {
        Both b;
        b.gdi.reference = screen.dc;
        const int32_t w = 40 + static_cast<int32_t>(NextRand(s) % 200), h = 30 + static_cast<int32_t>(NextRand(s) % 160);
        DrawTarget t = BothTarget(b);
        REQUIRE(t.begin(t.context, w, h));
        for (int k = 0; k < 300; ++k) {
            // Setting bits in every byte keeps each channel at 10 or more, so a drawn pixel can be
            // told from the black background.
            const uint32_t colour = 0x0A0A0A | (NextRand(s) & 0xFFFFFF);
            // Every fifth round: faces of many points, reaching far past
            // every side (the rasteriser then walks only the image's rows
            // and starts its lines at their first pixel inside).
            const bool wide = round % 5 == 4;
            // The count starts at 1, so polygons of one or two points occur too. The upper limit
            // of 30 must not exceed the size of pts.
            const int n = 1 + static_cast<int>(NextRand(s) % (wide ? 30 : 9));
            RenderPoint pts[30];
            // The wide test comes first, so round 9 uses 8 * w although it is also divisible by 3.
            const int32_t span = wide ? 8 * w : round % 3 == 0 ? 12 : w;  // small faces and large ones
            const int32_t ox = static_cast<int32_t>(NextRand(s) % static_cast<uint32_t>(w + 20)) - 10;
            const int32_t oy = static_cast<int32_t>(NextRand(s) % static_cast<uint32_t>(h + 20)) - 10;
            for (int i = 0; i < n; ++i) {
                // The remainder is 0 to 2 * span, so each point lies within span of the origin on
                // either side; with a span of 12 that is ox - 12 to ox + 12.
                pts[i].x = ox + static_cast<int32_t>(NextRand(s) % static_cast<uint32_t>(2 * span + 1)) - span;
                pts[i].y = oy + static_cast<int32_t>(NextRand(s) % static_cast<uint32_t>(2 * span + 1)) - span;
            }
            switch (NextRand(s) % 4) {
                // With a single point both ends are the same, which tests the segment of zero
                // length.
                case 0: t.segment(t.context, pts[0], pts[n > 1 ? 1 : 0], colour); break;
                case 1: t.pixel(t.context, pts[0], colour); break;
                default: t.polygon(t.context, pts, n, colour); break;
            }
        }
        ReleaseCanvasTools(b.gdi);
        const Diff d = Compare(b);
        if (d.count != 0)
            MESSAGE("round " << round << ": " << d.count << " differ, first at (" << d.firstX << ", " << d.firstY
                             << ") gdi " << Hex(d.gdi) << " soft " << Hex(d.soft));
        // Differences are summed and checked once at the end, so one bad round does not hide the
        // reports of the others.
        total += d.count;
        DestroyGdiCanvas(b.gdi);
    }
    MESSAGE("random primitives: " << total << " pixels differ");
    CHECK(total == 0);
}

TEST_CASE("generated plants: GDI and software agree") {
    for (int32_t n : {1, 40, 400, 3000}) {
        Plant p = MakeGeneratedPlant(n, static_cast<uint32_t>(n) * 7u + 1u);
        ReportPlant("generated plant of " + std::to_string(n) + " elements", p);
    }
}

TEST_CASE("bundled species (when built): GDI and software agree") {
    char exe[MAX_PATH];
    const DWORD len = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    REQUIRE(len > 0);
    std::string bin(exe, len);
    // Cutting at the last separator removes the program name, and the second cut removes the
    // directory it is in.
    bin = bin.substr(0, bin.find_last_of("\\/"));        // <build>\bin
    const std::string build = bin.substr(0, bin.find_last_of("\\/"));
    // The Windows build copies the plant files beside the programs; a native
    // build keeps them in <build>\species.
    int found = 0;
    for (const std::string& dir : {bin + "\\", build + "\\species\\"}) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "*.plt").c_str(), &fd);
        // A directory that is absent or has no matching file is skipped; there is no search handle
        // to close in that case.
        if (h == INVALID_HANDLE_VALUE) continue;
        do {
            Plant p;
            std::string why;
            const std::string path = dir + fd.cFileName;
            if (LoadPlantFromPath(path, p, &why) != kLoadOk) {
                MESSAGE(path << ": cannot load: " << why);
                // In a do-while loop continue jumps to the condition, so the search still moves on
                // to the next file.
                continue;
            }
            ++found;
            ReportPlant(fd.cFileName, p);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    if (found == 0) MESSAGE("no bundled species beside the program or in " << build << "\\species");
}

TEST_CASE("RenderPlantToPair: a new pair with its mask, the rectangle, nothing on failure") {
    Screen screen;
    for (bool compatibility : {false, true}) {
        CAPTURE(compatibility);
        Plant p = MakeGeneratedPlant(60, 5);
        RenderParams r;
        r.screenWidth = 1024;
        r.screenHeight = 768;
        r.pixelsPerUnit = Get(p, plant_rec::unitHeight) * 768.0;
        DisplayPair pair;
        RenderRect rect{};
        REQUIRE(RenderPlantToPair(p, r, screen.dc, compatibility, pair, rect) == kRenderDone);
        // The right and bottom edges are exclusive, so the plain differences must equal the bitmap
        // size.
        CHECK(pair.width == rect.right - rect.left);
        CHECK(pair.height == rect.bottom - rect.top);
        // The mask is white exactly where the image is black.
        int mismatches = 0, opaque = 0;
        for (int y = 0; y < pair.height; y += 3)
            for (int x = 0; x < pair.width; x += 3) {
                // Black can stand for "not drawn" because face colours are kept at 10 or more in
                // each channel. Every third row and column is sampled.
                const bool black = (GetPixel(pair.imageDC, x, y) & 0xFFFFFF) == 0;
                const COLORREF m = GetPixel(pair.maskDC, x, y) & 0xFFFFFF;
                opaque += !black;
                mismatches += black ? m != 0xFFFFFF : m != 0;
            }
        // Without this an entirely black image with an all-white mask would pass.
        CHECK(opaque > 0);
        CHECK(mismatches == 0);
        DestroyDisplayPair(pair);
    }
    // A stop request: nothing is handed out.
    Plant p = MakeGeneratedPlant(10, 5);
    RenderParams r;
    r.screenWidth = 1024;
    r.screenHeight = 768;
    r.pixelsPerUnit = 76.8;
    r.stopRequested = [](void*) { return true; };
    DisplayPair pair;
    // The rectangle starts with recognisable values, so a write to its left edge on the failing
    // path would show.
    RenderRect rect{1, 2, 3, 4};
    CHECK(RenderPlantToPair(p, r, screen.dc, false, pair, rect) == kRenderStopped);
    CHECK(pair.imageDC == nullptr);
    CHECK(pair.maskDC == nullptr);
    CHECK(rect.left == 1);
}
