/*
 * Draws filled polygons, lines and single pixels into a 32-bit image in memory, clipping
 * everything to its bounds. RasterBegin has to size and zero the image first; SoftwareTarget then
 * wraps the same functions as callbacks whose context is the image. A polygon is filled by
 * scanline and its outline drawn over the fill, and a segment is treated as a two-point polygon.
 * The edge and crossing buffers live in the image, so polygons drawn into one image share them and
 * must not run concurrently.
 */
#include "raster.h"

#include <cstdlib>
#include <new>

namespace {

inline void Plot(SoftImage& img, int64_t x, int64_t y, uint32_t pixel) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    img.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)] =
        pixel;
}

// Pixels x0 .. x1 - 1 of row y.
inline void Span(SoftImage& img, int64_t y, int64_t x0, int64_t x1, uint32_t pixel) {
    // Clipping comes before the loop, so a far off-screen range costs nothing, and an empty or
    // reversed range writes no pixel.
    if (y < 0 || y >= img.height) return;
    if (x0 < 0) x0 = 0;
    if (x1 > img.width) x1 = img.width;
    uint32_t* row = img.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width);
    for (int64_t x = x0; x < x1; ++x) row[x] = pixel;
}

// Prepares an integer walk that reaches x2 after dy steps without fractions; dy must be positive.
// With dx = 5 and dy = 2, m = 2, m1 = 3, d = 2, incr1 = -2 and incr2 = 2, so StepEdge moves x by
// 3, then by 2.
void InitEdge(RasterEdge& e, int64_t dy, int64_t x1, int64_t x2) {
    e.x = x1;
    const int64_t dx = x2 - x1;
    e.m = dx / dy;  // truncating division, as in C
    if (dx < 0) {
        e.m1 = e.m - 1;
        e.incr1 = -2 * dx + 2 * dy * e.m1;
        e.incr2 = -2 * dx + 2 * dy * e.m;
        e.d = 2 * e.m * dy - 2 * dx - 2 * dy;
    } else {
        e.m1 = e.m + 1;
        e.incr1 = 2 * dx - 2 * dy * e.m1;
        e.incr2 = 2 * dx - 2 * dy * e.m;
        e.d = -2 * e.m * dy + 2 * dx;
    }
}

inline void StepEdge(RasterEdge& e) {
    // The sign of m1 tells the direction: at least 1 when dx >= 0, at most -1 otherwise. The two
    // directions treat d == 0 differently, matching the different starting d in InitEdge.
    if (e.m1 > 0) {
        if (e.d > 0) {
            e.x += e.m1;
            e.d += e.incr1;
        } else {
            e.x += e.m;
            e.d += e.incr2;
        }
    } else {
        if (e.d >= 0) {
            e.x += e.m1;
            e.d += e.incr1;
        } else {
            e.x += e.m;
            e.d += e.incr2;
        }
    }
}

void FillAlternate(SoftImage& img, const RenderPoint* pts, int32_t count, uint32_t pixel) {
    const std::size_t n = static_cast<std::size_t>(count);
    // The buffers only grow, so they may hold stale edges from a larger polygon; ne, not the
    // vector size, limits the loops below.
    if (img.edges.size() < n) img.edges.resize(n);
    if (img.crossings.size() < n) img.crossings.resize(n);
    RasterEdge* edges = img.edges.data();
    std::size_t ne = 0;
    int64_t yMin = INT64_MAX, yMax = INT64_MIN;
    // Starting from the last point makes the first edge the one that closes the polygon.
    const RenderPoint* prev = &pts[n - 1];
    for (std::size_t i = 0; i < n; prev = &pts[i], ++i) {
        const RenderPoint* cur = &pts[i];
        const RenderPoint* top = prev->y > cur->y ? cur : prev;
        const RenderPoint* bottom = prev->y > cur->y ? prev : cur;
        if (top->y == bottom->y) continue;  // horizontal edges take no part
        RasterEdge& e = edges[ne++];
        e.yTop = top->y;
        e.yBottom = bottom->y;
        InitEdge(e, static_cast<int64_t>(bottom->y) - top->y, top->x, bottom->x);
        if (e.yTop < yMin) yMin = e.yTop;
        if (e.yBottom > yMax) yMax = e.yBottom;
    }
    if (ne == 0) return;
    // Only the bottom is clamped. Rows above the image must still be walked, because each edge's x
    // is reached by stepping from its top.
    if (yMax > img.height) yMax = img.height;
    int32_t* xs = img.crossings.data();
    for (int64_t y = yMin; y < yMax; ++y) {
        std::size_t nx = 0;
        for (std::size_t k = 0; k < ne; ++k) {
            RasterEdge& e = edges[k];
            // The bottom row is excluded so that a vertex joining two edges counts once: with
            // edges over rows 0 to 4 and 4 to 9, row 4 belongs to the second alone.
            if (y < e.yTop || y >= e.yBottom) continue;
            // insertion into ascending order
            const int32_t x = static_cast<int32_t>(e.x);
            std::size_t j = nx++;
            while (j > 0 && xs[j - 1] > x) {
                xs[j] = xs[j - 1];
                --j;
            }
            xs[j] = x;
            if (y + 1 < e.yBottom) StepEdge(e);
        }
        if (y >= 0)
            for (std::size_t k = 0; k + 1 < nx; k += 2) Span(img, y, xs[k], xs[k + 1], pixel);
    }
}

