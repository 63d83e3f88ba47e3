// Help balloons (the title line of a control's help text, shown near the
// pointer after it has rested on the control) and the help window (the
// body, shown on a help request).
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/pixel_rect_win.h"
#include "core/care/care_draft.h"
#include "host/ui/ui.h"
#include "host/ui/ui_host.h"
#include "host/ui/ui_internal.h"

namespace {

constexpr UINT_PTR kBalloonTimer = 4369;
constexpr UINT kBalloonPeriod = 100;
const char kBalloonClass[] = "ToolTipControlClass";
const char kHelpClass[] = "HelpWndControlClass";

}  // namespace

// The balloons of one dialog and its help window.  The dialog owns it
// (StartHelpBalloons .. TeardownHelpBalloons); the dialog's subclass
// procedure finds it through a window property.
struct HelpBalloons {
    HWND owner;
    DWORD ownerProcess;
    HWND balloon;
    HFONT font;
    HPEN pen;
    HBRUSH brush;
    char text[256];
    int32_t ticks;
    int32_t state;             // 0 waiting, 1 showing, 2 quick
    HWND lastWindow;
    bool buttonDown;
    WNDPROC previousProcedure;
    HINSTANCE instance;
    HWND helpWindow;           // the open help window, or nullptr
};

namespace {

const char kBalloonsProp[] = "VerdaluxHelpBalloons";

HelpBalloons* BalloonsOf(HWND owner) {
    return owner ? static_cast<HelpBalloons*>(GetPropA(owner, kBalloonsProp)) : nullptr;
}

// The open care dialog's balloons: the plant window stops them around a drag.
HelpBalloons* OpenDialogBalloons() { return BalloonsOf(uihost::CareDialog()); }

void MakeHelpGdi(HFONT& font, HPEN& pen, HBRUSH& brush) {
    font = CreateFontA(ScaleForDpi(15), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "MS Sans Serif");
    pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_INFOTEXT));
    brush = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
}

void DeleteHelpGdi(HFONT& font, HPEN& pen, HBRUSH& brush) {
    if (font) DeleteObject(font);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
    font = nullptr;
    pen = nullptr;
    brush = nullptr;
}

void HideBalloon(HelpBalloons& Balloon) {
    if (!Balloon.balloon) return;
    ShowWindow(Balloon.balloon, SW_HIDE);
    Balloon.state = 0;
}

