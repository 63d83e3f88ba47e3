// The desktop side: the list view's replacement window procedure, the paint
// behind the icons and the mouse on a plant.
#include "zentra/zentra_internal.h"

#include <commctrl.h>

#include <cstring>

namespace {

SharedBlock* Block() { return Library.block; }

LRESULT PassOn(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Library.originalProc) return CallWindowProcA(Library.originalProc, hwnd, msg, wParam, lParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The desktop's thread never waits on a host for long: the codes that need
// an answer (1, 4, 11) are sent with AskHost (at most ZentraReplyTimeoutMs),
// all others with TellHost, which does not wait.

bool PinForCallback();

int StalledSlot(HWND host) {
    for (int i = 0; i < ZentraClientSlots; ++i) {
        if (Library.stalled[i] == host) return i;
    }
    return -1;
}

bool IsStalled(HWND host) { return host && StalledSlot(host) >= 0; }

// A stalled host has worked through everything queued for it, up to the
// probe: it answers again.  One that was away for a while missed paints,
// so the desktop is repainted (not after a merely slow answer, or a slow
// host would keep the desktop repainting).
void CALLBACK OnHostBack(HWND, UINT, ULONG_PTR data, LRESULT) {
    if (Library.pendingCallbacks > 0) --Library.pendingCallbacks;
    const int at = StalledSlot(reinterpret_cast<HWND>(data));
    if (at < 0) return;
    const DWORD away = GetTickCount() - Library.stalledSince[at];
    Library.stalled[at] = nullptr;
    if (away >= 1000 && Block()) InvalidateRect(Block()->listView, nullptr, TRUE);
}

// A host did not answer in time: it is asked nothing that needs an answer
// until a probe queued behind the unanswered code comes back.
void MarkStalled(HWND host) {
    if (!host || IsStalled(host)) return;
    int free = -1;
    SharedBlock* b = Block();
    for (int i = 0; i < ZentraClientSlots; ++i) {
        HWND h = Library.stalled[i];
        bool registered = false;
        for (int j = 0; h && j < ZentraClientCount(b); ++j) registered = registered || b->clients[j] == h;
        if (!registered) Library.stalled[i] = nullptr;  // a host that has gone
        if (!Library.stalled[i] && free < 0) free = i;
    }
    if (free < 0 || !PinForCallback()) return;
    if (!SendMessageCallbackA(host, WM_NULL, 0, 0, OnHostBack, reinterpret_cast<ULONG_PTR>(host))) return;
    ++Library.pendingCallbacks;
    Library.stalled[free] = host;
    Library.stalledSince[free] = GetTickCount();
}

// AskHost for the desktop: a stalled host is not asked, and one that does
// not answer in time is stalled from now on.
bool AskLiveHost(HWND host, WPARAM code, LPARAM lParam, LRESULT* answer) {
    if (!host || IsStalled(host)) return false;
    if (AskHost(host, code, lParam, answer)) return true;
    if (IsWindow(host)) MarkStalled(host);
    return false;
}

// Runs on the desktop's thread once a host has handled ZentraCodeOpenCare (its care
// dialog is up and activeRect is its plant): the outline is drawn there,
// and the paint then clears the one it drew before.  While such a call may
// still come, the library holds a reference to itself (callbackPin), so
// that it is never unloaded under it; RemoveSubclass lets it go once none
// is due.
void CALLBACK OnCareOpened(HWND, UINT, ULONG_PTR, LRESULT) {
    if (Library.pendingCallbacks > 0) --Library.pendingCallbacks;
    if (Library.block) ClearActiveOutline();
}

// ZentraCodeOpenCare without waiting; OnCareOpened follows its handling.
void OpenCare(HWND host) {
    if (!host) return;
    if (PinForCallback() &&
        SendMessageCallbackA(host, Library.messageId, ZentraCodeOpenCare, 0, OnCareOpened, 0)) {
        ++Library.pendingCallbacks;
    } else {
        TellHost(host, ZentraCodeOpenCare);
    }
}

// Takes the library's reference to itself for an answer callback or timer
// still to come; false when it cannot (the caller then does not wait).
bool PinForCallback() {
    if (Library.callbackPin) return true;
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&OnCareOpened), &self)) {
        return false;
    }
    Library.callbackPin = self;
    return true;
}

