// Real input into the X display (xdotool, run from the Windows side),
// screenshots (ImageMagick's import) and window lookups for the GUI tests
// under Wine.
#pragma once

#include <windows.h>

#include <string>

void MouseMove(int x, int y);
void MouseClick(int x, int y);
void MouseDoubleClick(int x, int y);
void MouseDown();
void MouseUp();
void KeyPress(const char* keys);     // xdotool key names, e.g. "End" "BackSpace"
void TypeText(const std::string& text, const char* before = nullptr);
// Writes <shots folder>/<name>.png of the whole screen.
void Screenshot(const char* name);
// Converts an image file of the X side (Unix paths) with ImageMagick's
// convert, e.g. a BMP into a PNG; false when it could not run or failed.
bool ConvertImage(const std::string& from, const std::string& to);
// "Z:\..." of a Unix path.
std::string UnixToWinePath(const std::string& path);
// Lets the user-interface thread work for `ms`.
void Settle(int ms);

// Centre of a window in screen coordinates.
POINT CentreOf(HWND w);
// Waits up to `ms` for a visible top-level window of this process (or of
// any process) with the given class (nullptr: any) and title (nullptr: any).
HWND WaitForWindow(const char* cls, const char* title, int ms, bool anyProcess = false);
std::string TextOf(HWND w);
// The page (a child dialog of the tab control `tabs`, in any process) that
// holds the control `marker`; nullptr when there is none.
HWND PageHolding(HWND tabs, int marker);
