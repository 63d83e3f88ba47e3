/*
 * Turns pointer and key requests into xdotool command lines, each gesture as a single run, so that
 * the pauses inside it are xdotool's own and not the start-up time of further processes. All of
 * them go through Xdo; only the screenshot uses another program. RunUnixProgram dispatches
 * messages while it waits, so window procedures of the calling thread may run during these calls.
 */
#include "tests/support/win/input.h"

#include <windows.h>

#include "tests/support/win/child_process.h"

namespace wintest {

namespace {

// Looked up at the first use and kept, including an empty result when xdotool is not found.
const std::string& Xdotool() {
    static const std::string found = [] {
        for (const char* c : {"/usr/bin/xdotool", "/usr/local/bin/xdotool"})
            if (GetFileAttributesA(WinePathOf(c).c_str()) != INVALID_FILE_ATTRIBUTES) return std::string(c);
        return std::string();
    }();
    return found;
}

bool Xdo(const std::string& args) { return !Xdotool().empty() && RunUnixProgram(Xdotool(), args); }

std::string At(int x, int y) { return "mousemove " + std::to_string(x) + " " + std::to_string(y); }

}  // namespace

bool MoveTo(int x, int y) { return Xdo(At(x, y)); }
bool Click(int x, int y) { return Xdo(At(x, y) + " click 1"); }
bool DoubleClick(int x, int y) { return Xdo(At(x, y) + " sleep 0.05 click --repeat 2 --delay 60 1"); }
bool PressButton() { return Xdo("mousedown 1"); }
bool ReleaseButton() { return Xdo("mouseup 1"); }

bool Drag(int x0, int y0, int x1, int y1) { return Drag({POINT{x0, y0}, POINT{x1, y1}}); }

// Points (10,10) and (50,10) give "mousemove 10 10 sleep 0.1 mousedown 1 sleep 0.1 mousemove 50 10
// sleep 0.1 mouseup 1".
bool Drag(const std::vector<POINT>& path) {
    if (path.empty()) return false;
    std::string args = At(path[0].x, path[0].y) + " sleep 0.1 mousedown 1";
    for (size_t i = 1; i < path.size(); ++i) args += " sleep 0.1 " + At(path[i].x, path[i].y);
    return Xdo(args + " sleep 0.1 mouseup 1");
}

bool ClickCaption(HWND w) {
    RECT r{};
    if (!GetWindowRect(w, &r)) return false;
    // With the top edge at 100 and a caption height of 18 the click lands at y = 100 + 9 + 2 =
    // 111.
    return Click((r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2);
}

bool Keys(const std::string& names) { return Xdo("key --delay 40 " + names); }

// "a-1" with `before` "End" becomes " End a minus 1". Characters without a case below go in
// unchanged, so each must be a key name by itself, as letters and digits are.
bool Type(const std::string& text, const std::string& before) {
    std::string keys = before.empty() ? std::string() : " " + before;
    for (char c : text) {
        if (c == '-')
            keys += " minus";
        else if (c == ' ')
            keys += " space";
        else if (c == '.')
            keys += " period";
        else
            keys += std::string(" ") + c;
    }
    // With nothing to press it succeeds without running xdotool.
    return keys.empty() || Xdo("key --delay 150" + keys);
}

bool Screenshot(const std::string& pngPath) {
    for (const char* c : {"/usr/bin/import", "/usr/local/bin/import"})
        if (GetFileAttributesA(WinePathOf(c).c_str()) != INVALID_FILE_ATTRIBUTES)
            return RunUnixProgram(c, "-window root \"" + pngPath + "\"");
    return false;
}

}  // namespace wintest