// A care dialog closes before the next one opens (ZentraCodeCloseCare before ZentraCodeOpenCare).  The
// desktop does not wait for that: the opening (ZentraCodeOpenCare, BringToTop, the
// outline) waits in `Pending` until the closing host has answered ZentraCodeCloseCare,
// or for at most ZentraReplyTimeoutMs when it does not.
struct PendingOpen {
    HWND host = nullptr;     // the plant whose care dialog is to open
    UINT_PTR timer = 0;      // the thread timer that gives up on the closing host
    ULONG_PTR closing = 0;   // the ZentraCodeCloseCare whose answer is awaited, 0 when none
    ULONG_PTR lastClose = 0;
};
PendingOpen Pending;

void FinishOpen(HWND h) {
    SharedBlock* b = Block();
    if (!b || !h) return;
    OpenCare(h);
    for (int j = ZentraClientCount(b) - 1; j >= 0; --j) {
        if (b->clients[j] == h) {
            BringToTop(j);
            break;
        }
    }
    ClearActiveOutline();
}

void RunPendingOpen() {
    const HWND h = Pending.host;
    Pending.host = nullptr;
    Pending.closing = 0;
    if (Pending.timer) {
        KillTimer(nullptr, Pending.timer);
        Pending.timer = 0;
        if (Library.pendingCallbacks > 0) --Library.pendingCallbacks;
    }
    if (h) FinishOpen(h);
}

void CALLBACK OnCareClosedAnswer(HWND, UINT, ULONG_PTR close, LRESULT) {
    if (Library.pendingCallbacks > 0) --Library.pendingCallbacks;
    if (close != Pending.closing) return;  // an answer that came after its time
    Pending.closing = 0;
    if (Pending.host) RunPendingOpen();
}

void CALLBACK OnClosingLate(HWND, UINT, UINT_PTR, DWORD) { RunPendingOpen(); }

// ZentraCodeCloseCare without waiting for the answer.
void CloseCare(HWND host) {
    if (!host) return;
    const ULONG_PTR close = ++Pending.lastClose;
    if (PinForCallback() &&
        SendMessageCallbackA(host, Library.messageId, ZentraCodeCloseCare, 0, OnCareClosedAnswer, close)) {
        ++Library.pendingCallbacks;
        Pending.closing = close;
    } else {
        TellHost(host, ZentraCodeCloseCare);
        Pending.closing = 0;
    }
}

// Opens the care dialog of `h` now, or once the dialog being closed is.
void OpenAfterClose(HWND h) {
    if (!Pending.closing) {
        FinishOpen(h);
        return;
    }
    if (Pending.timer) {
        KillTimer(nullptr, Pending.timer);
        Pending.timer = 0;
        if (Library.pendingCallbacks > 0) --Library.pendingCallbacks;
    }
    Pending.host = h;
    Pending.timer = SetTimer(nullptr, 0, ZentraReplyTimeoutMs, OnClosingLate);
    if (Pending.timer) {
        ++Library.pendingCallbacks;
    } else {
        RunPendingOpen();
    }
}

// Is there an icon or its label at (x, y)?
bool IconAt(HWND lv, int x, int y) {
    LVHITTESTINFO info = {};
    info.pt.x = x;
    info.pt.y = y;
    PassOn(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    return info.flags != LVHT_NOWHERE;
}

// The DPI of the monitor the list view is on.  Windows before 10 (1607) has
// no per-window DPI; the device's is the one there.
UINT ListViewDpi(HWND lv) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const GetDpiForWindowFn getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (getDpi) {
        if (UINT dpi = getDpi(lv)) return dpi;
    }
    UINT dpi = 0;
    if (HDC dc = GetDC(lv)) {
        dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
        ReleaseDC(lv, dc);
    }
    return dpi;
}

int HitTestActive(HWND lv, int x, int y) {
    if (IconAt(lv, x, y)) return ZentraHitNone;
    return HitTestEdges(ToPixelRect(Block()->activeRect), x, y, ZentraBandsForDpi(ListViewDpi(lv)));
}

