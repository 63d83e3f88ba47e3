// The plant's icon from the icon file at the head of the record (under
// Wine): the size the caller asks for or the icon file's own, and no icon
// when the directory or its first entry does not fit the 2240 bytes.
#include <windows.h>

#include <doctest.h>

#include <cstring>
#include <string>

#include "platform/win/plant_icon_win.h"

namespace {
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

constexpr uint32_t kImageOffset = 22;
constexpr int kSide = 16;
// A 16 x 16 image of 32 bits per pixel with its mask, as an icon file holds it.
constexpr uint32_t kImageBytes = 40 + kSide * kSide * 4 + kSide * 4;

// A record whose icon file has one 16 x 16 image.
Plant PlantWithIcon() {
    Plant p;
    p.record.assign(plant_rec::iconSize, 0);
    uint8_t* b = p.record.data();
    Store16(b + 2, 1);  // type: icon
    Store16(b + 4, 1);  // one image
    uint8_t* e = b + 6;
    e[0] = kSide;
    e[1] = kSide;
    Store16(e + 4, 1);
    Store16(e + 6, 32);
    Store32(e + 8, kImageBytes);
    Store32(e + 12, kImageOffset);
    uint8_t* h = b + kImageOffset;
    Store32(h, 40);
    Store32(h + 4, kSide);
    Store32(h + 8, 2 * kSide);  // image and mask
    Store16(h + 12, 1);
    Store16(h + 14, 32);
    for (int i = 0; i < kSide * kSide; ++i) Store32(h + 40 + 4 * i, 0xff20a040u);
    return p;
}

// The width and height of an icon's colour bitmap; 0, 0 without an icon.
SIZE IconSize(HICON icon) {
    SIZE s = {0, 0};
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info)) return s;
    BITMAP bm = {};
    if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm)) s = SIZE{bm.bmWidth, bm.bmHeight};
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return s;
}
}  // namespace

TEST_CASE("the icon at the asked size, or at the icon file's own when 0 is asked") {
    struct Case { const char* what; int entrySide, size, want; } cases[] = {
        {"own size", kSide, 0, kSide},
        {"asked size", kSide, 32, 32},
        {"small icon size", kSide, 20, 20},
        {"own size given as 0 means 256", 0, 0, 256},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        Plant p = PlantWithIcon();
        p.record[6] = static_cast<uint8_t>(c.entrySide);
        p.record[7] = static_cast<uint8_t>(c.entrySide);
        HICON icon = IconFromPlantRecord(p, c.size);
        REQUIRE(icon != nullptr);
        const SIZE s = IconSize(icon);
        CHECK(s.cx == c.want);
        CHECK(s.cy == c.want);
        CHECK(DestroyIcon(icon));
    }
}

TEST_CASE("no icon when the directory or its first entry does not fit the record") {
    struct Case { const char* what; std::size_t at; uint32_t value; int width; } cases[] = {
        {"reserved word set", 0, 1, 2},
        {"not an icon file", 2, 2, 2},
        {"no images", 4, 0, 2},
        {"image inside the directory", 6 + 12, 21, 4},
        {"image starts past the icon bytes", 6 + 12, plant_rec::iconSize + 1, 4},
        {"empty image", 6 + 8, 0, 4},
        {"image runs past the icon bytes", 6 + 8, plant_rec::iconSize - kImageOffset + 1, 4},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.what));
        Plant p = PlantWithIcon();
        if (c.width == 2) Store16(p.record.data() + c.at, static_cast<uint16_t>(c.value));
        else Store32(p.record.data() + c.at, c.value);
        CHECK(IconFromPlantRecord(p, 0) == nullptr);
        CHECK(IconFromPlantRecord(p, 16) == nullptr);
    }
    Plant shortRecord = PlantWithIcon();
    shortRecord.record.resize(plant_rec::iconSize - 1);
    CHECK(IconFromPlantRecord(shortRecord, 0) == nullptr);
}
