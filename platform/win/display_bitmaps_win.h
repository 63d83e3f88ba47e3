// Display bitmaps: the PlantImage (screen format; pure black is transparent)
// and the PlantMask (monochrome: 1, white, where the image is black, 0
// elsewhere; with the compatibility setting a screen-format bitmap of white
// and black), each selected into its own memory device context, both of one
// size.  These operations work on pairs handed to them; the host's own pair,
// its lock and its rectangle are kept by the shell (shell/display.h).
#pragma once

#include <windows.h>

#include <cstdint>

struct DisplayPair {
    HDC imageDC = nullptr;
    HBITMAP imageBitmap = nullptr;
    HDC maskDC = nullptr;
    HBITMAP maskBitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Creates a pair of w x h: the image compatible with `reference` (a device
// context in the screen's format), filled black, background black; the
// mask monochrome with background black, not yet derived.  False, with
// nothing left allocated, when a creation fails.
bool CreateDisplayPair(HDC reference, int32_t w, int32_t h, DisplayPair& out);

// Destroys the four handles of a pair and empties it.
void DestroyDisplayPair(DisplayPair& p);

// The mask holds the transparency of the image: the image's background is
// set to black and its w x h pixels copied into the monochrome mask.
void RebuildMask(HDC image, HDC mask, int32_t w, int32_t h);

// Turns a monochrome mask into a screen-format bitmap of white (where the
// mask has 1 bits) and black; the context and bitmap are replaced and the
// old ones destroyed.  Nothing changes when a creation fails.
void MakeColourMask(HDC& maskDC, HBITMAP& maskBitmap, int32_t w, int32_t h);

// RebuildMask, then MakeColourMask when `compatibility` is set.
void DeriveMask(DisplayPair& p, bool compatibility);

// A new pair of w x h holding `from`'s image stretched (COLORONCOLOR: every
// pixel a copy of one source pixel) and its mask derived.  False when the
// pair cannot be made.
bool StretchDisplayPair(HDC reference, const DisplayPair& from, int32_t w, int32_t h, bool compatibility,
                        DisplayPair& out);

// True when (x, y), relative to the pair's top-left corner, is inside the
// pair and the mask there is black (the plant is there).
bool MaskOpaqueAt(const DisplayPair& p, int32_t x, int32_t y);

// Draws a pair at `dest` (the pair's size) onto `dc`: the mask with SRCAND,
// then the image with SRCINVERT.
void BlitDisplayPair(HDC dc, const DisplayPair& p, int32_t x, int32_t y);

// The placard picture's resource id.
constexpr int kPlacardBitmapId = 206;