// ---------------------------------------------------------------------------
// Library codes sent to the list view.

void PinLibrary() {
    EnsureSubclass();
}

void UnpinLibrary() {
    if (ZentraClientCount(Block()) == 0) RemoveSubclass(true);
}

LRESULT OnLibraryCode(WPARAM code) {
    switch (code) {
    case ZentraCodePin: PinLibrary(); break;
    case ZentraCodeUnpin: UnpinLibrary(); break;
    case ZentraCodeClearOutline: ClearActiveOutline(); break;
    default: break;
    }
    return ZentraListViewAnswer;
}

// ---------------------------------------------------------------------------
// Paint.

// Writes paintRegion into the block.  A region too complex for the field
// (more than 254 rectangles) is handed on empty, and its bounding box is
// invalidated again, so that the next paint, a single rectangle, draws the
// plants there.
void StoreRegion(HWND lv) {
    alignas(8) BYTE data[ZentraRegionSize];
    const DWORD need = GetRegionData(Library.paintRegion, 0, nullptr);
    if (need != 0 && need <= sizeof data && GetRegionData(Library.paintRegion, sizeof data,
                                                          reinterpret_cast<RGNDATA*>(data)) != 0) {
        std::memcpy(Block()->region, data, need);
        return;
    }
    RGNDATAHEADER empty = {};
    empty.dwSize = sizeof empty;
    empty.iType = RDH_RECTANGLES;
    std::memcpy(Block()->region, &empty, sizeof empty);
    RECT box = {0, 0, 0, 0};
    const int kind = Library.paintRegion ? GetRgnBox(Library.paintRegion, &box) : ERROR;
    if (kind == SIMPLEREGION || kind == COMPLEXREGION) InvalidateRect(lv, &box, TRUE);
}

LRESULT OnEraseBackground(HWND lv, HDC dc) {
    SharedBlock* b = Block();
    GetUpdateRgn(lv, Library.eraseRegion, FALSE);
    CombineRgn(Library.paintRegion, Library.paintRegion, Library.eraseRegion, RGN_OR);
    // A host may invalidate between WM_PAINT (where paintRegion was taken)
    // and the erase that BeginPaint then sends; the erase's device context
    // covers that area too, so it joins the region as well.
    if (HRGN dcArea = CreateRectRgn(0, 0, 0, 0)) {
        if (GetRandomRgn(dc, dcArea, SYSRGN) == 1) {
            POINT origin = {0, 0};
            ClientToScreen(lv, &origin);
            OffsetRgn(dcArea, -origin.x, -origin.y);
            CombineRgn(Library.paintRegion, Library.paintRegion, dcArea, RGN_OR);
        }
        DeleteObject(dcArea);
    }
    const LRESULT result = PassOn(lv, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    StoreRegion(lv);
    GetUpdateRgn(lv, Library.paintRegion, FALSE);

    // A host that does not answer in time is left out of this paint, and
    // of later ones until it has caught up (AskLiveHost); its ZentraCodePaint may
    // reach it later, with the painting bit clear, and it then draws
    // nothing.
    __atomic_fetch_or(&b->lock, ZentraLockPainting, __ATOMIC_SEQ_CST);
    Library.painting = true;
    for (int i = 0; i < ZentraClientCount(b); ++i) {
        LRESULT ignored;
        AskLiveHost(b->clients[i], ZentraCodePaint, i, &ignored);
    }
    // The outline follows activeRect.  When it moved (a care dialog that
    // closed or opened late, a drag, a plant whose host went), the edges of
    // the place it was last drawn at are repainted once more, so that no
    // outline stays behind at a plant that is no longer active.
    RECT drawn = {0, 0, 0, 0};
    if (b->activeHost) {
        drawn = b->activeRect;
        DrawFocusRect(dc, &drawn);
    }
    if (!EqualRect(&drawn, &Library.drawnOutline)) {
        if (!IsRectEmpty(&Library.drawnOutline)) InvalidateOutline(Library.drawnOutline);
        Library.drawnOutline = drawn;
    }
    Library.painting = false;
    __atomic_fetch_and(&b->lock, ~ZentraLockPainting, __ATOMIC_SEQ_CST);
    return result;
}

// ---------------------------------------------------------------------------
// Mouse.

LRESULT OnSetCursor(HWND lv) {
    int code = Library.dragCode;
    if (!code) {
        // The view's client origin is the virtual screen's top-left, which
        // is not the screen origin when a monitor lies left of or above the
        // primary one.
        POINT p;
        if (!GetCursorPos(&p) || !ScreenToClient(lv, &p)) return TRUE;
        code = HitTestActive(lv, p.x, p.y);
    }
    if (int id = CursorForHitCode(code)) SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(id)));
    return TRUE;
}

