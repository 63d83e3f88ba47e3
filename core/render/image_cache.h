// The plant image cache file (".PIM" beside the plant file): a 4-byte bits
// offset followed by a device-independent bitmap (40-byte info header,
// colour table, bottom-up pixel rows).  The byte work is platform-free; the
// platform side (win/image_cache_win.cpp) exports and imports the pixels.
//
// The file is outside input: ParseImageCache refuses anything whose header,
// colour table or pixel rows do not fit the file, without reading outside
// it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The cache path of a plant path: an upper-cased copy whose first ".PLT" and
// everything after it become ".PIM".  No value when there is no ".PLT".
std::optional<std::string> ImageCachePath(const std::string& plantPath);

// Row length in bytes of a DIB row (padded to 4 bytes).
uint64_t DibStride(int64_t width, uint32_t bitsPerPixel);

// The header part of a cache for a bitmap of the given shape.
struct CacheHeader {
    std::vector<uint8_t> info;  // BITMAPINFOHEADER + colour table room (+12 for 16 and 32 bpp)
    uint32_t bitsOffset;        // 44 + 4 * biClrUsed
    uint32_t sizeImage;         // trunc((w + 7) / 8) * d * h
    uint32_t clrUsed;
    uint32_t rowBytes;          // the padded rows: DibStride * height
    uint32_t pixelBufferSize;   // at least sizeImage and at least the padded rows
};
CacheHeader MakeCacheHeader(int32_t width, int32_t height, uint16_t planes, uint16_t bitsPerPixel);

// The file image: bits offset, the first bitsOffset - 4 bytes of `info`, and
// `sizeImage` bytes of pixels, but never fewer than the padded rows (the
// size formula falls short of them below 4 bits per pixel) and never more
// than `pixels` holds.
std::vector<uint8_t> SerializeImageCache(const CacheHeader& h, std::span<const uint8_t> info,
                                         std::span<const uint8_t> pixels, uint32_t sizeImage);

// A checked cache file.
struct ParsedImageCache {
    int32_t width = 0;
    int32_t height = 0;             // positive: bottom-up rows
    uint16_t bitsPerPixel = 0;
    uint32_t colourCount = 0;       // entries of the colour table
    std::vector<uint8_t> info;      // a clean BITMAPINFOHEADER + colour table
    const uint8_t* pixels = nullptr;  // inside the parsed buffer
    uint64_t pixelBytes = 0;          // DibStride * height, all inside the buffer
};

// Checks a whole cache file.  False (and `out` of no use) when the header
// is not an uncompressed 1, 4, 8, 16, 24 or 32 bpp bitmap of positive size
// with one plane, or the colour table or the rows do not fit the file.
bool ParseImageCache(std::span<const uint8_t> file, ParsedImageCache& out);

// Platform side (Windows build only): image_cache_win.h.
