// Display bitmaps on Windows GDI (see display_bitmaps_win.h).
#include "platform/win/display_bitmaps_win.h"

namespace {
// A memory context with a new bitmap selected; both null on failure.
bool MakeContext(HDC reference, HBITMAP bitmap, HDC& dc) {
    dc = nullptr;
    if (!bitmap) return false;
    dc = CreateCompatibleDC(reference);
    if (!dc) return false;
    SelectObject(dc, bitmap);
    return true;
}
}  // namespace

// Handles already in `out` are overwritten, not freed, so the caller destroys an old pair first.
bool CreateDisplayPair(HDC reference, int32_t w, int32_t h, DisplayPair& out) {
    out = DisplayPair{};
    if (w < 0 || h < 0) return false;
    HDC screen = reference ? reference : GetDC(nullptr);
    // Made from the screen context because a fresh memory context holds a monochrome bitmap, and a
    // bitmap compatible with that would be monochrome too.
    HBITMAP image = CreateCompatibleBitmap(screen, w, h);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HDC imageDC = nullptr, maskDC = nullptr;
    bool ok = MakeContext(screen, image, imageDC) && MakeContext(screen, mask, maskDC);
    if (!reference) ReleaseDC(nullptr, screen);
    if (!ok) {
        if (imageDC) DeleteDC(imageDC);
        if (maskDC) DeleteDC(maskDC);
        if (image) DeleteObject(image);
        if (mask) DeleteObject(mask);
        return false;
    }
    SetBkColor(imageDC, RGB(0, 0, 0));
    SetBkColor(maskDC, RGB(0, 0, 0));
    RECT all = {0, 0, w, h};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(imageDC, &all, black);
    DeleteObject(black);
    out = DisplayPair{imageDC, image, maskDC, mask, w, h};
    return true;
}

void DestroyDisplayPair(DisplayPair& p) {
    // Deleting a memory context first frees its bitmap for deletion.
    if (p.imageDC) DeleteDC(p.imageDC);
    if (p.maskDC) DeleteDC(p.maskDC);
    if (p.imageBitmap) DeleteObject(p.imageBitmap);
    if (p.maskBitmap) DeleteObject(p.maskBitmap);
    p = DisplayPair{};
}

void RebuildMask(HDC image, HDC mask, int32_t w, int32_t h) {
    if (!image || !mask) return;
    SetBkColor(image, RGB(0, 0, 0));
    // Copying colour to monochrome turns pixels equal to the source's background colour into 1 and
    // the rest into 0: RGB(0, 0, 0) gives 1, RGB(0, 1, 0) gives 0. This needs a monochrome bitmap
    // in `mask`.
    BitBlt(mask, 0, 0, w, h, image, 0, 0, SRCCOPY);
}

void MakeColourMask(HDC& maskDC, HBITMAP& maskBitmap, int32_t w, int32_t h) {
    if (!maskDC) return;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, w, h);
    HDC dc = nullptr;
    bool ok = MakeContext(screen, colour, dc);
    ReleaseDC(nullptr, screen);
    if (!ok) {
        if (colour) DeleteObject(colour);
        return;
    }
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    // From monochrome to colour, 1 bits take the destination's background colour and 0 bits its
    // text colour. The old context is the source, so it is deleted only after this copy.
    BitBlt(dc, 0, 0, w, h, maskDC, 0, 0, SRCCOPY);
    DeleteDC(maskDC);
    if (maskBitmap) DeleteObject(maskBitmap);
    maskDC = dc;
    maskBitmap = colour;
}

void DeriveMask(DisplayPair& p, bool compatibility) {
    RebuildMask(p.imageDC, p.maskDC, p.width, p.height);
    if (compatibility) MakeColourMask(p.maskDC, p.maskBitmap, p.width, p.height);
}

// `from` and `out` must be different pairs, because creating `out` empties it first. A `from`
// without an image gives a fully transparent pair.
bool StretchDisplayPair(HDC reference, const DisplayPair& from, int32_t w, int32_t h, bool compatibility,
                        DisplayPair& out) {
    if (!CreateDisplayPair(reference, w, h, out)) return false;
    // An averaging mode would blend edge pixels with the black around them into dark colours that
    // the mask counts as plant.
    SetStretchBltMode(out.imageDC, COLORONCOLOR);
    if (from.imageDC)
        StretchBlt(out.imageDC, 0, 0, w, h, from.imageDC, 0, 0, from.width, from.height, SRCCOPY);
    DeriveMask(out, compatibility);
    return true;
}

bool MaskOpaqueAt(const DisplayPair& p, int32_t x, int32_t y) {
    if (!p.maskDC || x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
    return GetPixel(p.maskDC, x, y) == RGB(0, 0, 0);
}

void BlitDisplayPair(HDC dc, const DisplayPair& p, int32_t x, int32_t y) {
    if (!dc || !p.imageDC || !p.maskDC) return;
    // Where the mask is white, AND keeps the target and XOR with the black image leaves it; where
    // it is black, AND clears the target and XOR puts the image in. A monochrome mask is converted
    // through the text and background colours of `dc`, which must be black and white for this.
    BitBlt(dc, x, y, p.width, p.height, p.maskDC, 0, 0, SRCAND);
    BitBlt(dc, x, y, p.width, p.height, p.imageDC, 0, 0, SRCINVERT);
}
