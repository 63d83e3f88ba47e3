// Host-wide state of the plant host (Moxhaven.exe) and the entry points that
// the care dialog, the notices and the renderer's publishing step use.
//
// Two threads share this state: the UI thread (message loop, plant window,
// care dialog, notices) and the growth worker (growth steps, saves,
// renders).  All of it lives in one HostState, gHost; each field says who
// writes it, on which thread, and under which lock.  How they share it:
//
//  * The plant lock (LockPlant/UnlockPlant, or a PlantGuard) guards
//    gHost.plant (the record buffer and the element array) and the values
//    the worker reads with it.  The worker holds it for one growth step at a
//    time, while it serialises the plant for a save, and while it copies the
//    plant for a render; it never holds it while it waits for the event,
//    sends a message to the care dialog, renders, or is paused for a drag.
//    The UI thread takes it around every change it makes to the record
//    (care values applied by the dialog, scale and anchor after a move, the
//    flags) so that a group of values reaches the record together, before
//    the worker's next growth step, and so that no step or save ever sees
//    half of it.  The renderer works on a private copy taken under the lock
//    and so never reads a half-written value.
//
//  * The display lock (LockDisplay/UnlockDisplay, or a DisplayGuard) guards
//    the display pair (image and mask) and gHost.plantRect.  It is held only
//    while the pair and the rectangle are read for a paint, a hit test, a
//    stretch or the placard, or while they are replaced; never while
//    rendering or waiting for anything else.  The worker publishes a
//    finished render under it, so no paint ever uses a device context or a
//    bitmap that is being replaced or deleted.
//
//  * Lock order: the display lock may be taken while the plant lock is held,
//    never the other way round; neither is held while sending a message to
//    another thread or process.
//
//  * gHost.dueSteps is changed only by interlocked add and subtract;
//    gHost.workerMode and gHost.workerWaiting are single aligned words read
//    and written whole.
//
//  * A drag of the plant pauses the worker at a safe point (between growth
//    steps, between rendered elements, or before it takes the next pass),
//    never inside a lock or the heap: see PauseWorker/ResumeWorker (worker.h).
//    Between two growth steps of a batch the worker also lets the plant lock
//    go whenever the UI thread is waiting for it, so the UI thread never
//    waits for a whole catch-up batch.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "core/growth/random.h"
#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"
#include "core/plant/plant_record.h"
#include "platform/win/display_bitmaps_win.h"
#include "core/host/host_rules.h"

// What LoadPlantFile found beside the plant file and what it did with it.
struct LeftSaveOutcome {
    LeftSave found = LeftSave::none;
    SaveRecovery result = SaveRecovery::nothing;
    std::string kept;     // where a set-aside file now is
    FileFailure failure;  // of a set-aside that failed
};

// The UI thread's record of a move whose scale and anchor have not reached
// the record yet: the rectangle they belong to and the latest one.  Screen
// (primary monitor) coordinates.
struct PendingMove {
    bool pending = false;
    HostRect from{}, to{};
};

// A lock of the host state: a recursive critical section, made with the
// state (static initialisation, before WinMain and so before any thread
// exists) and kept until the process ends.
struct HostLock {
    CRITICAL_SECTION section;
    HostLock() { InitializeCriticalSection(&section); }
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;
};

// The host's process-wide state.  "Start-up" means RunHost on the UI
// thread before it starts the worker (tests that drive the host in-process
// set the same fields before they start a worker of their own).
struct HostState {
    HostState();  // host_state.cpp: the locks, the resume event, the render
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;

    // --- Start-up values: written on the UI thread at start-up, read-only
    // afterwards, read by either thread without a lock.
    HINSTANCE instance = nullptr;      // RunHost
    char plantPath[256] = {};          // RunHost, LoadPlantFile: the command line, at most 255 characters
    char applicationPath[256] = {};    // RunHost: setting "ApplicationPath"
    uint32_t compatibilityMode = 0;    // RunHost: setting "CompatibilityMode"
    HICON plantIcon = nullptr;         // LoadPlantFile: the icon the plant file carries
    LeftSaveOutcome leftSave;          // LoadPlantFile; read by the UI thread only
    // The hidden "VerdaluxMainWnd": made by RunHost before the worker starts,
    // set to nullptr by ShutdownHost after the worker has ended.  The worker
    // reads it (posts to it, takes its device context).
    HWND plantWindow = nullptr;

