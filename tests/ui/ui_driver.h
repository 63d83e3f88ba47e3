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

#include "ui_input.h"

// ---------------------------------------------------------------------------
// The user-interface thread.

// Starts it once (the host state must be set up before).
void StartUiThread();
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

