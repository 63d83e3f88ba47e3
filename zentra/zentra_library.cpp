// Library load and unload, the shared block, registration and the way into
// the desktop process.
#include "zentra_internal.h"

#include <cstring>

LibraryState Library;

extern "C" {
SharedBlock* Zentra_SharedMem = nullptr;
}

namespace {

void SetPaintBitClear() { __atomic_fetch_and(&Library.block->lock, ~ZentraLockPainting, __ATOMIC_SEQ_CST); }

// Waits until no paint is under way.  A painting bit left behind by a
// desktop that ended in the middle of a paint is cleared: the list view is
// then gone, or this is its own thread and no paint of ours is running.
void WaitForNoPaint(DWORD pollMs) {
    SharedBlock* b = Library.block;
    while (b->lock & ZentraLockPainting) {
        if (!IsWindow(b->listView) || (IsDesktopThread() && !Library.painting)) {
            SetPaintBitClear();
            break;
        }
        WaitHandlingSent(pollMs);
    }
}

// Takes the registration lock with `value` (1 registering, 2 unregistering).
// Hosts first take a named mutex, so that a host that died holding the lock
// leaves an abandoned mutex instead of blocking every later start; whoever
// holds the mutex knows that a value left in the lock word is stale.
void TakeLock(LONG value) {
    SharedBlock* b = Library.block;
    if (HANDLE m = Library.registerMutex) {
        for (;;) {
            DWORD r = MsgWaitForMultipleObjects(1, &m, FALSE, INFINITE, QS_SENDMESSAGE);
            if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) break;
            if (r == WAIT_FAILED) break;
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    for (;;) {
        LONG cur = b->lock;
        if (Library.registerMutex && (cur & ~ZentraLockPainting) != 0) {
            InterlockedCompareExchange(&b->lock, cur & ZentraLockPainting, cur);
            continue;
        }
        if (cur == 0 && InterlockedCompareExchange(&b->lock, value, 0) == 0) {
            Library.holdingLock = true;
            return;
        }
        if (cur & ZentraLockPainting) {
            WaitForNoPaint(100);
        } else {
            WaitHandlingSent(100);
        }
    }
}

// Clears only this lock's value, never the painting bit.
void ReleaseLock(LONG value) {
    SharedBlock* b = Library.block;
    Library.holdingLock = false;
    for (;;) {
        LONG cur = b->lock;
        if ((cur & ~ZentraLockPainting) != value) break;
        if (InterlockedCompareExchange(&b->lock, cur & ZentraLockPainting, cur) == cur) break;
    }
    if (Library.registerMutex) ReleaseMutex(Library.registerMutex);
}

// Drops the entries of windows that no longer exist (hosts that ended
// without unregistering).  Called with the lock held.
void PruneDeadClients() {
    SharedBlock* b = Library.block;
    int n = ZentraClientCount(b);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        HWND h = b->clients[i];
        if (IsWindow(h)) b->clients[kept++] = h;
    }
    for (int i = kept; i < n; ++i) b->clients[i] = nullptr;
    b->count = kept;
}

void CopyFileName(const char* path) {
    char* dst = Library.block->fileName;
    int i = 0;
    if (path) {
        for (; i < ZentraFileNameSize && path[i]; ++i) dst[i] = path[i];
    }
    for (; i < ZentraFileNameSize; ++i) dst[i] = 0;
}

void CloseBlock() {
    if (Library.block) UnmapViewOfFile(Library.block);
    if (Library.mapping) CloseHandle(Library.mapping);
    if (Library.registerMutex) CloseHandle(Library.registerMutex);
    Library.block = nullptr;
    Library.mapping = nullptr;
    Library.registerMutex = nullptr;
    Zentra_SharedMem = nullptr;
}

BOOL LoadLibraryState(HMODULE module) {
    Library = LibraryState{};
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedBlock),
                                        ZENTRA_MAPPING_NAME);
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (!mapping) return FALSE;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedBlock));
    if (!view) {
        CloseHandle(mapping);
        return FALSE;
    }
    Library.mapping = mapping;
    Library.block = static_cast<SharedBlock*>(view);
    Zentra_SharedMem = Library.block;
    // Registered message numbers are the same in every process of the
    // session, so each process takes its own rather than the block's copy.
    Library.messageId = RegisterWindowMessageA(ZENTRA_MESSAGE_NAME);
    if (!existed) {
        std::memset(view, 0, sizeof(SharedBlock));
        Library.block->messageId = Library.messageId;
    }
    Library.registerMutex = CreateMutexA(nullptr, FALSE, ZENTRA_REGISTER_MUTEX_NAME);
    Library.module = module;

    // A host may start before the desktop (at log-on, or while the desktop
    // restarts): the load goes on without a list view, and the host waits
    // for one before it registers.  A refused load would end the host with
    // a loader error and no word to the user.
    HWND lv = FindListView();
    if (!lv) return TRUE;
    Library.listViewThread = GetWindowThreadProcessId(lv, nullptr);
    if (GetCurrentThreadId() == Library.listViewThread) {
        // A new desktop: a painting bit left by an ended one is stale.
        SetPaintBitClear();
        EnsureSubclass();
    }
    return TRUE;
}

