// Start-up, message loop and shutdown of the plant host.
#include <windows.h>

#include <cstdio>
#include <ctime>

#include "../../zentra/zentra.h"
#include "../plant/plant_file.h"
#include "display.h"
#include "../render/image_cache.h"
#include "../ui/ui.h"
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

// Exit after a failure that follows the registration: the registration is
// withdrawn so that the desktop does not keep asking a window that is gone.
int FailRegistered(HWND hwnd) {
    Zentra_Unregister(hwnd);
    return 1;
}
}  // namespace

int RunHost(HINSTANCE instance, const char* commandLine) {
    // 1. Instance and the two start-up settings.
    AppInstance = instance;
    ReadSettingText("ApplicationPath", ApplicationPath, sizeof ApplicationPath);
    CompatibilityMode = ReadSettingDword("CompatibilityMode", 0);
    // 2. Screen size.
    ScreenWidth = GetSystemMetrics(SM_CXSCREEN);
    ScreenHeight = GetSystemMetrics(SM_CYSCREEN);
    // 3. The plant.
    int32_t loaded = LoadPlantFile(commandLine);
    if (loaded != 0) {
        ShowLoadFailure(loaded);
        return 1;
    }
    // 4. Window class.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlantWindowProc;
    wc.hInstance = instance;
    wc.hIcon = PlantIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "VerdaluxMainWnd";
    if (!RegisterClassA(&wc)) return 0;
    // 5. The hidden plant window.
    PlantWindow = CreateWindowExA(0, "VerdaluxMainWnd", "Verdalux", 0, 0, 0, 0, 0, nullptr, nullptr, instance,
                                  nullptr);
    HWND hwnd = PlantWindow;
    // 6. Title font.
    TitleFont = CreateTitleFont();
    // 7. Version check.
    if (CheckPlantVersion(hwnd)) return 1;
    int32_t now;
    {
        PlantGuard g;
        // 8, 9. Scale and rectangle.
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
        PlantRect = RECT{r.left, r.top, r.right, r.bottom};  // no other thread yet
        // 10 to 12. Plant clock, random seed, due steps.
        now = static_cast<int32_t>(std::time(nullptr));
        CatchUp c = ComputeCatchUp(Get(HostPlant, pr::clock), Get(HostPlant, pr::flags),
                                   Get(HostPlant, pr::stepPeriod), now);
        Put(HostPlant, pr::clock, c.clock);
        Put(HostPlant, pr::flags, c.flags);
        SeedRandom(HostRandom, static_cast<uint32_t>(now) + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd)));
        DueSteps = c.dueSteps;
    }
    // 13. Claim the place on the desktop.
    if (!Zentra_Register(hwnd, PlantPath)) return 1;
    // 14. Start-up notices.
    CheckColourDepth(hwnd);
    FixWallpaper();
    CheckActiveDesktop(hwnd);
    // 15. First display bitmaps with the placard.
    InitImage();
    ShowDrawingPlacard();
    // 16. Worker event, signalled at first.
    std::string eventName = WorkerEventName(PlantPath);
    WorkerEvent = CreateEventA(nullptr, TRUE, TRUE, eventName.c_str());
    if (!WorkerEvent) return FailRegistered(hwnd);
    // 17. The worker at idle priority.
    WorkerThread = CreateThread(nullptr, 0, GrowthWorkerProc, nullptr, 0, nullptr);
    if (!WorkerThread) {
        CloseHandle(WorkerEvent);
        WorkerEvent = nullptr;
        return FailRegistered(hwnd);
    }
    SetThreadPriority(WorkerThread, THREAD_PRIORITY_IDLE);
    // 18 to 20. Show the placard, ask for the first pass, start the timer.
    RECT r = GetPlantRect();
    Zentra_Update(&r);
    SignalWorker(0, kWorkerRestart);
    SetTimer(hwnd, kStepTimerId, 1000, nullptr);
    // 21. Welcome notice for a new plant.
    ShowWelcomeNotice(hwnd);
    // 22. Message loop, with the keyboard of the modeless dialogs.
    MSG msg = {};
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) break;
        // The open modeless dialogs get their keyboard first.
        if (TranslateDialogMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // 23. Shutdown.
    ShutdownHost(false);
    return static_cast<int>(msg.wParam);
}

void ShutdownHost(bool sessionEnding) {
    // 1. Once only (also when a sent message re-enters during the waits).
    if (ShutdownStarted || PlantWindow == nullptr) return;
    ShutdownStarted = true;
    HWND hwnd = PlantWindow;
    // 2. Close the care dialog with OK and wait until it has gone.
    if (HWND dlg = CareDialogWindow()) {
        SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        while (CareDialogWindow()) WaitHandlingSent(nullptr, 100);
    }
    // 3. Timer.
    KillTimer(hwnd, kStepTimerId);
    // 4. End the worker; repeated, because the worker sets the mode back to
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
    // 5. Event.
    if (WorkerEvent) {
        CloseHandle(WorkerEvent);
        WorkerEvent = nullptr;
    }
    // 6, 7. Registration and the plant's place on the desktop.
    if (!sessionEnding) Zentra_Unregister(hwnd);
    RECT r = GetPlantRect();
    Zentra_Update(&r);
    // 8, 9. Clean shutdown and the final save.
    {
        PlantGuard g;
        Put(HostPlant, pr::flags, Get(HostPlant, pr::flags) | plantflag::cleanShutdown);
        Put(HostPlant, pr::clock, static_cast<int32_t>(std::time(nullptr)));
    }
    SavePlantFile();
    // 10. Image cache.
    SaveImageCache();
    // 11, 12. Plant data, font and bitmaps.
    {
        PlantGuard g;
        HostPlant = Plant{};
    }
    if (TitleFont) DeleteObject(TitleFont);
    TitleFont = nullptr;
    FreeDisplayBitmaps();
    // 13.
    PlantWindow = nullptr;
}
