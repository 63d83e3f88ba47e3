// Helpers shared by the care dialog's files (frame, pages, help, notices).
// All of it belongs to the host's user-interface thread.
//
// Window tree of the open care dialog (every page is a child dialog of the
// tab control, so a page finds the dialog as its root window):
//
//   care dialog (template IDD_CARE; DWLP_USER: its CareDialogState)
//   +- OK, Cancel, Remove
//   +- tab control IDC_TABS (WS_EX_CONTROLPARENT, so Tab walks into the pages)
//      +- Care page IDD_PAGE_CARE, Info page IDD_PAGE_INFO,
//         Options page IDD_PAGE_OPTIONS, About page IDD_PAGE_ABOUT
#pragma once

#include <windows.h>

#include <string>

#include "core/plant/plant_record.h"
#include "core/care/care_draft.h"
#include "host/ui/ui_host.h"

struct SharedBlock;
struct HelpBalloons;

// Page procedures.
INT_PTR CALLBACK CarePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InfoPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK OptionsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

// The working copy of the care dialog that `w` (the dialog, a page or one
// of their controls) belongs to.  Only valid while that dialog is open.
CareDraft& DraftOf(HWND w);
// The draft of the open care dialog, or nullptr (for the dialog's tests).
CareDraft* OpenCareDraft();

// Help balloons of a dialog (the care dialog owns them) and the help window.
HelpBalloons* StartHelpBalloons(HWND owner);
void TeardownHelpBalloons(HelpBalloons* balloons);
void OpenHelpWindow(HWND owner, POINT p);
// The open care dialog's balloon text (for the dialog's tests).
const char* HelpBalloonText();

// The colour-depth warning, modal (it ends at once when ColorWarning is 0).
void ShowColourDepthNotice(HWND owner);

// Link control (link_control.cpp; MakeLink is in ui.h).
// The address a link opens: a full address (scheme://...) as it is; a
// relative one names a file beside the running program (the installed user
// guide).  Empty when the program's folder cannot be found.
std::string LinkAddress(const char* address);
// WM_CTLCOLORSTATIC of a dialog that holds a link (the version notice, the
// About page): the link chooses its own colours.
INT_PTR ForwardCtlColour(WPARAM wParam, LPARAM lParam);

// Moves a page to the top-left corner of the tab control's display area.
void MovePageIntoPlace(HWND page);

// A length in pixels at 96 DPI, at the display's DPI: the fixed pixel
// sizes (balloon and link fonts, the balloon's offset) grow with the dialog
// units around them.
int ScaleForDpi(int pixels);

// Puts the plant icon into an icon static.
void SetPlantIcon(HWND dialog, int id);

// Keeps the previous window procedure of a subclassed control.
void SubclassControl(HWND control, WNDPROC proc);
LRESULT CallPreviousProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam);

// Fills the inside of a framed static (its client area less one pixel on
// every side) with a colour, after the control has painted its frame.
void FillInsideFrame(HWND control, COLORREF colour);

// A field or text of the plant record, read under the plant lock.
template <class F>
typename F::type PlantValue(F f) {
    return WithPlant([&](const Plant& p) { return Get(p, f); });
}
template <std::size_t O, std::size_t S>
std::string PlantText(TextField<O, S> f) {
    return WithPlant([&](const Plant& p) { return GetText(p, f); });
}
