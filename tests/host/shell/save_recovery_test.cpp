// What the start-up makes of a new file beside the plant file (a save cut
// short by a kill, a save that could not replace the plant file, or a file
// another plant left under the same name): this plant's newest complete
// state is taken over; anything else is set aside under a free name and
// never deleted; file times decide nothing.
#include <doctest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"

namespace {
// The process number in the name keeps two runs at the same time from touching each other's files.
std::string TempPath(const char* name) {
#ifdef _WIN32
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // No separator is added, because GetTempPathA ends its result with a backslash.
    return std::string(dir) + "vdx_recovery_" + std::to_string(GetCurrentProcessId()) + "_" + name;
#else
    return "/tmp/vdx_recovery_" + std::to_string(getpid()) + "_" + name;
#endif
}

// Sets the file's last write time to `secondsAgo` before now.
void Age(const std::string& path, int secondsAgo) {
#ifdef _WIN32
    // The right to write attributes is all that SetFileTime needs, and the contents stay as they
    // are.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The two halves are joined into one 64-bit number, so that the subtraction can borrow from
    // the high half.
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // File times count in units of 100 nanoseconds, 10 million to the second: 60 seconds are 600
    // million units.
    t.QuadPart -= static_cast<ULONGLONG>(secondsAgo) * 10000000ull;
    FILETIME ft{t.LowPart, t.HighPart};
    REQUIRE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
#else
    struct timeval tv[2];
    gettimeofday(&tv[0], nullptr);
    tv[0].tv_sec -= secondsAgo;
    // utimes sets the access time and the write time together, so both get the same value.
    tv[1] = tv[0];
    REQUIRE(utimes(path.c_str(), tv) == 0);
#endif
}

// Tries to open the file, so one that is there but cannot be opened for reading counts as absent.
bool Exists(const std::string& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    REQUIRE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Ends the test when the file cannot be read, so a missing file cannot pass as an empty one.
std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> bytes;
    REQUIRE(ReadWholeFile(path, bytes));
    return bytes;
}

}  // namespace

TEST_CASE("the verdict on a new file: same species bytes and name, and not fewer steps") {
    // Records as the loader leaves them; the verdict looks at nothing else.
    Plant plant;
    // The fixed fields end at fixedEnd, and the 64 bytes after them are the species area that the
    // verdict compares.
    plant.record.assign(plant_rec::fixedEnd + 64, 0);
    PutText(plant, plant_rec::plantName, "Aloe");
    Put(plant, plant_rec::stepCount, 100);
    plant.record[plant_rec::fixedEnd + 10] = 7;
    // Changes a copy and returns it, so each variant differs from `plant` in just what its lambda
    // does.
    auto variant = [&](auto change) {
        Plant p = plant;
        change(p);
        return p;
    };
    const Plant more = variant([](Plant& p) { Put(p, plant_rec::stepCount, 101); });
    // As many steps must still count as newer, which puts the border between 99 and 100.
    const Plant same = plant;
    const Plant fewer = variant([](Plant& p) { Put(p, plant_rec::stepCount, 99); });
    const Plant renamed = variant([](Plant& p) { PutText(p, plant_rec::plantName, "Tulip"); });
    const Plant otherSpecies = variant([](Plant& p) { p.record[plant_rec::fixedEnd + 10] = 8; });
    // Catches a comparison that stops one byte too early.
    const Plant lastByte = variant([](Plant& p) { p.record.back() = 1; });
    // The shared bytes are all equal and only the length differs, so comparing just the common
    // part would miss it.
    const Plant longer = variant([](Plant& p) { p.record.push_back(0); });
    // Fixed fields other than the name and the step count are the plant's
    // state, which a later save changes.
    const Plant moved = variant([](Plant& p) {
        Put(p, plant_rec::stepCount, 120);
        Put(p, plant_rec::plantScale, 2.0);
        Put(p, plant_rec::flags, 0x7fu);
    });
    struct Case {
        const char* what;
        // Needed beside the load result, because kLoadMissing covers two cases. With no plant file
        // the new one is taken, even with fewer steps; with a file that cannot be opened nothing
        // can be judged.
        bool plantThere;
        int32_t plantLoad;
        int32_t newLoad;
        const Plant* fresh;
        LeftSave verdict;
    } cases[] = {
        {"more steps", true, kLoadOk, kLoadOk, &more, LeftSave::newer},
        {"as many steps", true, kLoadOk, kLoadOk, &same, LeftSave::newer},
        {"a later state of the same plant", true, kLoadOk, kLoadOk, &moved, LeftSave::newer},
        {"fewer steps", true, kLoadOk, kLoadOk, &fewer, LeftSave::older},
        {"another name", true, kLoadOk, kLoadOk, &renamed, LeftSave::stranger},
        {"another species byte", true, kLoadOk, kLoadOk, &otherSpecies, LeftSave::stranger},
        {"the last species byte", true, kLoadOk, kLoadOk, &lastByte, LeftSave::stranger},
        {"a longer species area", true, kLoadOk, kLoadOk, &longer, LeftSave::stranger},
        {"no plant file", false, kLoadMissing, kLoadOk, &fewer, LeftSave::newer},
        {"a plant file that does not load", true, kLoadInconsistent, kLoadOk, &more, LeftSave::unjudged},
        {"a plant file that cannot be opened", true, kLoadMissing, kLoadOk, &more, LeftSave::unjudged},
        {"a new file cut short", true, kLoadOk, kLoadShortElements, &more, LeftSave::invalid},
        {"a new file that cannot be opened", true, kLoadOk, kLoadMissing, &more, LeftSave::unreadable},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        CHECK(JudgeLeftSave(c.plantThere, c.plantLoad, plant, c.newLoad, *c.fresh) == c.verdict);
    }
}

