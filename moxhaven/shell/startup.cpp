// Start-up, message loop and shutdown of the plant host.
#include <windows.h>

#include <cstdio>
#include <ctime>

#include "../../zentra/zentra.h"
#include "../plant/plant_file.h"
#include "desktop_checks.h"
#include "display.h"
#include "../render/image_cache.h"
#include "../ui/ui.h"
#include "../win/pixel_rect_win.h"
#include "host.h"
#include "plant_window.h"
#include "startup.h"



namespace {
bool ShutdownStarted = false;

// Waits up to `ms` for `handle` (may be null) while handling the messages
// that other threads and processes send to this thread's windows (the
// worker's refresh notice, the desktop's paint and hit-test codes), so that
// a thread that waits for this one is never left waiting.
void WaitHandlingSent(HANDLE handle, DWORD ms) {
    DWORD n = handle ? 1 : 0;
    MsgWaitForMultipleObjects(n, handle ? &handle : nullptr, FALSE, ms, QS_SENDMESSAGE);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void ShowLoadFailure(int32_t code) {
    char text[400];
    std::snprintf(text, sizeof text, "Corrupt or missing plant file: %s\nError Code: %d", PlantPath,
                  static_cast<int>(code));
    MessageBoxA(nullptr, text, "Verdalux: Error", MB_ICONERROR | MB_OK);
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
        WaitHandlingSent(nullptr, pause);
        pause *= 2;
    }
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
    AppInstance = instance;
    ReadSettingText("ApplicationPath", ApplicationPath, sizeof ApplicationPath);
    CompatibilityMode = ReadSettingDword("CompatibilityMode", 0);
    // The screen size.
    ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The plant.
    int32_t loaded = LoadPlantFile(PlantPathFromCommandLine(commandLine).c_str());
    if (loaded != 0) {
        ShowLoadFailure(loaded);
        return 1;
    }
    // The plant window's class and the hidden window itself: without them
    // the host has no address on the desktop, so it ends with exit code 1.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlantWindowProc;
    wc.hInstance = instance;
    wc.hIcon = PlantIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "VerdaluxMainWnd";
    if (!RegisterClassA(&wc)) return 1;
    PlantWindow = CreateWindowExA(0, "VerdaluxMainWnd", "Verdalux", 0, 0, 0, 0, 0, nullptr, nullptr, instance,
                                  nullptr);
    if (!PlantWindow) return 1;
    HWND hwnd = PlantWindow;
    // The notices' title font.
    TitleFont = CreateFontA(15, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
    // A plant file newer than this program ends the host after its notice.
    if (CheckPlantVersion(hwnd)) return 1;
    // The desktop: a host started at log-on may come before it.  The wait,
    // the check that this build can get into the desktop's process, and
    // where the primary monitor lies in the desktop's view.
    if (!PrepareDesktop()) return 1;
    int32_t now;
    {
        PlantGuard g;
        // Pixels per model unit and the plant's rectangle on the screen.
        PixelsPerUnit = Get(HostPlant, pr::unitHeight) * ScreenHeight;
        HostRect r = RectFromFractions(Get(HostPlant, pr::rectLeft), Get(HostPlant, pr::rectTop),
                                       Get(HostPlant, pr::rectRight), Get(HostPlant, pr::rectBottom), ScreenWidth,
                                       ScreenHeight);
        // A rectangle the host cannot hold (a damaged file) starts empty at
        // the screen's centre; the first render places the plant afresh.
        if (!SaneRect(r, ScreenWidth, ScreenHeight)) {
            int32_t cx = ScreenWidth / 2, cy = ScreenHeight / 2;
            r = HostRect{cx, cy, cx, cy};
        }
        r = ScreenToView(r, DesktopOrigin);
        PlantRect = ToRECT(r);  // no other thread yet
        // The plant clock after the time the host was not running, the
        // random seed, and the growth steps that fell due meanwhile.
        now = static_cast<int32_t>(std::time(nullptr));
        CatchUp c = ComputeCatchUp(Get(HostPlant, pr::clock), Get(HostPlant, pr::flags),
                                   Get(HostPlant, pr::stepPeriod), now);
        Put(HostPlant, pr::clock, c.clock);
        Put(HostPlant, pr::flags, c.flags);
        SeedRandom(HostRandom, static_cast<uint32_t>(now) + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)));
        DueSteps = c.dueSteps;
    }
    // Claim the place on the desktop.
    if (!Zentra_Register(hwnd, PlantPath)) return 1;
    // The plant file is this host's now: a newer new file left by an earlier
    // save replaces it, an invalid or older one goes.
    SettleLeftSave(PlantPath, PlantLeftSave);
    // Start-up notices and the wallpaper fix.
    CheckColourDepth(hwnd);
    FixWallpaper();
    CheckActiveDesktop(hwnd);
    // The first display bitmaps, with the placard.
    InitImage();
    ShowDrawingPlacard();
    // The worker's event, signalled at first.
    std::string eventName = WorkerEventName(PlantPath);
    WorkerEvent = CreateEventA(nullptr, TRUE, TRUE, eventName.c_str());
    if (!WorkerEvent) return FailRegistered(hwnd);
    // The worker, at idle priority.
    WorkerThread = CreateThread(nullptr, 0, GrowthWorkerProc, nullptr, 0, nullptr);
    if (!WorkerThread) {
        CloseHandle(WorkerEvent);
        WorkerEvent = nullptr;
        return FailRegistered(hwnd);
    }
    SetThreadPriority(WorkerThread, THREAD_PRIORITY_IDLE);
    // Show the placard, ask for the first pass, start the step timer.
    RECT r = GetPlantRect();
    Zentra_Update(&r);
    SignalWorker(0, kWorkerRestart);
    SetTimer(hwnd, kStepTimerId, 1000, nullptr);
    // The welcome notice of a new plant.
    ShowWelcomeNotice(hwnd);
    // Hidden desktop icons hide the plant too: the user hears of it once.
    WatchDesktop(hwnd);
    // The message loop.
    MSG msg = {};
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Shutdown.
    ShutdownHost(false);
    return static_cast<int>(msg.wParam);
}

