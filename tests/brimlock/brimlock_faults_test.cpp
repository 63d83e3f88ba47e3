// The plant manager when a file or registry call fails.  Each case replaces
// one entry of the system-call table with a stand-in that fails the way
// Windows would (result and error code), runs one of the manager's
// commands, and checks what the user would meet: the command says it
// failed, in the system's words for the error, and nothing half-done is
// left behind (no partial plant file, no changed autostart entry).
#include <windows.h>

#include <doctest.h>

#include <string>
#include <vector>

#include "brimlock/brimlock.h"
#include "core/plant/plant_file.h"
#include "core/host/host_rules.h"
#include "platform/win/autostart_win.h"
#include "platform/win/new_file_win.h"
#include "platform/win/sys_calls.h"
#include "platform/win/win_error_text.h"
#include "tests/support/win/failing_calls.h"
#include "tools/plantbuild/plant_builder.h"

namespace {

// The failing stand-ins are the support library's (failing_calls.h).
using namespace wintest;

void Inject(DWORD error, void (*install)()) {
    ResetSysCalls();
    InjectedError = error;
    FailedCalls = 0;
    install();
}

// A folder of the test's own in the temporary folder, emptied first.
std::string TempFolder() {
    char dir[MAX_PATH];
    REQUIRE(GetTempPathA(MAX_PATH, dir) > 0);
    std::string folder = std::string(dir) + "vdx_manager_faults_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> v;
    REQUIRE(ReadWholeFile(path, v));
    return v;
}

// The manager's message for an error must carry the system's words for
// it, on a line of their own, and never the bare number.
void CheckWords(const std::string& message, DWORD error) {
    CAPTURE(message);
    const std::string words = WinErrorText(error);
    REQUIRE_FALSE(words.empty());
    CHECK(message.find("\n(" + words + ")") != std::string::npos);
    CHECK(message.find("(error ") == std::string::npos);
}

}  // namespace

TEST_CASE("the system's words for an error: none for 0, no line break at the end") {
    CHECK(WinErrorText(0).empty());
    for (DWORD e : {DWORD{ERROR_ACCESS_DENIED}, DWORD{ERROR_DISK_FULL}, DWORD{ERROR_SHARING_VIOLATION}}) {
        CAPTURE(e);
        const std::string words = WinErrorText(e);
        REQUIRE_FALSE(words.empty());
        CHECK(words.back() != '\n');
        CHECK(words.back() != '\r');
        CHECK(words.back() != ' ');
    }
    CHECK(WithErrorWords("It failed.", 0) == "It failed.");
    CHECK(WithErrorWords("It failed.", ERROR_DISK_FULL) == "It failed.\n(" + WinErrorText(ERROR_DISK_FULL) + ")");
}

