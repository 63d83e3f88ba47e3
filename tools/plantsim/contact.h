// Contact sheets: many plant images on one PNG, each in a cell with a label
// under it (the plant's age), so that weeks or years of growth can be seen
// at a glance.  Used by `plantsim grow --frames` (and by anything else that
// renders a series of frames).
#pragma once

#include <string>
#include <vector>

#include "core/render/raster.h"

struct ContactCell {
    const SoftImage* image = nullptr;  // null or empty: an empty cell (nothing to draw yet)
    std::string label;
};

struct ContactSheetOptions {
    int columns = 0;         // 0: a square-ish grid
    int cellMax = 240;       // frames larger than this (pixels) are shrunk, all by the same factor
    std::string title;       // a line above the grid; empty: none
};

// Writes the sheet as a PNG at `path`.  Pure black pixels of an image are
// transparent (the plant image's background), the sheet itself is white.
// Frames keep their relative sizes and stand bottom-centred in their cells.
// False with `error` set when there is nothing to write or the file cannot
// be written.
bool WriteContactSheet(const std::vector<ContactCell>& cells, const ContactSheetOptions& options,
                       const std::string& path, std::string& error);
