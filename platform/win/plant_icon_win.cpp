/*
 * Reads the first directory entry of the record's icon data and has Windows build an icon from the
 * image bytes it points to.
 */
#include "platform/win/plant_icon_win.h"

#include <vector>

HICON IconFromPlantRecord(const Plant& p, int size) {
    if (p.record.size() < plant_rec::iconSize) return nullptr;
    const uint8_t* b = p.record.data();
    uint16_t reserved = LoadAt<uint16_t>(b), type = LoadAt<uint16_t>(b + 2), count = LoadAt<uint16_t>(b + 4);
    if (reserved != 0 || type != 1 || count == 0) return nullptr;
    const uint8_t* e = b + 6;
    int w = size, h = size;
    if (size == 0) {
        w = e[0] ? e[0] : 256;
        h = e[1] ? e[1] : 256;
    }
    uint32_t bytes = LoadAt<uint32_t>(e + 8), off = LoadAt<uint32_t>(e + 12);
    // 22 is the 6-byte header plus one 16-byte entry. Testing off first keeps the unsigned
    // iconSize - off from wrapping.
    if (off < 22 || off > plant_rec::iconSize || bytes == 0 || bytes > plant_rec::iconSize - off) return nullptr;
    std::vector<BYTE> img(b + off, b + off + bytes);  // the call may not take a const buffer
    return CreateIconFromResourceEx(img.data(), bytes, TRUE, 0x00030000, w, h, LR_DEFAULTCOLOR);
}
