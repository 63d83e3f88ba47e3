/*
 * Builds the window tree from the top down: the classes are registered once, then come the frame,
 * the view's parent if the layout has one, and the list view, which CreateStandinListView adds
 * either at once or in a later call. The frame, the list view and its first window procedure are
 * also kept in file-level variables, because FrameProc has to answer queries with nothing but a
 * message in hand; they describe one desktop per process. The windows belong to the creating
 * thread, whose message loop drives the tick timer and ends when the "Progman" window is
 * destroyed.
 */
#include "tests/support/standin/standin.h"

#include <commctrl.h>

namespace {

const char ProgmanClass[] = "Progman";
const char WorkerClass[] = "WorkerW";
const char DefViewClass[] = "SHELLDLL_DefView";
const char WebViewClass[] = "Internet Explorer_Server";
const char WebViewParentClass[] = "Shell DocObject View";

WNDPROC ListViewOwnProc = nullptr;
HWND TheListView = nullptr;
HWND TheFrame = nullptr;
LONG TimerTicks = 0;
constexpr UINT_PTR TimerId = 0x5754;

LRESULT OnQuery(WPARAM wParam) {
    HWND lv = TheListView;
    switch (wParam) {
    case StandinQueryOwnProc:
        // Compares the present procedure with the one noted at creation, so the answer turns to 0
        // while the list view is subclassed and back to 1 once the old procedure is restored.
        return lv && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(lv, GWLP_WNDPROC)) == ListViewOwnProc;
    case StandinQueryLibraryLoaded: return GetModuleHandleA("Zentra.dll") != nullptr;
    case StandinShowIcons:
        if (!lv) return 0;
        ShowWindow(lv, SW_SHOW);
        return 1;
    case StandinHideIcons:
        if (!lv) return 0;
        ShowWindow(lv, SW_HIDE);
        return 1;
    case StandinQueryIconsVisible: return lv && IsWindowVisible(lv);
    case StandinQueryTimerTicks: return TimerTicks;
    case StandinMoveToScreen:
        return TheFrame && MoveWindow(TheFrame, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), TRUE);
    default: return 0;
    }
}

// The frame windows ("Progman", "WorkerW", "SHELLDLL_DefView") keep their
// one child at their own size, as the shell does.
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Windows gives the same number to each process that registers this string, so a test
    // elsewhere can send the query. The number is known only at run time and therefore cannot be a
    // case label below.
    static const UINT query = RegisterWindowMessageA(STANDIN_QUERY_MESSAGE);
    if (msg == query) return OnQuery(wParam);
    switch (msg) {
    case WM_TIMER:
        if (wParam == TimerId) ++TimerTicks;
        return 0;
    case WM_SIZE:
        for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            char name[32] = {};
            GetClassNameA(c, name, sizeof name);
            // The web view's parent is a child of "Progman" too, but it keeps its 1 by 1 size
            // instead of being stretched over the icons.
            if (lstrcmpiA(name, WebViewParentClass) != 0) MoveWindow(c, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        }
        return 0;
    case WM_DESTROY: {
        char name[32] = {};
        GetClassNameA(hwnd, name, sizeof name);
        // The frame classes share this procedure, so the class name decides: destroying a
        // "WorkerW" or the view's parent leaves the message loop running.
        if (lstrcmpA(name, ProgmanClass) == 0) PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

bool RegisterClasses() {
    // Registering a class name twice in one process fails, so a second desktop must skip the
    // registration.
    static bool done = false;
    if (done) return true;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.lpszClassName = ProgmanClass;
    if (!RegisterClassA(&wc)) return false;
    wc.lpszClassName = WorkerClass;
    if (!RegisterClassA(&wc)) return false;
    wc.lpszClassName = DefViewClass;
    if (!RegisterClassA(&wc)) return false;
    WNDCLASSA child = {};
    child.lpfnWndProc = DefWindowProcA;
    child.hInstance = inst;
    child.lpszClassName = WebViewClass;
    RegisterClassA(&child);
    child.lpszClassName = WebViewParentClass;
    RegisterClassA(&child);
    done = true;
    return true;
}

// A negative origin widens the frame by the same amount, which keeps its right edge in place:
// width 1024 with originX -800 gives 1824, reaching from -800 to 1024. A positive origin moves the
// frame without narrowing it.
int FrameWidth(const StandinOptions& o) {
    const int w = o.width > 0 ? o.width : GetSystemMetrics(SM_CXSCREEN);
    return o.originX < 0 ? w - o.originX : w;
}
// The same rule for the bottom edge: height 768 with originY -200 gives 968.
int FrameHeight(const StandinOptions& o) {
    const int h = o.height > 0 ? o.height : GetSystemMetrics(SM_CYSCREEN);
    return o.originY < 0 ? h - o.originY : h;
}

}  // namespace

// The icons stand 96 pixels apart, so icon 2 is at (208, 16).
POINT StandinIconPosition(int i) { return POINT{16 + 96 * i, 16}; }

bool CreateStandinDesktop(const StandinOptions& o, StandinDesktop* out) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    if (!RegisterClasses()) return false;
    *out = StandinDesktop{};
    const int x = o.originX, y = o.originY, w = FrameWidth(o), h = FrameHeight(o);
    HINSTANCE inst = GetModuleHandleA(nullptr);
    HWND progman = CreateWindowExA(0, ProgmanClass, "Program Manager", WS_POPUP | WS_CLIPCHILDREN, x, y, w, h,
                                   nullptr, nullptr, inst, nullptr);
    if (!progman) return false;
    out->progman = progman;
    // Without a callback the ticks arrive as WM_TIMER in FrameProc, and only while the thread
    // fetches messages; that makes the count a sign of a running loop.
    SetTimer(progman, TimerId, StandinTimerMs, nullptr);
    HWND frame = progman;
    if (o.layout == StandinLayout::WorkerW) {
        // Windows leaves several "WorkerW"s; the first ones hold no view.
        HWND empty = CreateWindowExA(0, WorkerClass, "", WS_POPUP, x, y, w, h, nullptr, nullptr, inst, nullptr);
        frame = CreateWindowExA(0, WorkerClass, "", WS_POPUP | WS_CLIPCHILDREN, x, y, w, h, nullptr, nullptr, inst,
                                nullptr);
        if (!empty || !frame) return false;
    }
    HWND parent = frame;
    if (o.layout != StandinLayout::Progman) {
        parent = CreateWindowExA(0, DefViewClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, w, h, frame,
                                 nullptr, inst, nullptr);
        if (!parent) return false;
    }
    // These must be set before the list view is made, since CreateStandinListView takes its parent
    // and its size from viewParent.
    out->frame = frame;
    out->viewParent = parent;
    TheFrame = frame;
    if (!o.lateView && !CreateStandinListView(o, out)) return false;
    if (o.webView) {
        // The web view hangs under "Progman" in each layout, even where the icons are in a
        // "WorkerW". Both windows lack WS_VISIBLE: they can be found but do not show.
        HWND wparent = CreateWindowExA(0, WebViewParentClass, "", WS_CHILD, 0, 0, 1, 1, progman, nullptr, inst,
                                       nullptr);
        out->webView = CreateWindowExA(0, WebViewClass, "", WS_CHILD, 0, 0, 1, 1, wparent, nullptr, inst, nullptr);
    }
    ShowWindow(progman, SW_SHOW);
    UpdateWindow(progman);
    // In the WorkerW layout the frame is a second top-level window of the same place and size,
    // shown after "Progman". The empty "WorkerW" stays hidden.
    if (frame != progman) {
        ShowWindow(frame, SW_SHOW);
        UpdateWindow(frame);
    }
    return true;
}

