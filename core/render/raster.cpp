#include "core/render/raster.h"

#include <algorithm>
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
    if (y < 0 || y >= img.height) return;
    if (x0 < 0) x0 = 0;
    if (x1 > img.width) x1 = img.width;
    uint32_t* row = img.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width);
    for (int64_t x = x0; x < x1; ++x) row[x] = pixel;
}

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

// The state the edge walk reaches after k steps (0 <= k < dy), without
// walking them: the walk leaves x at x1 + ceil(dx * k / dy), and its error
// term at d0 + 2 (dx k - dy X) (dx >= 0) or d0 - 2 (dx k - dy X) (dx < 0),
// X the distance walked.  Products are formed so that nothing overflows:
// |dx|, dy and k stay below 2^32, and dx k - dy X lies in (-dy, 0], so it
// is exact in wrapping unsigned arithmetic.
void AdvanceEdge(RasterEdge& e, int64_t dy, int64_t dx, int64_t k) {
    const int64_t r = dx - e.m * dy;  // 0 <= r < dy for dx >= 0, -dy < r <= 0 otherwise
    const uint64_t uk = static_cast<uint64_t>(k), udy = static_cast<uint64_t>(dy);
    const int64_t c = r >= 0 ? static_cast<int64_t>((static_cast<uint64_t>(r) * uk + udy - 1) / udy)
                             : -static_cast<int64_t>(static_cast<uint64_t>(-r) * uk / udy);
    const int64_t walked = e.m * k + c;
    const uint64_t t = static_cast<uint64_t>(dx) * uk - udy * static_cast<uint64_t>(walked);
    e.x += walked;
    e.d = static_cast<int64_t>(dx < 0 ? static_cast<uint64_t>(e.d) - 2 * t : static_cast<uint64_t>(e.d) + 2 * t);
}

