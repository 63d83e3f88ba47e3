// Display bitmaps and the image cache file on GDI (under Wine): the mask
// rule, the compatibility mask, stretching, and the cache round trip at 16,
// 24 and 32 bits per pixel with the shrink on reading.
#include <windows.h>

#include <doctest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/display_bitmaps_win.h"
#include "core/render/image_cache.h"
#include "platform/win/image_cache_win.h"

namespace {
// A pair whose image is a DIB section of `bpp` bits per pixel (to stand for
// a screen of that depth).
DisplayPair MakePairBpp(int w, int h, int bpp) {
    DisplayPair p;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(bpp);
    void* bits = nullptr;
    p.imageBitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    p.imageDC = CreateCompatibleDC(nullptr);
    SelectObject(p.imageDC, p.imageBitmap);
    p.maskBitmap = CreateBitmap(w, h, 1, 1, nullptr);
    p.maskDC = CreateCompatibleDC(nullptr);
    SelectObject(p.maskDC, p.maskBitmap);
    p.width = w;
    p.height = h;
    RECT all = {0, 0, w, h};
    FillRect(p.imageDC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return p;
}

// A test picture: black background, a few coloured blocks, and colours
// that survive 5-bit channels exactly (multiples of 8).
COLORREF Picture(int x, int y) {
    if ((x / 4 + y / 4) % 3 == 0) return RGB(0, 0, 0);
    return RGB(8 * (x % 32), 8 * (y % 32), 8 + 8 * ((x + 2 * y) % 31));
}

// Equal, or (for a 16-bit picture) equal in the top five bits of every
// channel; black only ever equals black.
bool SameColour(COLORREF a, COLORREF b, bool fiveBits) {
    if (!fiveBits || a == 0 || b == 0) return a == b;
    for (int s = 0; s < 24; s += 8)
        if (((a >> s) & 0xF8) != ((b >> s) & 0xF8)) return false;
    return true;
}

void Paint(DisplayPair& p) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) SetPixel(p.imageDC, x, y, Picture(x, y));
}

bool MaskWhite(const DisplayPair& p, int x, int y) { return GetPixel(p.maskDC, x, y) == RGB(255, 255, 255); }

std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}
}  // namespace

TEST_CASE("mask: black is white in the mask, (10, 10, 10) is black") {
    DisplayPair p;
    REQUIRE(CreateDisplayPair(nullptr, 8, 4, p));
    SetPixel(p.imageDC, 1, 1, RGB(10, 10, 10));
    SetPixel(p.imageDC, 2, 1, RGB(255, 255, 255));
    DeriveMask(p, false);
    CHECK(MaskWhite(p, 0, 0));
    CHECK(GetPixel(p.maskDC, 1, 1) == RGB(0, 0, 0));
    CHECK(GetPixel(p.maskDC, 2, 1) == RGB(0, 0, 0));
    CHECK(MaskOpaqueAt(p, 1, 1));
    CHECK_FALSE(MaskOpaqueAt(p, 0, 0));
    CHECK_FALSE(MaskOpaqueAt(p, -1, 1));
    CHECK_FALSE(MaskOpaqueAt(p, 8, 1));
    BITMAP bm;
    GetObjectA(p.maskBitmap, sizeof bm, &bm);
    CHECK(bm.bmBitsPixel == 1);
    DestroyDisplayPair(p);
    CHECK(p.imageDC == nullptr);
}

TEST_CASE("compatibility mask: screen format, only white and black, same painting") {
    DisplayPair mono, colour;
    REQUIRE(CreateDisplayPair(nullptr, 16, 16, mono));
    REQUIRE(CreateDisplayPair(nullptr, 16, 16, colour));
    Paint(mono);
    Paint(colour);
    DeriveMask(mono, false);
    DeriveMask(colour, true);
    BITMAP bm;
    GetObjectA(colour.maskBitmap, sizeof bm, &bm);
    CHECK(bm.bmBitsPixel > 1);
    // Draw both onto the same background and compare.
    DisplayPair a, b;
    REQUIRE(CreateDisplayPair(nullptr, 16, 16, a));
    REQUIRE(CreateDisplayPair(nullptr, 16, 16, b));
    RECT all = {0, 0, 16, 16};
    HBRUSH teal = CreateSolidBrush(RGB(0, 128, 128));
    FillRect(a.imageDC, &all, teal);
    FillRect(b.imageDC, &all, teal);
    DeleteObject(teal);
    // As in a window's device context: white background, black text.
    for (DisplayPair* d : {&a, &b}) {
        SetBkColor(d->imageDC, RGB(255, 255, 255));
        SetTextColor(d->imageDC, RGB(0, 0, 0));
    }
    BlitDisplayPair(a.imageDC, mono, 0, 0);
    BlitDisplayPair(b.imageDC, colour, 0, 0);
    int differ = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            COLORREF m = GetPixel(colour.maskDC, x, y);
            CHECK((m == RGB(0, 0, 0) || m == RGB(255, 255, 255)));
            COLORREF want = Picture(x, y) == RGB(0, 0, 0) ? RGB(0, 128, 128) : Picture(x, y);
            if (GetPixel(a.imageDC, x, y) != want || GetPixel(b.imageDC, x, y) != want) ++differ;
        }
    CHECK(differ == 0);
    for (DisplayPair* p : {&mono, &colour, &a, &b}) DestroyDisplayPair(*p);
}

