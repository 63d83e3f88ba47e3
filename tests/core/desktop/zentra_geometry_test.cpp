// The mouse arithmetic on a plant: hit-test codes, cursors and the rubber
// band of moves and proportional resizes with their limits.
#include "core/desktop/zentra_geometry.h"

#include <doctest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>

namespace {

const ZentraLimits Free = {0, 100000, 0, 100000};

bool Same(const ZentraRect& a, const ZentraRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_CASE("hit-test codes: a 5-pixel band inside the border, corners within 20 pixels") {
    const ZentraRect r = {100, 100, 300, 400};
    struct Case { int x, y, code; } cases[] = {
        {103, 110, 9},    // 3 inside the left edge, 10 below the top: top-left corner
        {103, 130, 8},    // 30 below the top: left edge
        {106, 106, 16},   // 6 inside every edge: move
        {200, 250, 16},
        {200, 102, 1}, {298, 250, 2}, {200, 398, 4},
        {297, 103, 3}, {297, 390, 6}, {110, 397, 12},
        {100, 100, 9},    // left and top inclusive
        {300, 250, 0},    // right and bottom exclusive
        {200, 400, 0},
        {99, 250, 0}, {50, 50, 0},
        {105, 250, 8},    // exactly 5 inside is still the band
    };
    for (const Case& c : cases) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        CHECK(HitTestEdges(r, c.x, c.y) == c.code);
    }
    // Narrow rectangles give sums such as 10 (left and right) or 15.
    CHECK(HitTestEdges(ZentraRect{100, 100, 108, 400}, 102, 250) == 10);
    CHECK(HitTestEdges(ZentraRect{100, 100, 130, 400}, 112, 102) == 11);
    // Extreme rectangles do not overflow.
    CHECK(HitTestEdges(ZentraRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 0) == 16);
    CHECK(HitTestEdges(ZentraRect{INT32_MAX - 1, 0, INT32_MAX, 10}, INT32_MAX - 1, 5) == 15);
    CHECK(HitTestEdges(ZentraRect{INT32_MAX - 1, 0, INT32_MAX, 10}, INT32_MAX, 5) == 0);
}

TEST_CASE("the bands grow with the monitor's DPI") {
    struct Dpi { uint32_t dpi; int edge, corner; } dpis[] = {
        {96, 5, 20}, {120, 6, 25}, {144, 8, 30}, {192, 10, 40}, {288, 15, 60},
        {0, 5, 20},       // unreadable: as at 96
        {100000, 5, 20},  // absurd: as at 96
    };
    for (const Dpi& d : dpis) {
        CAPTURE(d.dpi);
        const ZentraBands b = ZentraBandsForDpi(d.dpi);
        CHECK(b.edge == d.edge);
        CHECK(b.corner == d.corner);
    }
    // At 144 DPI (edge 8, corner 30) on (100, 100, 300, 400): points that are
    // inside or plain edges at 96 DPI become edges or corners.
    const ZentraRect r = {100, 100, 300, 400};
    const ZentraBands big = ZentraBandsForDpi(144);
    struct Case { int x, y, at96, at144; } cases[] = {
        {106, 200, 16, 8},    // 6 inside the left edge: inside at 96, the left band at 144
        {108, 200, 16, 8},    // exactly 8 inside is still the band at 144
        {109, 200, 16, 16},
        {103, 125, 8, 9},     // 25 below the top: an edge at 96, the corner at 144
        {295, 375, 2, 6},     // 25 above the bottom: the right edge at 96, the corner at 144
        {294, 250, 16, 2},
        {200, 393, 16, 4},
    };
    for (const Case& c : cases) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        CHECK(HitTestEdges(r, c.x, c.y) == c.at96);
        CHECK(HitTestEdges(r, c.x, c.y, big) == c.at144);
    }
}

