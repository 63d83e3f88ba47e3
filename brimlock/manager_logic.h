// Platform-free rules of the plant manager: the file name a new plant gets
// from its name, the plant path it is started with, what a plant's row
// shows, and which bundled species a plant file is.  Built into
// Brimlock.exe and, natively, straight into its tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "moxhaven/plant/plant_record.h"

// The longest plant name the record holds (the field keeps a terminating zero).
constexpr std::size_t kMaxPlantName = pr::plantName.size - 1;

// The plant file name ("Fern.plt") for a plant name typed by the user, or
// an empty text and `error` set to a message for the user when the name
// cannot be one: empty, too long for the plant, a character Windows does not
// allow in a file name (< > : " / \ | ? * and control characters), a name
// that ends in a dot or a blank, or a device name (CON, NUL, COM1, ...).
// Leading and trailing blanks are dropped first; `cleaned` (if given)
// receives the name as it goes into the plant.
std::string PlantFileNameFor(const std::string& typed, std::string* cleaned, std::string* error);

// Writes `name` (at most kMaxPlantName bytes, the rest of the field zeroed)
// into the record.  False when it is longer.
bool SetPlantName(Plant& p, const std::string& name);
// The plant name of the record, read within its field.
std::string PlantNameOf(const Plant& p);

// Two plants are of the same species when their species data is the same:
// the bytes from the end of the fixed fields to the end of the record (the
// element types, rules, curves, shapes and colour ramps; growth never
// changes them) and the care tips.
bool SameSpecies(const Plant& a, const Plant& b);

// What the row of one plant file says.
struct PlantRow {
    std::string fileName;   // "Fern.plt"
    std::string name;       // the plant's name, or the file name when it has none
    std::string species;    // the bundled species' name, "Other" when none matches
    std::string age;        // as the Info page says it
    bool loads = false;     // false: `error` says why the file does not load
    std::string error;
};

// Fills name, species and age of a row from a loaded plant; `speciesNames`
// and `species` are the bundled plants, side by side.
void DescribePlant(const Plant& p, const std::vector<std::string>& speciesNames,
                   const std::vector<const Plant*>& species, PlantRow& row);

// The text of a loader result for the user on one line (the status bar):
// the sentence of LoadRefusalSentence, then the loader's reason in
// brackets when it gave one.  Message boxes use LoadRefusalText.
std::string LoadFailureText(int32_t result, const std::string& reason);

// Case-insensitive (ASCII) comparison of two paths or file names.
bool SameName(const std::string& a, const std::string& b);

// A square picture of the plant as it is now, `size` pixels on a side, for
// the species chooser: the plant rendered by the software rasteriser as
// on a 1024 x 768 screen, scaled down to fit when larger, centred, on
// `background` (0x00RRGGBB) where the image is transparent.  Rows top to
// bottom.  Empty when the plant draws nothing.
std::vector<uint32_t> PlantPicture(const Plant& p, int32_t size, uint32_t background);

// The first of "Name", "Name 2", "Name 3", ... for which `taken` is false
// (at most kMaxPlantName characters: the name is shortened to make room).
std::string FreePlantName(const std::string& base, bool (*taken)(void* context, const std::string& name),
                          void* context);