bool LimitFrom(HWND host, LPARAM which, int32_t* limit) {
    LRESULT v = 0;
    if (!AskLiveHost(host, ZentraCodeLimit, which, &v)) return false;
    *limit = static_cast<int32_t>(v);
    return true;
}

void StartDrag(HWND lv, int x, int y, int code) {
    SharedBlock* b = Block();
    HWND host = b->activeHost;
    Library.dragStart = POINT{x, y};
    Library.dragCode = code;
    TellHost(host, ZentraCodeDragBegin);
    Library.dragStartRect = ToPixelRect(b->activeRect);
    Library.dragRect = Library.dragStartRect;
    Library.dragAspect = b->aspect;
    SetFocus(lv);
    SetCapture(lv);
    ZentraLimits& l = Library.limits;
    if (LimitFrom(host, ZentraLimitMinWidth, &l.minWidth) && LimitFrom(host, ZentraLimitMaxWidth, &l.maxWidth) &&
        LimitFrom(host, ZentraLimitMinHeight, &l.minHeight) && LimitFrom(host, ZentraLimitMaxHeight, &l.maxHeight)) {
        return;
    }
    // The host does not answer: no drag.  Its worker is let go again (code
    // 13 follows 12 in its queue) and nothing was drawn yet.
    Library.dragCode = 0;
    ReleaseCapture();
    TellHost(host, ZentraCodeDragEnd);
}

void DrawBand(HDC dc, const ZentraRect& r) {
    const RECT rc = ToRECT(r);
    DrawFocusRect(dc, &rc);
}

void MoveDrag(HWND lv, int x, int y) {
    HDC dc = GetWindowDC(lv);
    DrawBand(dc, Library.dragRect);
    Library.dragRect = ComputeDragRect(Library.dragStartRect, Library.dragAspect, Library.dragCode,
                                       Library.dragStart.x, Library.dragStart.y, x, y, Library.limits);
    DrawBand(dc, Library.dragRect);
    ReleaseDC(lv, dc);
}

void EndDrag(HWND lv, WPARAM wParam, LPARAM lParam) {
    SharedBlock* b = Block();
    HWND host = b->activeHost;
    TellHost(host, ZentraCodeDragEnd);
    if (Library.dragRect != ToPixelRect(b->activeRect)) {
        b->activeRect = ToRECT(Library.dragRect);
        TellHost(host, ZentraCodeMoved);
    }
    Library.dragCode = 0;
    ReleaseCapture();
    SendMessageA(lv, WM_MOUSEMOVE, wParam, lParam);
}

// The capture went elsewhere before the button came up: the drag ends
// without a change, and the host's worker is let go again.
void CancelDrag(HWND lv) {
    Library.dragCode = 0;
    HDC dc = GetWindowDC(lv);
    DrawBand(dc, Library.dragRect);
    ReleaseDC(lv, dc);
    TellHost(Block()->activeHost, ZentraCodeDragEnd);
    ClearActiveOutline();
}

