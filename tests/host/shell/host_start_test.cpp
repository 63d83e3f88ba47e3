// The start-up when the plant window cannot be made, the plant window when
// another process has written a different message number into the shared
// block, and the plant window's codes while the worker holds the plant.  In-process, with the stand-in desktop running.
#include <windows.h>

#include <doctest.h>

#include <cstring>
#include <string>

#include "zentra/zentra.h"
#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"
#include "host/shell/host.h"
#include "host/shell/plant_window.h"
#include "host/shell/startup.h"
#include "host/ui/ui_host.h"
#include "platform/win/sys_calls.h"
#include "tests/support/host/test_plant.h"
#include "tests/support/win/wait.h"

namespace {
// Writes the plant file that the tests in this file load and hands back its path. The name is the
// same for each caller, so a test that uses it deletes the file when it ends.
std::string StartPlant() { return wintest::WriteTestPlant("vdx_start.plt"); }

// Refuses every window of the plant window's class (as a failing
// CreateWindowExA would).
LRESULT CALLBACK RefusePlantWindow(int code, WPARAM wParam, LPARAM lParam) {
    // For this hook code a result other than 0 makes Windows give up the window, and
    // CreateWindowExA then returns null to its caller.
    if (code == HCBT_CREATEWND) {
        const auto* cw = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        const char* cls = cw->lpcs->lpszClass;
        // A class may be given as an atom instead of a string. The high word is 0 then and the
        // value is no address, so strcmp may run only after this test.
        if (HIWORD(reinterpret_cast<uintptr_t>(cls)) != 0 && std::strcmp(cls, "VerdaluxMainWnd") == 0) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

TEST_CASE("a plant window that cannot be made ends the start-up with exit code 1, unregistered") {
    const std::string path = StartPlant();
    // Later counts are compared with this one and not with 0, so clients registered from elsewhere
    // do not disturb the result.
    const int before = ZentraClientCount(Zentra_SharedMem);
    HINSTANCE self = GetModuleHandleA(nullptr);
    {
        INFO("CreateWindowExA fails");
        // The hook covers the current thread only, which is enough because RunHost is called on
        // this thread.
        HHOOK hook = SetWindowsHookExA(WH_CBT, RefusePlantWindow, nullptr, GetCurrentThreadId());
        REQUIRE(hook);
        const int code = RunHost(self, path.c_str());
        // The hook goes before the checks, so it cannot refuse a window made later on this thread.
        UnhookWindowsHookEx(hook);
        CHECK(code == 1);
        CHECK(gHost.plantWindow == nullptr);
        CHECK(gHost.workerThread == nullptr);
        CHECK(ZentraClientCount(Zentra_SharedMem) == before);
    }
    {
        INFO("RegisterClassA fails (the class is taken)");
        WNDCLASSA wc = {};
        // If the class is already registered this fills wc from it. If not, wc stays zeroed, and
        // the three fields set next are enough to register it.
        GetClassInfoA(self, "VerdaluxMainWnd", &wc);  // registered by the run above, or by us now
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = self;
        wc.lpszClassName = "VerdaluxMainWnd";
        // The result does not matter. Whether this call registers the class or finds it
        // registered, the name is taken when RunHost tries.
        RegisterClassA(&wc);
        const int code = RunHost(self, path.c_str());
        CHECK(code == 1);
        CHECK(gHost.plantWindow == nullptr);
        CHECK(ZentraClientCount(Zentra_SharedMem) == before);
    }
    DeleteFileA(path.c_str());
}

TEST_CASE("the plant window takes library codes only under the number it registered itself") {
    REQUIRE(Zentra_SharedMem);
    const std::string path = StartPlant();
    REQUIRE(LoadPlantFile(path.c_str()) == 0);
    // The expected answers to the limit code follow from this size: a least width of 0.25 on a
    // screen 800 wide is 200 pixels.
    gHost.screenWidth = 800;
    gHost.screenHeight = 600;
    WithPlant([](Plant& p) {
        // With a period of 1, each timer tick makes one step due, so three ticks must add 3.
        Put(p, plant_rec::stepPeriod, 1);
        Put(p, plant_rec::minWidth, 0.25);
    });
    // Only a valid handle is needed here. The test calls PlantWindowProc directly, so the window
    // keeps the procedure of its STATIC class.
    HWND hwnd = CreateWindowExA(0, "STATIC", "codes", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(hwnd);
    const UINT own = ZentraMessageNumber();
    const UINT saved = Zentra_SharedMem->messageId;
    // The counter is compared as a difference from this value, since it need not be 0 when the
    // test starts.
    const LONG due = gHost.dueSteps;

    // Another process writes the timer's number into the block: ticks must
    // still pace growth.
    Zentra_SharedMem->messageId = WM_TIMER;
    // A procedure that went by the block's number would take these ticks for library codes, and
    // dueSteps would stay where it was.
    for (int i = 0; i < 3; ++i) PlantWindowProc(hwnd, WM_TIMER, kStepTimerId, 0);
    CHECK(gHost.dueSteps - due == 3);
    // The real codes still work, whatever the block says.
    CHECK(PlantWindowProc(hwnd, own, ZentraCodeLimit, 1) == 200);
    Zentra_SharedMem->messageId = own + 1;
    // The block now names own + 1. A procedure that believed it would answer 200 to the next call
    // and not to this one.
    CHECK(PlantWindowProc(hwnd, own, ZentraCodeLimit, 1) == 200);
    CHECK(PlantWindowProc(hwnd, own + 1, ZentraCodeLimit, 1) == 0);  // not a code: passed on

    // The block is shared with other processes, so its number is put back before anything else is
    // cleaned up.
    Zentra_SharedMem->messageId = saved;
    // Adds the negative of what the ticks added: with 3 more steps due than at the start, it adds
    // -3.
    InterlockedExchangeAdd(&gHost.dueSteps, due - gHost.dueSteps);
    DestroyWindow(hwnd);
    // An empty plant replaces the loaded one, so the next test does not start with this one's
    // fields.
    WithPlant([](Plant& p) { p = Plant{}; });
    DeleteFileA(path.c_str());
}

namespace {
// The first of five replacements for system calls. Each sets an error code of its own, so the test
// can tell whose failure the save reported.
HANDLE WINAPI RefuseCreate(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}
BOOL WINAPI RefuseWrite(HANDLE, LPCVOID, DWORD, LPDWORD put, LPOVERLAPPED) {
    if (put) *put = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}
BOOL WINAPI RefuseFlush(HANDLE) {
    SetLastError(ERROR_IO_DEVICE);
    return FALSE;
}
BOOL WINAPI RefuseClose(HANDLE h) {
    // The handle is really closed before the failure is reported. Otherwise the file would stay
    // open and could block its own removal or the next load.
    CloseHandle(h);
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
}
BOOL WINAPI RefuseMove(LPCSTR, LPCSTR, DWORD) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
}
// Reads the count under the plant lock, so it must not be called where another thread keeps that
// lock for long.
int32_t HostSteps() {
    PlantGuard g;
    return Get(gHost.plant, plant_rec::stepCount);
}
}  // namespace

TEST_CASE("the host's save failing at each call: the next start goes on from the newest complete state") {
    const std::string path = StartPlant();
    struct Case {
        const char* call;
        void (*fail)();
        int32_t result;
        FileCall reported;
        DWORD error;
        // True for the move alone: by then the new file is complete on disk, and the next load can
        // take it over. After an earlier failure the three steps are lost.
        bool progressKept;  // the next start sees the steps of this run
    } cases[] = {
        {"create", [] { gSys.CreateFileA = RefuseCreate; }, kSaveCannotCreate, FileCall::create, ERROR_ACCESS_DENIED,
         false},
        {"write", [] { gSys.WriteFile = RefuseWrite; }, kSaveWriteFailed, FileCall::write, ERROR_DISK_FULL, false},
        {"flush", [] { gSys.FlushFileBuffers = RefuseFlush; }, kSaveWriteFailed, FileCall::flush, ERROR_IO_DEVICE,
         false},
        {"close", [] { gSys.CloseHandle = RefuseClose; }, kSaveWriteFailed, FileCall::close, ERROR_GEN_FAILURE, false},
        {"move", [] { gSys.MoveFileExA = RefuseMove; }, kSaveWriteFailed, FileCall::move, ERROR_SHARING_VIOLATION,
         true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.call);
        REQUIRE(LoadPlantFile(path.c_str()) == 0);
        // Read anew in each round, so the expected numbers do not depend on what the round before
        // left in the file.
        const int32_t before = HostSteps();
        // The three steps exist in memory only. Whether they survive depends on how far the save
        // gets.
        WithPlant([](Plant& p) { Put(p, plant_rec::stepCount, Get(p, plant_rec::stepCount) + 3); });
        c.fail();
        FileFailure failure;
        const int32_t result = SavePlantFile(&failure);
        // The real calls must be back before the reload, which has files of its own to open and
        // perhaps to move.
        ResetSysCalls();
        CHECK(result == c.result);
        CHECK(failure.call == c.reported);
        CHECK(failure.systemError == c.error);
        // The next start takes a kept new file over as it loads.
        REQUIRE(LoadPlantFile(path.c_str()) == 0);
        // From 10 steps, the move case must come back with 13 and the other four with 10.
        CHECK(HostSteps() == (c.progressKept ? before + 3 : before));
        CHECK(gHost.leftSave.result == (c.progressKept ? SaveRecovery::takenOver : SaveRecovery::nothing));
        // Holds in every round: the new file was never made, was removed after the failure, or has
        // become the plant file.
        CHECK(GetFileAttributesA(NewFilePath(path).c_str()) == INVALID_FILE_ATTRIBUTES);
        Plant onDisk;
        REQUIRE(LoadPlantFromPath(path, onDisk) == kLoadOk);
        // The file is read again into a separate plant, which shows that memory and disk agree
        // after the recovery.
        CHECK(Get(onDisk, plant_rec::stepCount) == HostSteps());
    }
    WithPlant([](Plant& p) { p = Plant{}; });
    DeleteFileA(path.c_str());
}

TEST_CASE("the host never saves a state that would not load over the last one that does") {
    const std::string path = StartPlant();
    REQUIRE(LoadPlantFile(path.c_str()) == 0);
    std::vector<uint8_t> before;
    REQUIRE(ReadWholeFile(path, before));
    // A step period of 0 is refused by the loader.
    WithPlant([](Plant& p) { Put(p, plant_rec::stepPeriod, 0); });
    // Filled with a failure on purpose. Finding FileCall::none afterwards proves that the save
    // reset it, not that it was left alone.
    FileFailure failure{FileCall::write, 1};
    CHECK(SavePlantFile(&failure) == kSaveWriteFailed);
    CHECK(failure.call == FileCall::none);
    std::vector<uint8_t> after;
    REQUIRE(ReadWholeFile(path, after));
    CHECK(after == before);
    CHECK(GetFileAttributesA(NewFilePath(path).c_str()) == INVALID_FILE_ATTRIBUTES);
    WithPlant([](Plant& p) { p = Plant{}; });
    DeleteFileA(path.c_str());
}

namespace {
// Holds the plant lock on a thread of its own, as the worker does for a
// growth step, until released.
struct StepInProgress;
// Declared ahead of the struct because the constructor starts it, and defined after the struct
// because it uses the members.
DWORD WINAPI HoldPlantLock(void* self);

struct StepInProgress {
    // A manual-reset event stays set once signalled, which lets Release run a second time from the
    // destructor without waiting for anything new.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE holding = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    // Returns only once the other thread has the lock. Both events exist before the thread starts,
    // since member initialisers run ahead of this body.
    StepInProgress() {
        thread = CreateThread(nullptr, 0, HoldPlantLock, this, 0, nullptr);
        REQUIRE(thread);
        REQUIRE(WaitForSingleObject(holding, 10000) == WAIT_OBJECT_0);
    }
    void Release() {
        SetEvent(done);
        WaitForSingleObject(thread, 10000);
    }
    ~StepInProgress() {
        // The thread must have ended before the handles are closed, because it waits on one of
        // them.
        Release();
        CloseHandle(thread);
        CloseHandle(done);
        CloseHandle(holding);
    }
};

DWORD WINAPI HoldPlantLock(void* self) {
    auto* s = static_cast<StepInProgress*>(self);
    LockPlant();
    // Signalled after LockPlant returns, so whoever sees the event knows that the lock is held.
    SetEvent(s->holding);
    // The limit gives the lock up in the end even if nobody calls Release, so a handler stuck on
    // it fails a check instead of hanging the run.
    WaitForSingleObject(s->done, 60000);
    UnlockPlant();
    return 0;
}

// Sends a library code from another thread, so that a handler that waits
// for the plant lock shows as a call that does not come back.
struct CodeCall {
    HWND window;
    WPARAM code;
    LPARAM lParam;
    // Stays -1 when the send fails or times out, which keeps that apart from a real answer of 0.
    LRESULT answer = -1;
};
DWORD WINAPI SendCode(void* p) {
    auto* c = static_cast<CodeCall*>(p);
    DWORD_PTR r = 0;
    if (SendMessageTimeoutA(c->window, ZentraMessageNumber(), c->code, c->lParam, SMTO_NORMAL, 60000, &r))
        c->answer = static_cast<LRESULT>(r);
    return 0;
}
// Tells whether the code was answered within `ms`. A message sent from another thread is handled
// only while the window's thread fetches messages, so the wait has to pump.
bool CallsBack(CodeCall& c, DWORD ms) {
    // The handler runs on this thread (its window's); the other thread only
    // shows whether it comes back.
    HANDLE t = CreateThread(nullptr, 0, SendCode, &c, 0, nullptr);
    REQUIRE(t);
    const bool back =
        wintest::WaitUntil([&] { return WaitForSingleObject(t, 0) == WAIT_OBJECT_0; }, ms, wintest::PumpFor, 20);
    // The sender writes into `c`, which belongs to the caller, so even a late one is waited for
    // before returning.
    if (!back) WaitForSingleObject(t, 60000);
    CloseHandle(t);
    return back;
}

double HostScale() {
    PlantGuard g;
    return Get(gHost.plant, plant_rec::plantScale);
}
}  // namespace

TEST_CASE("codes 8 and 11 are answered while a growth step holds the plant lock; the move reaches the record after it") {
    REQUIRE(Zentra_SharedMem);
    const std::string path = StartPlant();
    REQUIRE(LoadPlantFile(path.c_str()) == 0);
    gHost.screenWidth = 800;
    gHost.screenHeight = 600;
    WithPlant([](Plant& p) {
        Put(p, plant_rec::plantScale, 1.0);
        Put(p, plant_rec::minHeight, 0.25);
    });
    HWND hwnd = CreateWindowExA(0, "STATIC", "codes", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(hwnd);
    // The codes arrive through SendMessageTimeoutA this time, so the window itself must have the
    // plant window's procedure.
    const LONG_PTR ownProc = SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PlantWindowProc));
    const RECT saved = Zentra_SharedMem->activeRect;
    {
        // The braces end the display guard before any code is handled.
        DisplayGuard g;
        gHost.plantRect = RECT{100, 100, 200, 300};
    }
    {
        StepInProgress step;
        CodeCall limit{hwnd, ZentraCodeLimit, ZentraLimitMinHeight};
        CHECK(CallsBack(limit, 5000));
        // 0.25 of a screen height of 600.
        CHECK(limit.answer == 150);
        // Twice as high: the picture follows at once, the record once the
        // step is over.
        Zentra_SharedMem->activeRect = RECT{100, 100, 300, 500};
        CodeCall moved{hwnd, ZentraCodeMoved, 0};
        CHECK(CallsBack(moved, 5000));
        CHECK(moved.answer == 0);
        const RECT now = GetPlantRect();
        CHECK(now.bottom == 500);
        // Must come before HostScale is polled, as that takes the plant lock itself.
        step.Release();
        CHECK(wintest::WaitUntil([] { return HostScale() == 2.0; }, 10000, wintest::PumpFor, 20));
    }
    CHECK(gHost.placementPending == 0);
    Zentra_SharedMem->activeRect = saved;
    // Its own procedure back: the plant window's would post the quit message.
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, ownProc);
    DestroyWindow(hwnd);
    WithPlant([](Plant& p) { p = Plant{}; });
    DeleteFileA(path.c_str());
}

TEST_CASE("a care-closed code clears only this plant's entries in the shared block") {
    REQUIRE(Zentra_SharedMem);
    SharedBlock* sb = Zentra_SharedMem;
    HWND self = CreateWindowExA(0, "STATIC", "self", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "STATIC", "other", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    REQUIRE(self);
    REQUIRE(other);
    const HWND savedHost = sb->activeHost;
    const RECT savedRect = sb->activeRect;
    // Not empty, so that a cleared rectangle can be told from one left alone.
    const RECT otherRect = {10, 20, 30, 40};
    struct Case {
        const char* what;
        HWND active;
        bool cleared;
    } cases[] = {
        {"still this plant's", self, true},
        {"a newer active plant's", other, false},
        {"no active plant", nullptr, false},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        sb->activeHost = c.active;
        sb->activeRect = otherRect;
        CHECK(PlantWindowProc(self, ZentraMessageNumber(), ZentraCodeCareClosed, 0) == 0);
        // With no active plant both outcomes are null here, so for that case the rectangle in the
        // next check decides.
        CHECK(static_cast<HWND>(sb->activeHost) == (c.cleared ? nullptr : c.active));
        CHECK(IsRectEmpty(&sb->activeRect) == (c.cleared ? TRUE : FALSE));
    }
    sb->activeHost = savedHost;
    sb->activeRect = savedRect;
    DestroyWindow(self);
    DestroyWindow(other);
}
