/*
 * Builds a popup window with a list view of icons and, on request, two nested hidden windows, and
 * answers questions about its state. CreateStandinDesktop registers the classes, creates the
 * windows and remembers the list view's window procedure before it adds the icons. ProgmanProc
 * later compares the current procedure with that value when the query message arrives. All of this
 * depends on the creating thread handling its messages, through Pump or a loop of its own.
 */
#include "standin.h"

#include <commctrl.h>

namespace {

const char ProgmanClass[] = "Progman";
const char WebViewClass[] = "Internet Explorer_Server";
const char WebViewParentClass[] = "Shell DocObject View";

WNDPROC ListViewOwnProc = nullptr;

LRESULT CALLBACK ProgmanProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Windows gives every process the same number for the same string, but only at run time, so it
    // cannot be a case label.
    static const UINT query = RegisterWindowMessageA(STANDIN_QUERY_MESSAGE);
    if (msg == query) {
        HWND lv = FindWindowExA(hwnd, nullptr, WC_LISTVIEWA, nullptr);
        switch (wParam) {
        case StandinQueryOwnProc:
            // Answers 0 as soon as the list view has been subclassed, or when there is none.
            return lv && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(lv, GWLP_WNDPROC)) == ListViewOwnProc;
        case StandinQueryLibraryLoaded: return GetModuleHandleA("Zentra.dll") != nullptr;
        default: return 0;
        }
    }
    switch (msg) {
    case WM_SIZE:
        if (HWND lv = FindWindowExA(hwnd, nullptr, WC_LISTVIEWA, nullptr)) {
            MoveWindow(lv, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

bool RegisterClasses() {
    // Registering a class name twice in one process fails, so later calls must return early.
    static bool done = false;
    if (done) return true;
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProgmanProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.lpszClassName = ProgmanClass;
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

}  // namespace

// Icons are 96 pixels apart: icon 2 is at x = 16 + 96 * 2 = 208.
POINT StandinIconPosition(int i) { return POINT{16 + 96 * i, 16}; }

bool CreateStandinDesktop(const StandinOptions& o, StandinDesktop* out) {
    // The list view class must be registered before the window below can be created.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    if (!RegisterClasses()) return false;
    const int w = o.width > 0 ? o.width : GetSystemMetrics(SM_CXSCREEN);
    const int h = o.height > 0 ? o.height : GetSystemMetrics(SM_CYSCREEN);
    HINSTANCE inst = GetModuleHandleA(nullptr);
    // Created without WS_VISIBLE and shown only when the icons are in place.
    HWND progman = CreateWindowExA(0, ProgmanClass, "Program Manager", WS_POPUP | WS_CLIPCHILDREN, 0, 0, w, h,
                                   nullptr, nullptr, inst, nullptr);
    if (!progman) return false;
    HWND lv = CreateWindowExA(0, WC_LISTVIEWA, "FolderView",
                              WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_NOSCROLL | LVS_SHAREIMAGELISTS, 0, 0, w, h,
                              progman, reinterpret_cast<HMENU>(1), inst, nullptr);
    if (!lv) {
        DestroyWindow(progman);
        return false;
    }
    // Must be read before anyone can subclass the list view, and with the same A function as in
    // ProgmanProc, so that the two values are comparable.
    ListViewOwnProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(lv, GWLP_WNDPROC));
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
        // The position is set through the index that the list view returns.
        const int at = static_cast<int>(SendMessageA(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        const POINT p = StandinIconPosition(i);
        SendMessageA(lv, LVM_SETITEMPOSITION, at, MAKELPARAM(p.x, p.y));
    }
    HWND web = nullptr;
    if (o.webView) {
        // Neither window is visible; they exist to be found by class name.
        HWND parent = CreateWindowExA(0, WebViewParentClass, "", WS_CHILD, 0, 0, 1, 1, progman, nullptr, inst,
                                      nullptr);
        web = CreateWindowExA(0, WebViewClass, "", WS_CHILD, 0, 0, 1, 1, parent, nullptr, inst, nullptr);
    }
    ShowWindow(progman, SW_SHOW);
    UpdateWindow(progman);
    out->progman = progman;
    out->listView = lv;
    out->webView = web;
    return true;
}

void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return;
        // Sleeps until a message arrives, for at most 10 ms or the time left.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed < 10 ? ms - elapsed : 10, QS_ALLINPUT);
    }
}
