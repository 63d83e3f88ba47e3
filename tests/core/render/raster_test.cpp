// Software rasteriser: the pixel rules of the platform's Polygon with a
// one-pixel pen (end points of pen lines excluded, closed outline,
// alternate fill), two-point segments and pixels.
#include <doctest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/render/raster.h"

namespace {

std::string Picture(const SoftImage& img) {
    std::string s;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) s += img.pixels[static_cast<std::size_t>(y * img.width + x)] ? '#' : '.';
        s += '\n';
    }
    return s;
}

}  // namespace

TEST_CASE("a square polygon covers its outline inclusive") {
    SoftImage img;
    REQUIRE(RasterBegin(img, 6, 6));
    const RenderPoint sq[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    RasterPolygon(img, sq, 4, 0x123456);
    CHECK(Picture(img) ==
          "#####.\n"
          "#####.\n"
          "#####.\n"
          "#####.\n"
          "#####.\n"
          "......\n");
    CHECK(img.pixels[0] == PixelOfColour(0x123456));
    CHECK(img.pixels[0] == 0x563412u);
}

TEST_CASE("pen lines exclude their end point; a segment draws both directions") {
    SoftImage img;
    REQUIRE(RasterBegin(img, 8, 3));
    RasterLine(img, {0, 0}, {5, 0}, 1);
    RasterLine(img, {5, 2}, {0, 2}, 1);
    CHECK(Picture(img) ==
          "#####...\n"
          "........\n"
          ".#####..\n");
    SoftImage seg;
    REQUIRE(RasterBegin(seg, 8, 3));
    RasterSegment(seg, {0, 0}, {6, 2}, 0xFF);
    // Both end points are set: the line there and the line back.
    CHECK(seg.pixels[0] != 0);
    CHECK(seg.pixels[2 * 8 + 6] != 0);
    SoftImage dot;
    REQUIRE(RasterBegin(dot, 3, 3));
    RasterSegment(dot, {1, 1}, {1, 1}, 0xFF);  // zero length: nothing
    RenderPoint one{1, 1};
    RasterPolygon(dot, &one, 1, 0xFF);           // fewer than two points: nothing
    CHECK(Picture(dot) == "...\n...\n...\n");
    RasterPixel(dot, {2, 0}, 0xFF);
    RasterPixel(dot, {5, 5}, 0xFF);  // outside: ignored
    CHECK(Picture(dot) == "..#\n...\n...\n");
}

TEST_CASE("alternate fill leaves the centre of a pentagram empty") {
    SoftImage img;
    REQUIRE(RasterBegin(img, 41, 41));
    const RenderPoint star[5] = {{20, 0}, {32, 38}, {1, 14}, {39, 14}, {8, 38}};
    RasterPolygon(img, star, 5, 0xFFFFFF);
    CHECK(img.pixels[20 * 41 + 20] == 0);   // inside the inner pentagon: even crossings
    CHECK(img.pixels[10 * 41 + 20] != 0);   // a point of the star
    CHECK(img.pixels[0 * 41 + 20] != 0);
}

TEST_CASE("clipping keeps the pixels of the unclipped drawing") {
    SoftImage big, small;
    REQUIRE(RasterBegin(big, 40, 40));
    REQUIRE(RasterBegin(small, 20, 20));
    const RenderPoint tri[3] = {{-7, 3}, {33, 11}, {5, 38}};
    RasterPolygon(big, tri, 3, 0xABCDEF);
    RasterPolygon(small, tri, 3, 0xABCDEF);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            CHECK(small.pixels[static_cast<std::size_t>(y * 20 + x)] == big.pixels[static_cast<std::size_t>(y * 40 + x)]);
}

namespace {

// A small deterministic generator for the drawing tables below.
struct Lcg {
    uint32_t state;
    int32_t Next(int32_t lo, int32_t hi) {  // lo .. hi inclusive
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

}  // namespace

TEST_CASE("a clipped drawing is the window of the drawing that needs no clipping") {
    // Polygons and pen lines reaching past every side of a small image, in
    // all directions, drawn shifted into the small image and whole into a
    // canvas that holds them: the small image must be the canvas's window.
    constexpr int32_t kCanvas = 720, kShift = 360;
    struct Window {
        int32_t width, height;
    };
    const Window windows[] = {{37, 23}, {1, 1}, {2, 40}, {64, 3}};
    Lcg rng{12345};
    for (const Window w : windows) {
        for (int round = 0; round < 60; ++round) {
            CAPTURE(w.width);
            CAPTURE(round);
            // Few edges and many: a row looks at all of a few, at only its
            // own of many.
            const int32_t count = round % 4 < 2 ? rng.Next(2, 9) : rng.Next(10, 40);
            RenderPoint pts[40];
            // Around the window, mostly far outside it.
            const int32_t reach = round % 3 == 0 ? 20 : 340;
            for (int32_t k = 0; k < count; ++k)
                pts[k] = {rng.Next(-reach, w.width + reach), rng.Next(-reach, w.height + reach)};
            RenderPoint whole[40];
            for (int32_t k = 0; k < count; ++k) whole[k] = {pts[k].x + kShift, pts[k].y + kShift};
            SoftImage canvas, image;
            REQUIRE(RasterBegin(canvas, kCanvas, kCanvas));
            REQUIRE(RasterBegin(image, w.width, w.height));
            if (round % 2 == 0 || round % 4 == 3) {
                RasterPolygon(canvas, whole, count, 0x10203);
                RasterPolygon(image, pts, count, 0x10203);
            } else {
                for (int32_t k = 0; k + 1 < count; ++k) {
                    RasterLine(canvas, whole[k], whole[k + 1], 1u + static_cast<uint32_t>(k));
                    RasterLine(image, pts[k], pts[k + 1], 1u + static_cast<uint32_t>(k));
                }
            }
            int32_t differ = 0;
            for (int32_t y = 0; y < w.height; ++y)
                for (int32_t x = 0; x < w.width; ++x)
                    differ += image.pixels[static_cast<std::size_t>(y * w.width + x)] !=
                              canvas.pixels[static_cast<std::size_t>((y + kShift) * kCanvas + x + kShift)];
            CHECK(differ == 0);
        }
    }
}

TEST_CASE("primitives far larger than the image draw their visible part") {
    // Coordinates across the whole int32 range: a drawing that walked every
    // row or pixel of them would not finish.
    constexpr int32_t W = 48, H = 32;
    SUBCASE("a triangle around the image fills all of it") {
        SoftImage img;
        REQUIRE(RasterBegin(img, W, H));
        const RenderPoint tri[3] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN + 7}, {3, INT32_MAX}};
        RasterPolygon(img, tri, 3, 0xFFFFFF);
        int32_t set = 0;
        for (uint32_t px : img.pixels) set += px != 0;
        CHECK(set == W * H);
    }
    SUBCASE("a polygon of many points around the image fills all of it") {
        // 40 points on a circle of radius 2e9 around the image.
        RenderPoint ring[40];
        for (int32_t k = 0; k < 40; ++k) {
            const double angle = 2.0 * 3.14159265358979 * k / 40.0;
            ring[k] = {24 + static_cast<int32_t>(2e9 * std::cos(angle)), 16 + static_cast<int32_t>(2e9 * std::sin(angle))};
        }
        SoftImage img;
        REQUIRE(RasterBegin(img, W, H));
        RasterPolygon(img, ring, 40, 0xFFFFFF);
        int32_t set = 0;
        for (uint32_t px : img.pixels) set += px != 0;
        CHECK(set == W * H);
    }
    SUBCASE("a triangle whose long edge crosses the image fills the side it lies on") {
        SoftImage img;
        REQUIRE(RasterBegin(img, W, H));
        const RenderPoint a{-1500000000, -1500000007}, b{1500000003, 1500000000};
        const RenderPoint tri[3] = {a, b, {-1500000000, 1500000000}};
        RasterPolygon(img, tri, 3, 0xFFFFFF);
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        for (int32_t y = 0; y < H; ++y) {
            const double edgeX = a.x + (y - static_cast<double>(a.y)) * dx / dy;
            for (int32_t x = 0; x < W; ++x) {
                const bool set = img.pixels[static_cast<std::size_t>(y * W + x)] != 0;
                CAPTURE(x);
                CAPTURE(y);
                if (x < edgeX - 1.0) CHECK(set);
                if (x > edgeX + 1.0) CHECK_FALSE(set);
            }
        }
    }
    SUBCASE("pen lines from far outside keep to their true course") {
        struct Line {
            RenderPoint a, b;
        };
        const Line lines[] = {
            {{-2000000000, -1333333331}, {2000000001, 1333333340}},  // shallow, down the right
            {{2000000001, -1333333331}, {-2000000000, 1333333340}},  // shallow, down the left
            {{-1333333331, 2000000001}, {1333333340, -2000000000}},  // steep, up the right
            {{20, INT32_MIN}, {21, INT32_MAX}},                    // all but upright
            {{INT32_MAX, 16}, {INT32_MIN, 17}},                    // all but level
            {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}},      // the diagonal
        };
        for (const Line& l : lines) {
            CAPTURE(l.a.x);
            CAPTURE(l.b.y);
            SoftImage img;
            REQUIRE(RasterBegin(img, W, H));
            RasterLine(img, l.a, l.b, 0xFF);
            const double dx = static_cast<double>(l.b.x) - l.a.x, dy = static_cast<double>(l.b.y) - l.a.y;
            const bool xMajor = std::abs(dx) > std::abs(dy);
            int32_t set = 0;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    if (img.pixels[static_cast<std::size_t>(y * W + x)] == 0) continue;
                    ++set;
                    // Within half a pixel of the line, across its major axis.
                    const double off = xMajor ? y - (l.a.y + (x - static_cast<double>(l.a.x)) * dy / dx)
                                              : x - (l.a.x + (y - static_cast<double>(l.a.y)) * dx / dy);
                    CHECK(std::abs(off) <= 0.5 + 1e-3);
                }
            // One pixel per step along the major axis, where the course
            // stays inside the image.
            int32_t inside = 0;
            for (int32_t t = 0; t < (xMajor ? W : H); ++t) {
                const double c = xMajor ? l.a.y + (t - static_cast<double>(l.a.x)) * dy / dx
                                        : l.a.x + (t - static_cast<double>(l.a.y)) * dx / dy;
                inside += c >= 0.5 && c < (xMajor ? H : W) - 0.5;
            }
            CHECK(set >= inside);
            CHECK(set <= inside + 2);
        }
    }
}
