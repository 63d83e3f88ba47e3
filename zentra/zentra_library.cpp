// Library load and unload, the shared block, registration and the way into
// the desktop process.
#include "zentra/zentra_internal.h"
#include "zentra/zentra_lock.h"

#include <cstring>

LibraryState Library;

extern "C" {
SharedBlock* Zentra_SharedMem = nullptr;
}

namespace {

void SetPaintBitClear() { __atomic_fetch_and(&Library.block->lock, ~ZentraLockPainting, __ATOMIC_SEQ_CST); }

DWORD Since(DWORD tick) { return GetTickCount() - tick; }

// Waits until no paint is under way, at most ZentraPaintWaitMs.  A painting
// bit left behind by a desktop that ended in the middle of a paint is
// cleared: the list view is then gone, or this is its own thread and no
// paint of ours is running.  A bit that outlasts the bound is cleared as
// well: a paint asks each host at most ZentraReplyTimeoutMs, so the desktop
// that set it is no longer painting.
void WaitForNoPaint(DWORD pollMs) {
    SharedBlock* b = Library.block;
    // The desktop's own thread never waits for itself: inside its paint (an
    // answer callback run while it asks a host) it goes on at once.
    if (IsDesktopThread()) {
        if (!Library.painting) SetPaintBitClear();
        return;
    }
    const DWORD start = GetTickCount();
    while (b->lock & ZentraLockPainting) {
        if (!IsWindow(b->listView) || Since(start) >= ZentraPaintWaitMs) {
            SetPaintBitClear();
            break;
        }
        LockHeartbeat();
        WaitHandlingSent(pollMs);
    }
}

bool ProcessEnded(DWORD pid) {
    if (pid == GetCurrentProcessId()) return false;
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!p) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process; any other error: it exists
    const bool ended = WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
    CloseHandle(p);
    return ended;
}

// What a waiter has seen of a lock value that no holder recorded.
struct LockWatch {
    LONG value = 0;
    DWORD since = 0;
};

// True when the holder of lock value `held` is gone: its process ended, it
// has shown no progress for ZentraLockStaleMs, or nobody recorded the value
// and it has stood for ZentraLockUnrecordedMs (at once when the mutex was
// abandoned: then its holder died).  A holder of this library records itself
// right after it takes the lock word.
bool LockHolderGone(LONG held, bool abandoned, LockWatch& watch) {
    const ZentraLockHolder* r = Library.holder;
    const LONG pid = r ? r->pid : 0;
    const LONG value = r ? r->value : 0;
    const DWORD beat = r ? static_cast<DWORD>(r->beat) : 0;
    if (pid != 0 && value == held) {
        if (ProcessEnded(static_cast<DWORD>(pid))) return true;
        return Since(beat) > ZentraLockStaleMs;
    }
    if (abandoned) return true;
    if (watch.value != held || watch.since == 0) {
        watch.value = held;
        watch.since = GetTickCount() | 1;
        return false;
    }
    return Since(watch.since) > ZentraLockUnrecordedMs;
}

void RecordHolder(LONG value) { ZentraRecordHolder(Library.holder, value); }

void ClearHolder() { ZentraClearHolder(Library.holder); }

// Waits for the registration mutex while its holder shows life: it holds the
// lock word and is not gone (LockHolderGone), or it has held the mutex
// alone for less than ZentraLockStaleMs.  True when the mutex was
// abandoned (its owner died).
bool TakeMutex(LockWatch& watch) {
    HANDLE m = Library.registerMutex;
    Library.ownsMutex = false;
    if (!m) return false;
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &m, FALSE, 50, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) {
            Library.ownsMutex = true;
            return r == WAIT_ABANDONED_0;
        }
        if (r == WAIT_FAILED) return false;
        if (r == WAIT_OBJECT_0 + 1) {
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        const LONG held = ZentraLockValueOf(Library.block->lock);
        if (held != 0 ? LockHolderGone(held, false, watch) : Since(start) > ZentraLockStaleMs) return false;
    }
}

