// Finding and reading windows in the Windows tests, of this process or of
// any other.
#pragma once

#include <windows.h>

#include <string>

namespace wintest {

struct WindowQuery {
    const char* cls = nullptr;    // class name (no case), nullptr: any
    const char* title = nullptr;  // exact title, nullptr: any
    DWORD process = 0;            // owning process id, 0: any
    bool visibleOnly = true;
};

// The first top-level window that answers the query, or nullptr.
HWND FindTopWindow(const WindowQuery& q);
// Waits up to `ms` for one.
HWND WaitForTopWindow(const WindowQuery& q, DWORD ms);
// The text of a window of any process (WM_GETTEXT itself: GetWindowText
// does not ask other processes' controls).
std::string TextOf(HWND w);
// The centre of a window in screen coordinates.
POINT CentreOf(HWND w);
std::string ClassOf(HWND w);

}  // namespace wintest
