// Host-wide state of the plant host (Moxhaven.exe) and the entry points that
// the care dialog, the notices and the renderer's publishing step use.
//
// Two threads share this state: the main thread (message loop, plant
// window, care dialog, notices) and the growth worker (growth steps, saves,
// renders).  How they share it:
//
//  * PlantLock (LockPlant/UnlockPlant, or a PlantGuard) guards gHostPlant: the
//    record buffer and the element array.  The worker holds it for one
//    growth step at a time, while it serialises the plant for a save, and
//    while it copies the plant for a render; it never holds it while it
//    waits for the event, sends a message to the care dialog, renders, or is
//    paused for a drag.  The main thread takes it around every change it
//    makes to the record (care values applied by the dialog, scale and
//    anchor after a move, the flags) so that a group of values reaches the
//    record together, before the worker's next growth step, and so that no
//    step or save ever sees half of it.  The renderer works on a private
//    copy taken under the lock and so never reads a half-written value.
//
//  * DisplayLock guards the display pair (image and mask) and gPlantRect.
//    It is held only while the pair and the rectangle are read for a paint,
//    a hit test, a stretch or the placard, or while they are replaced; never
//    while rendering or waiting for anything else.  The worker publishes a
//    finished render under it, so no paint ever uses a device context or a
//    bitmap that is being replaced or deleted.
//
//  * Lock order: the display lock may be taken while the plant lock is held,
//    never the other way round; neither is held while sending a message to
//    another thread or process.
//
//  * gDueSteps is changed only by interlocked add and subtract; gWorkerMode
//    and gWorkerWaiting are single aligned words read and written whole.
//
//  * A drag of the plant pauses the worker at a safe point (between growth
//    steps, between rendered elements, or before it takes the next pass),
//    never inside a lock or the heap: see PauseWorker/ResumeWorker.  Between
//    two growth steps of a batch the worker also lets the plant lock go
//    whenever the main thread is waiting for it, so the main thread never
//    waits for a whole catch-up batch.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "../growth/random.h"
#include "../plant/left_save.h"
#include "../plant/plant_file.h"
#include "../plant/plant_record.h"
#include "host_logic.h"
#include "worker.h"

// ---------------------------------------------------------------------------
// Start-up values.
extern HINSTANCE gAppInstance;
extern char gPlantPath[256];           // the command line, at most 255 characters
extern int32_t gScreenWidth;           // SM_CXSCREEN, updated on a display change
extern int32_t gScreenHeight;          // SM_CYSCREEN
extern double gPixelsPerUnit;          // unitHeight * gScreenHeight
extern HFONT gTitleFont;               // bold "MS Sans Serif", 15 pixels
extern HICON gPlantIcon;               // the icon the plant file carries
extern HWND gPlantWindow;              // the hidden "VerdaluxMainWnd"; nullptr after ShutdownHost
extern char gApplicationPath[256];     // setting "ApplicationPath"
extern uint32_t gCompatibilityMode;    // setting "CompatibilityMode"
extern Plant gHostPlant;               // the plant (guarded by PlantLock)
extern RandomState gHostRandom;        // the plant's random generator (worker only after start-up)

// gPlantRect: the plant's rectangle in screen pixels (= list view client
// coordinates).  Guarded by DisplayLock: the worker replaces it when it
// publishes a render.  Code outside the shell reads it with GetPlantRect.
extern RECT gPlantRect;
RECT GetPlantRect();

// ---------------------------------------------------------------------------
// Plant access.  Recursive: a thread that holds the lock may take it again.
void LockPlant();
void UnlockPlant();
struct PlantGuard {
    PlantGuard() { LockPlant(); }
    ~PlantGuard() { UnlockPlant(); }
    PlantGuard(const PlantGuard&) = delete;
    PlantGuard& operator=(const PlantGuard&) = delete;
};

// Runs `fn(gHostPlant)` under the plant lock: the values it writes reach the
// record together, before the worker's next growth step.
template <class Fn>
inline void ApplyToPlant(Fn&& fn) {
    PlantGuard g;
    fn(gHostPlant);
}

// Takes the plant lock if it can within `ms` (the worker is asked to let it
// go at its next safe point and runs at the caller's priority meanwhile);
// false, without the lock, when it could not.  For the handlers of the
// desktop's codes, which must not wait for a growth step.
bool TryLockPlant(DWORD ms);

