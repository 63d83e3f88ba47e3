// The image cache file on Windows: pixel export and import.  The file itself
// is written and read with the plant file's safe writer and reader (a new
// file beside it that replaces the old one only when complete; every size
// checked), so a failed write keeps the last good cache.
#include "platform/win/image_cache_win.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "core/plant/plant_file.h"
#include "core/render/image_cache.h"

namespace {
// A cache of a screen-sized picture is a few megabytes; anything far larger
// is not one.
constexpr uint64_t kMaxCacheBytes = 256u * 1024 * 1024;
}  // namespace

bool WriteImageCacheFile(const std::string& path, const DisplayPair& pair, FileFailure* failure) {
    if (!pair.imageBitmap || !pair.imageDC) return false;
    BITMAP bm = {};
    if (!GetObjectA(pair.imageBitmap, sizeof bm, &bm)) return false;
    CacheHeader h = MakeCacheHeader(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel);
    std::vector<uint8_t> pixels(h.pixelBufferSize, 0);
    if (pixels.empty()) return false;
    // The export wants the bitmap outside any device context: take it out
    // of the image context for the moment and put it back.
    HBITMAP spare = CreateCompatibleBitmap(pair.imageDC, 1, 1);
    if (!spare) return false;
    HGDIOBJ prev = SelectObject(pair.imageDC, spare);
    int got = GetDIBits(pair.imageDC, pair.imageBitmap, 0, static_cast<UINT>(bm.bmHeight), pixels.data(),
                        reinterpret_cast<BITMAPINFO*>(h.info.data()), DIB_RGB_COLORS);
    SelectObject(pair.imageDC, prev);
    DeleteObject(spare);
    if (got == 0) return false;
    // The size the export reports, never more than the buffer holds.
    uint32_t sizeImage = 0;
    std::memcpy(&sizeImage, h.info.data() + 20, 4);
    if (sizeImage == 0 || sizeImage > pixels.size()) sizeImage = h.sizeImage;
    std::vector<uint8_t> file = SerializeImageCache(h, h.info, pixels, sizeImage);
    return WriteFileReplacing(path, file, failure) == kSaveOk;
}

bool ReadImageCacheFile(const std::string& path, HDC reference, DisplayPair& pair, bool compatibility,
                        FileFailure* failure) {
    if (!pair.imageDC || !pair.maskDC) return false;
    std::vector<uint8_t> buf;
    if (!ReadWholeFile(path, buf, failure, kMaxCacheBytes)) return false;
    ParsedImageCache c;
    if (!ParseImageCache(buf, c)) return false;

    HDC screen = reference ? reference : GetDC(nullptr);
    HBITMAP cached = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(c.info.data()), CBM_INIT,
                                    c.pixels, reinterpret_cast<const BITMAPINFO*>(c.info.data()), DIB_RGB_COLORS);
    HDC cdc = CreateCompatibleDC(screen);
    if (!reference) ReleaseDC(nullptr, screen);
    bool done = false;
    if (cached && cdc) {
        HGDIOBJ prev = SelectObject(cdc, cached);
        SetStretchBltMode(pair.imageDC, COLORONCOLOR);
        SetBkColor(pair.imageDC, RGB(0, 0, 0));
        SetBkColor(pair.maskDC, RGB(0, 0, 0));
        SetBkColor(cdc, RGB(0, 0, 0));
        StretchBlt(pair.imageDC, 0, 0, pair.width, pair.height, cdc, 0, 0, c.width, c.height, SRCCOPY);
        DeriveMask(pair, compatibility);
        SelectObject(cdc, prev);
        done = true;
    }
    if (cdc) DeleteDC(cdc);
    if (cached) DeleteObject(cached);
    return done;
}
