// Start-up, message loop and shutdown of the plant host.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "zentra/zentra.h"
#include "core/plant/load_refusal.h"
#include "core/plant/plant_file.h"
#include "host/shell/desktop_checks.h"
#include "host/shell/desktop_wait.h"
#include "host/shell/display.h"
#include "core/render/image_cache.h"
#include "host/ui/ui.h"
#include "platform/win/pixel_rect_win.h"
#include "platform/win/plant_owner_win.h"
#include "platform/win/win_error_text.h"
#include "host/shell/host.h"
#include "host/shell/plant_window.h"
#include "host/shell/startup.h"
#include "host/shell/worker.h"

namespace {
// How long the shutdown waits for the plant lock to put a last move into the
// record (the worker is gone by then, so the lock is free).
constexpr DWORD kLastMoveLockWaitMs = 1000;

// The first line tells the user what is wrong and what to do; the path,
// the code and the loader's own reason follow for whoever looks further.
void ShowLoadFailure(int32_t code, const std::string& reason) {
    char where[400];
    std::snprintf(where, sizeof where, "Corrupt or missing plant file: %s\nError Code: %d", gHost.plantPath,
                  static_cast<int>(code));
    std::string text = LoadRefusalSentence(code) + "\n\n" + where;
    if (!reason.empty()) text += "\n" + reason;
    MessageBoxA(nullptr, text.c_str(), "Verdalux: Error", MB_ICONERROR | MB_OK);
}

// The last save.  Another program may hold the plant file for a moment (a
// backup or a virus scanner), so it is tried a few times, with growing
// pauses in which sent messages are still handled; fewer when Windows is
// ending the log-on.  If it still fails because the plant file could not be
// replaced, the complete new file stays beside it and the next start takes
// it over, so nothing of this run is lost.
void SaveAtShutdown(bool sessionEnding) {
    const int attempts = sessionEnding ? 3 : 5;
    DWORD pause = 250;
    for (int attempt = 1;; ++attempt) {
        if (SavePlantFile() == kSaveOk || attempt == attempts) return;
        WaitAnsweringSent(nullptr, pause);
        pause *= 2;
    }
}

void ShowStartError(const std::string& text) {
    MessageBoxA(nullptr, text.c_str(), "Verdalux: Error", MB_ICONERROR | MB_OK | MB_SETFOREGROUND);
}

// This process's hold on its plant (plant_owner_win.h), from before the
// plant is read until after its last save.
struct PlantClaim {
    HANDLE held = nullptr;
    PlantClaim() = default;
    PlantClaim(const PlantClaim&) = delete;
    PlantClaim& operator=(const PlantClaim&) = delete;
    ~PlantClaim() {
        if (!held) return;
        ReleaseMutex(held);
        CloseHandle(held);
    }
};

// The path a second start names its plant by when it asks the running
// hosts: the full path, so that a host started with another spelling of it
// recognises its plant too.
std::string FullPlantPath(const char* path) {
    char full[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (n == 0 || n >= ZentraFileNameSize) return path;
    return std::string(full, n);
}

// Another host runs this plant.  Its care dialog comes up when it answers;
// otherwise the user hears that it does not.  This process never registers.
int SecondStart() {
    if (Zentra_Register(nullptr, FullPlantPath(gHost.plantPath).c_str())) return 1;
    ShowStartError(NotRespondingText(FileNameTail(gHost.plantPath)));
    return 1;
}

// Exit after a failure that follows the registration: the registration is
// withdrawn so that the desktop does not keep asking a window that is gone.
int FailRegistered(HWND hwnd) {
    Zentra_Unregister(hwnd);
    return 1;
}
}  // namespace

int RunHost(HINSTANCE instance, const char* commandLine) {
    // The instance and the two settings read once at start-up.
    gHost.instance = instance;
    ReadSettingText("ApplicationPath", gHost.applicationPath, sizeof gHost.applicationPath);
    gHost.compatibilityMode = ReadSettingDword("CompatibilityMode", 0);
    // The screen size.
    gHost.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    gHost.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The plant is this process's alone from here on, before anything
    // reads or writes its files.
    const std::string plantPath = PlantPathFromCommandLine(commandLine);
    std::strncpy(gHost.plantPath, plantPath.c_str(), sizeof gHost.plantPath - 1);
    gHost.plantPath[sizeof gHost.plantPath - 1] = '\0';
    PlantClaim claim;
    switch (ClaimPlant(gHost.plantPath, &claim.held)) {
    case PlantOwner::free:
        break;
    case PlantOwner::taken:
        return SecondStart();
    case PlantOwner::unknown: {
        // No full path (the loader reports that file as missing), or the
        // system refused the object.
        const DWORD error = GetLastError();
        if (GetFullPathNameA(gHost.plantPath, 0, nullptr, nullptr) == 0) {
            ShowLoadFailure(kLoadMissing, std::string());
        } else {
            ShowStartError("Your plant " + FileNameTail(gHost.plantPath) +
                           " cannot start: Windows could not tell whether it is already running.\n(" +
                           WinErrorText(error) + ")");
        }
        return 1;
    }
    }
    // The plant, after the new file a save may have left beside it.
    std::string loadReason;
    int32_t loaded = LoadPlantFile(gHost.plantPath, &loadReason);
    if (loaded == kLoadLeftSaveStuck) {
        ShowStartError(LeftSaveStuckText(gHost.plantPath, WinErrorText(gHost.leftSave.failure.systemError)));
        return 1;
    }
    if (loaded != 0) {
        ShowLoadFailure(loaded, loadReason);
        return 1;
    }
    // The plant window's class and the hidden window itself: without them
    // the host has no address on the desktop, so it ends with exit code 1.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlantWindowProc;
    wc.hInstance = instance;
    wc.hIcon = gHost.plantIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "VerdaluxMainWnd";
    if (!RegisterClassA(&wc)) return 1;
    gHost.plantWindow = CreateWindowExA(0, "VerdaluxMainWnd", "Verdalux", 0, 0, 0, 0, 0, nullptr, nullptr, instance,
                                        nullptr);
    if (!gHost.plantWindow) return 1;
    HWND hwnd = gHost.plantWindow;
    // The notices' title font, at the display's DPI.
    gHost.titleFont = CreateTitleFont();
    // A plant file newer than this program ends the host after its notice.
    if (CheckPlantVersion(hwnd)) return 1;
    // The desktop: a host started at log-on may come before it.  The wait,
    // the check that this build can get into the desktop's process, and
    // where the primary monitor lies in the desktop's view.
    if (!PrepareDesktop()) return 1;
    int32_t now;
    {
        PlantGuard g;
        Plant& p = gHost.plant;
        // Pixels per model unit and the plant's rectangle on the screen.
        gHost.pixelsPerUnit = Get(p, plant_rec::unitHeight) * gHost.screenHeight;
        HostRect r = RectFromFractions(Get(p, plant_rec::rectLeft), Get(p, plant_rec::rectTop), Get(p, plant_rec::rectRight),
                                       Get(p, plant_rec::rectBottom), gHost.screenWidth, gHost.screenHeight);
        // A rectangle the host cannot hold (a damaged file) starts empty at
        // the screen's centre; the first render places the plant afresh.
        if (!SaneRect(r, gHost.screenWidth, gHost.screenHeight)) {
            int32_t cx = gHost.screenWidth / 2, cy = gHost.screenHeight / 2;
            r = HostRect{cx, cy, cx, cy};
        }
        r = ScreenToView(r, gHost.desktopOrigin);
        gHost.plantRect = ToRECT(r);  // no other thread yet
        // The plant clock after the time the host was not running, the
        // random seed, and the growth steps that fell due meanwhile.
        now = static_cast<int32_t>(std::time(nullptr));
        CatchUp c = ComputeCatchUp(Get(p, plant_rec::clock), Get(p, plant_rec::flags), Get(p, plant_rec::stepPeriod), now);
        Put(p, plant_rec::clock, c.clock);
        Put(p, plant_rec::flags, c.flags);
        SeedRandom(gHost.random, static_cast<uint32_t>(now) + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)));
        gHost.dueSteps = c.dueSteps;
    }
    // Claim the place on the desktop.
    if (!Zentra_Register(hwnd, gHost.plantPath)) return 1;
    // Start-up notices and the wallpaper fix.
    CheckColourDepth(hwnd);
    FixWallpaper();
    CheckActiveDesktop(hwnd);
    // The first display bitmaps, with the placard.
    InitImage();
    ShowDrawingPlacard();
    // The worker's event, signalled at first.
    std::string eventName = WorkerEventName(gHost.plantPath);
    gHost.workerEvent = CreateEventA(nullptr, TRUE, TRUE, eventName.c_str());
    if (!gHost.workerEvent) return FailRegistered(hwnd);
    // The resume event, made with the host state: without it a paused
    // worker could not wait, so the host does not start.
    if (!gHost.resumeEvent) {
        CloseHandle(gHost.workerEvent);
        gHost.workerEvent = nullptr;
        return FailRegistered(hwnd);
    }
    // The worker, at idle priority.
    gHost.workerThread = CreateThread(nullptr, 0, GrowthWorkerProc, nullptr, 0, nullptr);
    if (!gHost.workerThread) {
        CloseHandle(gHost.workerEvent);
        gHost.workerEvent = nullptr;
        return FailRegistered(hwnd);
    }
    SetThreadPriority(gHost.workerThread, THREAD_PRIORITY_IDLE);
    // Show the placard, ask for the first pass, start the step timer.
    RECT r = GetPlantRect();
    Zentra_Update(&r);
    SignalWorker(0, kWorkerRestart);
    SetTimer(hwnd, kStepTimerId, kStepTickMs, nullptr);
    // The welcome notice of a new plant.
    ShowWelcomeNotice(hwnd);
    // Hidden desktop icons hide the plant too: the user hears of it once.
    WatchDesktop(hwnd);
    // Where a new file that was not this plant's newest state went: told
    // from the message loop, with the plant on the desktop and growing.
    if (gHost.leftSave.result == SaveRecovery::keptAside) PostMessageA(hwnd, kMsgTellKeptFile, 0, 0);
    // The message loop, with the keyboard of the modeless dialogs.
    MSG msg = {};
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) break;
        // The open modeless dialogs get their keyboard first.
        if (TranslateDialogMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Shutdown.  The claim goes after it, with the last save done.
    ShutdownHost(false);
    return static_cast<int>(msg.wParam);
}

