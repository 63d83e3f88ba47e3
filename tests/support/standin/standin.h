// A stand-in for the desktop shell, for tests: a top-level window covering
// the screen with a "SysListView32" holding a few icons at known places, in
// one of the window trees Windows builds (see StandinLayout), and optionally
// a descendant of class "Internet Explorer_Server" (the desktop's web view).
#pragma once

#include <windows.h>

// Registered message that the "Progman" window answers, for tests in other
// processes; wParam selects the question or command, the answer is 1 or 0.
#define STANDIN_QUERY_MESSAGE "StandinDesktopQuery"
constexpr WPARAM StandinQueryOwnProc = 1;        // the list view has its own window procedure
constexpr WPARAM StandinQueryLibraryLoaded = 2;  // Zentra.dll is loaded in the desktop process
constexpr WPARAM StandinShowIcons = 3;           // show the list view ("Show desktop icons" on); 1
constexpr WPARAM StandinHideIcons = 4;           // hide it; 1
constexpr WPARAM StandinQueryIconsVisible = 5;   // the list view is visible
constexpr WPARAM StandinMoveToScreen = 6;        // the view's frame to the primary screen's place and size
                                                 // (a monitor left of or above it was removed); 1
constexpr WPARAM StandinQueryTimerTicks = 7;     // how often the desktop thread's own queued timer
                                                 // (every StandinTimerMs) has fired; it stops while
                                                 // the thread is blocked, though sent messages, this
                                                 // query among them, are still answered
constexpr UINT StandinTimerMs = 50;

// The window trees of the desktop icon view.
enum class StandinLayout {
    Progman,         // "Progman" > "SysListView32"
    DefView,         // "Progman" > "SHELLDLL_DefView" > "SysListView32"
    WorkerW,         // "WorkerW" > "SHELLDLL_DefView" > "SysListView32"; "Progman" empty,
                     // and an empty "WorkerW" before the one with the view
};

struct StandinOptions {
    int width = 0;          // 0: the screen width
    int height = 0;         // 0: the screen height
    int icons = 3;          // icons at StandinIconPosition(i)
    bool webView = false;   // add an "Internet Explorer_Server" descendant
    bool hiddenIcons = false;  // the list view starts hidden ("Show desktop icons" off)
    int originX = 0;        // the top-level window's place on the screen: negative values
    int originY = 0;        // stand for monitors left of or above the primary one
    bool lateView = false;  // create the frame only; CreateStandinListView adds the view
    StandinLayout layout = StandinLayout::Progman;
    COLORREF background = RGB(0, 128, 128);
};

struct StandinDesktop {
    HWND progman;
    HWND listView;          // 0 until the view exists
    HWND webView;           // 0 without the web view
    HWND frame;             // the top-level window that holds the view ("Progman" or "WorkerW")
    HWND viewParent;        // the view's parent (the frame or its "SHELLDLL_DefView")
};

// Top-left corner of icon i in list view coordinates: a row at the top.
POINT StandinIconPosition(int i);

// Creates the windows on the calling thread (which must then run a message
// loop).  False when a window could not be created.
bool CreateStandinDesktop(const StandinOptions& options, StandinDesktop* out);

// Adds the list view to a desktop made with lateView (the desktop process
// has come up, its icon view comes later).
bool CreateStandinListView(const StandinOptions& options, StandinDesktop* desktop);
