// vdxsetup.exe: what the installer and the uninstaller need beyond their
// script.  Run from the setup's temporary folder, never installed.
//
//   vdxsetup stop FOLDER          end every plant host and plant manager that
//                                 runs from FOLDER (each host saves its plant
//                                 as it ends); the plants of the hosts are
//                                 remembered (below).  Hosts of other folders
//                                 (a zip's) go on running.  Exit 0, or 1 when
//                                 one does not end.
//   vdxsetup start FOLDER         start FOLDER\Moxhaven.exe for each plant
//                                 remembered that still exists, and forget
//                                 them.  Exit 0, or 1 when one could not be
//                                 started.
//   vdxsetup unqueue FOLDER       cancel the deletions queued for the next
//                                 restart (PendingFileRenameOperations) of
//                                 FOLDER and everything in it.  Exit 0, or 1
//                                 when the queue cannot be rewritten.
//   vdxsetup retire FILE [MS]     delete FILE; while it is still in use (the
//                                 desktop keeps the desktop library loaded a
//                                 moment after the last plant has gone) wait
//                                 up to MS milliseconds (default 0), then
//                                 move it out of the way to a temporary name
//                                 of its own and queue only that name for
//                                 deletion at the next restart.
//                                 Exit 0 deleted (or not there), 2 moved and
//                                 queued, 1 neither.
//
// A host's plant is found as the plant manager finds it: the host is asked
// (ZentraCodeSamePlant of the desktop library's message) whether its plant is one of the
// candidates, which are the plants in the user's plant folder and those of
// the user's "Verdalux: ..." autostart entries.  The plants to start again
// are kept in the registry value PlantsToRestart (one path per text) of
// HKCU\Software\Tarnwick\Verdalux Setup, a key of its own, so that they
// outlive an uninstall (which removes the settings) until the next install
// starts them.

// QueryFullProcessImageNameA is of Windows Vista; the rest of the build
// targets older Windows.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0600
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/autostart_win.h"
#include "verdalux_version.h"
#include "zentra/zentra.h"
#include "zentra/zentra_lock.h"

namespace {

constexpr DWORD kAskTimeoutMs = 1000;
constexpr DWORD kEndTimeoutMs = 30000;
const char kHostClass[] = "VerdaluxMainWnd";
const char kManagerClass[] = "VerdaluxPlantsWnd";
const char kSessionKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char kMakerKey[] = "Software\\Tarnwick";
const char kSetupKey[] = "Software\\Tarnwick\\Verdalux Setup";
const char kRestartValue[] = "PlantsToRestart";

std::string Upper(std::string s) {
    if (!s.empty()) CharUpperBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

// FOLDER as Windows resolves it, upper case, with a closing backslash.
std::string FolderKey(const std::string& folder) {
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
    std::string path = (n > 0 && n < sizeof full) ? std::string(full, n) : folder;
    char longName[MAX_PATH * 2];
    DWORD m = GetLongPathNameA(path.c_str(), longName, sizeof longName);
    if (m > 0 && m < sizeof longName) path.assign(longName, m);
    if (path.empty() || path.back() != '\\') path += '\\';
    return Upper(path);
}

bool InFolder(const std::string& path, const std::string& folderKey) {
    std::string p = Upper(path);
    char longName[MAX_PATH * 2];
    DWORD m = GetLongPathNameA(path.c_str(), longName, sizeof longName);
    if (m > 0 && m < sizeof longName) p = Upper(std::string(longName, m));
    return p.compare(0, folderKey.size(), folderKey) == 0;
}

// The program file of the process that owns `window`, empty when unknown.
std::string ProgramOf(HWND window, DWORD* pid) {
    *pid = 0;
    GetWindowThreadProcessId(window, pid);
    HANDLE p = *pid ? OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pid) : nullptr;
    if (!p) return {};
    char name[MAX_PATH * 2];
    DWORD size = sizeof name;
    std::string result;
    if (QueryFullProcessImageNameA(p, 0, name, &size)) result.assign(name, size);
    CloseHandle(p);
    return result;
}

std::vector<HWND> WindowsOfClass(const char* cls) {
    std::vector<HWND> found;
    for (HWND w = FindWindowExA(nullptr, nullptr, cls, nullptr); w; w = FindWindowExA(nullptr, w, cls, nullptr))
        found.push_back(w);
    return found;
}

// The candidates: the plant folder's plants and the autostart entries'.
std::vector<std::string> CandidatePlants() {
    std::vector<std::string> paths;
    char docs[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, docs) == S_OK) {
        std::string folder = std::string(docs) + "\\" VDX_PLANT_FOLDER_NAME "\\";
        WIN32_FIND_DATAA fd;
        HANDLE f = FindFirstFileA((folder + "*.plt").c_str(), &fd);
        if (f != INVALID_HANDLE_VALUE) {
            do {
                if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) paths.push_back(folder + fd.cFileName);
            } while (FindNextFileA(f, &fd));
            FindClose(f);
        }
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAutostartRunKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            char name[512];
            DWORD nameSize = sizeof name;
            BYTE data[2048];
            DWORD dataSize = sizeof data - 1, type = 0;
            LONG r = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize);
            if (r == ERROR_MORE_DATA) continue;
            if (r != ERROR_SUCCESS) break;
            if (type != REG_SZ || std::strncmp(name, "Verdalux: ", 10) != 0) continue;
            data[dataSize] = 0;
            // "<program>" <plant path>: everything behind the quoted program.
            std::string command(reinterpret_cast<char*>(data));
            if (command.empty() || command[0] != '"') continue;
            size_t close = command.find('"', 1);
            if (close == std::string::npos || close + 2 > command.size()) continue;
            std::string plant = command.substr(close + 2);
            while (!plant.empty() && (plant.back() == 0 || plant.back() == ' ')) plant.pop_back();
            if (plant.size() >= 2 && plant.front() == '"' && plant.back() == '"') plant = plant.substr(1, plant.size() - 2);
            if (!plant.empty()) paths.push_back(plant);
        }
        RegCloseKey(key);
    }
    return paths;
}

