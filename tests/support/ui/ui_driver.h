// Harness of the care dialog's GUI tests under Wine.  The dialog and its
// stand-in plant window live on a user-interface thread of their own that
// runs the host's plain message loop; the test cases drive them from the
// main thread as a person would: real pointer and key input into the X
// display (xdotool), screenshots (ImageMagick's import), and control states
// read back through the windows.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/ui/ui_input.h"

// ---------------------------------------------------------------------------
// The user-interface thread.

// Starts it once (the host state must be set up before).
void StartUiThread();

// The host as a dialog test runs it.
struct HostSetup {
    const char* plantPath;           // gHost.plantPath
    // Also the screen's size and the stand-in desktop's icon view in the
    // shared block, as the host finds them on the desktop.
    bool onDesktop = false;
    std::function<void()> prepare;   // the test's own plant and settings, before the thread starts
    std::function<void()> started;   // after it started
};
// Sets the host's globals as its start-up does (instance, plant icon, title
// font, plant and program paths), then `prepare`, the user-interface thread
// and `started`: once per program, later calls do nothing.
void SetUpHost(const HostSetup& setup);
// Runs fn on the user-interface thread and waits for it.  Sent messages are
// handled inside modal loops too, so this works while a modal dialog runs.
void OnUi(const std::function<void()>& fn);
// Starts fn on the user-interface thread without waiting (for calls that
// run a modal dialog).  `done` is set when it has returned.
void OnUiAsync(std::function<void()> fn, volatile LONG* done);

// The stand-in plant window on that thread, and what it received.
HWND StubPlantWindow();
struct LoggedMessage {
    UINT msg;      // kLogZentra for the desktop library's message
    WPARAM wParam;
};
constexpr UINT kLogZentra = 0xC0DE;
std::vector<LoggedMessage> TakeLog();

