// Host-wide state, the two locks, and the plant file as the host uses it.
#include <windows.h>

#include <cstring>
#include <vector>

#include "core/plant/plant_file.h"
#include "platform/win/pixel_rect_win.h"
#include "platform/win/plant_icon_win.h"
#include "host/shell/host.h"
#include "host/shell/render_pass.h"
#include "host/shell/worker.h"

// Made by static initialisation of this file, which runs before WinMain and
// so before any thread exists.
HostState gHost;

HostState::HostState() : workerRender(RenderPass) {
    // Checked by RunHost before it starts the worker.
    resumeEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
}

namespace {
// The worker runs at idle priority.  While another thread waits for a lock
// the worker holds, the worker runs at that thread's priority, so that a
// busy processor cannot keep the waiting thread (the one that answers the
// desktop) behind an idle one.
struct WorkerBoost {
    HANDLE worker = nullptr;
    int before = THREAD_PRIORITY_ERROR_RETURN;
    WorkerBoost() {
        worker = gHost.workerThread;
        if (!worker) return;
        before = GetThreadPriority(worker);
        const int mine = GetThreadPriority(GetCurrentThread());
        if (before == THREAD_PRIORITY_ERROR_RETURN || mine == THREAD_PRIORITY_ERROR_RETURN || before >= mine) {
            worker = nullptr;
            return;
        }
        if (!SetThreadPriority(worker, mine)) worker = nullptr;
    }
    ~WorkerBoost() {
        if (worker) SetThreadPriority(worker, before);
    }
    WorkerBoost(const WorkerBoost&) = delete;
    WorkerBoost& operator=(const WorkerBoost&) = delete;
};

bool OnWorker() { return gHost.workerThreadId != 0 && GetCurrentThreadId() == gHost.workerThreadId; }
}  // namespace

void LockPlant() {
    if (OnWorker()) {
        EnterCriticalSection(&gHost.plantLock.section);
        return;
    }
    if (TryEnterCriticalSection(&gHost.plantLock.section)) return;
    InterlockedIncrement(&gHost.plantLockWaiters);
    {
        WorkerBoost boost;
        EnterCriticalSection(&gHost.plantLock.section);
    }
    InterlockedDecrement(&gHost.plantLockWaiters);
}
void UnlockPlant() { LeaveCriticalSection(&gHost.plantLock.section); }

bool TryLockPlant(DWORD ms) {
    if (TryEnterCriticalSection(&gHost.plantLock.section)) return true;
    if (ms == 0) return false;
    InterlockedIncrement(&gHost.plantLockWaiters);
    bool got = false;
    {
        WorkerBoost boost;
        const DWORD start = GetTickCount();
        while (!(got = TryEnterCriticalSection(&gHost.plantLock.section) != 0) && GetTickCount() - start < ms) Sleep(1);
    }
    InterlockedDecrement(&gHost.plantLockWaiters);
    return got;
}

bool PlantLockWanted() { return gHost.plantLockWaiters != 0; }
void LockDisplay() {
    if (OnWorker()) {
        EnterCriticalSection(&gHost.displayLock.section);
        return;
    }
    if (TryEnterCriticalSection(&gHost.displayLock.section)) return;
    WorkerBoost boost;
    EnterCriticalSection(&gHost.displayLock.section);
}
void UnlockDisplay() { LeaveCriticalSection(&gHost.displayLock.section); }

RECT GetPlantRect() {
    DisplayGuard g;
    return gHost.plantRect;
}

int32_t LoadPlantFile(const char* path, std::string* reason) {
    // gHost.plantPath holds at most 255 characters; a longer command line is
    // cut there (the file then usually does not exist and loading fails).
    std::strncpy(gHost.plantPath, path ? path : "", sizeof gHost.plantPath - 1);
    gHost.plantPath[sizeof gHost.plantPath - 1] = '\0';
    // A save that was cut short, or that could not replace the plant file,
    // may have left its new file beside it; so may a plant that was removed
    // while another one took its name later.  The caller owns the plant, so
    // nothing changes the two files between this verdict and the act on it.
    LeftSaveOutcome& left = gHost.leftSave;
    left = LeftSaveOutcome{};
    left.found = InspectLeftSave(gHost.plantPath);
    left.result = SettleLeftSave(gHost.plantPath, left.found, TodayLocalDate(), &left.failure, &left.kept);
    if (left.result == SaveRecovery::failed) return kLoadLeftSaveStuck;
    const std::string from =
        left.result == SaveRecovery::useNewFile ? NewFilePath(gHost.plantPath) : std::string(gHost.plantPath);
    Plant loaded;
    int32_t r = LoadPlantFromPath(from, loaded, reason);
    if (r != kLoadOk) return r;
    {
        PlantGuard g;
        gHost.plant = std::move(loaded);
    }
    gHost.plantIcon = IconFromPlantRecord(gHost.plant, 0);
    return 0;
}

int32_t SavePlantFile(FileFailure* failure) {
    RECT r = GetPlantRect();
    std::vector<uint8_t> bytes;
    {
        PlantGuard g;
        if (gHost.plant.record.empty()) return kSaveCannotCreate;
        // The fractions count on the primary monitor, not in the view.
        const HostRect s = ViewToScreen(ToPixelRect(r), gHost.desktopOrigin);
        StorePlantRect(gHost.plant, s.left, s.top, s.right, s.bottom, gHost.screenWidth, gHost.screenHeight);
        // What the loader would repair is repaired here; a state that would
        // still not load again is never written over the last one that does.
        if (!PreparePlantForSave(gHost.plant)) {
            if (failure) *failure = FileFailure{};
            return kSaveWriteFailed;
        }
        bytes = SerializePlant(gHost.plant);
    }
    // Kept when only the move fails: the next start takes it over.
    return WritePiecesReplacing(gHost.plantPath, bytes, {}, failure, true);
}