// Display pair and gPlantRect.  Held only for a swap, a paint or a hit test.
void LockDisplay();
void UnlockDisplay();
struct DisplayGuard {
    DisplayGuard() { LockDisplay(); }
    ~DisplayGuard() { UnlockDisplay(); }
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
};

// A move of the plant (code 8) whose scale and anchor have not reached the
// record yet, because the worker held the plant lock.  The main thread sets
// the flag and then raises the generation at every move, and clears the
// flag under the plant lock once the record has them; the worker, under the
// plant lock, reads the generation and then the flag, renders nothing while
// the flag is set, and publishes a render only while the generation is the
// one it copied the plant with.
extern volatile LONG gPlacementPending;
extern volatile LONG gPlacementGeneration;
// Main thread: puts a pending move into the record when the plant lock can
// be had within `ms`; true when no move is pending any more.
bool ApplyPendingMove(DWORD ms);

// Saves the plant and ends the host's worker, timer and registration; runs
// once (a second call does nothing).
void ShutdownHost(bool sessionEnding);

// The timer of growth steps on the plant window.
constexpr UINT_PTR kStepTimerId = 4096;

// Messages of the plant window besides the desktop library's.
constexpr UINT kMsgOptionsApplied = WM_USER + 1;  // 1025, posted by the care dialog on OK
constexpr UINT kMsgTellKeptFile = WM_USER + 4;    // posted once by the start-up: a new file was set aside

// ---------------------------------------------------------------------------
// Plant file.  LoadPlantFile copies `path` into gPlantPath, settles a new
// file left beside it (left_save.h: taken over when it is this plant's
// newest state, set aside under a free name otherwise) and then loads the
// plant into gHostPlant and its icon into gPlantIcon: the verdict is taken
// and acted on in one go, so the caller must own the plant (ClaimPlant)
// before it calls this.  0, the loader's error code (with the loader's
// reason in `reason`, if given), or kLoadLeftSaveStuck.
int32_t LoadPlantFile(const char* path, std::string* reason = nullptr);
// A new file beside the plant file could not be set aside (gPlantLeftSave
// has the failure): nothing was loaded, both files are untouched.
constexpr int32_t kLoadLeftSaveStuck = -1;
// What LoadPlantFile found beside the plant file and what it did with it.
struct LeftSaveOutcome {
    LeftSave found = LeftSave::none;
    SaveRecovery result = SaveRecovery::nothing;
    std::string kept;     // where a set-aside file now is
    FileFailure failure;  // of a set-aside that failed
};
extern LeftSaveOutcome gPlantLeftSave;
// Stores gPlantRect as fractions of the screen and saves gHostPlant to
// PlantPath (takes the plant lock while it serialises).  0, or the
// writer's result with `failure` (if given) naming the call that failed.
// When only replacing the plant file failed, the complete new file stays
// beside it for the next start.  A plant that fails ValidatePlant is not
// written (kSaveWriteFailed, no call named): the file on disk always loads.
int32_t SavePlantFile(FileFailure* failure = nullptr);

// ---------------------------------------------------------------------------
// Settings store (registry, HKCU\Software\Tarnwick\Verdalux).  Reads leave
// `def` when the value is missing or unreadable; writes ignore errors.
uint32_t ReadSettingDword(const char* name, uint32_t def);
void WriteSettingDword(const char* name, uint32_t value);
// Reads a text setting into buf (size bytes, always terminated); false and
// buf unchanged when missing.
bool ReadSettingText(const char* name, char* buf, uint32_t size);

// Autostart entry of the plant file `plantPath` under
// HKCU\...\CurrentVersion\Run, starting the host from `applicationPath`:
// written when `on`, deleted otherwise.
void UpdateAutostart(bool on, const char* plantPath, const char* applicationPath);

// Replaces a missing or "(None)" wallpaper by "Verdalux" and broadcasts the
// change.
void FixWallpaper();

// ---------------------------------------------------------------------------
// Display bitmaps (display_bitmaps_win.h has the pair itself).
// Stretches the pair to the size of r; the caller sets gPlantRect = r.
void ResizeImage(const RECT& r);
// Puts the "Drawing Plant..." placard over the image, growing the image and
// gPlantRect about its centre when they are smaller than the placard.
void ShowDrawingPlacard();

