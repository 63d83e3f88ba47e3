// The plant's icon: bytes 0..2239 of the record hold a Windows icon file,
// whose first image the host shows as its window icon and the plant manager
// beside the plant's name.
#pragma once

#include <windows.h>

#include "core/plant/plant_record.h"

// An icon made from the first image of the record's icon file, `size`
// pixels square, or at the size the icon file gives that image when `size`
// is 0 (256 for a width or height of 0 there).  Every offset and size is
// checked against the 2240 bytes; nullptr when they hold no usable icon or
// the icon cannot be made.  The caller destroys it.
HICON IconFromPlantRecord(const Plant& p, int size);