    // --- UI thread only, no lock.
    HFONT titleFont = nullptr;         // RunHost makes it, ShutdownHost deletes it
    bool shutdownStarted = false;      // ShutdownHost: it runs once
    TickPacer pacer;                   // the plant window: counts the step timer's ticks
    PendingMove pendingMove;           // the plant window: a move not in the record yet
    bool iconsHiddenNoticeShown = false;  // WatchDesktop: the notice came once this run
    bool iconsWereHidden = false;         // WatchDesktop: the icons were hidden at the last look
    COLORREF customColours[16] = {};   // the colour chooser's custom colours (uihost::CustomColours)

    // --- The plant lock and what it guards.
    HostLock plantLock;
    // Threads other than the worker that wait for plantLock: changed by them
    // with interlocked increment and decrement, read by the worker (it lets
    // the lock go between growth steps while this is not 0).  No lock.
    volatile LONG plantLockWaiters = 0;
    // The plant: changed by either thread under plantLock.
    Plant plant;
    // The plant's random generator: seeded by RunHost under plantLock, then
    // used by the worker's growth steps under plantLock.
    RandomState random;
    // SM_CXSCREEN and SM_CYSCREEN, and unitHeight * screenHeight: written
    // by the UI thread, on a display change under plantLock (RunHost sets
    // them at start-up); the worker reads them under plantLock, the UI
    // thread without it.
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    double pixelsPerUnit = 0.0;
    // The primary monitor's top-left in the desktop view's client
    // coordinates (core/host/host_rules.h): written by the UI thread (PrepareDesktop,
    // a display change, FollowDesktopOrigin) under plantLock; the worker
    // reads it under plantLock, the UI thread without it.
    HostOrigin desktopOrigin;

    // --- The display lock and what it guards.
    HostLock displayLock;
    // The host's display pair (display.h) and the plant's rectangle in
    // screen pixels (= list view client coordinates): replaced by either
    // thread under displayLock (the worker when it publishes a render, the
    // UI thread on a move, a display change or the placard; RunHost sets
    // the first rectangle at start-up).  Code outside the shell reads the
    // rectangle with GetPlantRect.
    DisplayPair display;
    RECT plantRect = {0, 0, 0, 0};

    // --- A move of the plant (ZentraCodeMoved) whose scale and anchor have
    // not reached the record yet, because the worker held the plant lock.
    // The UI thread sets placementPending and then raises
    // placementGeneration at every move (interlocked), and clears
    // placementPending under plantLock once the record has them; the worker,
    // under plantLock, reads the generation and then the flag (interlocked),
    // renders nothing while the flag is set, and publishes a render only
    // while the generation is the one it copied the plant with (checked
    // under displayLock).
    volatile LONG placementPending = 0;
    volatile LONG placementGeneration = 0;