// The desktop library's shared block and its registration lock, taken as
// the plant manager takes it (zentra_lock.h): within a limit, never taking
// another process's lock word over.
struct Block {
    ZentraBlockView view;
    ZentraOutsiderLock lock{view.block};
    SharedBlock* block = view.block;
    bool locked = lock.held;
    Block() = default;
    // The question's path is cleared while the lock is still held; the lock
    // and then the view end after this.
    ~Block() {
        if (locked) std::memset(block->fileName, 0, ZentraFileNameSize);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // The candidate that `host` runs, empty when none or no answer.
    std::string PlantOf(HWND host, const std::vector<std::string>& candidates) {
        if (!locked) return {};
        for (const std::string& path : candidates) {
            if (path.size() > ZentraFileNameSize) continue;
            std::memset(block->fileName, 0, ZentraFileNameSize);
            std::memcpy(block->fileName, path.data(), path.size());
            DWORD_PTR answer = 1;
            if (!SendMessageTimeoutA(host, ZentraMessageNumber(), ZentraCodeSamePlant, 0,
                                     SMTO_ABORTIFHUNG | SMTO_BLOCK, kAskTimeoutMs, &answer))
                return {};
            if (answer == 0) return path;
        }
        return {};
    }
};

std::vector<std::string> RememberedPlants() {
    std::vector<std::string> list;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSetupKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return list;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, kRestartValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ &&
        size > 0 && size < 1 << 20) {
        std::vector<char> data(size + 2, 0);
        DWORD got = size;
        if (RegQueryValueExA(key, kRestartValue, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) ==
            ERROR_SUCCESS) {
            for (size_t i = 0; i < got && i < data.size();) {
                size_t len = std::strlen(&data[i]);  // data ends in two zeros
                if (len) list.emplace_back(&data[i], len);
                i += len + 1;
            }
        }
    }
    RegCloseKey(key);
    return list;
}

bool RememberPlants(const std::vector<std::string>& list) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSetupKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    std::string data;
    for (const std::string& p : list) data += p + '\0';
    data += '\0';
    LONG r = RegSetValueExA(key, kRestartValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

void ForgetPlants() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kSetupKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kMakerKey);  // only when empty: another program's keys stay
}

bool Listed(const std::vector<std::string>& list, const std::string& path) {
    for (const std::string& p : list)
        if (Upper(p) == Upper(path)) return true;
    return false;
}

