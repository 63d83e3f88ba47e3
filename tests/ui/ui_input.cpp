// Input, screenshots and window lookups of the GUI tests (see ui_input.h).
#include "ui_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Gives the GUI tests their input, pictures and window lookups. Pointer and key input, screenshots
// and conversions are done by Unix programs that RunUnix starts from within Wine; their arguments
// keep Unix paths, and only the program's own path is turned into a Z: path. Windows are found by
// enumeration callbacks that fill a struct passed by address. Input calls other than MouseDown end
// with a pause, because nothing reports when the input has been handled.
std::string UnixToWine(const std::string& path) {
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

// The list must end with nullptr. The result is the Unix path as listed, or null when none of the
// files exists.
const char* FindProgram(const char* const* candidates) {
    for (const char* const* c = candidates; *c; ++c)
        if (GetFileAttributesA(UnixToWine(*c).c_str()) != INVALID_FILE_ATTRIBUTES) return *c;
    return nullptr;
}

// Runs a program of the X side (a Unix executable) and waits for it; true
// when it ran and ended with exit code 0.
bool RunUnix(const char* program, const std::string& args) {
    if (!program) return false;
    std::string app = UnixToWine(program);
    std::string cmd = std::string(program) + " " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(app.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot run %s\n", cmd.c_str());
        return false;
    }
    const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
    // Starts at 1 so that a failed query counts as a failure. The code is read only after the wait
    // has succeeded, since a process still running would give STILL_ACTIVE.
    DWORD code = 1;
    if (ended) GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ended && code == 0;
}

const char* Xdotool() {
    static const char* const candidates[] = {"/usr/bin/xdotool", "/usr/local/bin/xdotool", nullptr};
    static const char* found = FindProgram(candidates);
    return found;
}

const char* Convert() {
    static const char* const candidates[] = {"/usr/bin/convert", "/usr/local/bin/convert", nullptr};
    static const char* found = FindProgram(candidates);
    return found;
}

const char* Import() {
    static const char* const candidates[] = {"/usr/bin/import", "/usr/local/bin/import", nullptr};
    static const char* found = FindProgram(candidates);
    return found;
}

struct FindData {
    const char* cls;
    const char* title;
    // Widens the search to windows of other processes; hidden windows are passed over either way.
    bool anyProcess;
    HWND found;
};

BOOL CALLBACK FindOwn(HWND w, LPARAM lParam) {
    FindData* d = reinterpret_cast<FindData*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if ((!d->anyProcess && pid != GetCurrentProcessId()) || !IsWindowVisible(w)) return TRUE;
    char cls[128] = {}, title[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, title, sizeof title);
    if (d->cls && lstrcmpiA(cls, d->cls) != 0) return TRUE;
    if (d->title && std::string(title) != d->title) return TRUE;
    d->found = w;
    return FALSE;
}

struct PageFind {
    int marker;
    HWND found;
};

BOOL CALLBACK FindPage(HWND w, LPARAM lParam) {
    PageFind* f = reinterpret_cast<PageFind*>(lParam);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    // #32770 is the class Windows gives to dialog boxes, so the pages share it and only a control
    // with the marker's id tells them apart. Visibility is not tested, so a page that is not in
    // front is found too.
    if (std::strcmp(cls, "#32770") == 0 && GetDlgItem(w, f->marker)) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void MouseMove(int x, int y) {
    RunUnix(Xdotool(), "mousemove " + std::to_string(x) + " " + std::to_string(y));
    Settle(150);
}

void MouseClick(int x, int y) {
    RunUnix(Xdotool(), "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    Settle(200);
}

void MouseDoubleClick(int x, int y) {
    RunUnix(Xdotool(), "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 60 1");
    Settle(200);
}

// The button stays down until MouseUp, so moves made in between drag.
void MouseDown() { RunUnix(Xdotool(), "mousedown 1"); }
void MouseUp() {
    RunUnix(Xdotool(), "mouseup 1");
    Settle(150);
}

void KeyPress(const char* keys) {
    RunUnix(Xdotool(), std::string("key --delay 40 ") + keys);
    Settle(150);
}

void TypeText(const std::string& text, const char* before) {
    // One key at a time: xdotool's own typing is too quick for Wine.  Keys
    // to press first go in the same run (a new run may lose its first key).
    std::string keys = before ? std::string(" ") + before : std::string();
    for (char c : text) {
        if (c == '-')
            keys += " minus";
        else
            keys += std::string(" ") + c;
    }
    // With no text and no keys to press first, xdotool is not started at all.
    if (!keys.empty()) RunUnix(Xdotool(), "key --delay 150" + keys);
    Settle(150);
}

void Screenshot(const char* name) {
    const char* folder = std::getenv("VDX_UI_SHOTS");
    if (!folder || !*folder || !Import()) return;
    Settle(250);
    RunUnix(Import(), std::string("-window root \"") + folder + "/" + name + ".png\"");
}

bool ConvertImage(const std::string& from, const std::string& to) {
    const std::string out = UnixToWine(to);
    // A picture left from an earlier run would have a steady size and pass for the finished one,
    // so it has to go first.
    DeleteFileA(out.c_str());
    // A program of the X side runs on its own: its process handle says
    // nothing about its end.  The picture is done when its file stops
    // growing.
    if (!Convert()) return false;
    // The result is not used: the size of the output file decides below.
    RunUnix(Convert(), "\"" + from + "\" \"" + to + "\"");
    // No file has size -1, so success takes at least two looks. Sizes of 0, 4096, 9000 and 9000
    // give true at the fourth; an empty file never counts as done, and after about 20 seconds the
    // answer is false.
    LONGLONG last = -1;
    for (int waited = 0; waited < 20000; waited += 50) {
        WIN32_FILE_ATTRIBUTE_DATA a{};
        if (GetFileAttributesExA(out.c_str(), GetFileExInfoStandard, &a)) {
            // The size comes in two 32-bit halves. The high one is widened first, because shifting
            // a 32-bit value by 32 is undefined.
            const LONGLONG size = (static_cast<LONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
            if (size > 0 && size == last) return true;
            last = size;
        }
        Sleep(50);
    }
    return false;
}

std::string UnixToWinePath(const std::string& path) { return UnixToWine(path); }

void Settle(int ms) { Sleep(static_cast<DWORD>(ms)); }

POINT CentreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND WaitForWindow(const char* cls, const char* title, int ms, bool anyProcess) {
    for (int waited = 0; waited <= ms; waited += 50) {
        FindData d{cls, title, anyProcess, nullptr};
        EnumWindows(FindOwn, reinterpret_cast<LPARAM>(&d));
        // Each round starts with found set to null, so a handle here belongs to a window that this
        // pass has seen.
        if (d.found) return d.found;
        Sleep(50);
    }
    return nullptr;
}

std::string TextOf(HWND w) {
    // WM_GETTEXT itself: GetWindowText does not ask another process's controls.
    char buf[1024] = {};
    DWORD_PTR got = 0;
    // Waits at most 5 seconds and gives up early on a hung window. buf starts zeroed, so a window
    // that does not answer gives an empty string.
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, &got);
    buf[sizeof buf - 1] = '\0';
    return buf;
}

HWND PageHolding(HWND tabs, int marker) {
    PageFind f{marker, nullptr};
    // EnumChildWindows also visits children of children, so the page need not be a direct child of
    // tabs. Null comes back when no page holds the marker.
    EnumChildWindows(tabs, FindPage, reinterpret_cast<LPARAM>(&f));
    return f.found;
}
