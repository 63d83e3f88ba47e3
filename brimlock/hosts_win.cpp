// The running hosts (the shared block's registrations) and the plants'
// autostart entries.
#include <windows.h>

#include <cstring>

#include "brimlock.h"
#include "moxhaven/shell/host_logic.h"
#include "zentra/zentra.h"

namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr DWORD kAskTimeoutMs = 1000;  // a host that does not answer within this counts as hung
constexpr DWORD kAskAgainMs = 10000;   // a host that did not answer is asked again after this

// A view of the shared block, open only while the registrations are read:
// the manager never keeps the block alive by itself.
struct BlockView {
    HANDLE mapping = nullptr;
    SharedBlock* block = nullptr;
    BlockView() {
        mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, ZENTRA_MAPPING_NAME);
        if (mapping) block = static_cast<SharedBlock*>(MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0,
                                                                     sizeof(SharedBlock)));
    }
    ~BlockView() {
        if (block) UnmapViewOfFile(block);
        if (mapping) CloseHandle(mapping);
    }
    BlockView(const BlockView&) = delete;
    BlockView& operator=(const BlockView&) = delete;
};

// The registration lock of the shared block, taken as the library's hosts
// take it (the named mutex first, then the lock word from 0), but with a
// time limit: the manager rather shows old news than hang.  Asking a host
// for its plant writes `fileName`, which belongs to whoever holds the lock.
struct RegistrationLock {
    SharedBlock* block;
    HANDLE mutex = nullptr;
    bool held = false;
    RegistrationLock(SharedBlock* b, DWORD timeoutMs) : block(b) {
        mutex = CreateMutexA(nullptr, FALSE, ZENTRA_REGISTER_MUTEX_NAME);
        if (!mutex) return;
        DWORD r = WaitForSingleObject(mutex, timeoutMs);
        if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
            CloseHandle(mutex);
            mutex = nullptr;
            return;
        }
        DWORD start = GetTickCount();
        for (;;) {
            LONG cur = block->lock;
            // A lock word held by another process is never taken over here:
            // its holder may be a host that went on without the mutex.  The
            // library's own waiters clear a dead or stalled holder's word;
            // this one waits out its time limit and gives up.
            if (cur == 0 && InterlockedCompareExchange(&block->lock, ZentraLockRegister, 0) == 0) {
                held = true;
                return;
            }
            if (GetTickCount() - start > timeoutMs) return;
            Sleep(10);  // a paint or another holder
        }
    }
    ~RegistrationLock() {
        if (held) {
            for (;;) {
                LONG cur = block->lock;
                if ((cur & ~ZentraLockPainting) != ZentraLockRegister) break;
                if (InterlockedCompareExchange(&block->lock, cur & ZentraLockPainting, cur) == cur) break;
            }
        }
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    RegistrationLock(const RegistrationLock&) = delete;
    RegistrationLock& operator=(const RegistrationLock&) = delete;
};

// Code 14 asks a host whether its plant path is the one in `fileName`:
// 1 yes, 0 no, -1 no answer in time.
int HostRuns(SharedBlock* block, HWND host, const std::string& path) {
    std::memset(block->fileName, 0, ZentraFileNameSize);
    std::memcpy(block->fileName, path.data(), path.size() < ZentraFileNameSize ? path.size() : ZentraFileNameSize);
    DWORD_PTR answer = 1;
    if (!SendMessageTimeoutA(host, ZentraMessageNumber(), ZentraCodeSamePlant, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             kAskTimeoutMs, &answer))
        return -1;
    return answer == 0 ? 1 : 0;
}

HKEY OpenRunKey() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, const_cast<char*>("Verdalux"), 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