void ShowBalloon(HelpBalloons& Balloon, int id, int x, int y) {
    if (!Balloon.balloon) return;
    HideBalloon(Balloon);
    if (id <= 0 || id > 0xFFFF) return;
    if (LoadStringA(Balloon.instance, static_cast<UINT>(id), Balloon.text, sizeof Balloon.text) <= 0) return;
    if (char* br = std::strchr(Balloon.text, '\n')) *br = '\0';
    if (Balloon.text[0] == '\0') return;
    Balloon.state = 1;
    SIZE size{};
    HDC dc = GetDC(Balloon.balloon);
    if (dc) {
        HGDIOBJ old = SelectObject(dc, Balloon.font);
        GetTextExtentPoint32A(dc, Balloon.text, static_cast<int>(std::strlen(Balloon.text)), &size);
        SelectObject(dc, old);
        ReleaseDC(Balloon.balloon, dc);
    }
    const int w = size.cx + 7, h = size.cy + 5;
    const Point32 p = PlaceBalloon(x, y, w, h, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SetWindowPos(Balloon.balloon, HWND_TOPMOST, p.x, p.y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(Balloon.balloon, nullptr, FALSE);
}

// The frame that the balloon and the help window share: the border and fill
// over the whole client area, then the font selected and the text colour set
// for the caller's text.  EndTipFrame puts the device context back.
struct TipFrame {
    HGDIOBJ pen, brush, font;
};

TipFrame DrawTipFrame(HWND w, HDC dc, HPEN pen, HBRUSH brush, HFONT font) {
    RECT rc;
    GetClientRect(w, &rc);
    TipFrame old = {SelectObject(dc, pen), SelectObject(dc, brush), SelectObject(dc, font)};
    Rectangle(dc, rc.left, rc.top, rc.right, rc.bottom);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    return old;
}

void EndTipFrame(HDC dc, const TipFrame& old) {
    SelectObject(dc, old.font);
    SelectObject(dc, old.brush);
    SelectObject(dc, old.pen);
}

LRESULT CALLBACK BalloonPaintProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcA(w, msg, wParam, lParam);
    HelpBalloons* b = reinterpret_cast<HelpBalloons*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (b) {
        const TipFrame f = DrawTipFrame(w, dc, b->pen, b->brush, b->font);
        TextOutA(dc, 3, 2, b->text, static_cast<int>(std::strlen(b->text)));
        EndTipFrame(dc, f);
    }
    EndPaint(w, &ps);
    return 0;
}

void OnBalloonTick(HelpBalloons& Balloon) {
    POINT pt;
    GetCursorPos(&pt);
    HWND w = WindowFromPoint(pt);
    // Pushed back onto the screen, the balloon can come to lie under the
    // pointer itself; it stands for the control it belongs to.
    if (w && w == Balloon.balloon) return;
    DWORD process = 0;
    if (w) GetWindowThreadProcessId(w, &process);
    if (!w || process != Balloon.ownerProcess || Balloon.buttonDown) {
        HideBalloon(Balloon);
        return;
    }
    ++Balloon.ticks;
    const int id = GetDlgCtrlID(w);
    switch (Balloon.state) {
        case 0:
            if (Balloon.ticks < 6) return;
            ShowBalloon(Balloon, id, pt.x, pt.y + ScaleForDpi(18));
            Balloon.lastWindow = w;
            return;
        case 1:
            if (w == Balloon.lastWindow) return;
            HideBalloon(Balloon);
            [[fallthrough]];
        default:
            ShowBalloon(Balloon, id, pt.x, pt.y + ScaleForDpi(18));
            if (Balloon.state == 0 && Balloon.ticks < 5) Balloon.state = 2;
            Balloon.lastWindow = w;
            return;
    }
}

LRESULT CALLBACK OwnerProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    HelpBalloons* b = BalloonsOf(w);
    if (!b) return DefWindowProcA(w, msg, wParam, lParam);
    HelpBalloons& Balloon = *b;
    WNDPROC previous = Balloon.previousProcedure;
    if (msg == WM_SETCURSOR) {
        if (Balloon.state != 2) Balloon.ticks = 0;
        switch (HIWORD(lParam)) {
            case WM_LBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_RBUTTONDOWN:
                Balloon.buttonDown = true;
                break;
            case WM_MOUSEMOVE:
                Balloon.buttonDown = false;
                break;
        }
    } else if (msg == WM_TIMER && wParam == kBalloonTimer) {
        OnBalloonTick(Balloon);
        return 0;
    }
    return previous ? CallWindowProcA(previous, w, msg, wParam, lParam) : DefWindowProcA(w, msg, wParam, lParam);
}

void StopBalloons(HelpBalloons& b) {
    HideBalloon(b);
    if (b.owner && IsWindow(b.owner)) KillTimer(b.owner, kBalloonTimer);
}

void RestartBalloonTimer(HelpBalloons& b) {
    if (b.owner && IsWindow(b.owner)) SetTimer(b.owner, kBalloonTimer, kBalloonPeriod, nullptr);
}

// ---------------------------------------------------------------------------
// Help window.

struct HelpWindowData {
    std::string body;
    RECT textRect;
    HFONT font;
    HPEN pen;
    HBRUSH brush;
    POINT at;
};

struct HelpCreate {
    const char* body;
    POINT at;
    HelpBalloons* balloons;  // of the owner, stopped while the window is open
};

