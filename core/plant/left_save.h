// A "<plant>.new" found beside a plant file: a save that did not finish
// (the host was killed, or the plant file could not be replaced), or a file
// that has nothing to do with this plant (left behind when a plant was
// removed, then another one added under the same name).
//
// A new file is taken over only when it is the same plant in a state that is
// not older: the same species bytes and the same name as the plant file, and
// a step count that is not lower.  Anything else is set aside under a free
// name beside the plant ("Fern (kept 2027-01-02).plt.new") and never
// deleted.  The verdict is platform-free (JudgeLeftSave, on the two plants
// as loaded); InspectLeftSave and SettleLeftSave read and move the files
// through the platform file layer.
//
// Only the program that owns the plant (its host, holding the plant's owner
// object) may settle a left save, and it must act on the verdict at once:
// the files may change while it does not own the plant.
#pragma once

#include <cstdint>
#include <string>

#include "core/plant/plant_file.h"
#include "core/plant/plant_record.h"

enum class LeftSave : uint8_t {
    none,        // no "<path>.new"
    invalid,     // not a whole, loadable plant (a save cut short)
    unreadable,  // there, but it cannot be opened (another program holds it)
    stranger,    // a loadable plant, but not this one (other species bytes or another name)
    older,       // this plant, but with fewer steps than the plant file
    newer,       // this plant with at least as many steps, or the plant file is gone: the state to go on with
    unjudged,    // the plant file is there but does not load, so nothing can be compared: left alone
};

// True when `a` and `b` are one plant: records of one size whose species
// areas (every byte from the end of the fixed fields on) and names are equal.
bool SamePlant(const Plant& a, const Plant& b);

// The verdict on a new file from the two files as loaded.  `plantThere`:
// the plant file exists; `plantLoad` its load result (`plant` holds it when
// kLoadOk).  `newLoad`: the new file's load result, kLoadMissing when it
// exists but could not be opened (`fresh` holds it when kLoadOk).
LeftSave JudgeLeftSave(bool plantThere, int32_t plantLoad, const Plant& plant, int32_t newLoad, const Plant& fresh);

// Looks at "<path>.new" and the plant file without changing anything.
LeftSave InspectLeftSave(const std::string& path);

// The free name a new file of `path` is set aside under: "<stem> (kept
// <date>).<ext>.new" beside the plant file, " <n>" after the date for n > 1
// ("Fern (kept 2027-01-02 2).plt.new"); without an extension "<name> (kept
// <date>).new".
std::string KeptFilePath(const std::string& path, const std::string& date, int n);

// What settling a left save did.
enum class SaveRecovery : uint8_t {
    nothing,     // no new file, or one left alone (unjudged)
    keptAside,   // moved to the free name in `kept`
    takenOver,   // moved over the plant file
    useNewFile,  // the one to take, but it could not replace the plant file: load "<path>.new" itself
    failed,      // it could not be set aside; both files are untouched
};

// Acts on the verdict: takes a newer new file over, sets any other aside
// under the first free KeptFilePath(path, date, n) (never replacing a file),
// and leaves an unjudged one alone.  `kept` (if given) gets the name it was
// set aside under.
SaveRecovery SettleLeftSave(const std::string& path, LeftSave found, const std::string& date,
                            FileFailure* failure = nullptr, std::string* kept = nullptr);

// As above, a set-aside file named with today's local date.
SaveRecovery SettleLeftSave(const std::string& path, LeftSave found, FileFailure* failure = nullptr);

// Both in one, at the moment of use (for a program that owns the plant).
SaveRecovery RecoverInterruptedSave(const std::string& path, const std::string& date, FileFailure* failure = nullptr,
                                    std::string* kept = nullptr);
