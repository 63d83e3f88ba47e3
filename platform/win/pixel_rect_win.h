// The core's PixelRect and the Windows RECT: the same four 32-bit edges.
#pragma once

#include <windows.h>

#include "core/plant/pixel_rect.h"

static_assert(sizeof(LONG) == sizeof(int32_t), "RECT edges are 32-bit in both builds");

inline RECT ToRECT(const PixelRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline PixelRect ToPixelRect(const RECT& r) { return PixelRect{r.left, r.top, r.right, r.bottom}; }