TEST_CASE("stretching to twice the size repeats every pixel; the mask marks the black ones") {
    DisplayPair src, big;
    REQUIRE(CreateDisplayPair(nullptr, 12, 10, src));
    Paint(src);
    DeriveMask(src, false);
    REQUIRE(StretchDisplayPair(nullptr, src, 24, 20, false, big));
    int wrong = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            COLORREF c = GetPixel(big.imageDC, x, y);
            if (c != Picture(x / 2, y / 2)) ++wrong;
            if (MaskWhite(big, x, y) != (c == RGB(0, 0, 0))) ++wrong;
        }
    CHECK(wrong == 0);
    DestroyDisplayPair(src);
    DestroyDisplayPair(big);
}

TEST_CASE("image cache round trip at 16, 24 and 32 bits per pixel") {
    for (int bpp : {16, 24, 32}) {
        CAPTURE(bpp);
        DisplayPair src = MakePairBpp(30, 20, bpp);
        Paint(src);
        std::string path = TempPath("vdx_roundtrip.PIM");
        REQUIRE(WriteImageCacheFile(path, src));
        // The file's header says what the picture was.
        std::vector<uint8_t> bytes;
        {
            FILE* f = std::fopen(path.c_str(), "rb");
            REQUIRE(f);
            uint8_t buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
            std::fclose(f);
        }
        ParsedImageCache parsed;
        REQUIRE(ParseImageCache(bytes, parsed));
        CHECK(parsed.width == 30);
        CHECK(parsed.height == 20);
        CHECK(parsed.bitsPerPixel == bpp);
        CHECK(bytes[0] == 44);

        DisplayPair dst;
        REQUIRE(CreateDisplayPair(nullptr, 30, 20, dst));
        REQUIRE(ReadImageCacheFile(path, nullptr, dst, false));
        int wrong = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                if (!SameColour(GetPixel(dst.imageDC, x, y), Picture(x, y), bpp == 16)) ++wrong;
                if (MaskWhite(dst, x, y) != (Picture(x, y) == RGB(0, 0, 0))) ++wrong;
            }
        CHECK(wrong == 0);
        DestroyDisplayPair(src);
        DestroyDisplayPair(dst);
        DeleteFileA(path.c_str());
    }
}

TEST_CASE("a 200 x 300 cache read into 100 x 150 drops every other row and column") {
    DisplayPair src;
    REQUIRE(CreateDisplayPair(nullptr, 200, 300, src));
    Paint(src);
    std::string path = TempPath("vdx_shrink.PIM");
    REQUIRE(WriteImageCacheFile(path, src));
    DisplayPair dst;
    REQUIRE(CreateDisplayPair(nullptr, 100, 150, dst));
    REQUIRE(ReadImageCacheFile(path, nullptr, dst, false));
    // Every pixel is a copy of one of the four source pixels it stands for
    // (which of them the platform keeps is its choice), never a blend.
    int wrong = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 100; ++x) {
            COLORREF c = GetPixel(dst.imageDC, x, y);
            bool copy = false;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) copy = copy || c == Picture(2 * x + i, 2 * y + j);
            if (!copy) ++wrong;
            if (MaskWhite(dst, x, y) != (c == RGB(0, 0, 0))) ++wrong;
        }
    CHECK(wrong == 0);
    DestroyDisplayPair(src);
    DestroyDisplayPair(dst);
    DeleteFileA(path.c_str());
}

TEST_CASE("a broken or missing cache leaves the image black") {
    std::string path = TempPath("vdx_broken.PIM");
    DisplayPair dst;
    REQUIRE(CreateDisplayPair(nullptr, 10, 10, dst));
    DeleteFileA(path.c_str());
    CHECK_FALSE(ReadImageCacheFile(path, nullptr, dst, false));
    // Header claims 1000 x 1000 pixels, the file holds a few bytes.
    uint8_t bad[64] = {44, 0, 0, 0, 40, 0, 0, 0, 0xe8, 3, 0, 0, 0xe8, 3, 0, 0, 1, 0, 32, 0};
    FILE* f = std::fopen(path.c_str(), "wb");
    REQUIRE(f);
    std::fwrite(bad, 1, sizeof bad, f);
    std::fclose(f);
    CHECK_FALSE(ReadImageCacheFile(path, nullptr, dst, false));
    CHECK(GetPixel(dst.imageDC, 5, 5) == RGB(0, 0, 0));
    DestroyDisplayPair(dst);
    DeleteFileA(path.c_str());
}
