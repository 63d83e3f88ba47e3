// Waiting while answering sent messages (see desktop_wait.h).
#include "host/shell/desktop_wait.h"

#include "zentra/zentra.h"

void WaitAnsweringSent(HANDLE handle, DWORD ms) {
    DWORD n = handle ? 1 : 0;
    MsgWaitForMultipleObjects(n, handle ? &handle : nullptr, FALSE, ms, QS_SENDMESSAGE);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

HWND WaitForDesktopListView() {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND lv = ZentraFindListView()) return lv;
        if (GetTickCount() - start >= kDesktopWaitMs) return nullptr;
        WaitAnsweringSent(nullptr, kDesktopPollMs);
    }
}
