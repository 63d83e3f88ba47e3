// The growth worker's protocol, in-process: a real worker thread on a real
// test plant, with a stand-in render that runs through "elements" slowly
// and polls the worker's checkpoint before each, as the renderer does.
// Needs the stand-in desktop (the host links the desktop library).
#include <windows.h>

#include <doctest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/plant/plant_file.h"
#include "tools/plantbuild/plant_builder.h"
#include "host/shell/host.h"
#include "host/shell/render_pass.h"
#include "host/shell/worker.h"
#include "tests/support/host/test_plant.h"
#include "tests/support/win/wait.h"
#include "platform/win/sys_calls.h"

namespace {
volatile LONG Started = 0, Completed = 0, Abandoned = 0, ElementsDrawn = 0;
constexpr int kElements = 60;

void SlowRender() {
    InterlockedIncrement(&Started);
    for (int i = 0; i < kElements; ++i) {
        if (WorkerCheckpoint()) {
            InterlockedIncrement(&Abandoned);
            return;
        }
        Sleep(10);
        InterlockedIncrement(&ElementsDrawn);
    }
    InterlockedIncrement(&Completed);
}

bool WaitUntil(const std::function<bool()>& ok, DWORD ms = 10000) { return wintest::WaitUntil(ok, ms, wintest::SleepFor, 5); }

// Waits until the worker has been waiting for a while (its pass is over).
bool WaitIdle() {
    return WaitUntil([] {
        if (!gHost.workerWaiting || WaitForSingleObject(gHost.workerEvent, 0) == WAIT_OBJECT_0) return false;
        Sleep(150);
        return gHost.workerWaiting && WaitForSingleObject(gHost.workerEvent, 0) != WAIT_OBJECT_0;
    });
}

int32_t Steps() {
    PlantGuard g;
    return Get(gHost.plant, plant_rec::stepCount);
}

std::string PlantFile() { return wintest::TestPlantFolder() + "\\vdx_worker.plt"; }

// Starts the host's worker on a fresh test plant, as the start-up does.
void StartWorker() {
    const std::string path = wintest::WriteTestPlant("vdx_worker.plt");
    REQUIRE(LoadPlantFile(path.c_str()) == 0);
    gHost.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    gHost.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    gHost.plantWindow = CreateWindowExA(0, "STATIC", "worker test", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    gHost.workerRender = SlowRender;
    gHost.workerEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    gHost.workerThread = CreateThread(nullptr, 0, GrowthWorkerProc, nullptr, 0, nullptr);
    REQUIRE(gHost.workerThread);
    SetThreadPriority(gHost.workerThread, THREAD_PRIORITY_IDLE);
    SignalWorker(0, kWorkerRestart);
}

// The times of the plant file's moves (the worker's save attempts).
volatile LONG MoveTimes = 0;
DWORD MoveAt[256];
BOOL WINAPI TimedMove(LPCSTR from, LPCSTR to, DWORD flags) {
    LONG i = InterlockedIncrement(&MoveTimes) - 1;
    if (i < 256) MoveAt[i] = GetTickCount();
    return MoveFileExA(from, to, flags);
}

DWORD WINAPI TakePlantLock(void*) {
    PlantGuard g;
    return 0;
}

// A thread that takes the plant lock; true when it got it within `ms`.
bool PlantLockFreeWithin(DWORD ms) {
    HANDLE t = CreateThread(nullptr, 0, TakePlantLock, nullptr, 0, nullptr);
    bool ok = WaitForSingleObject(t, ms) == WAIT_OBJECT_0;
    CloseHandle(t);
    return ok;
}
}  // namespace

// One worker for the whole process (the shutdown runs once), so the
// scenarios run one after the other and compare counts with their start.
struct Counts {
    LONG started, completed, abandoned;
    int32_t steps;
};
Counts Snap() { return Counts{Started, Completed, Abandoned, Steps()}; }

TEST_CASE("worker protocol") {
    StartWorker();
    // The first pass (event created signalled, then mode 1) renders once.
    REQUIRE(WaitIdle());
    CHECK(Completed == 1);
    CHECK(Abandoned == 0);
    CHECK(Steps() == 0);

    {
        INFO("a restart during a render stops it, and exactly one more pass ends in a complete render");
        Counts c = Snap();
        LONG drawn = ElementsDrawn;
        SignalWorker(1, kWorkerRun);
        REQUIRE(WaitUntil([&] { return ElementsDrawn > drawn + 10; }));
        SignalWorker(0, kWorkerRestart);
        REQUIRE(WaitIdle());
        CHECK(Started - c.started == 2);
        CHECK(Abandoned - c.abandoned == 1);
        CHECK(Completed - c.completed == 1);
        CHECK(Steps() - c.steps == 1);
        CHECK(gHost.dueSteps == 0);
    }
    {
        INFO("a timer signal during a render lets it finish; the step stays due for the next signal");
        Counts c = Snap();
        LONG drawn = ElementsDrawn;
        SignalWorker(1, kWorkerRun);
        REQUIRE(WaitUntil([&] { return ElementsDrawn > drawn + 10; }));
        SignalWorker(1, kWorkerRun);
        REQUIRE(WaitIdle());
        CHECK(Abandoned == c.abandoned);
        // Either the signal came before the event was reset (a pass ran it)
        // or it is still counted.
        CHECK(Steps() - c.steps + gHost.dueSteps == 2);
        SignalWorker(1, kWorkerRun);
        REQUIRE(WaitIdle());
        CHECK(Steps() - c.steps == 3);
        CHECK(gHost.dueSteps == 0);
    }
    {
        INFO("a drag pauses growth and rendering at once, without holding the plant");
        Counts c = Snap();
        LONG drawn0 = ElementsDrawn;
        SignalWorker(1, kWorkerRun);
        REQUIRE(WaitUntil([&] { return ElementsDrawn > drawn0 + 10; }));
        PauseWorker();
        Sleep(100);
        LONG drawn = ElementsDrawn;
        Sleep(400);
        CHECK(ElementsDrawn == drawn);
        CHECK(PlantLockFreeWithin(2000));
        SignalWorker(1, kWorkerRun);  // a tick during the drag
        Sleep(300);
        CHECK(ElementsDrawn == drawn);
        CHECK(Steps() - c.steps == 1);
        ResumeWorker();
        REQUIRE(WaitIdle());
        CHECK(Steps() - c.steps + gHost.dueSteps == 2);
        CHECK(Abandoned == c.abandoned);
        SignalWorker(0, kWorkerRun);
        REQUIRE(WaitIdle());
    }
    {
        INFO("paused while waiting: a tick wakes it, but it does not run before the drag ends");
        Counts c = Snap();
        PauseWorker();
        SignalWorker(1, kWorkerRun);
        Sleep(400);
        CHECK(Steps() == c.steps);
        CHECK(Started == c.started);
        CHECK(PlantLockFreeWithin(2000));
        ResumeWorker();
        REQUIRE(WaitIdle());
        CHECK(Steps() - c.steps == 1);
    }
    {
        INFO("a long catch-up batch lets the main thread in between its steps");
        Counts c = Snap();
        SignalWorker(5000, kWorkerRun);
        REQUIRE(WaitUntil([] { return gHost.workerWaiting == 0; }));
        CHECK(PlantLockFreeWithin(2000));
        REQUIRE(WaitIdle());
        CHECK(Steps() - c.steps == 5000);
    }

    {
        INFO("a plant file held open by another program: the new state is kept beside it, the save is retried "
             "with growing pauses, the user is told once, and the save succeeds once the file is free");
        gHost.saveRetryPolicy = SaveRetryPolicy{50, 400, 1200};
        MoveTimes = 0;
        gSys.MoveFileExA = TimedMove;
        HANDLE held = CreateFileA(PlantFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(held != INVALID_HANDLE_VALUE);
        const int32_t steps = Steps();
        SignalWorker(2, kWorkerRun);
        int told = 0;
        auto drain = [&] {
            MSG m;
            while (PeekMessageA(&m, gHost.plantWindow, kMsgSaveFailing, kMsgSaveFailing, PM_REMOVE)) {
                ++told;
                CHECK(m.wParam == static_cast<WPARAM>(FileCall::move));
                // Windows says sharing violation, Wine access denied.
                CHECK((m.lParam == ERROR_SHARING_VIOLATION || m.lParam == ERROR_ACCESS_DENIED));
            }
            return told > 0;
        };
        CHECK(WaitUntil(drain, 10000));
        // The complete newest state waits beside the held file.
        Plant kept;
        REQUIRE(LoadPlantFromPath(NewFilePath(PlantFile()), kept) == 0);
        CHECK(Get(kept, plant_rec::stepCount) == steps + 2);
        Sleep(900);  // two more retries at least: still told only once
        drain();
        CHECK(told == 1);
        CloseHandle(held);
        CHECK(WaitUntil([] { return GetFileAttributesA(NewFilePath(PlantFile()).c_str()) == INVALID_FILE_ATTRIBUTES; },
                        5000));
        Plant p;
        REQUIRE(LoadPlantFromPath(PlantFile(), p) == 0);
        CHECK(Get(p, plant_rec::stepCount) == steps + 2);
        // Growing pauses between the attempts (a wait never ends early; it
        // may end late on a busy machine).
        REQUIRE(MoveTimes >= 5);
        CHECK(MoveAt[1] - MoveAt[0] >= 40);
        CHECK(MoveAt[2] - MoveAt[1] >= 90);
        CHECK(MoveAt[3] - MoveAt[2] >= 190);
        CHECK(MoveAt[4] - MoveAt[3] >= 390);
        ResetSysCalls();
        gHost.saveRetryPolicy = SaveRetryPolicy{};
        REQUIRE(WaitIdle());
    }

    // ShutdownHost while the worker waits: one more pass, the render stops,
    // the worker ends, and the file has the clean shutdown.
    LONG completed = Completed;
    ShutdownHost(false);
    CHECK(gHost.plantWindow == nullptr);
    CHECK(gHost.workerThread == nullptr);
    CHECK(Completed == completed);
    Plant p;
    REQUIRE(LoadPlantFromPath(PlantFile(), p) == 0);
    CHECK((Get(p, plant_rec::flags) & plantflag::cleanShutdown) != 0);
    std::vector<uint8_t> saved;
    REQUIRE(ReadWholeFile(PlantFile(), saved));
    // A second shutdown does nothing.
    ShutdownHost(true);
    std::vector<uint8_t> again;
    REQUIRE(ReadWholeFile(PlantFile(), again));
    CHECK(saved == again);
    DeleteFileA(PlantFile().c_str());
}
