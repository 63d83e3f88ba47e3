// Host-wide state, the two locks, and the plant file as the host uses it.
#include <windows.h>

#include <cstring>
#include <vector>

#include "../plant/plant_file.h"
#include "../win/pixel_rect_win.h"
#include "../win/plant_icon_win.h"
#include "desktop_checks.h"
#include "host.h"

HINSTANCE gAppInstance = nullptr;
char gPlantPath[256] = {};
int32_t gScreenWidth = 0;
int32_t gScreenHeight = 0;
double gPixelsPerUnit = 0.0;
HFONT gTitleFont = nullptr;
HICON gPlantIcon = nullptr;
HWND gPlantWindow = nullptr;
char gApplicationPath[256] = {};
uint32_t gCompatibilityMode = 0;
Plant gHostPlant;
RandomState gHostRandom;
RECT gPlantRect = {0, 0, 0, 0};
LeftSaveOutcome gPlantLeftSave;

namespace {
// Both locks are made before any thread exists (static initialisation of
// this file runs before WinMain) and live until the process ends.
struct HostLocks {
    CRITICAL_SECTION plant;
    CRITICAL_SECTION display;
    HostLocks() {
        InitializeCriticalSection(&plant);
        InitializeCriticalSection(&display);
    }
};
HostLocks& Locks() {
    static HostLocks locks;
    return locks;
}
}  // namespace

// Threads other than the worker that wait for the plant lock; the worker
// lets the lock go between growth steps while this is not 0.
static volatile LONG gPlantLockWaiters = 0;

namespace {
// The worker runs at idle priority.  While another thread waits for a lock
// the worker holds, the worker runs at that thread's priority, so that a
// busy processor cannot keep the waiting thread (the one that answers the
// desktop) behind an idle one.
struct WorkerBoost {
    HANDLE worker = nullptr;
    int before = THREAD_PRIORITY_ERROR_RETURN;
    WorkerBoost() {
        worker = gWorkerThread;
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

bool OnWorker() { return gWorkerThreadId != 0 && GetCurrentThreadId() == gWorkerThreadId; }
}  // namespace

void LockPlant() {
    if (OnWorker()) {
        EnterCriticalSection(&Locks().plant);
        return;
    }
    if (TryEnterCriticalSection(&Locks().plant)) return;
    InterlockedIncrement(&gPlantLockWaiters);
    {
        WorkerBoost boost;
        EnterCriticalSection(&Locks().plant);
    }
    InterlockedDecrement(&gPlantLockWaiters);
}
void UnlockPlant() { LeaveCriticalSection(&Locks().plant); }

bool TryLockPlant(DWORD ms) {
    if (TryEnterCriticalSection(&Locks().plant)) return true;
    if (ms == 0) return false;
    InterlockedIncrement(&gPlantLockWaiters);
    bool got = false;
    {
        WorkerBoost boost;
        const DWORD start = GetTickCount();
        while (!(got = TryEnterCriticalSection(&Locks().plant) != 0) && GetTickCount() - start < ms) Sleep(1);
    }
    InterlockedDecrement(&gPlantLockWaiters);
    return got;
}

bool PlantLockWanted() { return gPlantLockWaiters != 0; }
void LockDisplay() {
    if (OnWorker()) {
        EnterCriticalSection(&Locks().display);
        return;
    }
    if (TryEnterCriticalSection(&Locks().display)) return;
    WorkerBoost boost;
    EnterCriticalSection(&Locks().display);
}
void UnlockDisplay() { LeaveCriticalSection(&Locks().display); }

RECT GetPlantRect() {
    DisplayGuard g;
    return gPlantRect;
}

int32_t LoadPlantFile(const char* path, std::string* reason) {
    // gPlantPath holds at most 255 characters; a longer command line is cut
    // there (the file then usually does not exist and loading fails).
    std::strncpy(gPlantPath, path ? path : "", sizeof gPlantPath - 1);
    gPlantPath[sizeof gPlantPath - 1] = '\0';
    // A save that was cut short, or that could not replace the plant file,
    // may have left its new file beside it; so may a plant that was removed
    // while another one took its name later.  The caller owns the plant, so
    // nothing changes the two files between this verdict and the act on it.
    gPlantLeftSave = LeftSaveOutcome{};
    gPlantLeftSave.found = InspectLeftSave(gPlantPath);
    gPlantLeftSave.result =
        SettleLeftSave(gPlantPath, gPlantLeftSave.found, TodayLocalDate(), &gPlantLeftSave.failure, &gPlantLeftSave.kept);
    if (gPlantLeftSave.result == SaveRecovery::failed) return kLoadLeftSaveStuck;
    const std::string from =
        gPlantLeftSave.result == SaveRecovery::useNewFile ? NewFilePath(gPlantPath) : std::string(gPlantPath);
    Plant loaded;
    int32_t r = LoadPlantFromPath(from, loaded, reason);
    if (r != kLoadOk) return r;
    {
        PlantGuard g;
        gHostPlant = std::move(loaded);
    }
    gPlantIcon = IconFromPlantRecord(gHostPlant, 0);
    return 0;
}

int32_t SavePlantFile(FileFailure* failure) {
    RECT r = GetPlantRect();
    std::vector<uint8_t> bytes;
    {
        PlantGuard g;
        if (gHostPlant.record.empty()) return kSaveCannotCreate;
        // The fractions count on the primary monitor, not in the view.
        const HostRect s = ViewToScreen(ToPixelRect(r), gDesktopOrigin);
        StorePlantRect(gHostPlant, s.left, s.top, s.right, s.bottom, gScreenWidth, gScreenHeight);
        // What the loader would repair is repaired here; a state that would
        // still not load again is never written over the last one that does.
        if (!PreparePlantForSave(gHostPlant)) {
            if (failure) *failure = FileFailure{};
            return kSaveWriteFailed;
        }
        bytes = SerializePlant(gHostPlant);
    }
    // Kept when only the move fails: the next start takes it over.
    return WritePiecesReplacing(gPlantPath, bytes, {}, failure, true);
}
