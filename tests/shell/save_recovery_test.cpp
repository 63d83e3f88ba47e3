// What the start-up makes of a new file that a save left beside the plant
// file (the host was killed during a save, or the plant file could not be
// replaced): the newest complete state is taken over, anything else is
// removed, and an older state never replaces a newer good file.
#include <doctest/doctest.h>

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

#include "plant/plant_file.h"
#include "plant_builder.h"

namespace {
// The process id in the name keeps test runs going on at the same time from overwriting each
// other's files.
std::string TempPath(const char* name) {
#ifdef _WIN32
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "vdx_recovery_" + std::to_string(GetCurrentProcessId()) + "_" + name;
#else
    return "/tmp/vdx_recovery_" + std::to_string(getpid()) + "_" + name;
#endif
}

// Sets the file's last write time to `secondsAgo` before now.
void Age(const std::string& path, int secondsAgo) {
#ifdef _WIN32
    // OPEN_EXISTING makes a missing file fail the check below instead of creating an empty one.
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t;
    t.LowPart = now.dwLowDateTime;
    t.HighPart = now.dwHighDateTime;
    // A FILETIME counts units of 100 nanoseconds, 10,000,000 to the second: 60 seconds ago is
    // 600,000,000 units less. The subtraction is done on the joined 64 bits so that a borrow
    // reaches the high half.
    t.QuadPart -= static_cast<ULONGLONG>(secondsAgo) * 10000000ull;
    FILETIME ft{t.LowPart, t.HighPart};
    REQUIRE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
#else
    struct timeval tv[2];
    gettimeofday(&tv[0], nullptr);
    tv[0].tv_sec -= secondsAgo;
    // utimes takes the access time first and the modification time second; both get the same
    // value.
    tv[1] = tv[0];
    REQUIRE(utimes(path.c_str(), tv) == 0);
#endif
}

// Tests by opening for reading, so a file that is there but cannot be opened counts as absent.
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

// A missing or damaged plant file ends the test case here, so a returned count always comes from a
// file that loaded.
int32_t Steps(const std::string& path) {
    Plant p;
    REQUIRE(LoadPlantFromPath(path, p) == kLoadOk);
    return Get(p, pr::stepCount);
}
}  // namespace

TEST_CASE("a new file left by a save: taken over when complete and newer, removed otherwise") {
    const std::string path = TempPath("fern.plt");
    const std::string fresh = NewFilePath(path);
    const std::vector<uint8_t> old = MakeTestPlantFile();
    Plant p;
    REQUIRE(LoadPlantBytes(old, p) == kLoadOk);
    const int32_t oldSteps = Get(p, pr::stepCount);
    // The step count is the mark that tells the two states apart afterwards: five more means the
    // new file's content was taken over.
    Put(p, pr::stepCount, oldSteps + 5);
    const std::vector<uint8_t> later = SerializePlant(p);
    const std::vector<uint8_t> cut(later.begin(), later.begin() + static_cast<std::ptrdiff_t>(later.size() / 2));

    struct Case {
        const char* what;
        bool plantThere;
        // An age is used only if its file is written, so the 0 and the -1 in the table have no
        // effect.
        int plantAge, newAge;  // seconds before now
        const std::vector<uint8_t>* newBytes;
        SaveRecovery result;
        int32_t steps;  // of the plant file afterwards
    } cases[] = {
        {"complete and newer (killed before the move)", true, 60, 10, &later, SaveRecovery::takenOver, oldSteps + 5},
        {"complete and as new", true, 30, 30, &later, SaveRecovery::takenOver, oldSteps + 5},
        {"cut short (killed while writing)", true, 60, 10, &cut, SaveRecovery::removedInvalid, oldSteps},
        {"complete but older than the plant file", true, 10, 60, &later, SaveRecovery::removedOlder, oldSteps},
        {"complete, plant file gone", false, 0, 10, &later, SaveRecovery::takenOver, oldSteps + 5},
        {"nothing left", true, 10, -1, nullptr, SaveRecovery::nothing, oldSteps},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        std::remove(path.c_str());
        std::remove(fresh.c_str());
        if (c.plantThere) {
            Write(path, old);
            // Ageing has to follow the writing, which sets the time to now.
            Age(path, c.plantAge);
        }
        if (c.newBytes) {
            Write(fresh, *c.newBytes);
            // Each call of Age reads the clock anew. With equal ages, as in the 30 and 30 case,
            // ageing this file second keeps it from coming out older than the plant file.
            Age(fresh, c.newAge);
        }
        CHECK(RecoverInterruptedSave(path) == c.result);
        CHECK_FALSE(Exists(fresh));
        CHECK(Steps(path) == c.steps);
    }
    std::remove(path.c_str());
}
