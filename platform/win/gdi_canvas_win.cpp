/*
 * Draws polygons, segments and pixels into an off-screen bitmap through a table of callbacks that
 * share a GdiCanvas as their context. Begin must succeed before the drawing calls, since it makes
 * the device context and bitmap they use; it also discards what an earlier run left. Pen and brush
 * are made on first use and replaced only when the colour changes. On clean-up the context's first
 * objects are selected again before the canvas's own are deleted.
 */
#include "platform/win/gdi_canvas_win.h"

#include <new>

namespace {

// The top byte of a COLORREF must be zero for a plain colour, so it is cut off: 0xFF102030 becomes
// 0x00102030.
COLORREF ToColourRef(uint32_t colour) { return static_cast<COLORREF>(colour & 0xFFFFFF); }

void UsePen(GdiCanvas& c, uint32_t colour) {
    // The null test matters because penColour starts at 0, so black would otherwise match before a
    // pen exists.
    if (c.pen != nullptr && c.penColour == colour) return;
    HPEN pen = CreatePen(PS_SOLID, 1, ToColourRef(colour));
    if (pen == nullptr) return;
    HGDIOBJ old = SelectObject(c.dc, pen);
    if (c.pen == nullptr)
        c.firstPen = old;
    else
        DeleteObject(c.pen);
    c.pen = pen;
    c.penColour = colour;
}

void UseBrush(GdiCanvas& c, uint32_t colour) {
    if (c.brush != nullptr && c.brushColour == colour) return;
    HBRUSH brush = CreateSolidBrush(ToColourRef(colour));
    if (brush == nullptr) return;
    HGDIOBJ old = SelectObject(c.dc, brush);
    if (c.brush == nullptr)
        c.firstBrush = old;
    else
        DeleteObject(c.brush);
    c.brush = brush;
    c.brushColour = colour;
}

bool CanvasBegin(void* context, int32_t w, int32_t h) {
    GdiCanvas& c = *static_cast<GdiCanvas*>(context);
    DestroyGdiCanvas(c);
    c.dc = CreateCompatibleDC(c.reference);
    if (c.dc == nullptr) return false;
    c.bitmap = CreateCompatibleBitmap(c.reference, w, h);
    if (c.bitmap == nullptr) {
        DeleteDC(c.dc);
        c.dc = nullptr;
        return false;
    }
    c.firstBitmap = SelectObject(c.dc, c.bitmap);
    c.width = w;
    c.height = h;
    SetBkColor(c.dc, RGB(0, 0, 0));
    RECT r;
    SetRect(&r, 0, 0, w, h);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    if (black != nullptr) {
        FillRect(c.dc, &r, black);
        DeleteObject(black);
    } else {
        PatBlt(c.dc, 0, 0, w, h, BLACKNESS);
    }
    return true;
}

void CanvasPolygon(void* context, const RenderPoint* pts, int32_t n, uint32_t colour) {
    GdiCanvas& c = *static_cast<GdiCanvas*>(context);
    if (n < 2) return;
    if (c.points.size() < static_cast<std::size_t>(n)) {
        try {
            c.points.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    for (int32_t k = 0; k < n; ++k) {
        c.points[static_cast<std::size_t>(k)].x = pts[k].x;
        c.points[static_cast<std::size_t>(k)].y = pts[k].y;
    }
    UseBrush(c, colour);
    UsePen(c, colour);
    // Passes n rather than the buffer's size: after a face of 8 corners, one of 4 leaves 4 stale
    // points at the end.
    Polygon(c.dc, c.points.data(), n);
}

void CanvasSegment(void* context, RenderPoint a, RenderPoint b, uint32_t colour) {
    GdiCanvas& c = *static_cast<GdiCanvas*>(context);
    POINT two[2] = {{a.x, a.y}, {b.x, b.y}};
    UsePen(c, colour);
    // A two-point polygon runs from a to b and back, so both end pixels are drawn; LineTo would
    // leave out the last one. It encloses no area, so no brush is chosen.
    Polygon(c.dc, two, 2);
}

void CanvasPixel(void* context, RenderPoint p, uint32_t colour) {
    GdiCanvas& c = *static_cast<GdiCanvas*>(context);
    SetPixel(c.dc, p.x, p.y, ToColourRef(colour));
}

}  // namespace

DrawTarget GdiTarget(GdiCanvas* canvas) {
    DrawTarget t{};
    t.context = canvas;
    t.begin = CanvasBegin;
    t.polygon = CanvasPolygon;
    t.segment = CanvasSegment;
    t.pixel = CanvasPixel;
    t.face = nullptr;
    return t;
}

// The saved first pen and brush need no reset: once pen and brush are null, the next UsePen or
// UseBrush stores them anew.
void ReleaseCanvasTools(GdiCanvas& c) {
    if (c.dc != nullptr) {
        if (c.pen != nullptr) SelectObject(c.dc, c.firstPen);
        if (c.brush != nullptr) SelectObject(c.dc, c.firstBrush);
    }
    if (c.pen != nullptr) DeleteObject(c.pen);
    if (c.brush != nullptr) DeleteObject(c.brush);
    c.pen = nullptr;
    c.brush = nullptr;
}

// An empty canvas passes through unchanged, so CanvasBegin can call this on first use. `reference`
// and the storage of `points` are kept for the next bitmap.
void DestroyGdiCanvas(GdiCanvas& c) {
    ReleaseCanvasTools(c);
    if (c.dc != nullptr) {
        SelectObject(c.dc, c.firstBitmap);
        DeleteDC(c.dc);
    }
    if (c.bitmap != nullptr) DeleteObject(c.bitmap);
    c.dc = nullptr;
    c.bitmap = nullptr;
    c.width = c.height = 0;
}