void UnloadLibraryState(bool processEnding) {
    if (!processEnding && Library.subclassed && IsWindow(Library.subclassed)) {
        // Never leave the list view with a procedure that is about to vanish.
        RemoveSubclass(false);
    }
    if (Library.paintRegion) DeleteObject(Library.paintRegion);
    if (Library.eraseRegion) DeleteObject(Library.eraseRegion);
    Library.paintRegion = Library.eraseRegion = nullptr;
    CloseBlock();
}

}  // namespace

void WaitHandlingSent(DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms) return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_SENDMESSAGE);
    }
}

// The window trees this searches are drawn at ZentraFindListView (zentra.h).
HWND FindListView() {
    HWND found = ZentraFindListView();
    if (Library.block) Library.block->listView = found;
    return found;
}

void AllowHostForeground(HWND host) {
    DWORD pid = 0;
    if (host && GetWindowThreadProcessId(host, &pid) && pid) AllowSetForegroundWindow(pid);
}

bool InjectAndWait(WPARAM code) {
    SharedBlock* b = Library.block;
    HWND lv = b->listView;
    if (!IsWindow(lv)) return false;
    Library.listViewThread = GetWindowThreadProcessId(lv, nullptr);
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, HookProc, Library.module, Library.listViewThread);
    RECT one = {0, 0, 1, 1};
    InvalidateRect(lv, &one, FALSE);
    bool answered = false;
    for (;;) {
        if (SendMessageA(lv, Library.messageId, code, 0) == ZentraListViewAnswer) {
            answered = true;
            break;
        }
        if (!IsWindow(lv)) break;   // the desktop ended meanwhile
        WaitHandlingSent(10);
    }
    if (hook) UnhookWindowsHookEx(hook);
    return answered;
}

void BringToTop(int i) {
    SharedBlock* b = Library.block;
    int n = ZentraClientCount(b);
    if (i < 0 || i >= n - 1) return;
    WaitForNoPaint(50);
    n = ZentraClientCount(b);
    if (i >= n - 1) return;
    HWND moved = b->clients[i];
    b->clients[n] = moved;  // n <= 16: the slot behind the last, the spare one when 16 are registered
    for (int j = i; j < n; ++j) b->clients[j] = b->clients[j + 1];
    SendMessageA(moved, Library.messageId, ZentraCodeToTop, 0);
}

void ClearActiveOutline() {
    SharedBlock* b = Library.block;
    const RECT a = b->activeRect;
    HWND lv = b->listView;
    const RECT edges[4] = {
        {a.left, a.top, a.right, a.top + 1},
        {a.left, a.bottom - 1, a.right, a.bottom},
        {a.left, a.top, a.left + 1, a.bottom},
        {a.right - 1, a.top, a.right, a.bottom},
    };
    for (const RECT& e : edges) InvalidateRect(lv, &e, TRUE);
}

// ---------------------------------------------------------------------------
// Exports.

