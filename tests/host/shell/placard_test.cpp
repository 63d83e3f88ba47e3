// The host's display pair under the drawing placard (resource kPlacardBitmapId of the
// program): geometry, opacity and the mask, as the desktop would show it.
#include <windows.h>

#include <doctest.h>

#include "host/shell/display.h"
#include "host/shell/host.h"
#include "host/shell/render_pass.h"

namespace {
// Sets the rectangle alone. The bitmaps take its size when InitImage runs afterwards, and the
// guard is released by then.
void SetRect4(int l, int t, int r, int b) {
    DisplayGuard g;
    gHost.plantRect = RECT{l, t, r, b};
}
RECT Rect() { return GetPlantRect(); }

// Counts of placard pixels: opaque in the mask, and pure black in the image.
void CountPlacard(int x0, int y0, int& transparent, int& black) {
    transparent = black = 0;
    DisplayGuard g;
    for (int y = y0; y < y0 + 32; ++y)
        for (int x = x0; x < x0 + 112; ++x) {
            if (!MaskOpaqueAt(gHost.display, x, y)) ++transparent;
            if (GetPixel(gHost.display.imageDC, x, y) == RGB(0, 0, 0)) ++black;
        }
}
}  // namespace

// Doctest runs this body again for each subcase, so the resource check above them and the release
// of the bitmaps at the end happen every time.
TEST_CASE("drawing placard over the display pair") {
    gHost.instance = GetModuleHandleA(nullptr);
    HBITMAP res = LoadBitmapA(gHost.instance, MAKEINTRESOURCEA(kPlacardBitmapId));
    REQUIRE(res);
    BITMAP bm;
    REQUIRE(GetObjectA(res, sizeof bm, &bm));
    // The positions expected below are worked out from 112 by 32, so a resource of another size
    // must show here first.
    CHECK(bm.bmWidth == 112);
    CHECK(bm.bmHeight == 32);
    DeleteObject(res);

    SUBCASE("300 x 200 at (100, 100): placard at (94, 84), rectangle unchanged, the rest transparent") {
        // The placard is centred: (300 - 112) / 2 = 94 and (200 - 32) / 2 = 84.
        SetRect4(100, 100, 400, 300);
        InitImage();
        ShowDrawingPlacard();
        RECT r = Rect();
        CHECK(r.left == 100);
        CHECK(r.top == 100);
        CHECK(r.right == 400);
        CHECK(r.bottom == 300);
        int transparent, black;
        CountPlacard(94, 84, transparent, black);
        CHECK(transparent == 0);
        CHECK(black == 0);
        DisplayGuard g;
        CHECK(gHost.display.width == 300);
        CHECK(gHost.display.height == 200);
        // One pixel outside each edge in turn. The right and bottom edges are exclusive, 94 + 112
        // = 206 and 84 + 32 = 116, so (205, 115) is the last pixel inside.
        CHECK_FALSE(MaskOpaqueAt(gHost.display, 93, 100));
        CHECK_FALSE(MaskOpaqueAt(gHost.display, 150, 83));
        CHECK_FALSE(MaskOpaqueAt(gHost.display, 206, 100));
        CHECK_FALSE(MaskOpaqueAt(gHost.display, 150, 116));
        CHECK(MaskOpaqueAt(gHost.display, 205, 115));
    }
    SUBCASE("an empty rectangle at (512, 384) becomes the placard alone") {
        SetRect4(512, 384, 512, 384);
        InitImage();
        ShowDrawingPlacard();
        RECT r = Rect();
        // Half the placard to each side of the point: 512 - 56 = 456 and 384 - 16 = 368.
        CHECK(r.left == 456);
        CHECK(r.top == 368);
        CHECK(r.right == 568);
        CHECK(r.bottom == 400);
        int transparent, black;
        CountPlacard(0, 0, transparent, black);
        CHECK(transparent == 0);
        CHECK(black == 0);
    }
    SUBCASE("100 wide and 300 high: grows by 6 on each side, the old image 6 pixels in") {
        // 12 pixels too narrow for the placard, so 6 are added left and right. The height is ample
        // and stays as it is.
        SetRect4(200, 100, 300, 400);
        InitImage();
        {
            // Mark the old image's left column so that its new place shows.
            DisplayGuard g;
            for (int y = 0; y < 300; ++y) SetPixel(gHost.display.imageDC, 0, y, RGB(0, 200, 0));
        }
        ShowDrawingPlacard();
        RECT r = Rect();
        CHECK(r.left == 194);
        CHECK(r.right == 306);
        CHECK(r.top == 100);
        CHECK(r.bottom == 400);
        DisplayGuard g;
        CHECK(gHost.display.width == 112);
        // Row 10 lies well above the centred placard, which starts at row 134, so the old image
        // shows here.
        CHECK(GetPixel(gHost.display.imageDC, 6, 10) == RGB(0, 200, 0));
        CHECK(GetPixel(gHost.display.imageDC, 5, 10) == RGB(0, 0, 0));
        // The mark was set in the image only, yet it comes out opaque in the mask. The black
        // margin beside it stays transparent.
        CHECK(MaskOpaqueAt(gHost.display, 6, 10));
        CHECK_FALSE(MaskOpaqueAt(gHost.display, 5, 10));
    }
    SUBCASE("with the compatibility setting the mask is screen-format white and black") {
        gHost.compatibilityMode = 1;
        SetRect4(10, 10, 210, 110);
        InitImage();
        ShowDrawingPlacard();
        DisplayGuard g;
        BITMAP mb;
        REQUIRE(GetObjectA(gHost.display.maskBitmap, sizeof mb, &mb));
        CHECK(mb.bmBitsPixel > 1);
        // White stands for transparent and black for opaque. The second point is the middle of the
        // 200 by 100 image and so lies under the placard.
        CHECK(GetPixel(gHost.display.maskDC, 0, 0) == RGB(255, 255, 255));
        CHECK(GetPixel(gHost.display.maskDC, 100, 50) == RGB(0, 0, 0));
        // The setting is global and would otherwise carry over into the subcases that run next.
        gHost.compatibilityMode = 0;
    }
    SUBCASE("a resize stretches the pair at once") {
        SetRect4(100, 100, 400, 300);
        InitImage();
        ShowDrawingPlacard();
        // Twice the old width and height, so the placard's corner moves from (94, 84) to (188,
        // 168) and column 187 is just outside.
        RECT big = {100, 100, 700, 500};
        ResizeImage(big);
        DisplayGuard g;
        CHECK(gHost.display.width == 600);
        CHECK(gHost.display.height == 400);
        CHECK(MaskOpaqueAt(gHost.display, 2 * 94, 2 * 84));
        CHECK_FALSE(MaskOpaqueAt(gHost.display, 2 * 94 - 1, 2 * 84));
    }
    FreeDisplayBitmaps();
}

