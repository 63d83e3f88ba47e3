// The one pointer-and-keys driver of the Windows tests: real input through
// the X server (xdotool), as a person gives it, so that Wine delivers it to
// whichever window is under the pointer or has the focus.  Screen
// coordinates.  Every call waits for xdotool to finish; it does not wait for
// the windows to react (use WaitUntil on what should follow).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

// False when xdotool is missing or failed.
bool MoveTo(int x, int y);
bool Click(int x, int y);
bool DoubleClick(int x, int y);
bool PressButton();    // left button down where the pointer is
bool ReleaseButton();  // and up
// Presses the left button at (x0, y0), moves to (x1, y1) and releases it.
bool Drag(int x0, int y0, int x1, int y1);
// Presses the left button at the first point, moves through the others in
// turn and releases it at the last (a press and release without a move
// when there is one point).
bool Drag(const std::vector<POINT>& path);
// Clicks the middle of a top-level window's caption bar: how a user makes a
// window the one that gets the keys (Wine moves the X keyboard focus with
// it; a window made active by a program alone may not have it).
bool ClickCaption(HWND w);
// xdotool key names, one run: "Return", "alt+F4", "End BackSpace".
bool Keys(const std::string& names);
// Types `text` one key at a time (xdotool's own typing is too quick for
// Wine); `before` names keys to press first in the same run, since a new
// run may lose its first key.
bool Type(const std::string& text, const std::string& before = "");
// Writes a screenshot of the whole X screen to the Unix path `pngPath`.
bool Screenshot(const std::string& pngPath);

}  // namespace wintest
