// Input, screenshots and window lookups of the dialog tests (see
// ui_input.h), on the shared Windows test kit.
#include "tests/support/ui/ui_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/win/child_process.h"
#include "tests/support/win/input.h"
#include "tests/support/win/window_find.h"

namespace {

// Probes through the Wine path because GetFileAttributesA needs one, but returns the Unix path,
// since /bin/sh is what runs it. Null when neither place has the program.
const char* Convert() {
    for (const char* c : {"/usr/bin/convert", "/usr/local/bin/convert"})
        if (GetFileAttributesA(wintest::WinePathOf(c).c_str()) != INVALID_FILE_ATTRIBUTES) return c;
    return nullptr;
}

// A lost pointer or key run shows up as a failing check further on; say
// here which one it was.
void Report(bool ran, const char* what) {
    if (!ran) std::fprintf(stderr, "ui test: %s did not run\n", what);
}

struct PageFind {
    int marker;
    HWND found;
};

// EnumChildWindows also visits nested children, so a page need not be a direct child of the tab
// control. GetDlgItem looks only at direct children, so the marker must sit directly on the page.
// "#32770" is the system's dialog class; returning FALSE ends the search at the first match.
BOOL CALLBACK FindPage(HWND w, LPARAM lParam) {
    PageFind* f = reinterpret_cast<PageFind*>(lParam);
    if (wintest::ClassOf(w) == "#32770" && GetDlgItem(w, f->marker)) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void MouseMove(int x, int y) {
    Report(wintest::MoveTo(x, y), "pointer move");
    Settle(150);
}

void MouseClick(int x, int y) {
    Report(wintest::Click(x, y), "click");
    Settle(200);
}

void MouseDoubleClick(int x, int y) {
    Report(wintest::DoubleClick(x, y), "double click");
    Settle(200);
}

// The one input call here without a pause: a caller that needs the press handled before its next
// step must call Settle itself.
void MouseDown() { Report(wintest::PressButton(), "button down"); }

void MouseUp() {
    Report(wintest::ReleaseButton(), "button up");
    Settle(150);
}

void KeyPress(const char* keys) {
    Report(wintest::Keys(keys), keys);
    Settle(150);
}

void TypeText(const std::string& text, const char* before) {
    Report(wintest::Type(text, before ? before : ""), "typing");
    Settle(150);
}

// Does nothing, not even the pause, unless VDX_UI_SHOTS names a folder. That folder is a Unix
// path, as it goes to the X side unchanged.
void Screenshot(const char* name) {
    const char* folder = std::getenv("VDX_UI_SHOTS");
    if (!folder || !*folder) return;
    Settle(250);
    wintest::Screenshot(std::string(folder) + "/" + name + ".png");
}

bool ConvertImage(const std::string& from, const std::string& to) {
    const std::string out = wintest::WinePathOf(to);
    // An output left by an earlier run would make the existence check at the end succeed even if
    // this run wrote nothing.
    DeleteFileA(out.c_str());
    if (!Convert() || !wintest::RunUnixProgram(Convert(), "\"" + from + "\" \"" + to + "\"")) return false;
    return GetFileAttributesA(out.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string UnixToWinePath(const std::string& path) { return wintest::WinePathOf(path); }

// Blocks the calling thread without dispatching messages, so only windows of other threads get on
// with their work meanwhile.
void Settle(int ms) { Sleep(static_cast<DWORD>(ms)); }

POINT CentreOf(HWND w) { return wintest::CentreOf(w); }

HWND WaitForWindow(const char* cls, const char* title, int ms, bool anyProcess) {
    wintest::WindowQuery q;
    q.cls = cls;
    q.title = title;
    q.process = anyProcess ? 0 : GetCurrentProcessId();
    return wintest::WaitForTopWindow(q, static_cast<DWORD>(ms));
}

std::string TextOf(HWND w) { return wintest::TextOf(w); }

HWND PageHolding(HWND tabs, int marker) {
    PageFind f{marker, nullptr};
    EnumChildWindows(tabs, FindPage, reinterpret_cast<LPARAM>(&f));
    return f.found;
}