void ShutdownHost(bool sessionEnding) {
    // Once only (also when a sent message re-enters during the waits).
    if (ShutdownStarted || PlantWindow == nullptr) return;
    ShutdownStarted = true;
    HWND hwnd = PlantWindow;
    // Close the care dialog with OK and wait until it has gone.
    if (HWND dlg = CareDialogWindow()) {
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        while (CareDialogWindow()) WaitHandlingSent(nullptr, 100);
    }
    // The step timer.
    KillTimer(hwnd, kStepTimerId);
    // End the worker; repeated, because the worker sets the mode back to
    // 0 each time it wakes.
    if (WorkerThread) {
        // Its last pass and save must not wait for an idle processor.
        SetThreadPriority(WorkerThread, THREAD_PRIORITY_NORMAL);
        for (;;) {
            ResumeWorker();
            InterlockedExchange(&WorkerMode, kWorkerQuit);
            if (WorkerEvent) SetEvent(WorkerEvent);
            DWORD code = 0;
            if (!GetExitCodeThread(WorkerThread, &code) || code != STILL_ACTIVE) break;
            WaitHandlingSent(WorkerThread, 50);
        }
        CloseHandle(WorkerThread);
        WorkerThread = nullptr;
    }
    // The worker's event.
    if (WorkerEvent) {
        CloseHandle(WorkerEvent);
        WorkerEvent = nullptr;
    }
    // The registration, and a repaint of the plant's place on the desktop.
    if (!sessionEnding) Zentra_Unregister(hwnd);
    RECT r = GetPlantRect();
    Zentra_Update(&r);
    // Mark the clean shutdown and the time, and save the plant a last time.
    {
        PlantGuard g;
        Put(HostPlant, pr::flags, Get(HostPlant, pr::flags) | plantflag::cleanShutdown);
        Put(HostPlant, pr::clock, static_cast<int32_t>(std::time(nullptr)));
    }
    SaveAtShutdown(sessionEnding);
    // The image cache gets the present picture.
    SaveImageCache();
    // Free the plant data, the font and the bitmaps.
    {
        PlantGuard g;
        HostPlant = Plant{};
    }
    if (TitleFont) DeleteObject(TitleFont);
    TitleFont = nullptr;
    FreeDisplayBitmaps();
    PlantWindow = nullptr;
}
