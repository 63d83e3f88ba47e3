// The plant icon: the species grown to a mature age under automatic care,
// rendered with the software rasteriser, shrunk to 32 x 32 and stored as a
// 256-colour Windows icon file.
#include <algorithm>
#include <cstring>
#include <map>

#include "core/growth/growth.h"
#include "core/growth/random.h"
#include "tools/plantc/plantc.h"
#include "core/render/raster.h"
#include "core/render/render_plant.h"

namespace {

// Grows, draws and encodes the plant icon, and checks finished icon bytes. RenderPlantIcon draws a
// grown copy of the species, turns the picture into an RGB image with a coverage mask and hands it
// to EncodeIcon. EncodeIcon shrinks the image, picks a palette and writes every field at a fixed
// offset. CheckIconFile reads those directory and header fields back, so a layout change has to be
// made in both. IconSteps turns an age in days into a step count of the kind RenderPlantIcon
// takes. The functions share no state beyond the size constants.
void Put16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    // Lowest byte first, the order Get32 reads: 1024 (0x400) is stored as 00 04 00 00.
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
// Each byte is widened to 32 bits before the shift, because a byte promoted to int and shifted by
// 24 could reach the sign bit. There is no bounds check, so callers must know that at + 3 lies
// inside the span.
uint32_t Get32(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Get16(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

constexpr int kSide = 32;
constexpr std::size_t kDirSize = 6, kEntrySize = 16, kHeaderSize = 40, kPaletteSize = 1024;
// The mask has one bit per pixel, so a row takes 4 bytes. Bitmap rows are padded to multiples of
// four bytes, and both 32 and 4 already are, so no row needs padding.
constexpr std::size_t kXorSize = kSide * kSide, kAndSize = kSide * 4;
static_assert(kDirSize + kEntrySize + kHeaderSize + kPaletteSize + kXorSize + kAndSize == kIconFileSize);

}  // namespace

std::vector<uint8_t> EncodeIcon(const IconImage& src) {
    // Shrink to 32 x 32 (the image is centred in a square first): each icon
    // pixel averages the plant pixels of its box and is opaque when at
    // least a third of the box is plant.
    std::vector<uint32_t> colour(kSide * kSide, 0);
    std::vector<uint8_t> opaque(kSide * kSide, 0);
    // An empty image skips the sampling and leaves every pixel transparent, which RenderPlantIcon
    // relies on when nothing was drawn.
    if (src.width > 0 && src.height > 0) {
        int side = std::max(src.width, src.height);
        // A 100 x 160 image gets side 160 and ox 30; a 160 x 100 image gets oy 60, so its empty
        // rows all lie above the plant.
        int ox = (side - src.width) / 2, oy = side - src.height;  // stand on the bottom edge
        for (int ty = 0; ty < kSide; ++ty)
            for (int tx = 0; tx < kSide; ++tx) {
                // With side 160 each box is 5 pixels wide. With side 16 the plain quotient would
                // give some boxes no width, so the maximum keeps at least one source pixel and
                // columns 0 and 1 both read source column 0.
                int x0 = tx * side / kSide, x1 = std::max(x0 + 1, (tx + 1) * side / kSide);
                int y0 = ty * side / kSide, y1 = std::max(y0 + 1, (ty + 1) * side / kSide);
                uint64_t r = 0, g = 0, b = 0, n = 0, all = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) {
                        // Counted before the range test, so the padding around a non-square image
                        // weighs as empty area in the coverage test.
                        ++all;
                        int sx = x - ox, sy = y - oy;
                        if (sx < 0 || sy < 0 || sx >= src.width || sy >= src.height) continue;
                        std::size_t i = static_cast<std::size_t>(sy) * src.width + sx;
                        if (!src.opaque[i]) continue;
                        r += src.rgb[3 * i], g += src.rgb[3 * i + 1], b += src.rgb[3 * i + 2], ++n;
                    }
                // Of a 25-pixel box, 8 plant pixels give 24 < 25 and stay transparent, while 9
                // make the icon pixel opaque. Past this test n is above zero, as the divisions
                // below need.
                if (n == 0 || 3 * n < all) continue;
                // Dividing by n rather than by the box size keeps the background from darkening
                // the plant's rim.
                uint32_t c = static_cast<uint32_t>(r / n) << 16 | static_cast<uint32_t>(g / n) << 8 |
                             static_cast<uint32_t>(b / n);
                colour[ty * kSide + tx] = c;
                opaque[ty * kSide + tx] = 1;
            }
    }
    // Palette: entry 0 black (transparent pixels), then the most frequent
    // colours; the rest are mapped to the nearest palette entry.
    std::map<uint32_t, int> counts;
    for (int i = 0; i < kSide * kSide; ++i)
        if (opaque[i]) ++counts[colour[i]];
    std::vector<std::pair<int, uint32_t>> byCount;
    // Negated counts make the ascending sort put the most frequent colour first. Equal counts fall
    // back to the smaller colour value, so the same image yields the same palette.
    for (auto& [c, k] : counts) byCount.push_back({-k, c});
    std::sort(byCount.begin(), byCount.end());
    std::vector<uint32_t> palette = {0};
    for (auto& [k, c] : byCount) {
        if (palette.size() == 256) break;
        palette.push_back(c);
    }
    // The search starts at entry 1 so that a plant pixel never takes the transparent entry. It is
    // called for opaque pixels only, so entry 1 exists. Squared differences are weighted 3, 4 and
    // 2 for red, green and blue: a difference of 10 costs 400 in green but 200 in blue. On a tie
    // the earlier, more frequent colour stays.
    auto nearest = [&](uint32_t c) {
        int best = 1;
        int64_t bestD = INT64_MAX;
        for (std::size_t i = 1; i < palette.size(); ++i) {
            int64_t dr = static_cast<int64_t>(c >> 16 & 0xFF) - (palette[i] >> 16 & 0xFF);
            int64_t dg = static_cast<int64_t>(c >> 8 & 0xFF) - (palette[i] >> 8 & 0xFF);
            int64_t db = static_cast<int64_t>(c & 0xFF) - (palette[i] & 0xFF);
            int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < bestD) bestD = d, best = static_cast<int>(i);
        }
        return best;
    };

