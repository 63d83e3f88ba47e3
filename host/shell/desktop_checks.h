// The host and the desktop it paints on: at start, the wait for the desktop
// icon view (desktop_wait.h), the check that this build can get into the
// desktop's process and where the primary monitor lies in the view; while
// it runs, whether the icons (and so the plant) are shown, and the view's
// origin (desktop_origin.h).
#pragma once

#include <windows.h>

// Start-up, before the registration: waits up to kDesktopWaitMs for the
// desktop icon view, checks the bitness of the desktop's process against
// this build and reads gHost.desktopOrigin.  On a failure it has told the
// user (a "Verdalux: Error" message box) and returns false; the host then
// ends with exit code 1.
bool PrepareDesktop();

// Every timer tick, and once after the start-up notices: tells the user
// once per run when the desktop icons are hidden (nothing of the plant can
// show then), repaints the plant when they are shown again, and moves
// gHost.plantRect with the view when the view's origin changed (monitors
// were added, removed or rearranged: FollowDesktopOrigin).
void WatchDesktop(HWND plantWindow);