inline void StepEdge(RasterEdge& e) {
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

// Insertion of x into the ascending crossings xs[0 .. nx - 1].
inline void Insert(int32_t* xs, std::size_t& nx, int32_t x) {
    std::size_t j = nx++;
    while (j > 0 && xs[j - 1] > x) {
        xs[j] = xs[j - 1];
        --j;
    }
    xs[j] = x;
}

// Up to this many edges a row looks at every edge; above it only at the
// edges of the row, kept in a list ordered by their first row.
constexpr std::size_t kFewEdges = 12;

// The alternate fill, walked over the image's rows only: an edge that
// starts above row 0 is started at row 0 in its walked state, an edge
// outside the rows is left out, and a face of many edges keeps only the
// edges of the current row, so that a face far larger than the image costs
// what its rows inside the image cost.  Spans are cut to
// the image's columns.
void FillAlternate(SoftImage& img, const RenderPoint* pts, int32_t count, uint32_t pixel) {
    const std::size_t n = static_cast<std::size_t>(count);
    if (img.edges.size() < n) img.edges.resize(n);
    if (img.crossings.size() < n) img.crossings.resize(n);
    if (img.order.size() < n) img.order.resize(n);
    if (img.active.size() < n) img.active.resize(n);
    RasterEdge* edges = img.edges.data();
    std::size_t ne = 0;
    const int64_t height = img.height;
    int64_t yMin = INT64_MAX, yMax = INT64_MIN;
    const RenderPoint* prev = &pts[n - 1];
    for (std::size_t i = 0; i < n; prev = &pts[i], ++i) {
        const RenderPoint* cur = &pts[i];
        const RenderPoint* top = prev->y > cur->y ? cur : prev;
        const RenderPoint* bottom = prev->y > cur->y ? prev : cur;
        if (top->y == bottom->y) continue;  // horizontal edges take no part
        if (bottom->y <= 0 || top->y >= height) continue;  // no row of the image
        RasterEdge& e = edges[ne++];
        e.yTop = top->y;
        e.yBottom = bottom->y;
        const int64_t dy = static_cast<int64_t>(bottom->y) - top->y;
        InitEdge(e, dy, top->x, bottom->x);
        if (e.yTop < 0) {
            AdvanceEdge(e, dy, static_cast<int64_t>(bottom->x) - top->x, -e.yTop);
            e.yTop = 0;
        }
        if (e.yTop < yMin) yMin = e.yTop;
        if (e.yBottom > yMax) yMax = e.yBottom;
    }
    if (ne == 0) return;
    if (yMax > height) yMax = height;
    int32_t* xs = img.crossings.data();
    if (ne <= kFewEdges) {
        // A face's few edges: each row looks at all of them.
        for (int64_t y = yMin; y < yMax; ++y) {
            std::size_t nx = 0;
            for (std::size_t k = 0; k < ne; ++k) {
                RasterEdge& e = edges[k];
                if (y < e.yTop || y >= e.yBottom) continue;
                Insert(xs, nx, static_cast<int32_t>(e.x));
                if (y + 1 < e.yBottom) StepEdge(e);
            }
            for (std::size_t k = 0; k + 1 < nx; k += 2) Span(img, y, xs[k], xs[k + 1], pixel);
        }
        return;
    }
    int32_t* order = img.order.data();
    for (std::size_t k = 0; k < ne; ++k) order[k] = static_cast<int32_t>(k);
    std::sort(order, order + ne, [edges](int32_t a, int32_t b) { return edges[a].yTop < edges[b].yTop; });
    int32_t* active = img.active.data();
    std::size_t na = 0, next = 0;
    for (int64_t y = edges[order[0]].yTop; y < yMax; ++y) {
        while (next < ne && edges[order[next]].yTop == y) active[na++] = order[next++];
        std::size_t nx = 0, kept = 0;
        for (std::size_t a = 0; a < na; ++a) {
            RasterEdge& e = edges[active[a]];
            Insert(xs, nx, static_cast<int32_t>(e.x));
            if (y + 1 < e.yBottom) {
                StepEdge(e);
                active[kept++] = active[a];
            }
        }
        na = kept;
        for (std::size_t k = 0; k + 1 < nx; k += 2) Span(img, y, xs[k], xs[k + 1], pixel);
        if (na == 0 && next < ne) y = edges[order[next]].yTop - 1;  // a gap between the edges' rows
    }
}

int OctantNumber(int64_t dx, int64_t dy) {
    if (dy > 0) {
        if (dx > 0) return dx > dy ? 1 : 2;
        return -dx > dy ? 4 : 3;
    }
    if (dx < 0) return -dx > -dy ? 5 : 6;
    return dx > -dy ? 8 : 7;
}

// The walk of a pen line (Bresenham's, with the bias of the octant) takes
// `major` steps along its major axis; after k of them it has moved
// floor((2 minor k + major - 1 + bias) / (2 major)) along the minor axis
// (0 <= minor <= major < 2^32, 0 <= k < major).  Formed without overflow:
// minor k < 2^64.
int64_t MinorSteps(int64_t major, int64_t minor, int64_t bias, int64_t k) {
    const uint64_t p = static_cast<uint64_t>(minor) * static_cast<uint64_t>(k);
    const uint64_t um = static_cast<uint64_t>(major);
    const uint64_t q = p / um, r = p % um;
    return static_cast<int64_t>(q + (2 * r + um - 1 + static_cast<uint64_t>(bias)) / (2 * um));
}

// Steps k in [lo, hi] of the walk whose pixel lies inside [0, size) on
// the axis that moves by inc (+1 or -1) per step from start: an interval.
void MajorRange(int64_t start, int64_t inc, int64_t size, int64_t& lo, int64_t& hi) {
    // start + inc k in [0, size - 1]
    if (inc > 0) {
        lo = std::max(lo, -start);
        hi = std::min(hi, size - 1 - start);
    } else {
        lo = std::max(lo, start - (size - 1));
        hi = std::min(hi, start);
    }
}

// `steps` steps of a pen line's walk from (along, across) on the major and
// minor axes, the error term at err.
template <bool XMajor>
void Walk(SoftImage& img, int64_t along, int64_t across, int64_t majorInc, int64_t minorInc, int64_t err,
          int64_t add1, int64_t add2, int64_t bias, int64_t steps, uint32_t pixel) {
    for (; steps > 0; --steps) {
        if (XMajor) Plot(img, along, across, pixel);
        else Plot(img, across, along, pixel);
        if (err + bias > 0) {
            across += minorInc;
            err += add1;
        } else {
            err += add2;
        }
        along += majorInc;
    }
}

// The first step at or after `lo` whose minor distance is at least `target`
// (hi + 1 when none up to hi is): the distance only grows along the walk.
int64_t FirstStepReaching(int64_t major, int64_t minor, int64_t bias, int64_t target, int64_t lo, int64_t hi) {
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (MinorSteps(major, minor, bias, mid) >= target) hi = mid - 1;
        else lo = mid + 1;
    }
    return lo;
}