TEST_CASE("the free name of a set-aside new file") {
    // The first try carries no number and later ones add theirs after the date. The mark goes
    // before the extension, but a dot in a directory name, or one that begins the file name, does
    // not start an extension.
    struct Case {
        const char* path;
        int n;
        const char* kept;
    } cases[] = {
        {"C:\\Plants\\Fern.plt", 1, "C:\\Plants\\Fern (kept 2027-01-02).plt.new"},
        {"C:\\Plants\\Fern.plt", 3, "C:\\Plants\\Fern (kept 2027-01-02 3).plt.new"},
        {"C:\\Plants\\Fern", 1, "C:\\Plants\\Fern (kept 2027-01-02).new"},
        {"C:\\My.Plants\\Fern", 1, "C:\\My.Plants\\Fern (kept 2027-01-02).new"},
        {"C:\\Plants\\.plt", 1, "C:\\Plants\\.plt (kept 2027-01-02).new"},
        {"/tmp/a.b/Fern.old.plt", 2, "/tmp/a.b/Fern.old (kept 2027-01-02 2).plt.new"},
        {"Fern.plt", 1, "Fern (kept 2027-01-02).plt.new"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.path);
        CHECK(KeptFilePath(c.path, "2027-01-02", c.n) == c.kept);
    }
}

