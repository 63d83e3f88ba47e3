// probe_target: a small window with one control of each kind the GUI tests
// read and press, for the self-test of winprobe and gui-lib.sh
// (harness_test.sh).  Its exit code is the number of times "Press" was
// pressed.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

namespace {

// Each id must be unique in the window, since GetDlgItem and SetDlgItemTextA stop at the first
// child that carries it.
enum : int {
    kPress = 100,
    kCount = 101,
    kCheck = 102,
    kEdit = 103,
    kSlider = 104,
    kTwoLines = 105,
    kMouse = 106,
};

int Presses = 0;
int DoubleClicks = 0;
// Holds a meaningful point only while Dragging is true.
POINT DragStart;
bool Dragging = false;

void ShowMouse(HWND w, int dx, int dy) {
    char text[64];
    std::snprintf(text, sizeof text, "double-clicks: %d drag: %d %d", DoubleClicks, dx, dy);
    SetDlgItemTextA(w, kMouse, text);
}

void ShowCount(HWND w) {
    char text[32];
    std::snprintf(text, sizeof text, "presses: %d", Presses);
    SetDlgItemTextA(w, kCount, text);
}

void OnCreate(HWND w) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // For a WS_CHILD window the menu argument carries the control id, hence the cast from int to
    // HMENU.
    auto make = [&](const char* cls, const char* text, DWORD style, int x, int y, int cx, int cy, int id) {
        CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, w,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
    };
    make("Button", "Press", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 100, 30, kPress);
    make("Static", "presses: 0", 0, 120, 16, 150, 20, kCount);
    make("Button", "Check me", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 50, 150, 24, kCheck);
    make("Edit", "", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 10, 80, 200, 24, kEdit);
    make(TRACKBAR_CLASSA, "", TBS_HORZ | WS_TABSTOP, 10, 110, 200, 30, kSlider);
    make("Static", "line one\nline two", 0, 10, 150, 200, 40, kTwoLines);
    make("Static", "double-clicks: 0 drag: 0 0", 0, 10, 190, 240, 20, kMouse);
    // With this range and position, "winprobe state" on the slider prints pos=5, min=0 and max=20.
    SendDlgItemMessageA(w, kSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
    SendDlgItemMessageA(w, kSlider, TBM_SETPOS, TRUE, 5);
}

LRESULT CALLBACK WndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            OnCreate(w);
            return 0;
        case WM_COMMAND:
            // The edit control sends WM_COMMAND too, for example on a text change, so both the id
            // and the notification code are tested.
            if (LOWORD(wp) == kPress && HIWORD(wp) == BN_CLICKED) {
                ++Presses;
                ShowCount(w);
            }
            return 0;
        // Mouse input on the window's own background (right of the
        // controls): double-clicks are counted, a drag shows its distance.
        case WM_LBUTTONDBLCLK:
            // A double-click arrives as down, up, double-click, up. Dragging is not set here, so
            // the closing button-up is ignored and leaves the new text alone.
            ++DoubleClicks;
            ShowMouse(w, 0, 0);
            return 0;
        case WM_LBUTTONDOWN:
            DragStart = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
            Dragging = true;
            // With the capture held, the button-up reaches this window even when the pointer is
            // released over a control or outside the window.
            SetCapture(w);
            return 0;
        case WM_LBUTTONUP:
            if (Dragging) {
                Dragging = false;
                ReleaseCapture();
                // Captured coordinates can be negative, and the cast to short keeps the sign. A
                // press at 250,100 released at 245,110 shows "drag: -5 10".
                const int dx = static_cast<short>(LOWORD(lp)) - DragStart.x;
                const int dy = static_cast<short>(HIWORD(lp)) - DragStart.y;
                // A click without movement keeps the text of the last drag or double-click.
                if (dx != 0 || dy != 0) ShowMouse(w, dx, dy);
            }
            return 0;
        case WM_DESTROY:
            // The count travels as the wParam of WM_QUIT, which WinMain returns.
            PostQuitMessage(Presses);
            return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
    // Registers the trackbar class, which must exist before WM_CREATE makes the slider.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc = {};
    // Without this style a second quick press would come as another WM_LBUTTONDOWN and
    // DoubleClicks would stay 0.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "VdxProbeTarget";
    if (!RegisterClassA(&wc)) return 100;
    HWND w = CreateWindowExA(0, wc.lpszClassName, "Probe Target", WS_OVERLAPPEDWINDOW, 100, 100, 320, 260,
                             nullptr, nullptr, inst, nullptr);
    if (!w) return 101;
    ShowWindow(w, show);
    UpdateWindow(w);
    MSG m;
    // Ends on WM_QUIT, which gives 0, and also on an error, which gives -1.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        // Moves the focus between the WS_TABSTOP controls on Tab. A message handled here must not
        // be dispatched a second time.
        if (IsDialogMessageA(w, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return static_cast<int>(m.wParam);
}
