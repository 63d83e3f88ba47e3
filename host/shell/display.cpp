// The host's display pair and the operations that use or replace it.
#include "host/shell/display.h"

#include "zentra/zentra.h"
#include "core/render/image_cache.h"
#include "platform/win/image_cache_win.h"
#include "platform/win/pixel_rect_win.h"
#include "host/shell/host.h"

namespace {
int32_t RectWidth(const RECT& r) { return r.right - r.left; }
int32_t RectHeight(const RECT& r) { return r.bottom - r.top; }

// A device context in the screen's format (the plant window's).
struct WindowDC {
    HDC dc;
    WindowDC() : dc(GetDC(gHost.plantWindow)) {}
    ~WindowDC() {
        if (dc) ReleaseDC(gHost.plantWindow, dc);
    }
};

void ReplacePair(DisplayPair& fresh) {
    DisplayPair old = gHost.display;
    gHost.display = fresh;
    fresh = DisplayPair{};
    DestroyDisplayPair(old);
}
}  // namespace

void InitImage() {
    // Lock order: the plant lock is never taken while the display lock is held.
    bool showOld = false;
    {
        PlantGuard p;
        showOld = !gHost.plant.record.empty() && (Get(gHost.plant, plant_rec::flags) & plantflag::showOldImage);
    }
    DisplayGuard g;
    WindowDC wdc;
    DisplayPair fresh;
    if (!CreateDisplayPair(wdc.dc, RectWidth(gHost.plantRect), RectHeight(gHost.plantRect), fresh)) return;
    ReplacePair(fresh);
    if (showOld) LoadImageCache();
}

void ResizeImage(const RECT& r) {
    DisplayGuard g;
    WindowDC wdc;
    DisplayPair fresh;
    if (!StretchDisplayPair(wdc.dc, gHost.display, RectWidth(r), RectHeight(r), gHost.compatibilityMode != 0, fresh))
        return;
    ReplacePair(fresh);
}

void ShowDrawingPlacard() {
    HBITMAP placard = LoadBitmapA(gHost.instance, MAKEINTRESOURCEA(kPlacardBitmapId));
    if (!placard) return;
    BITMAP bm = {};
    if (!GetObjectA(placard, sizeof bm, &bm)) {
        DeleteObject(placard);
        return;
    }
    DisplayGuard g;
    WindowDC wdc;
    HDC pdc = CreateCompatibleDC(wdc.dc);
    if (!pdc) {
        DeleteObject(placard);
        return;
    }
    SelectObject(pdc, placard);
    SetBkColor(pdc, RGB(0, 0, 0));
    PlacardLayout l = ComputePlacard(ToPixelRect(gHost.plantRect), bm.bmWidth, bm.bmHeight);
    DisplayPair next;
    bool ok = CreateDisplayPair(wdc.dc, l.newWidth, l.newHeight, next);
    if (ok) {
        // The present image, at its place in the (maybe grown) new one.
        if (gHost.display.imageDC)
            BitBlt(next.imageDC, l.oldX, l.oldY, gHost.display.width, gHost.display.height, gHost.display.imageDC,
                   0, 0, SRCCOPY);
        BitBlt(next.imageDC, l.placardX, l.placardY, bm.bmWidth, bm.bmHeight, pdc, 0, 0, SRCCOPY);
        DeriveMask(next, gHost.compatibilityMode != 0);
        ReplacePair(next);
        gHost.plantRect = ToRECT(l.rect);
    }
    DeleteDC(pdc);
    DeleteObject(placard);
}

void PublishDisplayPair(DisplayPair& fresh, const RECT& newRect, LONG placementGeneration) {
    RECT dirty;
    {
        DisplayGuard g;
        if (placementGeneration >= 0 && gHost.placementGeneration != placementGeneration) {
            DestroyDisplayPair(fresh);
            return;
        }
        RECT old = gHost.plantRect;
        ReplacePair(fresh);
        gHost.plantRect = newRect;
        UnionRect(&dirty, &old, &newRect);
        SharedBlock* sb = Zentra_SharedMem;
        if (sb && gHost.plantWindow && sb->activeHost == gHost.plantWindow) {
            sb->activeRect = newRect;
            int32_t w = RectWidth(newRect);
            sb->aspect = w != 0 ? static_cast<double>(RectHeight(newRect)) / w : 0.0;
        }
    }
    Zentra_Update(&dirty);
}

void PaintPlant() {
    SharedBlock* sb = Zentra_SharedMem;
    if (!sb || (sb->lock & ZentraLockPainting) == 0) return;
    DisplayGuard g;
    if (!gHost.display.imageDC || !gHost.display.maskDC) return;
    // The pair always has gHost.plantRect's size; the width and height come
    // from the pair so that no copy reaches past its bitmaps.
    RECT r = {gHost.plantRect.left, gHost.plantRect.top, gHost.plantRect.left + gHost.display.width,
              gHost.plantRect.top + gHost.display.height};
    ZentraPaintPlant(sb, r, gHost.display.imageDC, gHost.display.maskDC);
}

bool HitTestPlant(int32_t x, int32_t y) {
    DisplayGuard g;
    return MaskOpaqueAt(gHost.display, x - gHost.plantRect.left, y - gHost.plantRect.top);
}

void SaveImageCache() {
    auto path = ImageCachePath(gHost.plantPath);
    if (!path) return;
    DisplayGuard g;
    WriteImageCacheFile(*path, gHost.display);
}

void LoadImageCache() {
    auto path = ImageCachePath(gHost.plantPath);
    if (!path) return;
    DisplayGuard g;
    WindowDC wdc;
    ReadImageCacheFile(*path, wdc.dc, gHost.display, gHost.compatibilityMode != 0);
}

void FreeDisplayBitmaps() {
    DisplayGuard g;
    DestroyDisplayPair(gHost.display);
}
