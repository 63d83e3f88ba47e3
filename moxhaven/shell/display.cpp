// The host's display pair and the operations that use or replace it.
#include "display.h"

#include "../../zentra/zentra.h"
#include "../render/image_cache.h"
#include "../win/image_cache_win.h"
#include "../win/pixel_rect_win.h"
#include "host.h"

DisplayPair gPlantDisplay;

namespace {
int32_t RectWidth(const RECT& r) { return r.right - r.left; }
int32_t RectHeight(const RECT& r) { return r.bottom - r.top; }

// A device context in the screen's format (the plant window's).
struct WindowDC {
    HDC dc;
    WindowDC() : dc(GetDC(gPlantWindow)) {}
    ~WindowDC() {
        if (dc) ReleaseDC(gPlantWindow, dc);
    }
};

void ReplacePair(DisplayPair& fresh) {
    DisplayPair old = gPlantDisplay;
    gPlantDisplay = fresh;
    fresh = DisplayPair{};
    DestroyDisplayPair(old);
}
}  // namespace

void InitImage() {
    // Lock order: the plant lock is never taken while the display lock is held.
    bool showOld = false;
    {
        PlantGuard p;
        showOld = !gHostPlant.record.empty() && (Get(gHostPlant, pr::flags) & plantflag::showOldImage);
    }
    DisplayGuard g;
    WindowDC wdc;
    DisplayPair fresh;
    if (!CreateDisplayPair(wdc.dc, RectWidth(gPlantRect), RectHeight(gPlantRect), fresh)) return;
    ReplacePair(fresh);
    if (showOld) LoadImageCache();
}

void ResizeImage(const RECT& r) {
    DisplayGuard g;
    WindowDC wdc;
    DisplayPair fresh;
    if (!StretchDisplayPair(wdc.dc, gPlantDisplay, RectWidth(r), RectHeight(r), gCompatibilityMode != 0, fresh))
        return;
    ReplacePair(fresh);
}

void ShowDrawingPlacard() {
    HBITMAP placard = LoadBitmapA(gAppInstance, MAKEINTRESOURCEA(kPlacardBitmapId));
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
    PlacardLayout l = ComputePlacard(ToPixelRect(gPlantRect),
                                     bm.bmWidth, bm.bmHeight);
    DisplayPair next;
    bool ok = CreateDisplayPair(wdc.dc, l.newWidth, l.newHeight, next);
    if (ok) {
        // The present image, at its place in the (maybe grown) new one.
        if (gPlantDisplay.imageDC)
            BitBlt(next.imageDC, l.oldX, l.oldY, gPlantDisplay.width, gPlantDisplay.height, gPlantDisplay.imageDC, 0,
                   0, SRCCOPY);
        BitBlt(next.imageDC, l.placardX, l.placardY, bm.bmWidth, bm.bmHeight, pdc, 0, 0, SRCCOPY);
        DeriveMask(next, gCompatibilityMode != 0);
        ReplacePair(next);
        gPlantRect = ToRECT(l.rect);
    }
    DeleteDC(pdc);
    DeleteObject(placard);
}

void PublishDisplayPair(DisplayPair& fresh, const RECT& newRect, LONG placementGeneration) {
    RECT dirty;
    {
        DisplayGuard g;
        if (placementGeneration >= 0 && gPlacementGeneration != placementGeneration) {
            DestroyDisplayPair(fresh);
            return;
        }
        RECT old = gPlantRect;
        ReplacePair(fresh);
        gPlantRect = newRect;
        UnionRect(&dirty, &old, &newRect);
        SharedBlock* sb = Zentra_SharedMem;
        if (sb && gPlantWindow && sb->activeHost == gPlantWindow) {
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
    if (!gPlantDisplay.imageDC || !gPlantDisplay.maskDC) return;
    // The pair always has gPlantRect's size; the width and height come from
    // the pair so that no copy reaches past its bitmaps.
    RECT r = {gPlantRect.left, gPlantRect.top, gPlantRect.left + gPlantDisplay.width,
              gPlantRect.top + gPlantDisplay.height};
    ZentraPaintPlant(sb, r, gPlantDisplay.imageDC, gPlantDisplay.maskDC);
}

bool HitTestPlant(int32_t x, int32_t y) {
    DisplayGuard g;
    return MaskOpaqueAt(gPlantDisplay, x - gPlantRect.left, y - gPlantRect.top);
}

void SaveImageCache() {
    auto path = ImageCachePath(gPlantPath);
    if (!path) return;
    DisplayGuard g;
    WriteImageCacheFile(*path, gPlantDisplay);
}

void LoadImageCache() {
    auto path = ImageCachePath(gPlantPath);
    if (!path) return;
    DisplayGuard g;
    WindowDC wdc;
    ReadImageCacheFile(*path, wdc.dc, gPlantDisplay, gCompatibilityMode != 0);
}

void FreeDisplayBitmaps() {
    DisplayGuard g;
    DestroyDisplayPair(gPlantDisplay);
}