// The steps first .. last of the walk whose pixels lie inside the image;
// false when none does.  Along either axis the pixels inside form one run
// of steps, as the walk moves the same way all along.
bool VisibleSteps(int64_t major, int64_t minor, int64_t bias, int64_t majorStart, int64_t majorInc,
                  int64_t majorSize, int64_t minorStart, int64_t minorInc, int64_t minorSize, int64_t& first,
                  int64_t& last) {
    int64_t lo = 0, hi = major - 1;
    MajorRange(majorStart, majorInc, majorSize, lo, hi);
    if (lo > hi) return false;
    // Minor distance moved that keeps the pixel inside: [need, allow].
    const int64_t need = minorInc > 0 ? -minorStart : minorStart - (minorSize - 1);
    const int64_t allow = minorInc > 0 ? minorSize - 1 - minorStart : minorStart;
    if (allow < 0 || allow < need) return false;
    first = FirstStepReaching(major, minor, bias, need, lo, hi);
    last = FirstStepReaching(major, minor, bias, allow + 1, lo, hi) - 1;
    return first <= last;
}

}  // namespace

void RasterLine(SoftImage& img, RenderPoint a, RenderPoint b, uint32_t pixel) {
    if (a.y == b.y) {
        int64_t l = a.x, r = b.x;
        if (l > r) {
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
    const int64_t bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
    const int64_t xinc = dx > 0 ? 1 : -1, yinc = dy > 0 ? 1 : -1;
    // The walk along the major axis, with the minor axis as the other one.
    const bool xMajor = adx > ady;
    const int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    const int64_t majorStart = xMajor ? a.x : a.y, minorStart = xMajor ? a.y : a.x;
    const int64_t majorInc = xMajor ? xinc : yinc, minorInc = xMajor ? yinc : xinc;
    const int64_t majorSize = xMajor ? img.width : img.height, minorSize = xMajor ? img.height : img.width;
    int64_t first = 0, last = major - 1;
    // Every pixel of the walk lies in the box of its end points: a line
    // inside the image needs no search for its visible steps.
    const bool inside = std::min(a.x, b.x) >= 0 && std::max(a.x, b.x) < img.width && std::min(a.y, b.y) >= 0 &&
                        std::max(a.y, b.y) < img.height;
    if (!inside && !VisibleSteps(major, minor, bias, majorStart, majorInc, majorSize, minorStart, minorInc,
                                 minorSize, first, last))
        return;
    // The walk from its first visible step: the major axis at `first`, the
    // minor one at its closed form, the error term as the walk leaves it.
    int64_t along = majorStart, across = minorStart, err = 2 * minor - major;
    if (first > 0) {
        const int64_t moved = MinorSteps(major, minor, bias, first);
        along += majorInc * first;
        across += minorInc * moved;
        err = static_cast<int64_t>(2 * static_cast<uint64_t>(minor) * static_cast<uint64_t>(first + 1) -
                                   static_cast<uint64_t>(major) -
                                   2 * static_cast<uint64_t>(major) * static_cast<uint64_t>(moved));
    }
    const int64_t add1 = 2 * minor - 2 * major, add2 = 2 * minor;
    if (xMajor) Walk<true>(img, along, across, majorInc, minorInc, err, add1, add2, bias, last - first + 1, pixel);
    else Walk<false>(img, along, across, majorInc, minorInc, err, add1, add2, bias, last - first + 1, pixel);
}

bool RasterBegin(SoftImage& img, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    try {
        img.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    } catch (const std::bad_alloc&) {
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
    // The interior first, then the closed outline over it.  Two points
    // enclose nothing: their two edges are one edge walked twice, and every
    // span between its crossings is empty.
    if (count > 2) FillAlternate(img, points, count, pixel);
    for (int32_t i = 0; i + 1 < count; ++i) RasterLine(img, points[i], points[i + 1], pixel);
    RasterLine(img, points[count - 1], points[0], pixel);
}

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
    for (std::size_t i = 0; i < img.pixels.size(); ++i) mask[i] = (img.pixels[i] & 0xFFFFFF) == 0 ? 1 : 0;
}
