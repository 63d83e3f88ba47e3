// The host's checks of the desktop (see desktop_checks.h).
#include "host/shell/desktop_checks.h"

#include <cstdio>

#include "zentra/zentra.h"
#include "host/ui/ui.h"
#include "host/shell/desktop_origin.h"
#include "host/shell/desktop_wait.h"
#include "host/shell/host.h"

namespace {
void ShowDesktopError(const char* text) {
    MessageBoxA(nullptr, text, "Verdalux: Error", MB_ICONERROR | MB_OK | MB_SETFOREGROUND);
}

// The bitness of a process: 64 when Windows is 64-bit and the process does
// not run under its 32-bit layer (WOW64).  0 when it cannot be told.
int ProcessBits(HANDLE process) {
    BOOL wow = FALSE;
    if (!IsWow64Process(process, &wow)) return 0;
#ifdef _WIN64
    return wow ? 32 : 64;
#else
    BOOL selfWow = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &selfWow)) return 0;
    if (!selfWow) return 32;  // 32-bit Windows: every process is 32-bit
    return wow ? 32 : 64;
#endif
}

constexpr int kOwnBits = sizeof(void*) * 8;

// A library of one bitness cannot be loaded into a process of the other:
// the plant could never be drawn.  False (after telling the user) when the
// desktop's process is known to differ from this build.
bool CheckDesktopBitness(HWND listView) {
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(listView, &pid) || pid == 0) return true;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return true;  // cannot be told: let the registration try
    const int desktopBits = ProcessBits(process);
    CloseHandle(process);
    if (desktopBits == 0 || desktopBits == kOwnBits) return true;
    char text[512];
    std::snprintf(text, sizeof text,
                  "This is the %d-bit Verdalux, but the Windows desktop runs as a %d-bit program. "
                  "A %d-bit Verdalux cannot draw its plant on that desktop.\n\n"
                  "Please install and start the %d-bit Verdalux instead.",
                  kOwnBits, desktopBits, kOwnBits, desktopBits);
    ShowDesktopError(text);
    return false;
}
}  // namespace

bool PrepareDesktop() {
    HWND lv = WaitForDesktopListView();
    if (!lv) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Verdalux cannot find the Windows desktop, so the plant %s cannot be shown.\n\n"
                      "The desktop did not appear within a minute. Start the plant again once the "
                      "desktop and its icons are shown.",
                      FileNameTail(gHost.plantPath).c_str());
        ShowDesktopError(text);
        return false;
    }
    if (!CheckDesktopBitness(lv)) return false;
    POINT p = {0, 0};
    if (ClientToScreen(lv, &p)) {
        PlantGuard g;
        gHost.desktopOrigin = PrimaryOriginInView(p.x, p.y);
    }
    return true;
}

void WatchDesktop(HWND plantWindow) {
    SharedBlock* sb = Zentra_SharedMem;
    HWND lv = sb ? static_cast<HWND>(sb->listView) : nullptr;
    if (!lv || !IsWindow(lv)) return;
    const bool hidden = !IsWindowVisible(lv);
    if (hidden && !gHost.iconsHiddenNoticeShown) {
        gHost.iconsHiddenNoticeShown = true;
        ShowIconsHiddenNotice(plantWindow);
    }
    if (!hidden && gHost.iconsWereHidden) {
        RECT r = GetPlantRect();
        Zentra_Update(&r);
    }
    gHost.iconsWereHidden = hidden;
    FollowDesktopOrigin();
}