bool RefreshHosts(HostTable& table, const std::vector<std::string>& paths) {
    // Windows that are gone leave the table whatever else happens.
    std::vector<HostEntry> kept;
    for (const HostEntry& h : table.hosts)
        if (IsWindow(h.window)) kept.push_back(h);
    table.hosts = kept;

    BlockView view;
    if (!view.block) {
        // No block: no host has run since the last one ended.
        bool none = view.mapping == nullptr && GetLastError() == ERROR_FILE_NOT_FOUND;
        if (none) table.hosts.clear();
        return none;
    }
    // The registrations, read through a bounded copy.
    HWND clients[ZentraClientSlots] = {};
    int count = ZentraClientCount(view.block);
    for (int i = 0; i < count; ++i) clients[i] = view.block->clients[i];

    std::vector<HostEntry> fresh;
    std::vector<HWND> unknown;
    for (int i = 0; i < count; ++i) {
        HWND w = clients[i];
        if (!w || !IsWindow(w)) continue;  // a host that ended without unregistering
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        bool found = false;
        // A host that runs none of the plants is asked again only when the
        // plants are not the ones it was asked about.
        bool samePlants = table.asked == paths;
        for (const HostEntry& h : table.hosts) {
            // One that did not answer lately is not asked again yet: each
            // question to a hung host holds the manager up.
            bool waitForIt = !h.answered && GetTickCount() - h.askedAt < kAskAgainMs;
            if (h.window == w && h.process == pid && (!h.path.empty() || (samePlants && h.answered) || waitForIt)) {
                fresh.push_back(h);
                found = true;
                break;
            }
        }
        if (!found) unknown.push_back(w);
    }
    bool complete = true;
    if (!unknown.empty()) {
        RegistrationLock lock(view.block, 2000);
        if (!lock.held) {
            complete = false;
        } else {
            for (HWND w : unknown) {
                HostEntry e{w, 0, std::string(), true};
                e.askedAt = GetTickCount();
                GetWindowThreadProcessId(w, &e.process);
                for (const std::string& p : paths) {
                    bool taken = false;
                    for (const HostEntry& f : fresh) taken = taken || SameName(f.path, p);
                    if (taken) continue;
                    int r = HostRuns(view.block, w, p);
                    if (r < 0) {
                        e.answered = false;
                        break;  // busy: asked again at the next refresh
                    }
                    if (r == 1) {
                        e.path = p;
                        break;
                    }
                }
                fresh.push_back(e);
            }
            std::memset(view.block->fileName, 0, ZentraFileNameSize);
        }
    }
    if (complete) table.asked = paths;
    if (!complete) {
        // Keep what was known about the windows that could not be asked.
        for (HWND w : unknown)
            for (const HostEntry& h : table.hosts)
                if (h.window == w) fresh.push_back(h);
    }
    table.hosts = fresh;
    return complete;
}

HWND HostOf(const HostTable& table, const std::string& path) {
    for (const HostEntry& h : table.hosts)
        if (!h.path.empty() && SameName(h.path, path)) return h.window;
    return nullptr;
}

bool StartHost(const std::string& path, std::string& error) {
    std::string exe = ProgramFolder() + "\\Moxhaven.exe";
    if (GetFileAttributesA(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = "The plant program Moxhaven.exe is missing from " + ProgramFolder() + ".";
        return false;
    }
    // The host takes everything behind its own path as the plant path,
    // without one pair of surrounding quotes.
    std::string cmd = "\"" + exe + "\" \"" + path + "\"";
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, ProgramFolder().c_str(), &si,
                        &pi)) {
        error = "Moxhaven.exe could not be started (error " + std::to_string(GetLastError()) + ").";
        return false;
    }
    // The host may bring up its welcome notice; let it come to the front.
    AllowSetForegroundWindow(pi.dwProcessId);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool StopHost(HWND host, DWORD timeoutMs) {
    DWORD pid = 0;
    GetWindowThreadProcessId(host, &pid);
    HANDLE process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
    if (!PostMessageA(host, WM_CLOSE, 0, 0)) {
        if (process) CloseHandle(process);
        return !IsWindow(host);
    }
    bool ended = false;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        DWORD left = timeoutMs - (GetTickCount() - start);
        if (process) {
            DWORD r = MsgWaitForMultipleObjects(1, &process, FALSE, left, QS_ALLINPUT);
            if (r == WAIT_OBJECT_0) {
                ended = true;
                break;
            }
        } else {
            if (!IsWindow(host)) {
                ended = true;
                break;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (process) CloseHandle(process);
    return ended;
}

bool AutostartEntryExists(const std::string& path) {
    HKEY key = OpenRunKey();
    if (!key) return false;
    std::string name = AutostartValueName(path);
    LONG r = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool SetAutostartEntry(const std::string& path, bool on, std::string& error) {
    HKEY key = OpenRunKey();
    if (!key) {
        error = "The autostart entries cannot be opened.";
        return false;
    }
    std::string name = AutostartValueName(path);
    LONG r;
    if (on) {
        std::string data = AutostartCommand(ProgramFolder(), path);
        r = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1));
    } else {
        r = RegDeleteValueA(key, name.c_str());
        if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) {
        error = "The autostart entry cannot be changed (error " + std::to_string(r) + ").";
        return false;
    }
    return true;
}