// Takes the registration lock with `value` (1 registering, 2 unregistering).
// Hosts first take a named mutex, so that a host that died holding the lock
// leaves an abandoned mutex instead of blocking every later start.  Every
// wait is bounded (see ZentraLockHolder in zentra.h); a holder that is alive
// and making progress keeps its lock.
void TakeLock(LONG value) {
    SharedBlock* b = Library.block;
    LockWatch watch;
    bool abandoned = TakeMutex(watch);
    for (;;) {
        const LONG cur = b->lock;
        const LONG held = ZentraLockValueOf(cur);
        if (held != 0) {
            if (LockHolderGone(held, abandoned, watch)) {
                ZentraClearGoneHolderWord(b, cur);
                abandoned = false;
                watch = LockWatch{};
            } else {
                WaitHandlingSent(50);
            }
            continue;
        }
        if (cur & ZentraLockPainting) {
            WaitForNoPaint(50);
            continue;
        }
        if (ZentraTakeFreeLockWord(b, value)) {
            RecordHolder(value);
            Library.holdingLock = true;
            return;
        }
    }
}

// Clears only this lock's value, never the painting bit, and only while the
// record still names this process (a holder taken over as stale does not
// clear its successor's lock).
void ReleaseLock(LONG value) {
    SharedBlock* b = Library.block;
    Library.holdingLock = false;
    const bool ours = ZentraHolderIsThisProcess(Library.holder, value);
    ClearHolder();
    if (ours) ZentraClearOwnLockWord(b, value);
    if (Library.ownsMutex) {
        Library.ownsMutex = false;
        ReleaseMutex(Library.registerMutex);
    }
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
    if (Library.holder) UnmapViewOfFile(Library.holder);
    if (Library.holderMapping) CloseHandle(Library.holderMapping);
    Library.holder = nullptr;
    Library.holderMapping = nullptr;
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
    // Without the record a waiter still takes a lock whose holder is gone,
    // only later (ZentraLockUnrecordedMs).  The system zero-fills a new one.
    Library.holderMapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               sizeof(ZentraLockHolder), ZENTRA_LOCK_HOLDER_NAME);
    if (Library.holderMapping) {
        Library.holder = static_cast<ZentraLockHolder*>(
            MapViewOfFile(Library.holderMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ZentraLockHolder)));
    }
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

void LockHeartbeat() {
    ZentraLockHolder* r = Library.holder;
    if (Library.holdingLock && r && r->pid == static_cast<LONG>(GetCurrentProcessId())) {
        r->beat = static_cast<LONG>(GetTickCount());
    }
}

void TellHost(HWND host, WPARAM code, LPARAM lParam) {
    if (host) SendNotifyMessageA(host, Library.messageId, code, lParam);
}

bool AskHost(HWND host, WPARAM code, LPARAM lParam, LRESULT* answer) {
    if (!host) return false;
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(host, Library.messageId, code, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                             ZentraReplyTimeoutMs, &r)) {
        return false;
    }
    *answer = static_cast<LRESULT>(r);
    return true;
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
        LockHeartbeat();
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
    TellHost(moved, ZentraCodeToTop);
}

void ClearActiveOutline() { InvalidateOutline(Library.block->activeRect); }

void InvalidateOutline(const RECT& a) {
    HWND lv = Library.block->listView;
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
        LockHeartbeat();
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
        // ZentraCodeCloseCare waits at most ZentraReplyTimeoutMs, so that a host that
        // answers has closed its care dialog before the next one opens; the
        // other sends do not wait.
        HWND running = b->clients[same];
        HWND active = b->activeHost;
        if (active && active != running) {
            LRESULT ignored;
            AskHost(active, ZentraCodeCloseCare, 0, &ignored);
        }
        // The user started this process, so it may hand the foreground on
        // to the running host's care dialog.
        AllowHostForeground(running);
        TellHost(running, ZentraCodeOpenCare);
        BringToTop(same);
        ClearActiveOutline();
        ReleaseLock(ZentraLockRegister);
        // The running host sets activeRect when it handles ZentraCodeOpenCare; the
        // outline is drawn anew there once it has (the lock is free, and
        // the wait is bounded).
        const DWORD start = GetTickCount();
        while (b->activeHost != running && Since(start) < ZentraReplyTimeoutMs) WaitHandlingSent(10);
        if (b->activeHost == running) ClearActiveOutline();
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
