// Platform-free rules of the plant manager: the file name a new plant gets
// from its name, the plant path it is started with, what a plant's row
// shows, and which bundled species a plant file is.  Built into
// Brimlock.exe and, natively, straight into its tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/plant/plant_record.h"

// The longest plant name the record holds (the field keeps a terminating zero).
constexpr std::size_t kMaxPlantName = plant_rec::plantName.size - 1;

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
    std::string condition;  // ConditionText of the plant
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

// The most growth steps a species picture is grown for (a bundled species
// takes at most 25920): a file asking for more is grown this far only, so
// that a damaged one cannot hold the dialog for long.
constexpr uint32_t kMaxPictureSteps = 100000;

// A square picture of a species, `size` pixels on a side, for the species
// chooser: the species grown to the age its file gives (iconSteps, under
// automatic care from iconSeed; at most kMaxPictureSteps steps) or, when it
// gives none, as it is now, rendered by the software rasteriser as
// on a 1024 x 768 screen; when larger than the square, drawn again as on a
// screen as much smaller (and a remaining pixel or two stepped through so
// that it fits), centred, on
// `background` (0x00RRGGBB) where the image is transparent.  Rows top to
// bottom.  Empty when the plant draws nothing.
std::vector<uint32_t> PlantPicture(const Plant& p, int32_t size, uint32_t background);

// The first of "Name", "Name 2", "Name 3", ... for which `taken` is false
// (at most kMaxPlantName characters: the name is shortened to make room).
std::string FreePlantName(const std::string& base, bool (*taken)(void* context, const std::string& name),
                          void* context);

// The first free file name of "Fern.plt", "Fern 2.plt", "Fern 3.plt", ...
// (the extension kept, the number before it) for which `taken` is false;
// empty when none of the first thousand is free.
std::string FreePlantFileName(const std::string& fileName, bool (*taken)(void* context, const std::string& name),
                              void* context);

// ---------------------------------------------------------------------------
// Whether a plant runs, as the manager can tell it.
enum class HostStatus : uint8_t {
    notRunning,     // no host holds the plant
    running,        // a host holds it and answered
    notResponding,  // a host holds it but has not answered
    unknown,        // the manager cannot find out
};
// `answered`: a registered host said the plant is its own.  `owner`: what
// the plant's owner object says (0 free, 1 taken, 2 cannot be asked).
// The owner object needs no answer from the host, so a host that holds it
// and does not answer is not responding, never not running.
HostStatus HostStatusOf(bool answered, int owner);
// "Running", "Not running", "Not responding", "Unknown".
const char* HostStatusText(HostStatus s);

// The manager's commands that act on one plant.
enum class PlantAction : uint8_t { start, stop, autostart, recycle };
// Empty when the command may act on a plant in state `s`; else the message
// that tells the user why it cannot act now (nothing is changed then).
std::string ActionRefusal(HostStatus s, PlantAction a, const std::string& plantName);

// ---------------------------------------------------------------------------
// How the plant is doing, from its soil levels and its living parts.
enum class PlantCondition : uint8_t {
    healthy,  // the soil suits it
    thirsty,  // the water has run low: water it soon
    wilting,  // the soil is dry (or out of fertilizer): its parts are dying back
    dead,     // nothing of it that lives is left; it cannot grow again
};
// The plant's water effect (what growth makes of its water level) against
// the effect at its ideal water: below 85 % the plant is thirsty, below 50 %
// it wilts.  A fertilizer effect of 0 or less wilts it too (the parts'
// fertilizer state then sinks to where they die).  With automatic care on,
// the levels are the ideals at every step.  Dead: no element that can die
// is left (every part with a survivable band has gone), while its types
// could grow one.  The plant must have loaded (ValidatePlant).
PlantCondition ConditionOf(const Plant& p);
// "Healthy", "Thirsty", "Wilting", "Dead".
const char* ConditionText(PlantCondition c);

// The names the list shows for rows whose plant names are `names`, side by
// side with their file names: a name that two or more rows share (letter
// case aside) shows as "Name (File.plt)", every other as it is.
std::vector<std::string> ListNames(const std::vector<std::string>& names, const std::vector<std::string>& fileNames);
