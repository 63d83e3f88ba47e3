// Host-wide state, the two locks, and the plant file as the host uses it.
#include <windows.h>

#include <cstring>
#include <vector>

#include "../plant/plant_file.h"
#include "desktop_checks.h"
#include "host.h"

HINSTANCE AppInstance = nullptr;
char PlantPath[256] = {};
int32_t ScreenWidth = 0;
int32_t ScreenHeight = 0;
double PixelsPerUnit = 0.0;
HFONT TitleFont = nullptr;
HICON PlantIcon = nullptr;
HWND PlantWindow = nullptr;
char ApplicationPath[256] = {};
uint32_t CompatibilityMode = 0;
Plant HostPlant;
RandomState HostRandom;
RECT PlantRect = {0, 0, 0, 0};
LeftSave PlantLeftSave = LeftSave::none;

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
static volatile LONG PlantLockWaiters = 0;

void LockPlant() {
    if (GetCurrentThreadId() == WorkerThreadId) {
        EnterCriticalSection(&Locks().plant);
        return;
    }
    InterlockedIncrement(&PlantLockWaiters);
    EnterCriticalSection(&Locks().plant);
    InterlockedDecrement(&PlantLockWaiters);
}
void UnlockPlant() { LeaveCriticalSection(&Locks().plant); }

bool PlantLockWanted() { return PlantLockWaiters != 0; }
void LockDisplay() { EnterCriticalSection(&Locks().display); }
void UnlockDisplay() { LeaveCriticalSection(&Locks().display); }

RECT GetPlantRect() {
    DisplayGuard g;
    return PlantRect;
}

namespace {
// The plant's icon: bytes 0..2239 of the record hold a Windows icon file.
// Its first image is made into an icon; every offset and size is checked
// against the 2240 bytes.
HICON IconFromRecord(const Plant& p) {
    if (p.record.size() < pr::iconSize) return nullptr;
    const uint8_t* b = p.record.data();
    uint16_t reserved = LoadAt<uint16_t>(b), type = LoadAt<uint16_t>(b + 2), count = LoadAt<uint16_t>(b + 4);
    if (reserved != 0 || type != 1 || count == 0) return nullptr;
    const uint8_t* e = b + 6;
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    uint32_t size = LoadAt<uint32_t>(e + 8), off = LoadAt<uint32_t>(e + 12);
    if (off < 22 || off > pr::iconSize || size == 0 || size > pr::iconSize - off) return nullptr;
    std::vector<BYTE> img(b + off, b + off + size);  // the call may not take a const buffer
    return CreateIconFromResourceEx(img.data(), size, TRUE, 0x00030000, w, h, LR_DEFAULTCOLOR);
}
}  // namespace

int32_t LoadPlantFile(const char* path) {
    // PlantPath holds at most 255 characters; a longer command line is cut
    // there (the file then usually does not exist and loading fails).
    std::strncpy(PlantPath, path ? path : "", sizeof PlantPath - 1);
    PlantPath[sizeof PlantPath - 1] = '\0';
    // A save that was cut short, or that could not replace the plant file,
    // may have left its new file beside it: the host goes on with the newest
    // complete state.  The files themselves are put in order only once this
    // host has its place on the desktop (SettleLeftSave), so that a second
    // start of a running plant never touches the running host's new file.
    PlantLeftSave = InspectLeftSave(PlantPath);
    const std::string from = PlantLeftSave == LeftSave::newer ? NewFilePath(PlantPath) : std::string(PlantPath);
    Plant loaded;
    int32_t r = LoadPlantFromPath(from, loaded);
    if (r != kLoadOk) return r;
    {
        PlantGuard g;
        HostPlant = std::move(loaded);
    }
    PlantIcon = IconFromRecord(HostPlant);
    return 0;
}

int32_t SavePlantFile(FileFailure* failure) {
    RECT r = GetPlantRect();
    std::vector<uint8_t> bytes;
    {
        PlantGuard g;
        if (HostPlant.record.empty()) return kSaveCannotCreate;
        // The fractions count on the primary monitor, not in the view.
        const HostRect s = ViewToScreen(HostRect{r.left, r.top, r.right, r.bottom}, DesktopOrigin);
        StorePlantRect(HostPlant, s.left, s.top, s.right, s.bottom, ScreenWidth, ScreenHeight);
        // A state that would not load again is never written over the last
        // one that does.
        if (!ValidatePlant(HostPlant)) {
            if (failure) *failure = FileFailure{};
            return kSaveWriteFailed;
        }
        bytes = SerializePlant(HostPlant);
    }
    // Kept when only the move fails: the next start takes it over.
    return WritePiecesReplacing(PlantPath, bytes, {}, failure, true);
}
