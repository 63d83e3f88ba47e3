// The plant file and the image cache when a file call fails.  Each case
// replaces one entry of the host's system-call table with a stand-in that
// fails the way Windows would (result and error code), runs one save or
// load, and then checks what a user would find: the old file still loads,
// no half-written new file is left (or a complete one that the next start
// takes over), and the result names the call and keeps its error code.
#include <windows.h>

#include <doctest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"
#include "platform/win/display_bitmaps_win.h"
#include "platform/win/image_cache_win.h"
#include "platform/win/sys_calls.h"
#include "tests/support/win/failing_calls.h"

namespace {

// The failing stand-ins are the support library's (failing_calls.h).
using namespace wintest;
int Sleeps = 0;

void WINAPI CountSleep(DWORD) { ++Sleeps; }  // the load's retries need not wait here

struct Fault {
    const char* call;       // the entry that fails
    void (*install)();
    DWORD error;            // the error code it leaves
    FileCall reported;      // what the result must name
};
const Fault kCreate = {"CreateFileA", [] { gSys.CreateFileA = FailCreate; }, ERROR_ACCESS_DENIED, FileCall::create};
const Fault kWrite = {"WriteFile", [] { gSys.WriteFile = FailWrite; }, ERROR_DISK_FULL, FileCall::write};
const Fault kFlush = {"FlushFileBuffers", [] { gSys.FlushFileBuffers = FailFlush; }, ERROR_IO_DEVICE,
                      FileCall::flush};
const Fault kClose = {"CloseHandle", [] { gSys.CloseHandle = FailClose; }, ERROR_GEN_FAILURE, FileCall::close};
const Fault kMove = {"MoveFileExA", [] { gSys.MoveFileExA = FailMove; }, ERROR_SHARING_VIOLATION, FileCall::move};
const Fault kOpen = {"CreateFileA", [] { gSys.CreateFileA = FailCreate; }, ERROR_SHARING_VIOLATION, FileCall::open};
const Fault kAttributes = {"GetFileAttributesA", [] { gSys.GetFileAttributesA = FailAttributes; },
                           ERROR_FILE_NOT_FOUND, FileCall::open};
const Fault kSize = {"GetFileSizeEx", [] { gSys.GetFileSizeEx = FailSize; }, ERROR_GEN_FAILURE, FileCall::size};
const Fault kRead = {"ReadFile", [] { gSys.ReadFile = FailRead; }, ERROR_CRC, FileCall::read};

void Inject(const Fault& f) {
    ResetSysCalls();
    InjectedError = f.error;
    FailedCalls = 0;
    Sleeps = 0;
    gSys.Sleep = CountSleep;
    f.install();
}

std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "vdx_faults_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> v;
    REQUIRE(ReadWholeFile(path, v));
    return v;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    REQUIRE(WriteFileReplacing(path, bytes) == kSaveOk);
}

int32_t StepCount(const std::string& path) {
    Plant p;
    REQUIRE(LoadPlantFromPath(path, p) == kLoadOk);
    return Get(p, plant_rec::stepCount);
}

}  // namespace

TEST_CASE("a save that fails at any call keeps the old plant file; only a complete new file is left") {
    const std::string path = TempPath("save.plt");
    const std::string fresh = NewFilePath(path);
    const std::vector<uint8_t> original = MakeTestPlantFile();
    Plant newer;
    REQUIRE(LoadPlantBytes(original, newer) == kLoadOk);
    Put(newer, plant_rec::stepCount, Get(newer, plant_rec::stepCount) + 77);

    struct Case {
        Fault fault;
        int32_t result;
        bool newFileKept;  // complete, so the next start takes it over
    } cases[] = {
        {kCreate, kSaveCannotCreate, false}, {kWrite, kSaveWriteFailed, false}, {kFlush, kSaveWriteFailed, false},
        {kClose, kSaveWriteFailed, false},   {kMove, kSaveWriteFailed, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.fault.call);
        WriteBytes(path, original);
        DeleteFileA(fresh.c_str());
        Inject(c.fault);
        FileFailure failure;
        const int32_t result = SavePlantToPath(path, newer, &failure);
        ResetSysCalls();
        CHECK(FailedCalls > 0);
        CHECK(result == c.result);
        CHECK(failure.call == c.fault.reported);
        CHECK(failure.systemError == c.fault.error);
        // The old plant file is there, whole, and loads.
        CHECK(Bytes(path) == original);
        CHECK(StepCount(path) == Get(newer, plant_rec::stepCount) - 77);
        CHECK(Exists(fresh) == c.newFileKept);
        // What the next start makes of it: the newest complete state.
        const SaveRecovery recovered = RecoverInterruptedSave(path, "2027-01-02");
        CHECK(recovered == (c.newFileKept ? SaveRecovery::takenOver : SaveRecovery::nothing));
        CHECK_FALSE(Exists(fresh));
        CHECK(StepCount(path) == (c.newFileKept ? Get(newer, plant_rec::stepCount) : Get(newer, plant_rec::stepCount) - 77));
    }
    // The same save with nothing failing.
    WriteBytes(path, original);
    FileFailure failure;
    CHECK(SavePlantToPath(path, newer, &failure) == kSaveOk);
    CHECK(failure.call == FileCall::none);
    CHECK(StepCount(path) == Get(newer, plant_rec::stepCount));
    CHECK_FALSE(Exists(fresh));
    DeleteFileA(path.c_str());
}

