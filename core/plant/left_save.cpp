// The verdict on a new file left beside a plant file, and acting on it.
#include "core/plant/left_save.h"

#include <cstring>

namespace {
// Names without their folder: the part after the last backslash or slash.
std::size_t TailStart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

constexpr int kMaxKeptNames = 1000;
}  // namespace

bool SamePlant(const Plant& a, const Plant& b) {
    // The second size test keeps the subtraction below from wrapping: a record shorter than the
    // fixed fields, such as that of an empty Plant, never matches, not even itself.
    if (a.record.size() != b.record.size() || a.record.size() < plant_rec::fixedEnd) return false;
    if (GetText(a, plant_rec::plantName) != GetText(b, plant_rec::plantName)) return false;
    // The fixed fields are left out because they change while the plant runs; comparing them would
    // make a later save of the same plant a stranger.
    return std::memcmp(a.record.data() + plant_rec::fixedEnd, b.record.data() + plant_rec::fixedEnd,
                       a.record.size() - plant_rec::fixedEnd) == 0;
}

LeftSave JudgeLeftSave(bool plantThere, int32_t plantLoad, const Plant& plant, int32_t newLoad, const Plant& fresh) {
    if (newLoad == kLoadMissing) return LeftSave::unreadable;
    if (newLoad != kLoadOk) return LeftSave::invalid;
    // Nothing else holds this plant's state.
    if (!plantThere) return LeftSave::newer;
    // Must come before SamePlant: `plant` holds nothing to compare when its load failed, and the
    // mismatch would set aside what may be the only state that loads.
    if (plantLoad != kLoadOk) return LeftSave::unjudged;
    if (!SamePlant(plant, fresh)) return LeftSave::stranger;
    // Equal counts pass as newer: with 500 steps in the plant file, a new file at 500 is taken
    // over and one at 499 is set aside.
    if (Get(fresh, plant_rec::stepCount) < Get(plant, plant_rec::stepCount)) return LeftSave::older;
    return LeftSave::newer;
}

LeftSave InspectLeftSave(const std::string& path) {
    const std::string freshPath = NewFilePath(path);
    // Required by FileWriteTime but never read here: both calls serve only as existence tests.
    uint64_t ticks = 0;
    if (!FileWriteTime(freshPath, ticks)) return LeftSave::none;
    Plant fresh, plant;
    const int32_t newLoad = LoadPlantFromPath(freshPath, fresh);
    const bool plantThere = FileWriteTime(path, ticks);
    const int32_t plantLoad = plantThere ? LoadPlantFromPath(path, plant) : kLoadMissing;
    return JudgeLeftSave(plantThere, plantLoad, plant, newLoad, fresh);
}

std::string KeptFilePath(const std::string& path, const std::string& date, int n) {
    const std::size_t tail = TailStart(path);
    std::size_t dot = path.find_last_of('.');
    // A dot in a folder name, or one that starts the file name, is no
    // extension.
    if (dot == std::string::npos || dot <= tail) dot = path.size();
    std::string out = path.substr(0, dot) + " (kept " + date;
    if (n > 1) out += " " + std::to_string(n);
    out += ")";
    out += path.substr(dot);
    return out + ".new";
}

SaveRecovery SettleLeftSave(const std::string& path, LeftSave found, const std::string& date, FileFailure* failure,
                            std::string* kept) {
    const std::string fresh = NewFilePath(path);
    switch (found) {
    case LeftSave::none:
    case LeftSave::unjudged:
        return SaveRecovery::nothing;
    case LeftSave::newer:
        // A failed move leaves the verdict standing: the new file still holds the state to go on
        // with, so the caller is sent to it instead of getting `failed`.
        return MoveReplacing(fresh, path, failure) ? SaveRecovery::takenOver : SaveRecovery::useNewFile;
    case LeftSave::invalid:
    case LeftSave::unreadable:
    case LeftSave::stranger:
    case LeftSave::older:
        break;
    }
    for (int n = 1; n <= kMaxKeptNames; ++n) {
        const std::string name = KeptFilePath(path, date, n);
        // The move itself reports a taken name, so no separate check comes first; only a taken
        // name leads to the next number, any other failure ends the search.
        switch (MoveIfFree(fresh, name, failure)) {
        case FreeMove::moved:
            if (kept) *kept = name;
            return SaveRecovery::keptAside;
        case FreeMove::exists:
            continue;
        case FreeMove::failed:
            return SaveRecovery::failed;
        }
    }
    // Reached only when all 1000 names are taken; the failure is built here because no single
    // failed call ended the search.
    if (failure) *failure = FileFailure{FileCall::move, 0};
    return SaveRecovery::failed;
}

SaveRecovery SettleLeftSave(const std::string& path, LeftSave found, FileFailure* failure) {
    return SettleLeftSave(path, found, TodayLocalDate(), failure);
}

SaveRecovery RecoverInterruptedSave(const std::string& path, const std::string& date, FileFailure* failure,
                                    std::string* kept) {
    return SettleLeftSave(path, InspectLeftSave(path), date, failure, kept);
}
