// The plant window ("VerdaluxMainWnd"): the host's hidden address on the
// desktop.  It answers the desktop library's codes, paces growth by counted
// timer ticks, follows display and wallpaper changes and the end of the
// log-on, and opens and closes the care dialog.
#include <windows.h>

#include <string>

#include "zentra/zentra.h"
#include "host/shell/desktop_checks.h"
#include "host/shell/desktop_origin.h"
#include "host/shell/display.h"
#include "host/ui/ui.h"
#include "host/shell/host.h"
#include "host/shell/plant_window.h"
#include "host/shell/worker.h"
#include "platform/win/pixel_rect_win.h"
#include "platform/win/plant_owner_win.h"
#include "platform/win/win_error_text.h"

namespace {
// Bounds of the waits of the desktop's codes (milliseconds).
constexpr DWORD kClearOutlineTimeoutMs = 500;  // ZentraCodeClearOutline to the desktop, after ZentraCodeCareClosed
constexpr DWORD kMoveLockWaitMs = 20;          // ZentraCodeMoved: the plant lock, at once
constexpr DWORD kMoveRetryLockMs = 5;          // and at each later try
constexpr DWORD kMoveRetryMs = 50;             // between the tries
constexpr UINT_PTR kMoveRetryTimerId = 4097;

void UpdateRect(const RECT& r) { Zentra_Update(&r); }

// ZentraCodeOpenCare: open the care dialog, or bring it to the front.
void OnOpenCare(HWND hwnd) {
    if (gHost.plant.record.empty()) return;  // after a shutdown at the end of the log-on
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

// ZentraCodeCareClosed: the care dialog has closed.  The desktop no longer
// waits for its hosts, so another plant may have become the active one
// before this arrives: only this plant's own entries are cleared.
void OnCareClosed(HWND hwnd) {
    SharedBlock* sb = Zentra_SharedMem;
    if (!sb) return;
    const LONG self = HandleToLong(hwnd);
    if (InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(&sb->activeHost.value), 0, self) != self) {
        // A newer active plant owns the outline and activeRect; this plant's
        // place is drawn anew without an outline.
        RECT r = GetPlantRect();
        UpdateRect(r);
        return;
    }
    DWORD_PTR answer = 0;
    if (HWND lv = sb->listView)
        SendMessageTimeoutA(lv, ZentraMessageNumber(), ZentraCodeClearOutline, 0, SMTO_ABORTIFHUNG,
                            kClearOutlineTimeoutMs, &answer);
    SetRectEmpty(&sb->activeRect);
}

VOID CALLBACK RetryPendingMove(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    if (!ApplyPendingMove(kMoveRetryLockMs)) return;
    KillTimer(hwnd, id);
    // The renders copied meanwhile were dropped: one with the new placement.
    SignalWorker(0, kWorkerRestart);
}

// ZentraCodeMoved: the user moved or resized the plant; the new place is
// activeRect.  The picture moves at once; the new scale and anchor go into
// the record when the plant lock is free within a moment, else a little
// later from a timer, so the UI thread never waits for a growth step.
void OnMoved(HWND hwnd) {
    SharedBlock* sb = Zentra_SharedMem;
    if (!sb || gHost.plant.record.empty()) return;
    RECT active = sb->activeRect;  // a private copy: the block is outside input
    if (!SaneRect(ViewToScreen(ToPixelRect(active), gHost.desktopOrigin), gHost.screenWidth, gHost.screenHeight))
        return;
    RECT old = GetPlantRect();
    // Renders of the old placement are stale from here on (the worker reads
    // the generation first, then the pending flag).
    PendingMove& move = gHost.pendingMove;
    if (!move.pending) move.from = ViewToScreen(ToPixelRect(old), gHost.desktopOrigin);
    move.pending = true;
    move.to = ViewToScreen(ToPixelRect(active), gHost.desktopOrigin);
    InterlockedExchange(&gHost.placementPending, 1);
    InterlockedIncrement(&gHost.placementGeneration);
    UpdateRect(old);
    const bool heightChanged = (active.bottom - active.top) != (old.bottom - old.top);
    {
        DisplayGuard g;
        if (heightChanged) ResizeImage(active);
        gHost.plantRect = active;
    }
    UpdateRect(active);
    if (!ApplyPendingMove(kMoveLockWaitMs)) SetTimer(hwnd, kMoveRetryTimerId, kMoveRetryMs, RetryPendingMove);
    if (heightChanged || !gHost.workerWaiting) SignalWorker(0, kWorkerRestart);
    if (HWND dlg = CareDialogWindow()) PostMessageA(dlg, kMsgPlantMoved, 0, 0);
}

// ZentraCodeLimit.  The size limits are written only by the loader, and
// only this thread frees the record, so they are read without the plant
// lock.
LRESULT OnSizeLimit(LPARAM which) {
    const Plant& p = gHost.plant;
    if (p.record.empty()) return 0;
    return SizeLimit(static_cast<int32_t>(which), gHost.screenWidth, gHost.screenHeight, Get(p, plant_rec::minWidth),
                     Get(p, plant_rec::maxWidth), Get(p, plant_rec::minHeight), Get(p, plant_rec::maxHeight));
}

// ZentraCodeSamePlant: the same plant file as the one registering, by the
// letters of its path (ignoring case) or as the same file by its full path.
LRESULT OnSamePlant() {
    SharedBlock* sb = Zentra_SharedMem;
    if (!sb) return 1;
    if (ZentraCompareFileName(sb, gHost.plantPath) == 0) return 0;
    char name[ZentraFileNameSize + 1];
    ZentraBlockFileName(reinterpret_cast<const uint8_t*>(sb), name);
    const std::string own = PlantOwnerName(gHost.plantPath);
    if (own.empty() || name[0] == '\0') return 1;
    return PlantOwnerName(name) == own ? 0 : 1;
}

// Once after the start-up: a new file beside the plant file was set aside.
void OnTellKeptFile(HWND hwnd) {
    const std::string text = LeftSaveKeptText(FileNameTail(gHost.plantPath), gHost.leftSave.found, gHost.leftSave.kept);
    MessageBoxA(hwnd, text.c_str(), "Verdalux", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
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
    case ZentraCodeLimit:
        return OnSizeLimit(lParam);
    case ZentraCodeDragBegin:
        PauseWorker();
        StopHelpBalloons();
        return 0;
    case ZentraCodeDragEnd:
        ResumeWorker();
        RestartHelpBalloonTimer();
        return 0;
    case ZentraCodeSamePlant:
        return OnSamePlant();
    case ZentraCodeOpenCare:
        OnOpenCare(hwnd);
        return 0;
    case ZentraCodeCareClosed:
        OnCareClosed(hwnd);
        return 0;
    case ZentraCodeCloseCare:
        CloseCareDialogWithOk();
        return 0;
    default:
        return 0;
    }
}

void OnTimer() {
    if (gHost.plant.record.empty()) return;
    SharedBlock* sb = Zentra_SharedMem;
    if (sb && !IsWindow(sb->listView)) {
        RECT r = GetPlantRect();
        Zentra_Rehook(&r);
    }
    WatchDesktop(gHost.plantWindow);
    // stepPeriod is fixed for the life of the plant (nothing writes it).
    uint32_t period = gHost.plant.record.empty() ? 0 : static_cast<uint32_t>(Get(gHost.plant, plant_rec::stepPeriod));
    if (TickDue(gHost.pacer, period)) SignalWorker(1, kWorkerRun);
}

void OnDisplayChange(LPARAM lParam) {
    if (gHost.plant.record.empty()) return;  // after a shutdown at the end of the log-on
    int32_t newW = LOWORD(lParam), newH = HIWORD(lParam);
    RECT old = GetPlantRect();
    // The plant stays at its fractions of the primary monitor, wherever the
    // primary now lies in the desktop's view (the next timer tick follows
    // the view, should the desktop move it only after this message).
    const HostOrigin newOrigin = ReadDesktopOrigin();
    DisplayChangePlacement d;
    {
        PlantGuard g;
        d = ComputeDisplayChange(ToPixelRect(old), gHost.desktopOrigin, gHost.screenWidth, gHost.screenHeight,
                                 newOrigin, newW, newH);
        Put(gHost.plant, plant_rec::rectLeft, d.left);
        Put(gHost.plant, plant_rec::rectTop, d.top);
        Put(gHost.plant, plant_rec::rectRight, d.right);
        Put(gHost.plant, plant_rec::rectBottom, d.bottom);
        gHost.screenWidth = newW;
        gHost.screenHeight = newH;
        gHost.desktopOrigin = newOrigin;
        gHost.pixelsPerUnit = gHost.screenHeight * Get(gHost.plant, plant_rec::unitHeight);
    }
    RECT nr = ToRECT(d.rect);
    {
        DisplayGuard g;
        ResizeImage(nr);
        gHost.plantRect = nr;
    }
    if (CareDialogWindow() && Zentra_SharedMem) Zentra_SharedMem->activeRect = nr;
    RECT u;
    UnionRect(&u, &old, &nr);
    UpdateRect(u);
    SignalWorker(0, kWorkerRestart);
}

void OnOptionsApplied(WPARAM level) {
    if (gHost.plant.record.empty()) return;
    if (level == 1) {
        RECT old = GetPlantRect();
        UpdateRect(old);
        int32_t cx = TruncToInt32OrMin(gHost.screenWidth * 0.5), cy = TruncToInt32OrMin(gHost.screenHeight * 0.5);
        HostRect centre;
        {
            PlantGuard p;
            centre = ScreenToView(HostRect{cx, cy, cx, cy}, gHost.desktopOrigin);
        }
        DisplayGuard g;
        gHost.plantRect = ToRECT(centre);
    }
    ShowDrawingPlacard();
    RECT r = GetPlantRect();
    UpdateRect(r);
    SignalWorker(0, kWorkerRestart);
}

// The worker could not save the plant for a minute: tell the user, in words.
void OnSaveFailing(HWND hwnd, WPARAM call, LPARAM systemError) {
    FileFailure failure{static_cast<FileCall>(call), static_cast<uint32_t>(systemError)};
    ShowSaveFailureNotice(hwnd, SaveFailureText(gHost.plantPath, failure, WinErrorText(failure.systemError)).c_str());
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
        if (wParam == SPI_SETDESKWALLPAPER) FixWallpaper();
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
    case kMsgTellKeptFile:
        OnTellKeptFile(hwnd);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

bool ApplyPendingMove(DWORD ms) {
    if (!gHost.pendingMove.pending) return true;
    if (!TryLockPlant(ms)) return false;
    PendingMove& move = gHost.pendingMove;
    if (!gHost.plant.record.empty()) {
        // Scale and anchor count on the primary monitor.
        Plant& p = gHost.plant;
        const MoveResult m = ComputeMove(move.from, move.to, Get(p, plant_rec::plantScale), Get(p, plant_rec::anchorX),
                                         Get(p, plant_rec::anchorY), gHost.screenWidth, gHost.screenHeight);
        Put(p, plant_rec::plantScale, m.plantScale);
        Put(p, plant_rec::anchorX, m.anchorX);
        Put(p, plant_rec::anchorY, m.anchorY);
    }
    move.pending = false;
    InterlockedExchange(&gHost.placementPending, 0);
    UnlockPlant();
    if (gHost.plantWindow) KillTimer(gHost.plantWindow, kMoveRetryTimerId);
    return true;
}