TEST_CASE("cursor of each hit-test code") {
    CHECK(CursorForHitCode(0) == 32512);
    CHECK(CursorForHitCode(1) == 32645);
    CHECK(CursorForHitCode(4) == 32645);
    CHECK(CursorForHitCode(2) == 32644);
    CHECK(CursorForHitCode(8) == 32644);
    CHECK(CursorForHitCode(3) == 32643);
    CHECK(CursorForHitCode(12) == 32643);
    CHECK(CursorForHitCode(6) == 32642);
    CHECK(CursorForHitCode(9) == 32642);
    CHECK(CursorForHitCode(16) == 32646);
    for (int other : {5, 7, 10, 11, 13, 14, 15, 17, -1}) CHECK(CursorForHitCode(other) == 0);
}

TEST_CASE("rubber band: move, edges and corners with aspect 2") {
    const ZentraRect r = {100, 100, 200, 300};
    struct Case { std::string what; int code, x, y; ZentraRect want; } cases[] = {
        // Move: shifted by the pointer's travel, may leave the screen.
        {"move", 16, 150 - 400, 200 - 500, {-300, -400, -200, -200}},
        // Corners: 6 and 9 take the smaller candidate, 3 and 12 the larger.
        {"bottom-right, y decides", 6, 250, 350, {100, 100, 225, 350}},
        {"top-right, x decides", 3, 250, 50, {100, 0, 250, 300}},
        {"top-right, y decides", 3, 210, -100, {100, -100, 300, 300}},
        {"bottom-right, x decides", 6, 150, 500, {100, 100, 150, 200}},
        {"top-left, y decides", 9, 0, 200, {150, 200, 200, 300}},
        {"bottom-left, y decides", 12, 90, 500, {0, 100, 200, 500}},
        // Edges keep the centre line of the other dimension.
        {"top edge", 1, 0, 0, {75, 0, 225, 300}},
        {"bottom edge", 4, 0, 340, {90, 100, 210, 340}},
        {"right edge", 2, 250, 0, {100, 50, 250, 350}},
        {"left edge", 8, 80, 0, {80, 80, 200, 320}},
        // Sums that are no edge or corner leave the rectangle.
        {"top and bottom", 5, 500, 500, {100, 100, 200, 300}},
        {"left and right", 10, 500, 500, {100, 100, 200, 300}},
        {"none", 0, 500, 500, {100, 100, 200, 300}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        const ZentraRect got = ComputeDragRect(r, 2.0, c.code, 150, 200, c.x, c.y, Free);
        CHECK(got.left == c.want.left);
        CHECK(got.top == c.want.top);
        CHECK(got.right == c.want.right);
        CHECK(got.bottom == c.want.bottom);
    }
}

TEST_CASE("rubber band: the size limits in their order") {
    const ZentraRect r = {100, 100, 200, 300};   // aspect 2
    SUBCASE("top edge dragged below the bottom gives the smallest height") {
        const ZentraLimits lim = {10, 1000, 40, 1000};
        const ZentraRect got = ComputeDragRect(r, 2.0, 1, 150, 100, 150, 360, lim);
        CHECK(Same(got, ZentraRect{140, 260, 160, 300}));
    }
    SUBCASE("top edge: the smallest width wins over the smallest height when it is larger") {
        const ZentraLimits lim = {60, 1000, 40, 1000};
        // Height 40 gives width 20 < 60: the width limit sets top = B - a * 60.
        const ZentraRect got = ComputeDragRect(r, 2.0, 1, 150, 100, 150, 290, lim);
        CHECK(Same(got, ZentraRect{120, 180, 180, 300}));
    }
    SUBCASE("top edge: largest height, then largest width") {
        const ZentraLimits lim = {0, 1000, 0, 300};
        CHECK(Same(ComputeDragRect(r, 2.0, 1, 150, 100, 150, -400, lim), ZentraRect{75, 0, 225, 300}));
        const ZentraLimits narrow = {0, 120, 0, 300};
        CHECK(Same(ComputeDragRect(r, 2.0, 1, 150, 100, 150, -400, narrow), ZentraRect{90, 60, 210, 300}));
    }
    SUBCASE("bottom edge limits") {
        const ZentraLimits lim = {0, 1000, 50, 240};
        CHECK(Same(ComputeDragRect(r, 2.0, 4, 150, 300, 150, 110, lim), ZentraRect{137, 100, 162, 150}));
        CHECK(Same(ComputeDragRect(r, 2.0, 4, 150, 300, 150, 900, lim), ZentraRect{90, 100, 210, 340}));
    }
    SUBCASE("right edge: smallest width in the first placement, then heights") {
        const ZentraLimits lim = {50, 1000, 0, 1000};
        CHECK(Same(ComputeDragRect(r, 2.0, 2, 200, 200, 20, 200, lim), ZentraRect{100, 150, 150, 250}));
        const ZentraLimits tall = {50, 1000, 160, 1000};
        CHECK(Same(ComputeDragRect(r, 2.0, 2, 200, 200, 20, 200, tall), ZentraRect{100, 120, 180, 280}));
        const ZentraLimits wide = {0, 120, 0, 1000};
        CHECK(Same(ComputeDragRect(r, 2.0, 2, 200, 200, 400, 200, wide), ZentraRect{100, 80, 220, 320}));
        const ZentraLimits low = {0, 1000, 0, 220};
        CHECK(Same(ComputeDragRect(r, 2.0, 2, 200, 200, 400, 200, low), ZentraRect{100, 90, 210, 310}));
    }
    SUBCASE("left edge limits") {
        const ZentraLimits lim = {50, 1000, 0, 1000};
        CHECK(Same(ComputeDragRect(r, 2.0, 8, 100, 200, 190, 200, lim), ZentraRect{150, 150, 200, 250}));
        const ZentraLimits low = {0, 1000, 0, 220};
        CHECK(Same(ComputeDragRect(r, 2.0, 8, 100, 200, -100, 200, low), ZentraRect{90, 90, 200, 310}));
    }
    SUBCASE("corners: width, height, largest width, largest height") {
        const ZentraLimits minw = {80, 1000, 0, 1000};
        CHECK(Same(ComputeDragRect(r, 2.0, 6, 200, 300, 110, 110, minw), ZentraRect{100, 100, 180, 260}));
        const ZentraLimits minh = {0, 1000, 180, 1000};
        CHECK(Same(ComputeDragRect(r, 2.0, 6, 200, 300, 110, 110, minh), ZentraRect{100, 100, 190, 280}));
        const ZentraLimits maxw = {0, 120, 0, 1000};
        CHECK(Same(ComputeDragRect(r, 2.0, 3, 200, 100, 900, -900, maxw), ZentraRect{100, 60, 220, 300}));
        const ZentraLimits maxh = {0, 1000, 0, 220};
        CHECK(Same(ComputeDragRect(r, 2.0, 12, 100, 300, -900, 900, maxh), ZentraRect{90, 100, 200, 320}));
        CHECK(Same(ComputeDragRect(r, 2.0, 9, 100, 100, -900, -900, maxh), ZentraRect{90, 80, 200, 300}));
    }
}

TEST_CASE("rubber band with an aspect that no real plant has stays defined") {
    const ZentraRect r = {100, 100, 200, 300};
    for (double a : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        for (int code : {1, 2, 3, 4, 6, 8, 9, 12}) {
            const ZentraRect got = ComputeDragRect(r, a, code, 150, 200, 170, 260, ZentraLimits{20, 500, 20, 500});
            (void)got;  // no trap, no undefined conversion
        }
    }
    CHECK(TruncToInt32Clamped(1e300) == INT32_MAX);
    CHECK(TruncToInt32Clamped(-1e300) == INT32_MIN);
    CHECK(TruncToInt32Clamped(std::nan("")) == 0);
    CHECK(TruncToInt32Clamped(-2.9) == -2);
    CHECK(TruncToInt32Clamped(2.9) == 2);
}
