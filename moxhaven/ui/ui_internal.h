// Shared state and helpers of the care dialog's files (frame, pages, help,
// notices).  All of it belongs to the host's user-interface thread.
#pragma once

#include <windows.h>

#include "care_logic.h"

struct SharedBlock;

// The working copy of the open dialog (refilled each time it opens).
extern CareDraft Draft;
// The tab control's display area in its client coordinates; every page
// moves its top-left corner there.
extern RECT PageRect;

// Page procedures.
INT_PTR CALLBACK CarePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK InfoPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK OptionsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

// Help balloons and the help window.
bool StartHelpBalloons(HINSTANCE instance, HWND owner);
void TeardownHelpBalloons();
void OpenHelpWindow(HWND owner, POINT p);
HWND HelpWindowHandle();  // the open help window, or nullptr
const char* HelpBalloonText();  // the title line the balloon shows
void HelpBalloonState(int* state, int* ticks, bool* buttonDown);

// The colour chooser's custom colours (16, kept while the host runs).
const COLORREF* ColourChooserCustomColours();

// The colour-depth warning, modal (it ends at once when ColorWarning is 0).
void ShowColourDepthNotice(HWND owner);

// Moves a page to PageRect's top-left corner.
void MovePageIntoPlace(HWND page);

// Puts the plant icon into an icon static.
void SetPlantIcon(HWND dialog, int id);

// The shared block of the desktop library, or nullptr.
SharedBlock* UiSharedBlock();

// Keeps the previous window procedure of a subclassed control.
void SubclassControl(HWND control, WNDPROC proc);
LRESULT CallPreviousProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam);

// Fills the inside of a framed static (its client area less one pixel on
// every side) with a colour, after the control has painted its frame.
void FillInsideFrame(HWND control, COLORREF colour);