    // Starting from zeros matters: unused palette entries, the fourth byte of each entry and the
    // colour index of transparent pixels are not written later.
    std::vector<uint8_t> f(kIconFileSize, 0);
    // ICONDIR
    Put16(f, 0, 0), Put16(f, 2, 1), Put16(f, 4, 1);
    // ICONDIRENTRY
    f[6] = kSide, f[7] = kSide, f[8] = 0, f[9] = 0;
    Put16(f, 10, 1), Put16(f, 12, 8);
    // 40 + 1024 + 1024 + 128 = 2216 bytes of image data, starting at offset 22.
    Put32(f, 14, static_cast<uint32_t>(kHeaderSize + kPaletteSize + kXorSize + kAndSize));
    Put32(f, 18, static_cast<uint32_t>(kDirSize + kEntrySize));
    // BITMAPINFOHEADER (the height counts the XOR and AND bitmaps)
    std::size_t h = kDirSize + kEntrySize;
    Put32(f, h, kHeaderSize);
    Put32(f, h + 4, kSide);
    Put32(f, h + 8, 2 * kSide);
    Put16(f, h + 12, 1);
    Put16(f, h + 14, 8);
    Put32(f, h + 16, 0);
    Put32(f, h + 20, static_cast<uint32_t>(kXorSize + kAndSize));
    Put32(f, h + 32, 256);
    std::size_t pal = h + kHeaderSize;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // Palette entries are stored blue, green, red, the reverse of the packed colour's order
        // from the top.
        f[pal + 4 * i] = static_cast<uint8_t>(palette[i] & 0xFF);
        f[pal + 4 * i + 1] = static_cast<uint8_t>(palette[i] >> 8 & 0xFF);
        f[pal + 4 * i + 2] = static_cast<uint8_t>(palette[i] >> 16 & 0xFF);
    }
    std::size_t xorAt = pal + kPaletteSize, andAt = xorAt + kXorSize;
    for (int y = 0; y < kSide; ++y) {
        int row = kSide - 1 - y;  // bitmaps are stored bottom-up
        for (int x = 0; x < kSide; ++x) {
            int i = y * kSide + x;
            if (opaque[i]) {
                f[xorAt + row * kSide + x] = static_cast<uint8_t>(nearest(colour[i]));
            } else {
                // A set mask bit means transparent, and the leftmost pixel is the top bit: x = 10
                // sets 0x20 in the row's second byte.
                f[andAt + row * 4 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return f;
}

bool CheckIconFile(std::span<const uint8_t> b, std::string* reason) {
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    // Must come first, since the directory reads below use fixed offsets up to byte 21.
    if (b.size() < kDirSize + kEntrySize) return fail("shorter than an icon directory");
    if (Get16(b, 0) != 0 || Get16(b, 2) != 1) return fail("not an icon directory (reserved 0, type 1)");
    if (Get16(b, 4) != 1) return fail("the directory should list one image");
    if (b[6] != kSide || b[7] != kSide) return fail("the image is not 32 x 32");
    if (Get16(b, 12) != 8) return fail("the image is not 8 bits per pixel");
    uint32_t bytes = Get32(b, 14), offset = Get32(b, 18);
    // Subtracting avoids a 32-bit sum that could wrap round, and testing the offset first keeps
    // the subtraction from going below zero.
    if (offset > b.size() || bytes > b.size() - offset) return fail("the image data lies outside the file");
    // Also guarantees that the header reads below stay inside the file; longer image data is
    // accepted.
    if (bytes < kHeaderSize + kPaletteSize + kXorSize + kAndSize) return fail("the image data is too short");
    if (Get32(b, offset) != kHeaderSize || Get32(b, offset + 4) != kSide || Get32(b, offset + 8) != 2 * kSide ||
        Get16(b, offset + 12) != 1 || Get16(b, offset + 14) != 8 || Get32(b, offset + 16) != 0)
        return fail("the bitmap header is not a 32 x 64 uncompressed 8-bit bitmap");
    return true;
}

uint32_t IconSteps(double days, int32_t stepPeriod) {
    if (stepPeriod <= 0) return 0;
    double steps = days * 86400.0 / stepPeriod;
    // Written as a negation so that NaN ends here too.
    if (!(steps > 0.0)) return 0;
    // Converting a double beyond the uint32_t range is undefined, so large and infinite values are
    // capped before the cast.
    if (steps >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(steps);
}

std::vector<uint8_t> RenderPlantIcon(const Plant& species, uint32_t steps, uint32_t seed) {
    Plant p = GrowSpeciesCopy(species, steps, seed);
    // Fit the grown plant into a 160-pixel square.
    constexpr int32_t kScreen = 160;
    Put(p, plant_rec::minHeight, 0.85);
    Put(p, plant_rec::maxHeight, 0.85);
    Put(p, plant_rec::minWidth, 0.0);
    Put(p, plant_rec::maxWidth, 0.85);
    Put(p, plant_rec::anchorX, 0.5);
    Put(p, plant_rec::anchorY, 0.95);
    RenderParams params;
    params.screenWidth = kScreen;
    params.screenHeight = kScreen;
    params.pixelsPerUnit = Get(p, plant_rec::unitHeight) * kScreen;
    SoftImage img;
    RenderRect rect{};
    IconImage icon;
    // On any other result the icon keeps its zero size, and EncodeIcon then makes it transparent.
    if (RenderPlant(p, params, SoftwareTarget(&img), &rect) == kRenderDone) {
        icon.width = img.width;
        icon.height = img.height;
        icon.rgb.resize(static_cast<std::size_t>(img.width) * img.height * 3);
        icon.opaque.resize(static_cast<std::size_t>(img.width) * img.height);
        for (std::size_t i = 0; i < img.pixels.size(); ++i) {
            uint32_t px = img.pixels[i];
            icon.rgb[3 * i] = static_cast<uint8_t>(px >> 16 & 0xFF);
            icon.rgb[3 * i + 1] = static_cast<uint8_t>(px >> 8 & 0xFF);
            icon.rgb[3 * i + 2] = static_cast<uint8_t>(px & 0xFF);
            // Coverage is taken from the colour: a pixel whose red, green and blue are all zero
            // counts as background, and the top byte is ignored.
            icon.opaque[i] = (px & 0xFFFFFF) != 0;
        }
    }
    return EncodeIcon(icon);
}
