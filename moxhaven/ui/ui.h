// Entry points of the care dialog, its help and the notices, called by the
// plant host.  Everything here runs on the host's user-interface thread.
#pragma once

#include <windows.h>

// ---------------------------------------------------------------------------
// Care dialog (template 103), modeless, owned by the plant window.

// Creates the care dialog.  The caller has already entered itself as the
// shared block's active host and copied the plant rectangle into its
// activeRect.  Returns the dialog window, or nullptr when it could not be
// created.  At most one is open at a time.
HWND OpenCareDialog(HWND plantWindow);

// The open care dialog, or nullptr.
HWND CareDialogWindow();

// For a message loop that wants keyboard navigation in the modeless care
// dialog and notices: true when the message was handled and must not be
// dispatched.
bool CareDialogMessage(MSG* msg);

// Closes the open care dialog with OK (applies its values), as the plant
// window does on shutdown or on the desktop library's request.  Same as
// sending it WM_COMMAND IDOK.  Does nothing when no dialog is open.
void CloseCareDialogWithOk();

// Messages the care dialog understands besides the standard ones:
constexpr UINT kMsgCareRefresh = WM_USER + 1;   // 1025: a growth batch ran, refresh the pages
constexpr UINT kMsgPlantMoved = WM_USER + 2;    // 1026: the plant was moved or resized on the desktop

// ---------------------------------------------------------------------------
// Help balloons (the plant window stops them around a drag of the plant).
void StopHelpBalloons();
void RestartHelpBalloonTimer();

// ---------------------------------------------------------------------------
// Notices.

// Start-up: when the plant file is newer than this program, shows the
// version notice (112) modally, owned by `owner`, and returns true (the host
// then ends).  Otherwise returns false.
bool CheckPlantVersion(HWND owner);

// Start-up: shows the colour-depth warning (102) modally when the display
// has a colour palette and the ColorWarning setting allows it.
void CheckColourDepth(HWND owner);

// Whether the desktop shows its web view (a window of class
// "Internet Explorer_Server" below the "Progman" window).
bool ActiveDesktopOn();

// Start-up: shows the Active Desktop warning (101) modally when the web view
// is on and the ActiveDesktopWarning setting allows it.
void CheckActiveDesktop(HWND owner);

// On a double-click while the web view is on: opens the Active Desktop
// warning modeless, with its check box disabled.  Returns the notice window.
HWND ShowActiveDesktopNotice(HWND owner);

// Start-up, last: when the plant has never shown its welcome notice, marks it
// shown in the record and opens the welcome notice (104) modeless.  Returns
// the notice window or nullptr.
HWND ShowWelcomeNotice(HWND owner);

// When the desktop icons are hidden ("Show desktop icons" off): tells the
// user that the plant is drawn behind them and cannot show, and how to show
// them.  The host calls it once per run.
void ShowIconsHiddenNotice(HWND owner);

// ---------------------------------------------------------------------------
// Link control: turns a static text into a link that opens `address`.
// Returns 0, or -1 when the link data cannot be allocated.
int MakeLink(HWND control, const char* address);

// ---------------------------------------------------------------------------
// The plant could not be saved for a while: tells the user `text` (which
// file, why, what to do) in a warning owned by `owner`.
void ShowSaveFailureNotice(HWND owner, const char* text);