// Asks `window` to close and waits until its process has ended.
bool EndWindow(HWND window, DWORD pid) {
    HANDLE process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
    if (!PostMessageA(window, WM_CLOSE, 0, 0) && IsWindow(window)) {
        if (process) CloseHandle(process);
        return false;
    }
    bool ended;
    if (process) {
        ended = WaitForSingleObject(process, kEndTimeoutMs) == WAIT_OBJECT_0;
        CloseHandle(process);
    } else {
        DWORD start = GetTickCount();
        while (IsWindow(window) && GetTickCount() - start < kEndTimeoutMs) Sleep(100);
        ended = !IsWindow(window);
    }
    return ended;
}

int Stop(const std::string& folder) {
    const std::string key = FolderKey(folder);
    std::vector<std::string> list = RememberedPlants();
    struct Host {
        HWND window;
        DWORD pid;
    };
    std::vector<Host> hosts;
    for (HWND w : WindowsOfClass(kHostClass)) {
        DWORD pid;
        std::string program = ProgramOf(w, &pid);
        if (!program.empty() && InFolder(program, key)) hosts.push_back({w, pid});
    }
    {
        const std::vector<std::string> candidates = CandidatePlants();
        Block block;
        for (const Host& h : hosts) {
            std::string plant = block.PlantOf(h.window, candidates);
            if (!plant.empty() && !Listed(list, plant)) list.push_back(plant);
        }
    }
    if (!list.empty() && !RememberPlants(list)) {
        std::fprintf(stderr, "cannot remember the running plants\n");
        return 1;
    }
    for (const std::string& p : list) std::printf("running: %s\n", p.c_str());
    int result = 0;
    for (const Host& h : hosts)
        if (!EndWindow(h.window, h.pid)) result = 1;
    for (HWND w : WindowsOfClass(kManagerClass)) {
        DWORD pid;
        std::string program = ProgramOf(w, &pid);
        if (!program.empty() && InFolder(program, key) && !EndWindow(w, pid)) result = 1;
    }
    return result;
}

int Start(const std::string& folder) {
    std::string exe = folder + "\\Moxhaven.exe";
    int result = 0;
    const std::vector<std::string> list = RememberedPlants();
    ForgetPlants();
    for (const std::string& plant : list) {
        if (GetFileAttributesA(plant.c_str()) == INVALID_FILE_ATTRIBUTES) continue;  // removed meanwhile
        // The host takes everything behind its own path as the plant path,
        // without one pair of surrounding quotes.
        std::string cmd = "\"" + exe + "\" \"" + plant + "\"";
        std::vector<char> line(cmd.begin(), cmd.end());
        line.push_back('\0');
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
            std::fprintf(stderr, "cannot start %s (error %lu)\n", plant.c_str(), GetLastError());
            result = 1;
            continue;
        }
        // Each host registers with the desktop in turn; its start-up takes
        // the registration lock, so give it a moment before the next.
        std::printf("started: %s\n", plant.c_str());
        WaitForInputIdle(pi.hProcess, 5000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    return result;
}

// PendingFileRenameOperations: pairs of texts, source then target, where an
// empty target means delete.  Paths there are "\??\C:\...", sometimes with
// a leading "*" or "!" for flags.
int Unqueue(const std::string& folder) {
    HKEY key;
    LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (r != ERROR_SUCCESS) {
        // No rights to the queue: then nothing of ours can be in it either,
        // for a per-user install never queues there.
        r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionKey, 0, KEY_QUERY_VALUE, &key);
        if (r != ERROR_SUCCESS) return 0;
    }
    DWORD type = 0, size = 0;
    r = RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size);
    if (r != ERROR_SUCCESS || type != REG_MULTI_SZ || size == 0) {
        RegCloseKey(key);
        return 0;
    }
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, 0);
    DWORD got = size;
    r = RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    if (r != ERROR_SUCCESS) {
        RegCloseKey(key);
        return 1;
    }
    std::vector<std::wstring> texts;
    size_t n = got / sizeof(wchar_t);
    for (size_t i = 0; i < n;) {
        size_t len = 0;
        while (i + len < n && data[i + len]) ++len;
        texts.emplace_back(&data[i], len);
        i += len + 1;
    }
    // A REG_MULTI_SZ ends with an empty text; pairs may hold empty targets.
    while (!texts.empty() && texts.size() % 2 == 1 && texts.back().empty()) texts.pop_back();

    wchar_t wfolder[MAX_PATH * 2];
    const std::string fkey = FolderKey(folder);
    if (!MultiByteToWideChar(CP_ACP, 0, fkey.c_str(), -1, wfolder, MAX_PATH * 2)) {
        RegCloseKey(key);
        return 1;
    }
    std::wstring want(wfolder);
    std::wstring wantDir = want.substr(0, want.size() - 1);  // the folder itself
    std::vector<std::wstring> kept;
    int dropped = 0;
    for (size_t i = 0; i + 1 < texts.size(); i += 2) {
        std::wstring src = texts[i];
        size_t at = 0;
        while (at < src.size() && (src[at] == L'*' || src[at] == L'!')) ++at;
        if (src.compare(at, 4, L"\\??\\") == 0) at += 4;
        std::wstring path = src.substr(at);
        if (!path.empty()) CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
        bool ours = texts[i + 1].empty() && (path.compare(0, want.size(), want) == 0 || path == wantDir);
        if (ours) {
            ++dropped;
            continue;
        }
        kept.push_back(texts[i]);
        kept.push_back(texts[i + 1]);
    }
    if (dropped == 0) {
        RegCloseKey(key);
        return 0;
    }
    if (kept.empty()) {
        r = RegDeleteValueW(key, L"PendingFileRenameOperations");
    } else {
        std::vector<wchar_t> out;
        for (const std::wstring& t : kept) {
            out.insert(out.end(), t.begin(), t.end());
            out.push_back(0);
        }
        out.push_back(0);
        r = RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(out.data()), static_cast<DWORD>(out.size() * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot rewrite the restart queue (error %ld)\n", r);
        return 1;
    }
    std::printf("cancelled %d deletion(s) queued for the next restart\n", dropped);
    return 0;
}

