// Waiting on the UI thread without leaving other threads and processes
// waiting for it: the start-up's wait for the desktop, and the waits of the
// shutdown.
#pragma once

#include <windows.h>

// How long the start-up waits for the desktop, and how often it looks.
constexpr DWORD kDesktopWaitMs = 60000;
constexpr DWORD kDesktopPollMs = 250;

// Waits up to `ms` for `handle` (may be null: then simply `ms`) while
// handling the messages that other threads and processes send to this
// thread's windows (the worker's refresh notice, the desktop's paint and
// hit-test codes, a broadcast), so that a thread that waits for this one is
// never left waiting.
void WaitAnsweringSent(HANDLE handle, DWORD ms);

// Waits up to kDesktopWaitMs for the desktop icon view, looking every
// kDesktopPollMs; nullptr when it did not appear.
HWND WaitForDesktopListView();