TEST_CASE("a new file left beside a plant file: taken over when it is this plant's newest state, else kept aside") {
    const std::string path = TempPath("fern.plt");
    const std::string fresh = NewFilePath(path);
    const std::string date = "2027-01-02";
    // The name for the first try, which is what a set-aside must get while nothing else has it.
    const std::string kept = KeptFilePath(path, date, 1);
    const std::vector<uint8_t> old = MakeTestPlantFile();
    Plant p;
    REQUIRE(LoadPlantBytes(old, p) == kLoadOk);
    const int32_t oldSteps = Get(p, plant_rec::stepCount);
    // One plant is changed step by step and serialized in between, so the order of these lines
    // matters. Each count is worked out from oldSteps, not from the value before.
    Put(p, plant_rec::stepCount, oldSteps + 5);
    const std::vector<uint8_t> later = SerializePlant(p);
    Put(p, plant_rec::stepCount, oldSteps - 1);
    const std::vector<uint8_t> earlier = SerializePlant(p);
    // The stranger gets 50 steps more than the plant, so its name is the only reason to refuse it.
    Put(p, plant_rec::stepCount, oldSteps + 50);
    PutText(p, plant_rec::plantName, "Somebody else");
    const std::vector<uint8_t> stranger = SerializePlant(p);
    // Half of a state that would otherwise be taken over, so it is the cut that makes it fail.
    const std::vector<uint8_t> cut(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(later.size() / 2));
    // Too short to load. The new file cannot be compared with it, and both must stay where they
    // are.
    const std::vector<uint8_t> damaged(old.begin(), old.begin() + 100);

    struct Case {
        const char* what;
        const std::vector<uint8_t>* plantBytes;  // nullptr: no plant file
        // Some cases give the older state the later date on purpose. The result must follow the
        // steps and the name, whatever the dates say.
        int plantAge, newAge;                    // seconds before now
        const std::vector<uint8_t>* newBytes;    // nullptr: no new file
        SaveRecovery result;
        const std::vector<uint8_t>* plantAfter;  // the plant file afterwards (nullptr: none)
        bool newStays;                           // "<path>.new" is still there
    } cases[] = {
        {"complete, more steps, newer (killed before the move)", &old, 60, 10, &later, SaveRecovery::takenOver,
         &later, false},
        {"complete, more steps, but dated before the plant file", &old, 10, 600, &later, SaveRecovery::takenOver,
         &later, false},
        {"complete, fewer steps, dated after the plant file", &old, 600, 10, &earlier, SaveRecovery::keptAside, &old,
         false},
        {"another plant's, dated after the plant file", &old, 600, 10, &stranger, SaveRecovery::keptAside, &old,
         false},
        {"cut short (killed while writing)", &old, 60, 10, &cut, SaveRecovery::keptAside, &old, false},
        {"complete, plant file gone", nullptr, 0, 10, &earlier, SaveRecovery::takenOver, &earlier, false},
        {"a plant file that does not load: nothing is touched", &damaged, 60, 10, &later, SaveRecovery::nothing,
         &damaged, true},
        {"nothing left", &old, 10, -1, nullptr, SaveRecovery::nothing, &old, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        // Each round starts with none of the three files. A kept file from the round before would
        // push the next one to another name.
        std::remove(path.c_str());
        std::remove(fresh.c_str());
        std::remove(kept.c_str());
        if (c.plantBytes) {
            Write(path, *c.plantBytes);
            Age(path, c.plantAge);
        }
        if (c.newBytes) {
            Write(fresh, *c.newBytes);
            Age(fresh, c.newAge);
        }
        // New in each round, so an empty string afterwards means that no name was reported this
        // time.
        std::string keptAt;
        // The fixed date makes the name of a kept file predictable.
        CHECK(RecoverInterruptedSave(path, date, nullptr, &keptAt) == c.result);
        CHECK(Exists(fresh) == c.newStays);
        if (c.plantAfter) CHECK(Read(path) == *c.plantAfter);
        if (c.result == SaveRecovery::keptAside) {
            // Kept whole, under the free name, and named to the caller.
            CHECK(keptAt == kept);
            // The bytes are compared as well: setting a file aside must not shorten or change it,
            // even when it is damaged.
            CHECK(Read(kept) == *c.newBytes);
        } else {
            CHECK(keptAt.empty());
            CHECK_FALSE(Exists(kept));
        }
    }
    std::remove(path.c_str());
    std::remove(fresh.c_str());
    std::remove(kept.c_str());
}

TEST_CASE("a set-aside never replaces a file: the next free name is taken") {
    const std::string path = TempPath("names.plt");
    const std::string fresh = NewFilePath(path);
    const std::string date = "2027-01-02";
    const std::vector<uint8_t> plant = MakeTestPlantFile();
    // Two different contents, so the checks below would notice an overwritten file as well as two
    // that changed places.
    const std::vector<uint8_t> first = {1, 2, 3}, second = {4, 5};
    Write(path, plant);
    // Names 1 and 2 are taken before the recovery runs, which leaves 3 as the first free one.
    Write(KeptFilePath(path, date, 1), first);
    Write(KeptFilePath(path, date, 2), second);
    Write(fresh, {9, 9, 9, 9});  // not a plant
    std::string keptAt;
    CHECK(RecoverInterruptedSave(path, date, nullptr, &keptAt) == SaveRecovery::keptAside);
    CHECK(keptAt == KeptFilePath(path, date, 3));
    CHECK(Read(keptAt) == std::vector<uint8_t>{9, 9, 9, 9});
    CHECK(Read(KeptFilePath(path, date, 1)) == first);
    CHECK(Read(KeptFilePath(path, date, 2)) == second);
    // The plant file itself must come through unchanged, since the new file was no plant.
    CHECK(Read(path) == plant);
    CHECK_FALSE(Exists(fresh));
    for (int n = 1; n <= 3; ++n) std::remove(KeptFilePath(path, date, n).c_str());
    std::remove(path.c_str());
}

TEST_CASE("settled without a date, a set-aside file is named with today's") {
    const std::string path = TempPath("today.plt");
    const std::string fresh = NewFilePath(path);
    const std::string kept = KeptFilePath(path, TodayLocalDate(), 1);
    // A date is written with ten characters, as in 2027-01-02, and becomes part of a file name.
    REQUIRE(TodayLocalDate().size() == 10);
    Write(path, MakeTestPlantFile());
    Write(fresh, {7, 7});
    // What InspectLeftSave found is handed straight to SettleLeftSave, here without a date. The
    // two bytes are no plant, so the file must be set aside and not taken over.
    CHECK(SettleLeftSave(path, InspectLeftSave(path)) == SaveRecovery::keptAside);
    CHECK(Read(kept) == std::vector<uint8_t>{7, 7});
    CHECK_FALSE(Exists(fresh));
    std::remove(kept.c_str());
    std::remove(path.c_str());
}
