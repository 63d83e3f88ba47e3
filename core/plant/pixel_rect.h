// A rectangle in whole pixels: the plant's place on the desktop, the
// image's extent, a rubber band.  Left and top are inside, right and bottom
// just outside, as in the Windows RECT; the core and the platform-free
// arithmetic of the host, the dialogs and the desktop library share this one
// type, and only the Windows layer converts it (win/pixel_rect_win.h).
#pragma once

#include <cstdint>

struct PixelRect {
    int32_t left, top, right, bottom;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