void OnHelpCreate(HWND w, const HelpCreate* c) {
    HelpWindowData* d = new HelpWindowData{};
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(d));
    RECT work{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    d->body = c->body;
    d->at = c->at;
    MakeHelpGdi(d->font, d->pen, d->brush);
    HDC dc = GetDC(w);
    d->textRect = RECT{0, 0, 0, 0};
    if (dc) {
        HGDIOBJ old = SelectObject(dc, d->font);
        DrawTextA(dc, d->body.c_str(), -1, &d->textRect, DT_CALCRECT | DT_EXPANDTABS);
        SelectObject(dc, old);
    }
    const int wT = d->textRect.right - d->textRect.left;
    const int hT = d->textRect.bottom - d->textRect.top;
    const Point32 p = PlaceHelpWindow(c->at.x, c->at.y, wT, hT, ToPixelRect(work));
    SetWindowPos(w, HWND_TOP, p.x, p.y, wT + 7, hT + 4, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    OffsetRect(&d->textRect, 3, 2);
    if (dc) ReleaseDC(w, dc);
    SetCapture(w);
    SetFocus(w);
    if (c->balloons) StopBalloons(*c->balloons);
}

LRESULT CALLBACK HelpWindowProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    HelpWindowData* d = reinterpret_cast<HelpWindowData*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    switch (msg) {
        case WM_CREATE:
            OnHelpCreate(w, static_cast<const HelpCreate*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (d) {
                const TipFrame f = DrawTipFrame(w, dc, d->pen, d->brush, d->font);
                DrawTextA(dc, d->body.c_str(), -1, &d->textRect, DT_EXPANDTABS);
                EndTipFrame(dc, f);
            }
            EndPaint(w, &ps);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_CHAR:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        {
            HelpBalloons* b = BalloonsOf(GetWindow(w, GW_OWNER));
            DestroyWindow(w);
            if (b) RestartBalloonTimer(*b);
            return 0;
        }
        case WM_DESTROY:
            if (GetCapture() == w) ReleaseCapture();
            if (d) {
                DeleteHelpGdi(d->font, d->pen, d->brush);
                delete d;
                SetWindowLongPtrA(w, GWLP_USERDATA, 0);
            }
            if (HelpBalloons* b = BalloonsOf(GetWindow(w, GW_OWNER)))
                if (b->helpWindow == w) b->helpWindow = nullptr;
            return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

}  // namespace

HelpBalloons* StartHelpBalloons(HWND owner) {
    HelpBalloons* b = new HelpBalloons{};
    b->instance = uihost::Instance();
    b->owner = owner;
    GetWindowThreadProcessId(owner, &b->ownerProcess);
    SetPropA(owner, kBalloonsProp, b);
    b->previousProcedure =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OwnerProc)));

    WNDCLASSA wc{};
    wc.lpfnWndProc = BalloonPaintProc;
    wc.hInstance = b->instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kBalloonClass;
    RegisterClassA(&wc);  // fails harmlessly when already registered
    b->balloon = CreateWindowExA(WS_EX_TOOLWINDOW, kBalloonClass, "", WS_POPUP | WS_DISABLED, 0, 0, 0, 0, owner,
                                 nullptr, b->instance, nullptr);
    if (b->balloon) SetWindowLongPtrA(b->balloon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(b));
    MakeHelpGdi(b->font, b->pen, b->brush);
    RestartBalloonTimer(*b);
    return b;
}

void TeardownHelpBalloons(HelpBalloons* b) {
    if (!b) return;
    if (b->helpWindow) DestroyWindow(b->helpWindow);
    StopBalloons(*b);
    if (b->balloon) DestroyWindow(b->balloon);
    DeleteHelpGdi(b->font, b->pen, b->brush);
    // Give the owner its own procedure back while it still lives.
    if (b->owner && IsWindow(b->owner)) {
        if (GetWindowLongPtrA(b->owner, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(OwnerProc))
            SetWindowLongPtrA(b->owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(b->previousProcedure));
        RemovePropA(b->owner, kBalloonsProp);
    }
    delete b;
}

void RestartHelpBalloonTimer() {
    if (HelpBalloons* b = OpenDialogBalloons()) RestartBalloonTimer(*b);
}

void StopHelpBalloons() {
    if (HelpBalloons* b = OpenDialogBalloons()) StopBalloons(*b);
}

void OpenHelpWindow(HWND owner, POINT p) {
    HWND w = WindowFromPoint(p);
    if (!w) return;
    const int id = GetDlgCtrlID(w);
    if (id <= 0 || id > 0xFFFF) return;
    char text[512];
    if (LoadStringA(uihost::Instance(), static_cast<UINT>(id), text, sizeof text) <= 0) return;
    std::string body;
    if (!HelpBody(text, body)) return;

    WNDCLASSA wc{};
    wc.lpfnWndProc = HelpWindowProc;
    wc.hInstance = uihost::Instance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kHelpClass;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    HelpBalloons* b = BalloonsOf(owner);
    if (b && b->helpWindow) DestroyWindow(b->helpWindow);
    HelpCreate create{body.c_str(), p, b};
    HWND help = CreateWindowExA(WS_EX_TOOLWINDOW, kHelpClass, "", WS_POPUP, 0, 0, 0, 0, owner, nullptr,
                                uihost::Instance(), &create);
    if (b) b->helpWindow = help;
}

const char* HelpBalloonText() {
    HelpBalloons* b = OpenDialogBalloons();
    return b ? b->text : "";
}
