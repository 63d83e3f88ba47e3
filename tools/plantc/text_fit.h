// Whether the texts a species carries fit the Info page: the plant's name
// in its one-line field (bold title font) and the care tips in their
// word-wrapped field, measured as the dialog's static controls lay them
// out, from the font's metrics.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/plantc/sans_metrics.h"

// The Info page's text fields in pixels at one screen resolution.
struct InfoField {
    int dpi;
    int width, height;
};
// The care tips field ("MS Sans Serif" 8 point, word-wrapped) at the
// resolutions the dialogs are tested at; 120 DPI is the tightest.
inline constexpr InfoField kCareTipsFields[] = {{96, 341, 122}, {120, 390, 141}, {144, 488, 178}, {192, 634, 225}};
// The name field: one line of the 15-pixel bold title font at 96 DPI (it
// scales with the resolution, font and field alike).
inline constexpr InfoField kPlantNameField = {96, 175, 16};
constexpr int kTitleFontHeight = 15;

// Pixel size of a face for a GDI font of `height`: negative is the
// character height (points converted to pixels), positive the cell height.
int FacePixels(const FaceMetrics& face, int height);
// Line height of the face at `ppem` pixels per em.
int LineHeight(const FaceMetrics& face, int ppem);
// Width of one line of Windows ANSI text.
int TextWidth(const FaceMetrics& face, int ppem, std::string_view text);
// Lines the text takes when wrapped at word breaks into `width` pixels
// (line breaks kept, a word wider than the line broken where it must be).
int WrappedLines(const FaceMetrics& face, int ppem, std::string_view text, int width);

// Warnings, in words, for a name or care tips that would not fit (the tips
// are wrapped 3 % narrower than the field, for the hinted glyphs).
std::vector<std::string> InfoPageFitWarnings(const std::string& name, const std::string& careTips);
