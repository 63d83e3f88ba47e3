// State and routines shared by the library's own files.
#pragma once

#include "platform/win/pixel_rect_win.h"
#include "zentra/zentra.h"
#include "core/desktop/zentra_geometry.h"

// Per-process state of the library (never shared).
struct LibraryState {
    HANDLE mapping;
    SharedBlock* block;
    HMODULE module;
    HANDLE registerMutex;   // serialises registration; abandoned when its owner dies
    bool ownsMutex;         // this process holds registerMutex now
    HANDLE holderMapping;   // ZENTRA_LOCK_HOLDER_NAME
    ZentraLockHolder* holder;  // its view; null when it could not be made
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
    RECT drawnOutline;      // where the last paint drew the active outline; empty when it drew none
    HMODULE callbackPin;    // one reference while an answer callback may still come
    LONG pendingCallbacks;  // answer callbacks still to come
    // Hosts that did not answer in time, and since when: the desktop asks
    // them nothing that needs an answer until they have caught up.
    HWND stalled[ZentraClientSlots];
    DWORD stalledSince[ZentraClientSlots];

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

// Renews this process's lock record (a registration that makes progress).
void LockHeartbeat();

// Sends a code that needs no answer without waiting for one; messages to
// one thread keep their order.
void TellHost(HWND host, WPARAM code, LPARAM lParam = 0);
// Sends a code and waits for the answer at most ZentraReplyTimeoutMs; false
// when the host did not answer in time (or is gone).
bool AskHost(HWND host, WPARAM code, LPARAM lParam, LRESULT* answer);

// Invalidates the one-pixel edges of `r`.
void InvalidateOutline(const RECT& r);

// How long Zentra_Register waits for a registered host's answer to the
// same-plant question (ZentraCodeSamePlant) before it takes the host for hung.  It
// holds the registration lock meanwhile, so every start waits this long for
// each host that does not answer.  A host's own per-plant object, not this
// answer, keeps a plant file to one host.
constexpr UINT ZentraSamePlantTimeoutMs = 1000;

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