void ShutdownHost(bool sessionEnding) {
    // Once only (also when a sent message re-enters during the waits).
    if (gHost.shutdownStarted || gHost.plantWindow == nullptr) return;
    gHost.shutdownStarted = true;
    HWND hwnd = gHost.plantWindow;
    // Close the care dialog with OK and wait until it has gone.
    CloseCareDialogWithOk();
    while (CareDialogWindow()) WaitAnsweringSent(nullptr, 100);
    // The step timer.
    KillTimer(hwnd, kStepTimerId);
    // End the worker; repeated, because the worker sets the mode back to
    // kWorkerRun each time it wakes.
    if (gHost.workerThread) {
        // Its last pass and save must not wait for an idle processor.
        SetThreadPriority(gHost.workerThread, THREAD_PRIORITY_NORMAL);
        for (;;) {
            ResumeWorker();
            InterlockedExchange(&gHost.workerMode, kWorkerQuit);
            if (gHost.workerEvent) SetEvent(gHost.workerEvent);
            DWORD code = 0;
            if (!GetExitCodeThread(gHost.workerThread, &code) || code != STILL_ACTIVE) break;
            WaitAnsweringSent(gHost.workerThread, 50);
        }
        CloseHandle(gHost.workerThread);
        gHost.workerThread = nullptr;
    }
    // A move that has not reached the record yet.
    ApplyPendingMove(kLastMoveLockWaitMs);
    // The worker's event.
    if (gHost.workerEvent) {
        CloseHandle(gHost.workerEvent);
        gHost.workerEvent = nullptr;
    }
    // The registration, and a repaint of the plant's place on the desktop.
    if (!sessionEnding) Zentra_Unregister(hwnd);
    RECT r = GetPlantRect();
    Zentra_Update(&r);
    // Mark the clean shutdown and the time, and save the plant a last time.
    {
        PlantGuard g;
        Put(gHost.plant, plant_rec::flags, Get(gHost.plant, plant_rec::flags) | plantflag::cleanShutdown);
        Put(gHost.plant, plant_rec::clock, static_cast<int32_t>(std::time(nullptr)));
    }
    SaveAtShutdown(sessionEnding);
    // The image cache gets the present picture.
    SaveImageCache();
    // Free the plant data, the font and the bitmaps.
    {
        PlantGuard g;
        gHost.plant = Plant{};
    }
    if (gHost.titleFont) DeleteObject(gHost.titleFont);
    gHost.titleFont = nullptr;
    FreeDisplayBitmaps();
    gHost.plantWindow = nullptr;
}
