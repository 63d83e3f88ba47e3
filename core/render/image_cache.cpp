// The byte layout of the plant image cache file (see image_cache.h).
#include "core/render/image_cache.h"

#include "core/plant/ascii_case.h"

#include <cstring>

namespace {
// Assembled byte by byte, so the result depends on neither the host's byte order nor the alignment
// of p.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr uint32_t kInfoSize = 40;
constexpr int32_t kMaxSide = 32767;  // far beyond any screen
}  // namespace

// Upper-cases the whole path and cuts it at the first ".PLT", dropping whatever follows:
// "plants/rose.plt" becomes "PLANTS/ROSE.PIM". A path without it has no cache name.
std::optional<std::string> ImageCachePath(const std::string& plantPath) {
    std::string up = plantPath;
    for (char& c : up) c = AsciiUpper(c);
    std::size_t at = up.find(".PLT");
    if (at == std::string::npos) return std::nullopt;
    return up.substr(0, at) + ".PIM";
}

// Bytes per pixel row, rounded up to a multiple of 4: 5 pixels of 24 bits are 120 bits, hence 16
// bytes. The width must not be negative, as it is cast to unsigned.
uint64_t DibStride(int64_t width, uint32_t bitsPerPixel) {
    return ((static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

CacheHeader MakeCacheHeader(int32_t width, int32_t height, uint16_t planes, uint16_t bitsPerPixel) {
    CacheHeader h{};
    uint16_t d = static_cast<uint16_t>(planes * bitsPerPixel);
    std::size_t infoSize = kInfoSize;
    h.clrUsed = 0;
    // Below 16 bits the info block also holds a palette of 4 bytes per colour: a depth of 8 gives
    // 256 colours and 40 + 1024 bytes.
    if (d < 16) {
        h.clrUsed = 1u << d;
        infoSize = kInfoSize + 4u * h.clrUsed;
    } else if (d == 16 || d == 32) {
        infoSize = 52;  // room for the three bit-field masks the export may add
    }
    h.info.assign(infoSize, 0);
    uint8_t* b = h.info.data();
    Put32(b + 0, kInfoSize);
    Put32(b + 4, static_cast<uint32_t>(width));
    Put32(b + 8, static_cast<uint32_t>(height));
    Put16(b + 12, planes);
    Put16(b + 14, bitsPerPixel);
    Put32(b + 16, 0);  // BI_RGB
    // Rounds the width up to 8 pixels, not the row to 4 bytes, so this can fall on either side of
    // rowBytes. For 10 by 2 pixels at 24 bits it is 2 * 24 * 2 = 96 against 64; for 8 by 2 at 1
    // bit it is 2 against 8. The pixel buffer therefore takes the larger.
    uint64_t size = static_cast<uint64_t>((static_cast<int64_t>(width) + 7) / 8) * d * static_cast<uint64_t>(height);
    h.sizeImage = static_cast<uint32_t>(size);
    Put32(b + 20, h.sizeImage);
    Put32(b + 32, h.clrUsed);
    // Counts the leading offset word, the 40-byte header and the palette, but not the 12 spare
    // mask bytes, so SerializeImageCache leaves those out of the file.
    h.bitsOffset = 44 + 4 * h.clrUsed;
    uint64_t rows = DibStride(width, d) * static_cast<uint64_t>(height);
    h.rowBytes = static_cast<uint32_t>(rows);
    h.pixelBufferSize = static_cast<uint32_t>(rows > size ? rows : size);
    return h;
}

std::vector<uint8_t> SerializeImageCache(const CacheHeader& h, std::span<const uint8_t> info,
                                         std::span<const uint8_t> pixels, uint32_t sizeImage) {
    std::vector<uint8_t> out(4);
    Put32(out.data(), h.bitsOffset);
    // `info` must supply this many bytes for the pixels to start at the stored offset; the limit
    // below merely prevents reading past its end.
    std::size_t infoBytes = h.bitsOffset - 4;
    if (infoBytes > info.size()) infoBytes = info.size();
    out.insert(out.end(), info.begin(), info.begin() + static_cast<std::ptrdiff_t>(infoBytes));
    std::size_t px = sizeImage > h.rowBytes ? sizeImage : h.rowBytes;
    if (px > pixels.size()) px = pixels.size();
    out.insert(out.end(), pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(px));
    return out;
}

// `out` is first written after the last check, so a refused file leaves it untouched.
bool ParseImageCache(std::span<const uint8_t> file, ParsedImageCache& out) {
    if (file.size() < 4 + kInfoSize) return false;
    const uint8_t* b = file.data();
    uint32_t bitsOffset = Le32(b);
    const uint8_t* info = b + 4;
    if (Le32(info) != kInfoSize) return false;
    int32_t width = static_cast<int32_t>(Le32(info + 4));
    int32_t height = static_cast<int32_t>(Le32(info + 8));
    uint16_t planes = Le16(info + 12);
    uint16_t bpp = Le16(info + 14);
    uint32_t compression = Le32(info + 16);
    uint32_t clrUsed = Le32(info + 32);
    // The side limit also keeps pixelBytes within 32 bits: at 32 bits per pixel the largest image
    // takes 131068 * 32767 = 4294705156 bytes.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (planes != 1 || compression != 0) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    // The colour table that the platform reads: biClrUsed entries, or the
    // full palette of a paletted bitmap when biClrUsed is 0.
    uint32_t colours = clrUsed;
    if (bpp <= 8) {
        uint32_t full = 1u << bpp;
        if (colours == 0) colours = full;
        if (colours > full) return false;
    } else if (colours > 256) {
        return false;
    }
    uint64_t tableEnd = 4 + kInfoSize + 4ull * colours;
    // A gap between the colour table and the pixels is accepted. Holding bitsOffset to the file
    // size here keeps the subtraction below from wrapping.
    if (bitsOffset < tableEnd || bitsOffset > file.size()) return false;
    uint64_t pixelBytes = DibStride(width, bpp) * static_cast<uint64_t>(height);
    // Surplus bytes at the end are accepted, which is needed because SerializeImageCache may write
    // sizeImage bytes when that exceeds the rows.
    if (pixelBytes > file.size() - bitsOffset) return false;

    out.width = width;
    out.height = height;
    out.bitsPerPixel = bpp;
    out.colourCount = colours;
    // The header is rebuilt from the checked values instead of copied, so fields not set below are
    // 0 and the colour count is explicit even where the file had 0.
    out.info.assign(kInfoSize + 4u * colours, 0);
    uint8_t* o = out.info.data();
    Put32(o + 0, kInfoSize);
    Put32(o + 4, static_cast<uint32_t>(width));
    Put32(o + 8, static_cast<uint32_t>(height));
    Put16(o + 12, 1);
    Put16(o + 14, bpp);
    Put32(o + 16, 0);
    Put32(o + 20, static_cast<uint32_t>(pixelBytes));
    Put32(o + 32, colours);
    if (colours) std::memcpy(o + kInfoSize, b + 4 + kInfoSize, 4u * colours);
    // Points into `file` without copying, so the caller must keep those bytes alive as long as it
    // uses out.pixels.
    out.pixels = b + bitsOffset;
    out.pixelBytes = pixelBytes;
    return true;
}
