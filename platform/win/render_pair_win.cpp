/*
 * Draws the plant on a GDI canvas and derives a one-bit mask from the result. The canvas's DC and
 * bitmap pass into the pair on success and are destroyed with the canvas on failure.
 */
#include "platform/win/render_pair_win.h"

#include "platform/win/gdi_canvas_win.h"

int32_t RenderPlantToPair(Plant& p, const RenderParams& params, HDC reference, bool compatibility,
                          DisplayPair& out, RenderRect& rect) {
    GdiCanvas canvas;
    canvas.reference = reference;
    RenderRect r{};
    const int32_t result = RenderPlant(p, params, GdiTarget(&canvas), &r);
    ReleaseCanvasTools(canvas);
    if (result != kRenderDone) {
        DestroyGdiCanvas(canvas);
        return result;
    }
    HDC maskDC = CreateCompatibleDC(reference);
    HBITMAP maskBitmap = CreateBitmap(canvas.width, canvas.height, 1, 1, nullptr);
    // One of the two may exist although the other failed, so each is freed on its own.
    if (maskDC == nullptr || maskBitmap == nullptr) {
        if (maskDC != nullptr) DeleteDC(maskDC);
        if (maskBitmap != nullptr) DeleteObject(maskBitmap);
        DestroyGdiCanvas(canvas);
        return kRenderNoImage;
    }
    SelectObject(maskDC, maskBitmap);
    SetBkColor(maskDC, RGB(0, 0, 0));
    DisplayPair pair;
    pair.imageDC = canvas.dc;
    pair.imageBitmap = canvas.bitmap;
    pair.maskDC = maskDC;
    pair.maskBitmap = maskBitmap;
    pair.width = canvas.width;
    pair.height = canvas.height;
    DeriveMask(pair, compatibility);
    // Written only now, so every earlier return leaves the caller's pair and rectangle alone.
    out = pair;
    rect = r;
    return kRenderDone;
}
