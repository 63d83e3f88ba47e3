// The plant window ("VerdaluxMainWnd"): the host's hidden address on the
// desktop.  It answers the desktop library's codes, paces growth by counted
// timer ticks, follows display and wallpaper changes and the end of the
// log-on, and opens and closes the care dialog.
#include <windows.h>

#include <string>

#include "../../zentra/zentra.h"
#include "desktop_checks.h"
#include "display.h"
#include "../ui/ui.h"
#include "host.h"
#include "plant_window.h"
#include "../win/pixel_rect_win.h"

namespace {
TickPacer gPacer;

void UpdateRect(const RECT& r) { Zentra_Update(&r); }

// Code 33: open the care dialog, or bring it to the front.
void OnOpenCare(HWND hwnd) {
    if (gHostPlant.record.empty()) return;  // after a shutdown at the end of the log-on
    if (ActiveDesktopOn()) {
        ShowActiveDesktopNotice(hwnd);
        return;
    }
    if (HWND dlg = CareDialogWindow()) {
        SetForegroundWindow(dlg);
        return;
    }
    SharedBlock* sb = Zentra_SharedMem;
    RECT r = GetPlantRect();
    if (sb) {
        sb->activeHost = hwnd;
        sb->activeRect = r;
        int w = r.right - r.left;
        sb->aspect = w != 0 ? static_cast<double>(r.bottom - r.top) / w : 0.0;
    }
    OpenCareDialog(hwnd);
}

// Code 34: the care dialog has closed.
void OnCareClosed() {
    SharedBlock* sb = Zentra_SharedMem;
    if (!sb) return;
    sb->activeHost = nullptr;
    if (HWND lv = sb->listView) SendMessageA(lv, ZentraMessageNumber(), ZentraCodeClearOutline, 0);
    SetRectEmpty(&sb->activeRect);
}

// Code 8: the user moved or resized the plant; the new place is activeRect.
void OnMoved(HWND hwnd) {
    SharedBlock* sb = Zentra_SharedMem;
    if (!sb || gHostPlant.record.empty()) return;
    RECT active = sb->activeRect;  // a private copy: the block is outside input
    if (!SaneRect(ViewToScreen(ToPixelRect(active), gDesktopOrigin), gScreenWidth, gScreenHeight)) return;
    RECT old = GetPlantRect();
    UpdateRect(old);
    MoveResult m;
    {
        PlantGuard g;
        // Scale and anchor count on the primary monitor.
        m = ComputeMove(ViewToScreen(ToPixelRect(old), gDesktopOrigin), ViewToScreen(ToPixelRect(active), gDesktopOrigin),
                        Get(gHostPlant, pr::plantScale), Get(gHostPlant, pr::anchorX),
                        Get(gHostPlant, pr::anchorY), gScreenWidth, gScreenHeight);
        Put(gHostPlant, pr::plantScale, m.plantScale);
        Put(gHostPlant, pr::anchorX, m.anchorX);
        Put(gHostPlant, pr::anchorY, m.anchorY);
    }
    {
        DisplayGuard g;
        if (m.heightChanged) ResizeImage(active);
        gPlantRect = active;
    }
    UpdateRect(active);
    if (m.heightChanged || !gWorkerWaiting) SignalWorker(0, kWorkerRestart);
    if (HWND dlg = CareDialogWindow()) PostMessageA(dlg, kMsgPlantMoved, 0, 0);
    (void)hwnd;
}

LRESULT OnLibraryCode(HWND hwnd, WPARAM code, LPARAM lParam) {
    switch (code) {
    case ZentraCodePaint:
        PaintPlant();
        return 0;
    case ZentraCodeHitTest:
        return HitTestPlant(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))) ? 1 : 0;
    case ZentraCodeMoved:
        OnMoved(hwnd);
        return 0;
    case ZentraCodeToTop: {
        RECT r = GetPlantRect();
        UpdateRect(r);
        return 0;
    }
    case ZentraCodeLimit: {
        PlantGuard g;
        if (gHostPlant.record.empty()) return 0;
        return SizeLimit(static_cast<int32_t>(lParam), gScreenWidth, gScreenHeight, Get(gHostPlant, pr::minWidth),
                         Get(gHostPlant, pr::maxWidth), Get(gHostPlant, pr::minHeight), Get(gHostPlant, pr::maxHeight));
    }
    case ZentraCodeDragBegin:
        PauseWorker();
        StopHelpBalloons();
        return 0;
    case ZentraCodeDragEnd:
        ResumeWorker();
        RestartHelpBalloonTimer();
        return 0;
    case ZentraCodeSamePlant:
        return Zentra_SharedMem ? ZentraCompareFileName(Zentra_SharedMem, gPlantPath) : 1;
    case ZentraCodeOpenCare:
        OnOpenCare(hwnd);
        return 0;
    case ZentraCodeCareClosed:
        OnCareClosed();
        return 0;
    case ZentraCodeCloseCare:
        if (HWND dlg = CareDialogWindow()) SendMessageA(dlg, WM_COMMAND, IDOK, 0);
        return 0;
    default:
        return 0;
    }
}