extern "C" {

bool WINAPI Zentra_Register(HWND window, const char* path) {
    SharedBlock* b = Library.block;
    // A call from a message handled while this thread registers or
    // unregisters would meet its own lock: refuse it.
    if (!b || Library.holdingLock) return false;
    TakeLock(ZentraLockRegister);
    // The view this process found at load may have gone (a desktop restart)
    // or not have existed yet (a host that waited for the desktop).
    if (!IsWindow(b->listView) && !FindListView()) {
        ReleaseLock(ZentraLockRegister);
        return false;
    }
    PruneDeadClients();
    CopyFileName(path);

    // A host that does not answer in time (hung, or stopped in a debugger)
    // counts as a different plant, as a dead one would: it must not hold up
    // every later start while this process holds the registration lock.
    int same = -1;
    for (int i = 0; i < ZentraClientCount(b); ++i) {
        HWND h = b->clients[i];
        DWORD_PTR answer = 1;
        const LRESULT sent = SendMessageTimeoutA(h, Library.messageId, ZentraCodeSamePlant, 0,
                                                 SMTO_ABORTIFHUNG, ZentraSamePlantTimeoutMs, &answer);
        if (sent != 0 && answer == 0 && IsWindow(h)) {
            same = i;
            break;
        }
    }
    if (same >= 0) {
        // A second start of a running plant, or a host that found its plant
        // running and only looks for it (a null window): the running host's
        // care dialog comes up instead.
        HWND running = b->clients[same];
        HWND active = b->activeHost;
        if (active && active != running) SendMessageA(active, Library.messageId, ZentraCodeCloseCare, 0);
        // The user started this process, so it may hand the foreground on
        // to the running host's care dialog.
        AllowHostForeground(running);
        SendMessageA(running, Library.messageId, ZentraCodeOpenCare, 0);
        BringToTop(same);
        ClearActiveOutline();
        ReleaseLock(ZentraLockRegister);
        return window == nullptr;
    }
    // A null window only looks for the running host: it never registers.
    if (!window) {
        ReleaseLock(ZentraLockRegister);
        return false;
    }
    const int n = ZentraClientCount(b);
    if (n >= ZentraMaxClients) {
        ReleaseLock(ZentraLockRegister);
        return false;
    }
    b->clients[n] = window;
    b->count = n + 1;
    InjectAndWait(ZentraCodePin);
    ReleaseLock(ZentraLockRegister);
    return true;
}

void WINAPI Zentra_Unregister(HWND window) {
    SharedBlock* b = Library.block;
    if (!b || Library.holdingLock) return;
    TakeLock(ZentraLockUnregister);
    PruneDeadClients();
    const int n = ZentraClientCount(b);
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (b->clients[i] == window) {
            at = i;
            break;
        }
    }
    if (at >= 0) {
        // The entry goes first, so that the desktop side sees whether any
        // plant is left when it unpins.
        for (int i = at; i < n - 1; ++i) b->clients[i] = b->clients[i + 1];
        b->clients[n - 1] = nullptr;
        b->count = n - 1;
        InjectAndWait(ZentraCodeUnpin);
    }
    ReleaseLock(ZentraLockUnregister);
}

BOOL WINAPI Zentra_Update(const RECT* rect) {
    if (!Library.block) return FALSE;
    return InvalidateRect(Library.block->listView, rect, TRUE);
}

BOOL WINAPI Zentra_Rehook(const RECT* rect) {
    if (!Library.block) return FALSE;
    HWND lv;
    while ((lv = FindListView()) == nullptr) WaitHandlingSent(100);
    Library.listViewThread = GetWindowThreadProcessId(lv, nullptr);
    InjectAndWait(ZentraCodePin);
    return Zentra_Update(rect);
}

LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
    // Installing this hook is what brings the library into the desktop
    // process.  A copy that stayed loaded there after its subclass was
    // removed gets no new load, so it subclasses again here.
    if (Library.block && !Library.subclassed && IsDesktopThread()) EnsureSubclass();
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        return LoadLibraryState(instance);
    case DLL_PROCESS_DETACH:
        UnloadLibraryState(reserved != nullptr);
        break;
    default:
        break;
    }
    return TRUE;
}
