// State and routines shared by the library's own files.
#pragma once

#include "../moxhaven/win/pixel_rect_win.h"
#include "zentra.h"
#include "zentra_geometry.h"

// Per-process state of the library (never shared).
struct LibraryState {
    HANDLE mapping;
    SharedBlock* block;
    HMODULE module;
    HANDLE registerMutex;   // serialises registration; abandoned when its owner dies
    UINT messageId;         // "Zentra_Message", registered by this process itself
    DWORD listViewThread;
    bool holdingLock;       // this process is inside a registration or unregistration

    // Desktop side only.
    HWND subclassed;        // the list view whose procedure is ours, 0 when none
    WNDPROC originalProc;
    HRGN paintRegion;
    HRGN eraseRegion;
    HMODULE pinHandle;      // one reference held while the list view is subclassed
    bool painting;          // inside our own erase, asking the hosts

    // Drag state (desktop side).
    int dragCode;
    POINT dragStart;
    ZentraRect dragRect;
    ZentraRect dragStartRect;
    double dragAspect;
    ZentraLimits limits;
};

extern LibraryState Library;

// Waits `ms` milliseconds while handling the messages that other threads
// send to this one (a thread waiting here must still answer codes).
void WaitHandlingSent(DWORD ms);

// How long Zentra_Register waits for a registered host's answer to the
// same-plant question (code 14) before it takes the host for hung.
constexpr UINT ZentraSamePlantTimeoutMs = 5000;

HWND FindListView();
// Lets the process of `host` take the foreground (its care dialog is about
// to open on a click that made this process the foreground owner).
void AllowHostForeground(HWND host);
bool InjectAndWait(WPARAM code);
void BringToTop(int index);
void ClearActiveOutline();

// Desktop side (zentra_desktop.cpp).
bool IsDesktopThread();
void EnsureSubclass();
void RemoveSubclass(bool repaint);
LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
