// The species compiler: species source files (TOML) to plant files and
// back, and the plant icon rendered from the grown species.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/plant/plant_record.h"

struct CompileOptions {
    bool renderIcon = true;  // false: keep a plain placeholder icon (fast, for tests)
};

// Compiles the species source `text` (named `fileName` in messages) into a
// plant file image.  The result always passes LoadPlantBytes.  On failure
// returns false and `error` reads "FILE:LINE: entity 'name': what".
// `warnings` (if given) receives "FILE:LINE: warning: ..." for curves whose
// values make an overflow certain (a use, a growth or a curve that is
// infinite at every step: growth holds such a result at the largest finite
// number, which the species author never means).
bool CompileSpecies(const std::string& text, const std::string& fileName, const CompileOptions& options,
                    std::vector<uint8_t>& out, std::string& error, std::vector<std::string>* warnings = nullptr);

// Writes a species source from which CompileSpecies builds exactly `file`
// again.  A file whose layout this compiler does not write is carried as raw
// bytes, unless `structuredOnly` asks for the readable form whatever it
// compiles to (for looking into foreign files).
bool DecompilePlant(std::span<const uint8_t> file, std::string& source, std::string& error,
                    bool structuredOnly = false);

// Icon ------------------------------------------------------------------------
constexpr std::size_t kIconFileSize = 2238;  // 32 x 32, 256 colours

// An RGB image with a coverage mask, row 0 at the top.
struct IconImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;      // 3 bytes per pixel
    std::vector<uint8_t> opaque;   // 1 when the pixel belongs to the plant
};

// Encodes a 32 x 32 image (shrunk to fit when larger) as a Windows icon file
// of kIconFileSize bytes: ICONDIR, one entry, BITMAPINFOHEADER, a 256-colour
// palette, the XOR bitmap and the AND mask.
std::vector<uint8_t> EncodeIcon(const IconImage& image);

// Grows a copy of `p` under automatic care for `steps` steps (seeded with
// `seed`) and renders it into an icon file, with the software rasteriser
// into a 160-pixel square shrunk to 32 x 32.  When nothing of the grown
// plant is drawn the icon is wholly transparent.
std::vector<uint8_t> RenderPlantIcon(const Plant& p, uint32_t steps, uint32_t seed);

// The growth steps of an icon's age of `days` days for a species that grows
// one step every `stepPeriod` seconds (whole steps, rounded down; 0 for no
// age or a negative one, at most 0xFFFFFFFF).
uint32_t IconSteps(double days, int32_t stepPeriod);

// Reads an icon file's directory: true when it holds exactly one 32 x 32
// 8-bit image whose data lies inside `bytes`.
bool CheckIconFile(std::span<const uint8_t> bytes, std::string* reason = nullptr);
