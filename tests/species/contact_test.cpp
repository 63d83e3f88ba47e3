// The contact sheet: frames laid out in a grid at their relative sizes,
// standing on the bottom of their cells, with the plant image's black
// background left out, and a label under each cell.
#include <doctest.h>

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/plantsim/contact.h"

namespace {

SoftImage Filled(int32_t w, int32_t h, uint32_t rgb) {
    SoftImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), rgb);
    return img;
}

struct Sheet {
    cairo_surface_t* s = nullptr;
    explicit Sheet(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Sheet() { cairo_surface_destroy(s); }
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    uint32_t at(int x, int y) const {
        const uint8_t* row = cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    }
    // Pixels of colour rgb in the rectangle [x0, x1) x [y0, y1).
    int count(uint32_t rgb, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y) == rgb;
        return n;
    }
};

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The labels load fonts, whose caches cairo and fontconfig keep for the
// life of the process; release them at exit so that the leak checker of
// the sanitizer build sees only what the sheet itself leaves behind.
struct ReleaseFontCaches {
    ~ReleaseFontCaches() {
        cairo_debug_reset_static_data();
        FcFini();
    }
} releaseFontCaches;

}  // namespace

TEST_CASE("frames stand bottom-centred in their cells, black left out, empty cells blank") {
    // A red 40 x 100 frame with a black border, an empty cell, a blue
    // 100 x 50 frame: no shrinking (all below the cell size).
    SoftImage red = Filled(40, 100, 0xFF0000);
    for (int x = 0; x < 40; ++x) red.pixels[static_cast<std::size_t>(x)] = 0;  // black top row
    SoftImage blue = Filled(100, 50, 0x0000FF);
    std::vector<ContactCell> cells = {{&red, "0 hours"}, {nullptr, "1 day"}, {&blue, "2 days"}};
    ContactSheetOptions options;
    options.columns = 2;
    const std::string path = TempPath("vdx-contact-test.png");
    std::string error;
    REQUIRE_MESSAGE(WriteContactSheet(cells, options, path, error), error);

    Sheet sheet(path);
    REQUIRE(sheet.ok());
    // Cells: the widest frame plus a margin, at least room for a label;
    // two columns, two rows of the tallest frame plus margin and label.
    const int cellW = 140, cellH = 100 + 8, label = 18;
    CHECK(sheet.width() == 2 * cellW);
    CHECK(sheet.height() == 2 * (cellH + label));
    // The red frame: centred, its bottom 4 pixels above the cell's bottom,
    // its black row white like the sheet.
    const int left = (cellW - 40) / 2, top = cellH - 4 - 100;
    CHECK(sheet.count(0xFF0000, 0, 0, cellW, cellH) == 40 * 99);
    CHECK(sheet.count(0xFF0000, left, top + 1, left + 40, top + 100) == 40 * 99);
    CHECK(sheet.count(0xFFFFFF, left, top, left + 40, top + 1) == 40);
    // The empty cell holds nothing but white and its label.
    CHECK(sheet.count(0xFFFFFF, cellW, 0, 2 * cellW, cellH) == cellW * cellH);
    // The blue frame in the second row, standing on its cell's bottom.
    const int y2 = cellH + label;
    CHECK(sheet.count(0x0000FF, 20, y2 + cellH - 4 - 50, 120, y2 + cellH - 4) == 100 * 50);
    // Every cell has its label: dark text under it.
    for (int i = 0; i < 3; ++i) {
        const int cx = (i % 2) * cellW, cy = (i / 2) * (cellH + label) + cellH;
        CAPTURE(i);
        CHECK(cellW * label - sheet.count(0xFFFFFF, cx, cy, cx + cellW, cy + label) > 20);
    }
    std::filesystem::remove(path);
}

TEST_CASE("large frames shrink by one factor and keep their relative sizes") {
    SoftImage big = Filled(480, 480, 0x00FF00), small = Filled(240, 120, 0x00FF00);
    std::vector<ContactCell> cells = {{&big, "a"}, {&small, "b"}};
    ContactSheetOptions options;  // cells of at most 240 pixels, a square grid
    const std::string path = TempPath("vdx-contact-shrink.png");
    std::string error;
    REQUIRE_MESSAGE(WriteContactSheet(cells, options, path, error), error);
    Sheet sheet(path);
    REQUIRE(sheet.ok());
    const int cellW = 248;
    CHECK(sheet.width() == 2 * cellW);
    // Halved: 240 x 240 and 120 x 60 (filtering may soften the edges).
    const int bigArea = sheet.count(0x00FF00, 0, 0, cellW, sheet.height());
    const int smallArea = sheet.count(0x00FF00, cellW, 0, 2 * cellW, sheet.height());
    CHECK(bigArea >= 238 * 238);
    CHECK(bigArea <= 240 * 240);
    CHECK(smallArea >= 118 * 58);
    CHECK(smallArea <= 120 * 60);
    std::filesystem::remove(path);
}

TEST_CASE("a title line above the grid") {
    SoftImage img = Filled(10, 10, 0xFF0000);
    std::vector<ContactCell> cells = {{&img, "x"}};
    ContactSheetOptions options;
    options.title = "Aloe: three years";
    const std::string path = TempPath("vdx-contact-title.png");
    std::string error;
    REQUIRE_MESSAGE(WriteContactSheet(cells, options, path, error), error);
    Sheet sheet(path);
    REQUIRE(sheet.ok());
    CHECK(sheet.height() == 26 + 10 + 8 + 18);
    CHECK(sheet.width() * 26 - sheet.count(0xFFFFFF, 0, 0, sheet.width(), 26) > 20);  // text in the title band
    CHECK(sheet.count(0xFF0000, 0, 26, sheet.width(), sheet.height()) == 100);
    std::filesystem::remove(path);
}

TEST_CASE("nothing to write, or a path that cannot be written, is an error") {
    std::string error;
    CHECK_FALSE(WriteContactSheet({}, ContactSheetOptions{}, TempPath("vdx-contact-none.png"), error));
    CHECK(!error.empty());
    SoftImage img = Filled(4, 4, 0xFF0000);
    error.clear();
    const std::string bad = TempPath("vdx-no-such-folder/sub/contact.png");
    CHECK_FALSE(WriteContactSheet({{&img, "x"}}, ContactSheetOptions{}, bad, error));
    CHECK(error.find(bad) != std::string::npos);
}