bool CreateStandinListView(const StandinOptions& o, StandinDesktop* out) {
    // A repeated call succeeds without adding a second view or more icons.
    if (out->listView) return true;
    RECT area = {};
    GetClientRect(out->viewParent, &area);
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // With LVS_SHAREIMAGELISTS the control does not destroy the image list when it is itself
    // destroyed.
    const DWORD style = (o.hiddenIcons ? 0 : WS_VISIBLE) | WS_CHILD | LVS_ICON | LVS_NOSCROLL | LVS_SHAREIMAGELISTS;
    HWND lv = CreateWindowExA(0, WC_LISTVIEWA, "FolderView", style, 0, 0, area.right, area.bottom, out->viewParent,
                              reinterpret_cast<HMENU>(1), inst, nullptr);
    if (!lv) return false;
    // Has to be read right after creation, before other code can subclass the control, or
    // StandinQueryOwnProc would compare against the wrong procedure.
    ListViewOwnProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(lv, GWLP_WNDPROC));
    TheListView = lv;
    HIMAGELIST icons = ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 1, 1);
    ImageList_AddIcon(icons, LoadIconA(nullptr, MAKEINTRESOURCEA(32512)));  // IDI_APPLICATION
    SendMessageA(lv, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(icons));
    SendMessageA(lv, LVM_SETBKCOLOR, 0, o.background);
    SendMessageA(lv, LVM_SETTEXTBKCOLOR, 0, o.background);
    SendMessageA(lv, LVM_SETTEXTCOLOR, 0, RGB(255, 255, 255));
    for (int i = 0; i < o.icons; ++i) {
        char text[32];
        wsprintfA(text, "Icon %d", i);
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = text;
        item.iImage = 0;
        // The control returns the index it really gave the item, and the position is set by that
        // index.
        const int at = static_cast<int>(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        const POINT p = StandinIconPosition(i);
        // The message carries each coordinate as a signed 16-bit number, so x must stay within
        // 32767: icon 341, at 32752, is the last that fits.
        SendMessageA(lv, LVM_SETITEMPOSITION, at, MAKELPARAM(p.x, p.y));
    }
    out->listView = lv;
    return true;
}
