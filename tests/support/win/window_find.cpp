/*
 * Finds top-level windows by class, title, process and visibility, and reads their text, class and
 * centre. FindTopWindow passes a Search on its stack through EnumWindows to Match, which fills it
 * in; WaitForTopWindow polls that.
 */
#include "tests/support/win/window_find.h"

#include "tests/support/win/wait.h"

namespace wintest {

namespace {

struct Search {
    const WindowQuery* q;
    HWND found;
};

BOOL CALLBACK Match(HWND w, LPARAM lParam) {
    Search* s = reinterpret_cast<Search*>(lParam);
    const WindowQuery& q = *s->q;
    if (q.visibleOnly && !IsWindowVisible(w)) return TRUE;
    if (q.process) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != q.process) return TRUE;
    }
    if (q.cls && lstrcmpiA(ClassOf(w).c_str(), q.cls) != 0) return TRUE;
    if (q.title) {
        char title[512] = {};
        GetWindowTextA(w, title, sizeof title);
        if (std::string(title) != q.title) return TRUE;
    }
    s->found = w;
    // FALSE ends the enumeration, so the first match wins; TRUE above goes on to the next window.
    return FALSE;
}

}  // namespace

HWND FindTopWindow(const WindowQuery& q) {
    Search s{&q, nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND WaitForTopWindow(const WindowQuery& q, DWORD ms) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindTopWindow(q)) != nullptr; }, ms, SleepFor, 50);
    return found;
}

std::string TextOf(HWND w) {
    char buf[1024] = {};
    DWORD_PTR got = 0;
    // The time-out keeps a window that does not answer from holding up the test; the zeroed buffer
    // then reads as an empty text.
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &got);
    buf[sizeof buf - 1] = '\0';
    return buf;
}

POINT CentreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string ClassOf(HWND w) {
    char cls[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}

}  // namespace wintest
