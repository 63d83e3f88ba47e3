// Entry points of the care dialog, its help and the notices, called by the
// plant host.  Everything here runs on the host's user-interface thread.
#pragma once

#include <windows.h>

// ---------------------------------------------------------------------------
// Care dialog (template IDD_CARE), modeless, owned by the plant window.

// Creates the care dialog.  The caller has already entered itself as the
// shared block's active host and copied the plant rectangle into its
// activeRect.  Returns the dialog window, or nullptr when it could not be
// created.  At most one is open at a time.
HWND OpenCareDialog(HWND plantWindow);

// The open care dialog, or nullptr.
HWND CareDialogWindow();

// The host's message loop gives every message to this first: it gives the
// open modeless dialogs (care dialog, welcome and Active Desktop notices)
// their keyboard (Tab, Escape, Enter, mnemonics, and Ctrl+Tab between the
// care dialog's pages).  True when the message was handled and must not be
// translated or dispatched.
bool TranslateDialogMessage(MSG* msg);

// Closes the open care dialog with OK (applies its values), as the plant
// window does on the desktop library's request (ZentraCodeCloseCare) and
// the host on shutdown.  Same as sending it WM_COMMAND IDOK.  Does nothing
// when no dialog is open.
void CloseCareDialogWithOk();

// Messages the care dialog understands besides the standard ones:
constexpr UINT kMsgCareRefresh = WM_USER + 1;   // 1025: a growth batch ran, refresh the pages
constexpr UINT kMsgPlantMoved = WM_USER + 2;    // 1026: the plant was moved or resized on the desktop

// The title font of the notices and pages: bold "MS Sans Serif", 15 pixels
// at 96 DPI, scaled to the display's DPI like the dialogs around it.  The
// host creates it once and deletes it at its end.
HFONT CreateTitleFont();

// ---------------------------------------------------------------------------
// Help balloons (the plant window stops them around a drag of the plant).
void StopHelpBalloons();
void RestartHelpBalloonTimer();

// ---------------------------------------------------------------------------
// Notices.

// Start-up: when the plant file is newer than this program, shows the
// version notice (IDD_VERSION) modally, owned by `owner`, and returns true
// (the host then ends).  Otherwise returns false.
bool CheckPlantVersion(HWND owner);

// Start-up: shows the colour-depth warning (IDD_COLOUR_WARNING) modally when
// the display has a colour palette and the ColorWarning setting allows it.
void CheckColourDepth(HWND owner);

// Whether the desktop shows its web view (a window of class
// "Internet Explorer_Server" below the "Progman" window).
bool ActiveDesktopOn();

// Start-up: shows the Active Desktop warning (IDD_ACTIVE_DESKTOP) modally
// when the web view is on and the ActiveDesktopWarning setting allows it.
void CheckActiveDesktop(HWND owner);

// On a double-click while the web view is on: opens the Active Desktop
// warning modeless, with its check box disabled.  Returns the notice window.
HWND ShowActiveDesktopNotice(HWND owner);

// The desktop icons are hidden ("Show desktop icons" is off), so the plant,
// drawn behind them, cannot show: opens a modeless notice that says so.
// Returns the notice window or nullptr.
HWND ShowIconsHiddenNotice(HWND owner);

// Start-up, last: when the plant has never shown its welcome notice, marks it
// shown in the record and opens the welcome notice (IDD_WELCOME) modeless.  Returns
// the notice window or nullptr.
HWND ShowWelcomeNotice(HWND owner);

// ---------------------------------------------------------------------------
// Link control: turns a static text into a link that opens `address`.
// Returns 0, or -1 when the link data cannot be allocated.
int MakeLink(HWND control, const char* address);

// ---------------------------------------------------------------------------
// The plant could not be saved for a while: tells the user `text` (which
// file, why, what to do) in a warning owned by `owner`.
void ShowSaveFailureNotice(HWND owner, const char* text);
