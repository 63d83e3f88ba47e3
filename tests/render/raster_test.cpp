// Software rasteriser: the pixel rules of the platform's Polygon with a
// one-pixel pen (end points of pen lines excluded, closed outline,
// alternate fill), two-point segments and pixels.
#include <doctest/doctest.h>

#include <string>

#include "render/raster.h"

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
