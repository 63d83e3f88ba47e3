// The host and the desktop it paints on: waiting for the desktop icon view
// at start, checking that this build can get into the desktop's process,
// where the primary monitor lies in the view, and whether the icons (and so
// the plant) are shown.
#pragma once

#include <windows.h>

#include "host_logic.h"

// The primary monitor's top-left in the view's client coordinates (see
// host_logic.h).  Process-wide; written by the main thread under the plant
// lock, read by the worker's render under the same lock.
extern HostOrigin DesktopOrigin;

// How long the start-up waits for the desktop, and how often it looks.
constexpr DWORD kDesktopWaitMs = 60000;
constexpr DWORD kDesktopPollMs = 250;

// Start-up, before the registration: waits up to kDesktopWaitMs for the
// desktop icon view, checks the bitness of the desktop's process against
// this build and reads DesktopOrigin.  On a failure it has told the user
// (a "Verdalux: Error" message box) and returns false; the host then ends
// with exit code 1.
bool PrepareDesktop();

// DesktopOrigin as the view now lies (ClientToScreen of its client origin);
// the old value when the view cannot be asked.
HostOrigin ReadDesktopOrigin();

// Every timer tick, and once after the start-up notices: tells the user
// once per run when the desktop icons are hidden (nothing of the plant can
// show then), repaints the plant when they are shown again, and moves
// PlantRect with the view when the view's origin changed (monitors were
// added, removed or rearranged).
void WatchDesktop(HWND plantWindow);