    // --- The worker protocol (worker.h): interlocked words and handles, no
    // lock.
    // Growth steps due: added by SignalWorker (UI thread), subtracted by the
    // worker, both interlocked; set whole by RunHost before the worker runs.
    volatile LONG dueSteps = 0;
    // WorkerModeValue: set by SignalWorker and ShutdownHost (UI thread) and
    // back to kWorkerRun by the worker, all interlocked; the latest
    // SignalWorker wins.
    volatile LONG workerMode = kWorkerRun;
    // 1 while the worker waits for workerEvent: written by the worker
    // (interlocked), read by the UI thread.
    volatile LONG workerWaiting = 0;
    // 1 while the UI thread pauses the worker (PauseWorker/ResumeWorker,
    // interlocked); read by the worker at its safe points.
    volatile LONG pauseRequested = 0;
    // "VerdaluxEvent_<file name>", manual reset: made by RunHost before the
    // worker starts, closed by ShutdownHost after it ended; set by the UI
    // thread, waited for and reset by the worker.
    HANDLE workerEvent = nullptr;
    // Manual reset, signalled while the worker may run: made with the state;
    // set and reset by the UI thread, waited for by the worker.
    HANDLE resumeEvent = nullptr;
    // The worker thread: RunHost starts it, ShutdownHost closes it (UI
    // thread); read by a thread that waits for a lock, to lend the worker
    // its priority.
    HANDLE workerThread = nullptr;
    // Written by the worker when it starts; read by every thread to tell
    // whether it is the worker.
    DWORD workerThreadId = 0;
    // The render the worker runs after its growth steps: RenderPass
    // (render_pass.h), or a stand-in a test puts here before the worker
    // starts.  Read by the worker.
    void (*workerRender)() = nullptr;
    // When a failed save is tried again: a test shortens the pauses before
    // the worker starts.  Read by the worker.
    SaveRetryPolicy saveRetryPolicy;

    // --- The open care dialog, or nullptr: written by the care dialog on the
    // UI thread (uihost::SetCareDialog), read by either thread (the worker
    // sends its refresh notice to it).  Atomic, no lock.
    std::atomic<HWND> careDialog{nullptr};
};

// The one host state of the process (host_state.cpp).
extern HostState gHost;

// gHost.plantRect, read under the display lock.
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

// Takes the plant lock if it can within `ms` (the worker is asked to let it
// go at its next safe point and runs at the caller's priority meanwhile);
// false, without the lock, when it could not.  For the handlers of the
// desktop's codes, which must not wait for a growth step.
bool TryLockPlant(DWORD ms);

// Display pair and gHost.plantRect.  Held only for a swap, a paint or a hit test.
void LockDisplay();
void UnlockDisplay();
struct DisplayGuard {
    DisplayGuard() { LockDisplay(); }
    ~DisplayGuard() { UnlockDisplay(); }
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;
};

// UI thread: puts a pending move (gHost.pendingMove) into the record when the plant lock can
// be had within `ms`; true when no move is pending any more.
bool ApplyPendingMove(DWORD ms);

// Saves the plant and ends the host's worker, timer and registration; runs
// once (a second call does nothing).
void ShutdownHost(bool sessionEnding);

// The timer of growth steps on the plant window: one tick every
// kStepTickMs (core/host/host_rules.h), which TickDue counts.
constexpr UINT_PTR kStepTimerId = 4096;

// Messages of the plant window besides the desktop library's.
constexpr UINT kMsgOptionsApplied = WM_USER + 1;  // 1025, posted by the care dialog on OK
constexpr UINT kMsgTellKeptFile = WM_USER + 4;    // posted once by the start-up: a new file was set aside

// ---------------------------------------------------------------------------
// Plant file.  LoadPlantFile copies `path` into gHost.plantPath, settles a
// new file left beside it (left_save.h: taken over when it is this plant's
// newest state, set aside under a free name otherwise; the outcome goes
// into gHost.leftSave) and then loads the plant into gHost.plant and its
// icon into gHost.plantIcon: the verdict is taken
// and acted on in one go, so the caller must own the plant (ClaimPlant)
// before it calls this.  0, the loader's error code (with the loader's
// reason in `reason`, if given), or kLoadLeftSaveStuck.
int32_t LoadPlantFile(const char* path, std::string* reason = nullptr);
// A new file beside the plant file could not be set aside (gHost.leftSave
// has the failure): nothing was loaded, both files are untouched.
constexpr int32_t kLoadLeftSaveStuck = -1;
// Stores gHost.plantRect as fractions of the screen and saves gHost.plant
// to gHost.plantPath (takes the plant lock while it serialises).  0, or the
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
// Stretches the pair to the size of r; the caller sets gHost.plantRect = r.
void ResizeImage(const RECT& r);
// Puts the "Drawing Plant..." placard over the image, growing the image and
// gHost.plantRect about its centre when they are smaller than the placard.
void ShowDrawingPlacard();