void OnTimer() {
    if (gHostPlant.record.empty()) return;
    SharedBlock* sb = Zentra_SharedMem;
    if (sb && !IsWindow(sb->listView)) {
        RECT r = GetPlantRect();
        Zentra_Rehook(&r);
    }
    WatchDesktop(gPlantWindow);
    // stepPeriod is fixed for the life of the plant (nothing writes it).
    uint32_t period = gHostPlant.record.empty() ? 0 : static_cast<uint32_t>(Get(gHostPlant, pr::stepPeriod));
    if (TickDue(gPacer, period)) SignalWorker(1, kWorkerRun);
}

void OnDisplayChange(LPARAM lParam) {
    if (gHostPlant.record.empty()) return;  // after a shutdown at the end of the log-on
    int32_t newW = LOWORD(lParam), newH = HIWORD(lParam);
    RECT old = GetPlantRect();
    // The plant stays at its fractions of the primary monitor, wherever the
    // primary now lies in the desktop's view (the next timer tick follows
    // the view, should the desktop move it only after this message).
    const HostOrigin newOrigin = ReadDesktopOrigin();
    DisplayChangePlacement d;
    {
        PlantGuard g;
        d = ComputeDisplayChange(ToPixelRect(old), gDesktopOrigin, gScreenWidth, gScreenHeight, newOrigin, newW, newH);
        Put(gHostPlant, pr::rectLeft, d.left);
        Put(gHostPlant, pr::rectTop, d.top);
        Put(gHostPlant, pr::rectRight, d.right);
        Put(gHostPlant, pr::rectBottom, d.bottom);
        gScreenWidth = newW;
        gScreenHeight = newH;
        gDesktopOrigin = newOrigin;
        gPixelsPerUnit = gScreenHeight * Get(gHostPlant, pr::unitHeight);
    }
    RECT nr = ToRECT(d.rect);
    {
        DisplayGuard g;
        ResizeImage(nr);
        gPlantRect = nr;
    }
    if (CareDialogWindow() && Zentra_SharedMem) Zentra_SharedMem->activeRect = nr;
    RECT u;
    UnionRect(&u, &old, &nr);
    UpdateRect(u);
    SignalWorker(0, kWorkerRestart);
}

void OnOptionsApplied(WPARAM level) {
    if (gHostPlant.record.empty()) return;
    if (level == 1) {
        RECT old = GetPlantRect();
        UpdateRect(old);
        int32_t cx = TruncToInt32(gScreenWidth * 0.5), cy = TruncToInt32(gScreenHeight * 0.5);
        HostRect centre;
        {
            PlantGuard p;
            centre = ScreenToView(HostRect{cx, cy, cx, cy}, gDesktopOrigin);
        }
        DisplayGuard g;
        gPlantRect = ToRECT(centre);
    }
    ShowDrawingPlacard();
    RECT r = GetPlantRect();
    UpdateRect(r);
    SignalWorker(0, kWorkerRestart);
}

// The worker could not save the plant for a minute: tell the user, in words.
void OnSaveFailing(HWND hwnd, WPARAM call, LPARAM systemError) {
    FileFailure failure{static_cast<FileCall>(call), static_cast<uint32_t>(systemError)};
    std::string system;
    char* text = nullptr;
    if (failure.systemError != 0 &&
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, failure.systemError, 0, reinterpret_cast<char*>(&text), 0, nullptr) != 0 &&
        text) {
        system = text;
        LocalFree(text);
        while (!system.empty() && (system.back() == '\n' || system.back() == '\r' || system.back() == ' '))
            system.pop_back();
    }
    ShowSaveFailureNotice(hwnd, SaveFailureText(gPlantPath, failure, system).c_str());
}
}  // namespace

LRESULT CALLBACK PlantWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The number this process registered itself: the shared block's copy can
    // be written by any process, and must not turn another message (a timer
    // tick, say) into a library code.
    const UINT libraryMessage = ZentraMessageNumber();
    if (libraryMessage != 0 && msg == libraryMessage) return OnLibraryCode(hwnd, wParam, lParam);
    switch (msg) {
    case WM_CLOSE:
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        ShutdownHost(true);
        return 1;
    case WM_WININICHANGE:
        if (wParam == 20) FixWallpaper();
        return 0;
    case WM_DISPLAYCHANGE:
        OnDisplayChange(lParam);
        return 0;
    case WM_TIMER:
        OnTimer();
        return 0;
    case kMsgOptionsApplied:
        OnOptionsApplied(wParam);
        return 0;
    case kMsgSaveFailing:
        OnSaveFailing(hwnd, wParam, lParam);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