TEST_CASE("a render finished when the host is quitting is published; one finished after a restart is not") {
    struct Case {
        LONG mode;
        bool published;
    } cases[] = {{kWorkerRun, true}, {kWorkerQuit, true}, {kWorkerRestart, false}};
    for (const Case& c : cases) {
        CAPTURE(c.mode);
        // The old pair is 40 wide and the new one 60, so the width alone shows which of them is in
        // place.
        SetRect4(100, 100, 140, 130);
        InitImage();
        DisplayPair fresh;
        REQUIRE(CreateDisplayPair(nullptr, 60, 50, fresh));
        // Remembered now because FinishRender empties `fresh`. Finding the same handle in the
        // display later shows that the pair was taken over.
        HDC freshImage = fresh.imageDC;
        const LONG saved = gHost.workerMode;
        InterlockedExchange(&gHost.workerMode, c.mode);
        FinishRender(fresh, RECT{10, 20, 70, 70});
        // Put back at once, so the mode under test is in force for the one call only.
        InterlockedExchange(&gHost.workerMode, saved);
        CHECK(fresh.imageDC == nullptr);  // taken or destroyed, never left behind
        RECT r = Rect();
        DisplayGuard g;
        CHECK((gHost.display.imageDC == freshImage) == c.published);
        // The rectangle must change together with the bitmaps or not at all, and its 60 by 50
        // matches the new pair.
        CHECK((r.left == 10 && r.top == 20 && r.right == 70 && r.bottom == 70) == c.published);
        CHECK(gHost.display.width == (c.published ? 60 : 40));
    }
}