TEST_CASE("a new file that cannot be set aside: the start-up is told, both files stay as they were") {
    const std::string path = TempPath("aside.plt");
    const std::string fresh = NewFilePath(path);
    const std::vector<uint8_t> plant = MakeTestPlantFile();
    const std::vector<uint8_t> cut(plant.begin(), plant.begin() + 3000);
    WriteBytes(path, plant);
    REQUIRE(WriteFileReplacing(fresh, cut) == kSaveOk);
    Inject(kMove);
    FileFailure failure;
    std::string kept;
    const SaveRecovery r = RecoverInterruptedSave(path, "2027-01-02", &failure, &kept);
    ResetSysCalls();
    CHECK(r == SaveRecovery::failed);
    CHECK(failure.call == FileCall::move);
    CHECK(failure.systemError == ERROR_SHARING_VIOLATION);
    CHECK(kept.empty());
    CHECK(Bytes(path) == plant);
    CHECK(Bytes(fresh) == cut);
    CHECK_FALSE(Exists(KeptFilePath(path, "2027-01-02", 1)));
    DeleteFileA(fresh.c_str());
    DeleteFileA(path.c_str());
}

TEST_CASE("a load that fails at any call says which and leaves the plant file as it was") {
    const std::string path = TempPath("load.plt");
    const std::vector<uint8_t> original = MakeTestPlantFile();
    struct Case {
        Fault fault;
        int32_t result;
    } cases[] = {
        {kAttributes, kLoadMissing},
        {kOpen, kLoadMissing},
        {kSize, kLoadShortFixed},
        {kRead, kLoadShortFixed},
    };
    for (const Case& c : cases) {
        CAPTURE(c.fault.call);
        WriteBytes(path, original);
        Inject(c.fault);
        Plant p;
        FileFailure failure;
        std::string reason;
        const int32_t result = LoadPlantFromPath(path, p, &reason, &failure);
        ResetSysCalls();
        CHECK(result == c.result);
        CHECK_FALSE(reason.empty());
        CHECK(failure.call == c.fault.reported);
        CHECK(failure.systemError == c.fault.error);
        CHECK(p.record.empty());
        // The host tries to open a plant file that is held 20 times, 500 ms
        // apart, before it gives up.
        if (std::strcmp(c.fault.call, "CreateFileA") == 0) {
            CHECK(FailedCalls == 20);
            CHECK(Sleeps == 19);
        }
        CHECK(Bytes(path) == original);
        Plant again;
        CHECK(LoadPlantFromPath(path, again) == kLoadOk);
    }
    DeleteFileA(path.c_str());
}

TEST_CASE("the image cache: a failed write keeps the last good cache, a failed read leaves the picture") {
    const std::string path = TempPath("cache.PIM");
    const std::string fresh = NewFilePath(path);
    DisplayPair older, newer;
    REQUIRE(CreateDisplayPair(nullptr, 16, 12, older));
    REQUIRE(CreateDisplayPair(nullptr, 20, 10, newer));
    RECT all = {0, 0, 20, 12};
    FillRect(older.imageDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(newer.imageDC, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    REQUIRE(WriteImageCacheFile(path, older));
    const std::vector<uint8_t> good = Bytes(path);

    for (const Fault& f : {kCreate, kWrite, kFlush, kClose, kMove}) {
        CAPTURE(f.call);
        Inject(f);
        FileFailure failure;
        const bool written = WriteImageCacheFile(path, newer, &failure);
        ResetSysCalls();
        CHECK_FALSE(written);
        CHECK(failure.call == f.reported);
        CHECK(failure.systemError == f.error);
        CHECK(Bytes(path) == good);
        CHECK_FALSE(Exists(fresh));
    }

    // Reading: the target pair keeps its picture when a call fails.
    for (const Fault& f : {kOpen, kSize, kRead}) {
        CAPTURE(f.call);
        DisplayPair target;
        REQUIRE(CreateDisplayPair(nullptr, 16, 12, target));
        Inject(f);
        FileFailure failure;
        const bool read = ReadImageCacheFile(path, nullptr, target, false, &failure);
        ResetSysCalls();
        CHECK_FALSE(read);
        CHECK(failure.call == f.reported);
        CHECK(failure.systemError == f.error);
        CHECK(GetPixel(target.imageDC, 3, 3) == RGB(0, 0, 0));  // still the new pair's black
        DestroyDisplayPair(target);
    }
    // With nothing failing the cache reads back white.
    DisplayPair target;
    REQUIRE(CreateDisplayPair(nullptr, 16, 12, target));
    CHECK(ReadImageCacheFile(path, nullptr, target, false));
    CHECK(GetPixel(target.imageDC, 3, 3) == RGB(255, 255, 255));
    DestroyDisplayPair(target);
    DestroyDisplayPair(older);
    DestroyDisplayPair(newer);
    DeleteFileA(path.c_str());
}