TEST_CASE("a new file never replaces one, and a failed one leaves nothing behind") {
    const std::string folder = TempFolder();
    const std::string path = folder + "\\new.bin";
    const std::string part = path + ".part";
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> other = {9, 9};
    DeleteFileA(path.c_str());

    REQUIRE(WriteNewFile(path, bytes) == FreeMove::moved);
    CHECK(Bytes(path) == bytes);
    CHECK_FALSE(Exists(part));
    // The name is taken now: the file there stays as it is.
    FileFailure failure;
    CHECK(WriteNewFile(path, other, &failure) == FreeMove::exists);
    CHECK(Bytes(path) == bytes);
    CHECK_FALSE(Exists(part));

    struct Case {
        const char* call;
        void (*install)();
        DWORD error;
        FileCall reported;
    } cases[] = {
        {"WriteFile", [] { gSys.WriteFile = FailWrite; }, ERROR_DISK_FULL, FileCall::write},
        {"FlushFileBuffers", [] { gSys.FlushFileBuffers = FailFlush; }, ERROR_IO_DEVICE, FileCall::flush},
        {"MoveFileExA", [] { gSys.MoveFileExA = FailMove; }, ERROR_ACCESS_DENIED, FileCall::move},
    };
    for (const Case& c : cases) {
        CAPTURE(c.call);
        DeleteFileA(path.c_str());
        Inject(c.error, c.install);
        failure = FileFailure{};
        const FreeMove r = WriteNewFile(path, bytes, &failure);
        ResetSysCalls();
        CHECK(FailedCalls > 0);
        CHECK(r == FreeMove::failed);
        CHECK(failure.call == c.reported);
        CHECK(failure.systemError == c.error);
        CHECK_FALSE(Exists(path));
        CHECK_FALSE(Exists(part));
    }
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST_CASE("a new or copied plant file that cannot be written is reported, and no part of it is left") {
    const std::string folder = TempFolder();
    const std::string source = folder + "\\source.plt";
    const std::string target = folder + "\\Copy.plt";
    const std::vector<uint8_t> file = MakeTestPlantFile();
    Plant plant;
    REQUIRE(LoadPlantBytes(file, plant) == kLoadOk);
    DeleteFileA(source.c_str());
    REQUIRE(WriteNewFile(source, file) == FreeMove::moved);

    struct Case {
        const char* call;
        void (*install)();
        DWORD error;
        const char* copyText;  // the start of the copy's message
    } cases[] = {
        {"WriteFile", [] { gSys.WriteFile = FailWrite; }, ERROR_DISK_FULL,
         "The plant file cannot be written to your plant folder."},
        {"MoveFileExA", [] { gSys.MoveFileExA = FailMove; }, ERROR_ACCESS_DENIED,
         "The plant file cannot be moved into your plant folder."},
        {"ReadFile", [] { gSys.ReadFile = FailRead; }, ERROR_CRC, "The plant file "},
    };
    for (const Case& c : cases) {
        CAPTURE(c.call);
        DeleteFileA(target.c_str());
        std::string error;
        Inject(c.error, c.install);
        const bool copied = CopyPlantFile(source, target, error);
        ResetSysCalls();
        CHECK(FailedCalls > 0);
        CHECK_FALSE(copied);
        CHECK(error.rfind(c.copyText, 0) == 0);
        CheckWords(error, c.error);
        CHECK_FALSE(Exists(target));
        CHECK_FALSE(Exists(target + ".part"));

        if (std::string(c.call) == "ReadFile") continue;  // a new plant file reads nothing
        error.clear();
        Inject(c.error, c.install);
        const bool made = WriteNewPlantFile(target, plant, error);
        ResetSysCalls();
        CHECK_FALSE(made);
        CHECK(error == "The plant file cannot be written to your plant folder (" + target + ").");
        CHECK_FALSE(Exists(target));
        CHECK_FALSE(Exists(target + ".part"));
    }
    // Without a fault both succeed, and the copy is the file.
    std::string error;
    REQUIRE(CopyPlantFile(source, target, error));
    CHECK(Bytes(target) == file);
    CHECK_FALSE(CopyPlantFile(source, target, error));  // the name is taken now
    CHECK(error.find("appeared in your plant folder meanwhile") != std::string::npos);
    CHECK(Bytes(target) == file);
    DeleteFileA(target.c_str());
    DeleteFileA(source.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST_CASE("an autostart entry that cannot be written or deleted is reported, and stays as it was") {
    const std::string plant = "C:\\VdxManagerFaults\\fault-ivy-" + std::to_string(GetCurrentProcessId()) + ".plt";
    std::string error;
    REQUIRE(SetAutostartEntry(plant, false, error));  // none before (deleting none is no error)
    REQUIRE_FALSE(AutostartEntryExists(plant));

    struct Case {
        const char* call;
        void (*install)();
        DWORD error;
        bool on;             // the change asked for
        bool before;         // the entry before it
        const char* start;   // the message's sentence
    } cases[] = {
        {"RegSetValueExA", [] { gSys.RegSetValueExA = FailSetValue; }, ERROR_ACCESS_DENIED, true, false,
         "The autostart entry cannot be changed."},
        {"RegDeleteValueA", [] { gSys.RegDeleteValueA = FailDeleteValue; }, ERROR_ACCESS_DENIED, false, true,
         "The autostart entry cannot be changed."},
        {"RegCreateKeyExA (on)", [] { gSys.RegCreateKeyExA = FailCreateKey; }, ERROR_ACCESS_DENIED, true, false,
         "The autostart entries cannot be opened."},
        {"RegCreateKeyExA (off)", [] { gSys.RegCreateKeyExA = FailCreateKey; }, ERROR_ACCESS_DENIED, false, true,
         "The autostart entries cannot be opened."},
    };
    for (const Case& c : cases) {
        CAPTURE(c.call);
        REQUIRE(SetAutostartEntry(plant, c.before, error));
        REQUIRE(AutostartEntryExists(plant) == c.before);
        error.clear();
        Inject(c.error, c.install);
        const bool changed = SetAutostartEntry(plant, c.on, error);
        ResetSysCalls();
        CHECK(FailedCalls > 0);
        CHECK_FALSE(changed);
        CHECK(error.rfind(c.start, 0) == 0);
        CheckWords(error, c.error);
        CHECK(AutostartEntryExists(plant) == c.before);
    }
    // An entry that cannot be read is not taken for one that is there.
    REQUIRE(SetAutostartEntry(plant, true, error));
    Inject(ERROR_ACCESS_DENIED, [] { gSys.RegQueryValueExA = FailQueryValue; });
    CHECK_FALSE(AutostartEntryExists(plant));
    CHECK(ReadAutostartEntry(AutostartValueName(plant)) == ERROR_ACCESS_DENIED);
    ResetSysCalls();
    CHECK(ReadAutostartEntry(AutostartValueName(plant)) == ERROR_SUCCESS);
    REQUIRE(SetAutostartEntry(plant, false, error));
    CHECK(ReadAutostartEntry(AutostartValueName(plant)) == ERROR_FILE_NOT_FOUND);
}

TEST_CASE("a stopped plant whose changed file cannot be written is reported and keeps its old file") {
    const std::string folder = TempFolder();
    const std::string path = folder + "\\edited.plt";
    const std::vector<uint8_t> file = MakeTestPlantFile();
    DeleteFileA(path.c_str());
    DeleteFileA(NewFilePath(path).c_str());
    REQUIRE(WriteNewFile(path, file) == FreeMove::moved);
    auto grow = [](void*, Plant& p) {
        Put(p, plant_rec::stepCount, Get(p, plant_rec::stepCount) + 5);
        return true;
    };
    std::string error;
    Inject(ERROR_DISK_FULL, [] { gSys.WriteFile = FailWrite; });
    const bool edited = EditStoppedPlant(path, grow, nullptr, error);
    ResetSysCalls();
    CHECK(FailedCalls > 0);
    CHECK_FALSE(edited);
    CHECK(error.rfind("The plant file " + path + " cannot be written.", 0) == 0);
    CheckWords(error, ERROR_DISK_FULL);
    CHECK(Bytes(path) == file);
    CHECK_FALSE(Exists(NewFilePath(path)));
    // Without the fault the change is made.
    REQUIRE(EditStoppedPlant(path, grow, nullptr, error));
    CHECK(Bytes(path) != file);
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}

namespace {
int ShellResult = 0;
int WINAPI FailShellOperation(LPSHFILEOPSTRUCTA) {
    ++FailedCalls;
    return ShellResult;
}
}  // namespace

TEST_CASE("a plant that cannot be moved to the Recycle Bin is reported and stays") {
    const std::string folder = TempFolder();
    const std::string path = folder + "\\recycled.plt";
    const std::vector<uint8_t> file = MakeTestPlantFile();
    DeleteFileA(path.c_str());
    REQUIRE(WriteNewFile(path, file) == FreeMove::moved);
    const std::string sentence = "The plant file could not be moved to the Recycle Bin.";
    struct Case {
        int result;        // what the shell operation returns
        DWORD words;       // the Windows error whose words the message carries, 0 none
    } cases[] = {
        {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
        {0x78, 0},      // the operation's own code (no Windows error code, though one has that number)
        {0x10000, 0},   // the operation's own "error on the target"
        {0, 0},         // "done", but the file is still there
    };
    for (const Case& c : cases) {
        CAPTURE(c.result);
        ShellResult = c.result;
        std::string error;
        Inject(0, [] { gSys.SHFileOperationA = FailShellOperation; });
        const bool recycled = RecyclePlant(path, nullptr, error);
        ResetSysCalls();
        CHECK(FailedCalls == 1);
        CHECK_FALSE(recycled);
        if (c.words)
            CheckWords(error, c.words);
        else
            CHECK(error == sentence);
        CHECK(error.rfind(sentence, 0) == 0);
        CHECK(Bytes(path) == file);
    }
    DeleteFileA(path.c_str());
    RemoveDirectoryA(folder.c_str());
}