// True when a plant took the double-click.
bool OnDoubleClick(HWND lv, int x, int y) {
    SharedBlock* b = Block();
    if (HWND active = b->activeHost) {
        const RECT a = b->activeRect;
        const POINT p = {x, y};
        if (PtInRect(&a, p)) {
            AllowHostForeground(active);
            TellHost(active, ZentraCodeOpenCare);
            return false;
        }
        CloseCare(active);
    }
    if (IconAt(lv, x, y)) return false;
    const LPARAM point = MAKELPARAM(x, y);
    for (int i = ZentraClientCount(b) - 1; i >= 0; --i) {
        HWND h = b->clients[i];
        LRESULT hit = 0;
        // A host that does not answer in time (or is stalled) was not hit.
        if (AskLiveHost(h, ZentraCodeHitTest, point, &hit) && hit != 0) {
            // The double-click made the desktop the foreground owner: let
            // the host bring its care dialog to the front.
            AllowHostForeground(h);
            OpenAfterClose(h);
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsDesktopThread() {
    SharedBlock* b = Block();
    if (!b || !b->listView) return false;
    return GetWindowThreadProcessId(b->listView, nullptr) == GetCurrentThreadId();
}

// Subclasses the list view named in the block, when this thread owns it.  The
// library holds one reference to itself for as long as its procedure is
// installed, however many plants pinned or unpinned it.
void EnsureSubclass() {
    SharedBlock* b = Block();
    if (!b || !IsDesktopThread()) return;
    HWND lv = b->listView;
    if (Library.subclassed == lv) return;
    char name[14] = {};
    GetClassNameA(lv, name, sizeof name);
    if (lstrcmpiA(name, "SysListView32") != 0) return;
    if (!Library.paintRegion) Library.paintRegion = CreateRectRgn(0, 0, 0, 0);
    if (!Library.eraseRegion) Library.eraseRegion = CreateRectRgn(0, 0, 0, 0);
    if (!Library.pinHandle) {
        HMODULE self = nullptr;
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ListViewProc),
                               &self)) {
            Library.pinHandle = self;
        }
    }
    Library.dragCode = 0;
    Library.originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListViewProc)));
    Library.subclassed = lv;
}

// Gives the list view its own procedure back and drops the library's
// reference to itself.  The caller (a hook-delivered message, or the unload)
// keeps the library mapped until it has returned.
void RemoveSubclass(bool repaint) {
    HWND lv = Library.subclassed;
    if (lv && IsWindow(lv) &&
        GetWindowLongPtrA(lv, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ListViewProc)) {
        SetWindowLongPtrA(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Library.originalProc));
        if (repaint) UpdateWindow(lv);
    }
    Library.subclassed = nullptr;
    if (HMODULE pin = Library.pinHandle) {
        Library.pinHandle = nullptr;
        FreeLibrary(pin);
    }
    // A ZentraCodeOpenCare whose host has not answered yet keeps the library loaded.
    if (Library.pendingCallbacks == 0) {
        if (HMODULE pin = Library.callbackPin) {
            Library.callbackPin = nullptr;
            FreeLibrary(pin);
        }
    }
}

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == Library.messageId && msg != 0) return OnLibraryCode(wParam);
    SharedBlock* b = Block();
    switch (msg) {
    case WM_PAINT:
    case WM_NCPAINT:
        GetUpdateRgn(hwnd, Library.paintRegion, FALSE);
        break;
    case WM_ERASEBKGND:
        return OnEraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_SETCURSOR:
        if (b->activeHost) return OnSetCursor(hwnd);
        break;
    case WM_LBUTTONDOWN: {
        if (!b->activeHost) break;
        const int x = LOWORD(lParam), y = HIWORD(lParam);
        const int code = HitTestActive(hwnd, x, y);
        if (code != ZentraHitNone) {
            StartDrag(hwnd, x, y, code);
            return 0;
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (b->activeHost && Library.dragCode) MoveDrag(hwnd, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_LBUTTONUP:
        if (Library.dragCode) {
            EndDrag(hwnd, wParam, lParam);
        }
        break;
    case WM_CAPTURECHANGED:
        if (Library.dragCode && reinterpret_cast<HWND>(lParam) != hwnd) CancelDrag(hwnd);
        break;
    case WM_LBUTTONDBLCLK:
        if (OnDoubleClick(hwnd, LOWORD(lParam), HIWORD(lParam))) return 0;
        break;
    case WM_NCDESTROY: {
        // The list view goes (the desktop ends): take our procedure out.
        WNDPROC original = Library.originalProc;
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        Library.subclassed = nullptr;
        Library.dragCode = 0;
        return CallWindowProcA(original, hwnd, msg, wParam, lParam);
    }
    default:
        break;
    }
    return PassOn(hwnd, msg, wParam, lParam);
}
