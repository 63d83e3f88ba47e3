// The running hosts (the shared block's registrations) and the plants'
// autostart entries.
#include <windows.h>

#include <cstring>

#include "brimlock/brimlock.h"
#include "core/host/host_rules.h"
#include "platform/win/autostart_win.h"
#include "platform/win/sys_calls.h"
#include "platform/win/win_error_text.h"
#include "zentra/zentra.h"
#include "zentra/zentra_lock.h"

namespace {

constexpr DWORD kAskTimeoutMs = 1000;  // a host that does not answer within this counts as hung
constexpr DWORD kAskAgainMs = 10000;   // a host that did not answer is asked again after this

// ZentraCodeSamePlant asks a host whether its plant path is the one in `fileName`:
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

}  // namespace

bool RefreshHosts(HostTable& table, const std::vector<std::string>& paths) {
    // Windows that are gone leave the table whatever else happens.
    std::vector<HostEntry> kept;
    for (const HostEntry& h : table.hosts)
        if (IsWindow(h.window)) kept.push_back(h);
    table.hosts = kept;

    // The block is open only while the registrations are read.
    ZentraBlockView view;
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
        ZentraOutsiderLock lock(view.block);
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
    if (gSys.GetFileAttributesA(exe.c_str()) == INVALID_FILE_ATTRIBUTES) {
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
        const DWORD e = GetLastError();
        error = WithErrorWords("Moxhaven.exe could not be started.", e);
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
    return ReadAutostartEntry(AutostartValueName(path)) == ERROR_SUCCESS;
}

bool SetAutostartEntry(const std::string& path, bool on, std::string& error) {
    bool opened = false;
    const LSTATUS r =
        WriteAutostartEntry(AutostartValueName(path), AutostartCommand(ProgramFolder(), path), on, &opened);
    if (r == ERROR_SUCCESS) return true;
    error = WithErrorWords(
        opened ? "The autostart entry cannot be changed." : "The autostart entries cannot be opened.",
        static_cast<DWORD>(r));
    return false;
}