int Retire(const std::string& file, DWORD waitMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (DeleteFileA(file.c_str())) return 0;
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return 0;
        if (GetTickCount() - start >= waitMs) break;
        Sleep(100);
    }
    // Still in use.  A name of its own, outside the program folder when the
    // volume allows, so that the folder can go now and a new install's file
    // of the same name is never touched by the queued deletion.
    char tempDir[MAX_PATH], temp[MAX_PATH];
    std::string base = file.substr(file.find_last_of("\\/") + 1);
    std::string dir = file.substr(0, file.find_last_of("\\/"));
    bool moved = false;
    if (GetTempPathA(sizeof tempDir, tempDir) && GetTempFileNameA(tempDir, "vdx", 0, temp)) {
        DeleteFileA(temp);
        moved = MoveFileExA(file.c_str(), temp, 0) != 0;
        if (!moved) DeleteFileA(temp);
    }
    if (!moved && GetTempFileNameA(dir.c_str(), "vdx", 0, temp)) {
        DeleteFileA(temp);
        moved = MoveFileExA(file.c_str(), temp, 0) != 0;
    }
    if (!moved) {
        std::fprintf(stderr, "%s is in use and cannot be moved (error %lu)\n", file.c_str(), GetLastError());
        return 1;
    }
    // Queueing needs rights to the machine's restart queue; without them the
    // file stays in the temporary folder, which Windows cleans up.
    if (!MoveFileExA(temp, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        std::printf("%s: moved to %s, in use until the next restart\n", base.c_str(), temp);
    else
        std::printf("%s: moved to %s, deleted at the next restart\n", base.c_str(), temp);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "stop" && argc == 3) return Stop(argv[2]);
    if (cmd == "start" && argc == 3) return Start(argv[2]);
    if (cmd == "unqueue" && argc == 3) return Unqueue(argv[2]);
    if (cmd == "retire" && (argc == 3 || argc == 4)) {
        DWORD waitMs = 0;
        if (argc == 4) {
            char* end = nullptr;
            unsigned long v = std::strtoul(argv[3], &end, 10);
            if (!end || *end || v > 60000) return 64;
            waitMs = static_cast<DWORD>(v);
        }
        return Retire(argv[2], waitMs);
    }
    std::fprintf(stderr,
                 "usage: vdxsetup stop FOLDER | start FOLDER | unqueue FOLDER | retire FILE [MS]\n");
    return 64;
}
