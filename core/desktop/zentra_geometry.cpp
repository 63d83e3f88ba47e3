/*
 * Turns a mouse position on a rectangle into a hit code, and a drag with that code into a new
 * rectangle. The code from HitTestEdges selects the cursor in CursorForHitCode and the kind of
 * drag in ComputeDragRect, which moves the rectangle itself or hands a resize to one of three
 * helpers. Nothing is kept between calls: a drag result depends on the starting rectangle and the
 * current pointer, so rounding does not build up while the mouse moves. The helpers work in
 * doubles and return to pixels through TruncToInt32Clamped.
 */
#include "core/desktop/zentra_geometry.h"

#include <cmath>

int32_t TruncToInt32Clamped(double v) {
    // NaN and out-of-range values have to be caught before the cast, which is undefined for them
    // in C++.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

ZentraBands ZentraBandsForDpi(uint32_t dpi) {
    if (dpi == 0 || dpi > 960) dpi = 96;
    ZentraBands b;
    // Adding 48, half of 96, before the division rounds to nearest: at 144 DPI the edge is (720 +
    // 48) / 96 = 8 and the corner 2928 / 96 = 30.
    b.edge = static_cast<int32_t>((ZentraEdgeBand * dpi + 48) / 96);
    b.corner = static_cast<int32_t>((ZentraCornerBand * dpi + 48) / 96);
    return b;
}

// Works in 64 bits so that adding a band to a coordinate near the 32-bit limits cannot overflow.
// The edge band must be narrower than the corner band; then a point in the border sets at least
// one flag. On a 200 x 100 rectangle at the origin with the default bands, (3, 50) gives 8, (3,
// 10) gives 8 + 1 = 9 and (10, 10) gives 16.
int HitTestEdges(const ZentraRect& r, int32_t x32, int32_t y32, const ZentraBands& bands) {
    const int64_t x = x32, y = y32;
    const int64_t l = r.left, t = r.top, rt = r.right, b = r.bottom;
    const int64_t corner = bands.corner, edge = bands.edge;
    int code = 0;
    if (x < l + corner) code += ZentraHitLeft;
    if (x > rt - corner) code += ZentraHitRight;
    if (y < t + corner) code += ZentraHitTop;
    if (y > b - corner) code += ZentraHitBottom;
    // Right and bottom are exclusive. The flags summed above also come out nonzero for points
    // outside, so this test has to precede their return.
    if (!(x >= l && x < rt && y >= t && y < b)) return ZentraHitNone;
    if (l + edge < x && x < rt - edge && t + edge < y && y < b - edge) {
        return ZentraHitInside;
    }
    return code;
}

int CursorForHitCode(int code) {
    switch (code) {
    case 0: return 32512;                 // arrow
    // Opposite edges share a cursor, and so do opposite corners: 3 is top + right, 12 is bottom +
    // left.
    case 1: case 4: return 32645;         // north-south
    case 2: case 8: return 32644;         // west-east
    case 3: case 12: return 32643;        // north-east to south-west
    case 6: case 9: return 32642;         // north-west to south-east
    case 16: return 32646;                // four-headed
    default: return 0;
    }
}

namespace {

// Top or bottom edge: the bottom (top) stays, the width follows the height
// about the horizontal centre CX.
ZentraRect DragHorizontalEdge(const ZentraRect& s, double a, bool top, int32_t y, const ZentraLimits& lim) {
    const double L = s.left, T = s.top, R = s.right, B = s.bottom;
    // The centre is cut to a whole pixel once, and both sides are then measured from it. The
    // aspect is a divisor below and must not be zero.
    const double cx = TruncToInt32Clamped(L + (R - L) / 2);
    const double fixed = top ? B : T;
    const double dir = top ? -1.0 : 1.0;  // from the fixed edge toward the free one
    double freeEdge = y;
    double left = TruncToInt32Clamped(cx - std::fabs(y - fixed) / (2 * a));
    double right = TruncToInt32Clamped(cx + std::fabs(y - fixed) / (2 * a));
    // Signed on purpose: a pointer dragged past the fixed edge gives a negative height, which
    // falls under a minimum of zero or more and puts the free edge back on its own side.
    auto height = [&] { return dir * (freeEdge - fixed); };
    auto setHeight = [&](double h) {
        freeEdge = fixed + dir * h;
        left = TruncToInt32Clamped(cx - h / (2 * a));
        right = TruncToInt32Clamped(cx + h / (2 * a));
    };
    auto setWidth = [&](double w) {
        freeEdge = TruncToInt32Clamped(fixed + dir * a * w);
        left = TruncToInt32Clamped(cx - w / 2);
        right = TruncToInt32Clamped(cx + w / 2);
    };
    // Each correction recomputes the other dimension, and the next test sees the result. With
    // aspect 2, a height of 100 gives a width of 50; a minWidth of 80 then makes it 80 x 160.
    // Maximums come last and win over a minimum that conflicts with them.
    if (height() < lim.minHeight) setHeight(lim.minHeight);
    if (right - left < lim.minWidth) setWidth(lim.minWidth);
    if (height() > lim.maxHeight) setHeight(lim.maxHeight);
    if (right - left > lim.maxWidth) setWidth(lim.maxWidth);
    ZentraRect r;
    r.left = TruncToInt32Clamped(left);
    r.right = TruncToInt32Clamped(right);
    r.top = top ? TruncToInt32Clamped(freeEdge) : s.top;
    r.bottom = top ? s.bottom : TruncToInt32Clamped(freeEdge);
    return r;
}

// Left or right edge: the other side stays, the height follows the width
// about the vertical centre CY.
ZentraRect DragVerticalEdge(const ZentraRect& s, double a, bool right, int32_t x, const ZentraLimits& lim) {
    const double L = s.left, T = s.top, R = s.right, B = s.bottom;
    const double cy = TruncToInt32Clamped(T + (B - T) / 2);
    const double fixed = right ? L : R;
    const double dir = right ? 1.0 : -1.0;
    // The minimum width is applied before the height is derived from it. Dragging the left edge of
    // a rectangle whose right side is 100 to x = 90 with minWidth 40 puts the edge at 60. That is
    // why no minimum width test follows among the limits below.
    double freeEdge = (dir * (x - fixed) < lim.minWidth) ? fixed + dir * lim.minWidth : static_cast<double>(x);
    double h0 = a * (dir * (freeEdge - fixed));
    double top = TruncToInt32Clamped(cy - h0 / 2);
    double bottom = TruncToInt32Clamped(cy + h0 / 2);
    auto setWidth = [&](double w) {
        freeEdge = fixed + dir * w;
        top = TruncToInt32Clamped(cy - a * w / 2);
        bottom = TruncToInt32Clamped(cy + a * w / 2);
    };
    auto setHeight = [&](double h) {
        top = TruncToInt32Clamped(cy - h / 2);
        bottom = TruncToInt32Clamped(cy + h / 2);
        freeEdge = TruncToInt32Clamped(fixed + dir * h / a);
    };
    if (bottom - top < lim.minHeight) setHeight(lim.minHeight);
    if (dir * (freeEdge - fixed) > lim.maxWidth) setWidth(lim.maxWidth);
    if (bottom - top > lim.maxHeight) setHeight(lim.maxHeight);
    ZentraRect r;
    r.top = TruncToInt32Clamped(top);
    r.bottom = TruncToInt32Clamped(bottom);
    r.left = right ? s.left : TruncToInt32Clamped(freeEdge);
    r.right = right ? TruncToInt32Clamped(freeEdge) : s.right;
    return r;
}

// A corner: the opposite corner stays.
ZentraRect DragCorner(const ZentraRect& s, double a, int code, int32_t x, int32_t y, const ZentraLimits& lim) {
    const bool rightSide = (code & ZentraHitRight) != 0;
    const bool topSide = (code & ZentraHitTop) != 0;
    const double fx = rightSide ? s.left : s.right;   // fixed corner
    const double fy = topSide ? s.bottom : s.top;
    const double sx = rightSide ? 1.0 : -1.0;          // toward the dragged corner
    const double sy = topSide ? -1.0 : 1.0;
    const double dy = sy * (y - fy);                   // the pointer's height from the fixed corner
    const double dx = sx * (x - fx);                   // and its width
    // Codes 3 and 12 take the larger candidate, 6 and 9 the smaller.
    const bool larger = (code == 3 || code == 12);
    // Compares the pointer's height with the height its width implies. With aspect 2 and a pointer
    // 150 across and 260 down from the fixed corner, a * dx is 300: code 6 takes the smaller,
    // giving 130 x 260, while the same distances under code 3 give 150 x 300.
    const bool yDecides = larger ? (dy > a * dx) : (dy < a * dx);
    double freeX = yDecides ? TruncToInt32Clamped(fx + sx * dy / a) : static_cast<double>(x);
    // Derived from freeX after its truncation, so the height matches the width in whole pixels.
    double freeY = TruncToInt32Clamped(fy + sy * a * (sx * (freeX - fx)));
    auto width = [&] { return sx * (freeX - fx); };
    auto height = [&] { return sy * (freeY - fy); };
    auto setWidth = [&](double w) {
        freeX = fx + sx * w;
        freeY = TruncToInt32Clamped(fy + sy * a * w);
    };
    auto setHeight = [&](double h) {
        freeY = fy + sy * h;
        freeX = TruncToInt32Clamped(fx + sx * h / a);
    };
    // A pointer beyond the fixed corner makes width or height negative, and the minimums bring the
    // corner back to its side. The order matters, since each step can change what the next one
    // tests.
    if (width() < lim.minWidth) setWidth(lim.minWidth);
    if (height() < lim.minHeight) setHeight(lim.minHeight);
    if (width() > lim.maxWidth) setWidth(lim.maxWidth);
    if (height() > lim.maxHeight) setHeight(lim.maxHeight);
    // Starting from a copy leaves the two sides at the fixed corner exactly as they were.
    ZentraRect r = s;
    if (rightSide) r.right = TruncToInt32Clamped(freeX); else r.left = TruncToInt32Clamped(freeX);
    if (topSide) r.top = TruncToInt32Clamped(freeY); else r.bottom = TruncToInt32Clamped(freeY);
    return r;
}

}  // namespace

ZentraRect ComputeDragRect(const ZentraRect& start, double aspect, int code, int32_t pressX, int32_t pressY,
                           int32_t x, int32_t y, const ZentraLimits& limits) {
    switch (code) {
    case ZentraHitInside: {
        // The press point counts for a move alone; a resize takes its free edge from the pointer
        // itself. Subtracting in doubles avoids 32-bit overflow, and a move applies neither aspect
        // nor limits.
        const double dx = static_cast<double>(x) - pressX;
        const double dy = static_cast<double>(y) - pressY;
        return ZentraRect{TruncToInt32Clamped(start.left + dx), TruncToInt32Clamped(start.top + dy), TruncToInt32Clamped(start.right + dx),
                          TruncToInt32Clamped(start.bottom + dy)};
    }
    case ZentraHitTop: return DragHorizontalEdge(start, aspect, true, y, limits);
    case ZentraHitBottom: return DragHorizontalEdge(start, aspect, false, y, limits);
    case ZentraHitRight: return DragVerticalEdge(start, aspect, true, x, limits);
    case ZentraHitLeft: return DragVerticalEdge(start, aspect, false, x, limits);
    case 3: case 6: case 9: case 12: return DragCorner(start, aspect, code, x, y, limits);
    // Besides 0, this takes sums with opposite edges, which HitTestEdges can give on a rectangle
    // narrower or lower than two corner bands.
    default: return start;
    }
}
