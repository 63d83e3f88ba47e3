// A stand-in for the desktop shell, for tests: a top-level window of class
// "Progman" covering the screen with a child "SysListView32" holding a few
// icons at known places, and optionally a descendant of class
// "Internet Explorer_Server" (the desktop's web view).
#pragma once

#include <windows.h>

// Registered message that the "Progman" window answers, for tests in other
// processes; wParam selects the question, the answer is 1 or 0.
#define STANDIN_QUERY_MESSAGE "StandinDesktopQuery"
constexpr WPARAM StandinQueryOwnProc = 1;        // the list view has its own window procedure
constexpr WPARAM StandinQueryLibraryLoaded = 2;  // Zentra.dll is loaded in the desktop process

struct StandinOptions {
    int width = 0;          // 0: the screen width
    int height = 0;         // 0: the screen height
    int icons = 3;          // icons at StandinIconPosition(i)
    bool webView = false;   // add an "Internet Explorer_Server" descendant
    COLORREF background = RGB(0, 128, 128);
};

struct StandinDesktop {
    HWND progman;
    HWND listView;
    HWND webView;           // 0 without the web view
};

// Top-left corner of icon i in list view coordinates: a row at the top.
POINT StandinIconPosition(int i);

// Creates the windows on the calling thread (which must then run a message
// loop).  False when a window could not be created.
bool CreateStandinDesktop(const StandinOptions& options, StandinDesktop* out);

// Handles the calling thread's messages for `ms` milliseconds (tests that
// run windows of their own between their checks).
void Pump(DWORD ms);