// Expects both deltas to be nonzero, since RasterLine handles horizontal and vertical lines
// itself. Exact diagonals fall into the y-major octants 2, 3, 6 and 7.
int OctantNumber(int64_t dx, int64_t dy) {
    if (dy > 0) {
        if (dx > 0) return dx > dy ? 1 : 2;
        return -dx > dy ? 4 : 3;
    }
    if (dx < 0) return -dx > -dy ? 5 : 6;
    return dx > -dy ? 8 : 7;
}

}  // namespace

// Draws from a up to but not including b, so joined lines do not plot the shared point twice.
void RasterLine(SoftImage& img, RenderPoint a, RenderPoint b, uint32_t pixel) {
    if (a.y == b.y) {
        int64_t l = a.x, r = b.x;
        if (l > r) {
            // Turns a leftward run into a half-open range that keeps a and drops b: from 7 to 3 it
            // becomes 4 up to 8, pixels 4 to 7.
            const int64_t t = l + 1;
            l = r + 1;
            r = t;
        }
        Span(img, a.y, l, r, pixel);
        return;
    }
    if (a.x == b.x) {
        int64_t t0 = a.y, t1 = b.y;
        if (t0 > t1) {
            const int64_t t = t0 + 1;
            t0 = t1 + 1;
            t1 = t;
        }
        if (a.x < 0 || a.x >= img.width) return;
        if (t0 < 0) t0 = 0;
        if (t1 > img.height) t1 = img.height;
        for (int64_t y = t0; y < t1; ++y) Plot(img, a.x, y, pixel);
        return;
    }
    const int64_t dx = static_cast<int64_t>(b.x) - a.x, dy = static_cast<int64_t>(b.y) - a.y;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    const int octant = OctantNumber(dx, dy);
    // Decides ties where err is 0. Of two opposite octants exactly one has the bias, so a line
    // picks the same pixels between its ends either way: (0,0) to (4,2) and back both pass (1,0),
    // (2,1) and (3,1).
    const int64_t bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
    const int64_t xinc = dx > 0 ? 1 : -1, yinc = dy > 0 ? 1 : -1;
    int64_t x = a.x, y = a.y;
    if (adx > ady) {
        int64_t err = 2 * ady - adx;
        const int64_t add1 = 2 * ady - 2 * adx, add2 = 2 * ady;
        for (int64_t len = adx; len > 0; --len) {
            Plot(img, x, y, pixel);
            if (err + bias > 0) {
                y += yinc;
                err += add1;
            } else {
                err += add2;
            }
            x += xinc;
        }
    } else {
        int64_t err = 2 * adx - ady;
        const int64_t add1 = 2 * adx - 2 * ady, add2 = 2 * adx;
        for (int64_t len = ady; len > 0; --len) {
            Plot(img, x, y, pixel);
            if (err + bias > 0) {
                x += xinc;
                err += add1;
            } else {
                err += add2;
            }
            y += yinc;
        }
    }
}

bool RasterBegin(SoftImage& img, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    try {
        img.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    } catch (const std::bad_alloc&) {
        // With zero dimensions Plot and Span reject everything, so drawing after a failed begin
        // touches no memory.
        img.width = img.height = 0;
        img.pixels.clear();
        return false;
    }
    img.width = width;
    img.height = height;
    return true;
}

void RasterPolygon(SoftImage& img, const RenderPoint* points, int32_t count, uint32_t colour) {
    if (count < 2) return;
    const uint32_t pixel = PixelOfColour(colour);
    // The interior first, then the closed outline over it.
    FillAlternate(img, points, count, pixel);
    // Each line omits its end point, which the next one starts with; the closing line then
    // supplies the last point.
    for (int32_t i = 0; i + 1 < count; ++i) RasterLine(img, points[i], points[i + 1], pixel);
    RasterLine(img, points[count - 1], points[0], pixel);
}

// As a two-point polygon the line is drawn there and back, which covers both end pixels. The fill
// adds nothing, because its two crossings coincide on every row.
void RasterSegment(SoftImage& img, RenderPoint a, RenderPoint b, uint32_t colour) {
    const RenderPoint pts[2] = {a, b};
    RasterPolygon(img, pts, 2, colour);
}

void RasterPixel(SoftImage& img, RenderPoint p, uint32_t colour) {
    Plot(img, p.x, p.y, PixelOfColour(colour));
}

namespace {
bool SoftBegin(void* c, int32_t w, int32_t h) { return RasterBegin(*static_cast<SoftImage*>(c), w, h); }
void SoftPolygon(void* c, const RenderPoint* pts, int32_t n, uint32_t colour) {
    RasterPolygon(*static_cast<SoftImage*>(c), pts, n, colour);
}
void SoftSegment(void* c, RenderPoint a, RenderPoint b, uint32_t colour) {
    RasterSegment(*static_cast<SoftImage*>(c), a, b, colour);
}
void SoftPixel(void* c, RenderPoint p, uint32_t colour) { RasterPixel(*static_cast<SoftImage*>(c), p, colour); }
}  // namespace

// The target keeps only the pointer, so the image has to outlive it.
DrawTarget SoftwareTarget(SoftImage* img) {
    DrawTarget t{};
    t.context = img;
    t.begin = SoftBegin;
    t.polygon = SoftPolygon;
    t.segment = SoftSegment;
    t.pixel = SoftPixel;
    t.face = nullptr;
    return t;
}

void RebuildSoftMask(const SoftImage& img, std::vector<uint8_t>& mask) {
    mask.resize(img.pixels.size());
    // The top byte is ignored. A pixel drawn with its low 24 bits zero is marked 1, just like one
    // untouched since RasterBegin.
    for (std::size_t i = 0; i < img.pixels.size(); ++i) mask[i] = (img.pixels[i] & 0xFFFFFF) == 0 ? 1 : 0;
}
