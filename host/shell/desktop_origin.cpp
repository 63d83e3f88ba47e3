// The desktop origin and the plant following it (see desktop_origin.h).
#include "host/shell/desktop_origin.h"

#include <windows.h>

#include "zentra/zentra.h"
#include "host/ui/ui.h"
#include "platform/win/pixel_rect_win.h"
#include "host/shell/host.h"
#include "host/shell/worker.h"

HostOrigin ReadDesktopOrigin() {
    SharedBlock* sb = Zentra_SharedMem;
    HWND lv = sb ? static_cast<HWND>(sb->listView) : nullptr;
    POINT p = {0, 0};
    if (!lv || !ClientToScreen(lv, &p)) return gHost.desktopOrigin;  // written by this thread alone
    return PrimaryOriginInView(p.x, p.y);
}

void FollowDesktopOrigin() {
    const HostOrigin now = ReadDesktopOrigin();
    // Only this thread writes the origin, so it reads it without the plant
    // lock; the lock is for the worker's reads, and taken only for a change.
    const HostOrigin before = gHost.desktopOrigin;
    if (now.x == before.x && now.y == before.y) return;
    {
        PlantGuard g;
        gHost.desktopOrigin = now;
    }
    RECT old, moved;
    {
        DisplayGuard g;
        old = gHost.plantRect;
        moved = ToRECT(ScreenToView(ViewToScreen(ToPixelRect(old), before), now));
        gHost.plantRect = moved;
    }
    if (CareDialogWindow()) {
        if (SharedBlock* sb = Zentra_SharedMem) sb->activeRect = moved;
    }
    Zentra_Update(&old);
    Zentra_Update(&moved);
    // A render under way places the plant by the old origin.
    if (!gHost.workerWaiting) SignalWorker(0, kWorkerRestart);
}
