#include "tests/zentra/harness.h"

#include "tests/support/standin/standin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Harness HarnessState;

LRESULT CALLBACK ReportProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const COPYDATASTRUCT* cd = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cd && cd->dwData == TestReportMagic && cd->cbData > 0) {
            std::string line(static_cast<const char*>(cd->lpData), cd->cbData - 1);
            HarnessState.events.push_back(line);
            if (std::getenv("ZENTRA_TEST_VERBOSE")) std::printf("  event %lu: %s\n", GetTickCount() % 100000, line.c_str());
        }
        return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string ModuleDir() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of("\\/") + 1);
}

bool Launch(const std::string& cmd, TestProcess* out) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back(0);
    if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    CloseHandle(pi.hThread);
    out->process = pi.hProcess;
    out->pid = pi.dwProcessId;
    return true;
}

bool ReadFileText(const std::string& path, std::string* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[512];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    *out = buf;
    return n > 0;
}

}  // namespace

Harness& TheHarness() { return HarnessState; }

static bool Matches(const std::string& e, const std::vector<std::string>& parts) {
    for (const std::string& p : parts) {
        if (e.find(p) == std::string::npos) return false;
    }
    return true;
}

int WaitEvent(const std::vector<std::string>& parts, size_t from, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        for (size_t i = from; i < HarnessState.events.size(); ++i) {
            if (Matches(HarnessState.events[i], parts)) return static_cast<int>(i);
        }
        if (GetTickCount() - start >= timeoutMs) return -1;
        wintest::PumpFor(10);
    }
}

bool HasEvent(const std::vector<std::string>& parts, size_t from) {
    for (size_t i = from; i < HarnessState.events.size(); ++i) {
        if (Matches(HarnessState.events[i], parts)) return true;
    }
    return false;
}

std::vector<std::string> EventsOf(const std::string& tag, size_t from) {
    std::vector<std::string> out;
    const std::string prefix = tag + " ";
    for (size_t i = from; i < HarnessState.events.size(); ++i) {
        const std::string& e = HarnessState.events[i];
        if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e.substr(prefix.size()));
    }
    return out;
}

void KillProcess(TestProcess& p) {
    if (!p.process) return;
    TerminateProcess(p.process, 9);
    WaitForSingleObject(p.process, 5000);
    CloseHandle(p.process);
    p.process = nullptr;
}

bool WaitProcessEnd(TestProcess& p, DWORD ms) {
    if (!p.process) return true;
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(p.process, 0) == WAIT_TIMEOUT) {
        if (GetTickCount() - start >= ms) return false;
        wintest::PumpFor(10);
    }
    CloseHandle(p.process);
    p.process = nullptr;
    return true;
}

void ResetHarness() {
    Harness& h = HarnessState;
    EndHarness();
    h.binDir = ModuleDir();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    char dir[MAX_PATH];
    std::snprintf(dir, sizeof dir, "%szentra-test-%lu\\", temp, static_cast<unsigned long>(GetCurrentProcessId()));
    CreateDirectoryA(dir, nullptr);
    h.dir = dir;
    if (!h.reportWindow) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ReportProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ZentraTestDriver";
        RegisterClassA(&wc);
        h.reportWindow = CreateWindowExA(0, wc.lpszClassName, "driver", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                         wc.hInstance, nullptr);
    }
    h.events.clear();
}

void EndHarness() {
    Harness& h = HarnessState;
    for (TestHost& t : h.hosts) KillProcess(t.proc);
    h.hosts.clear();
    StopDesktop();
    if (h.zentra) {
        FreeLibrary(h.zentra);
        h.zentra = nullptr;
        h.block = nullptr;
    }
    wintest::PumpFor(50);
}

bool StartDesktop(const std::string& extraArgs) {
    Harness& h = HarnessState;
    ++h.desktopRuns;
    char name[64];
    std::snprintf(name, sizeof name, "desktop%d", h.desktopRuns);
    const std::string handleFile = h.dir + name + ".hwnd";
    const std::string quitFile = h.dir + name + ".quit";
    DeleteFileA(handleFile.c_str());
    DeleteFileA(quitFile.c_str());
    const std::string cmd = "\"" + h.binDir + "standin_desktop.exe\" --hwnd-file \"" + handleFile +
                            "\" --quit-file \"" + quitFile + "\" " + extraArgs;
    if (!Launch(cmd, &h.desktop)) return false;
    std::string text;
    const DWORD start = GetTickCount();
    while (!ReadFileText(handleFile, &text)) {
        if (GetTickCount() - start > 15000) return false;
        wintest::PumpFor(20);
    }
    unsigned long progman = 0, lv = 0, web = 0, pid = 0;
    if (std::sscanf(text.c_str(), "progman=%lx listview=%lx webview=%lx pid=%lu icon0=%ld,%ld,%ld,%ld", &progman,
                    &lv, &web, &pid, &h.icon0.left, &h.icon0.top, &h.icon0.right, &h.icon0.bottom) < 4) {
        return false;
    }
    h.progman = reinterpret_cast<HWND>(progman);
    h.listView = reinterpret_cast<HWND>(lv);
    if (!h.zentra) {
        h.zentra = LoadLibraryA((h.binDir + "Zentra.dll").c_str());
        if (!h.zentra) return false;
        auto** shared = reinterpret_cast<SharedBlock**>(GetProcAddress(h.zentra, "Zentra_SharedMem"));
        h.block = shared ? *shared : nullptr;
    }
    return h.block != nullptr;
}

void StopDesktop() {
    Harness& h = HarnessState;
    if (!h.desktop.process) return;
    char name[64];
    std::snprintf(name, sizeof name, "desktop%d.quit", h.desktopRuns);
    FILE* f = std::fopen((h.dir + name).c_str(), "wb");
    if (f) std::fclose(f);
    if (!WaitProcessEnd(h.desktop, 5000)) KillProcess(h.desktop);
    h.progman = h.listView = nullptr;
}

TestHost StartHost(const std::string& tag, const std::string& plant, const std::string& extraArgs, bool wait) {
    Harness& h = HarnessState;
    TestHost t;
    t.tag = tag;
    char report[32];
    std::snprintf(report, sizeof report, "%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(h.reportWindow)));
    const std::string cmd = "\"" + h.binDir + "zentra_test_host.exe\" --plant \"" + plant + "\" --report " + report +
                            " --tag " + tag + " " + extraArgs;
    const size_t from = h.events.size();
    if (!Launch(cmd, &t.proc)) return t;
    if (!wait) {
        h.hosts.push_back(t);
        return t;
    }
    const int at = WaitEvent({tag + " ready"}, from, 20000);
    if (at >= 0) {
        unsigned long hwnd = 0;
        int reg = 0;
        std::sscanf(h.events[at].c_str() + tag.size() + 1, "ready hwnd=%lx registered=%d", &hwnd, &reg);
        t.window = reinterpret_cast<HWND>(hwnd);
        t.registered = reg != 0;
    }
    h.hosts.push_back(t);
    return t;
}

TestHost* FindHost(const std::string& tag) {
    for (TestHost& t : HarnessState.hosts) {
        if (t.tag == tag) return &t;
    }
    return nullptr;
}

LRESULT SendCode(HWND to, WPARAM code, LPARAM lParam) {
    return SendMessageA(to, RegisterWindowMessageA(ZENTRA_MESSAGE_NAME), code, lParam);
}

LRESULT QueryDesktop(WPARAM question) {
    return SendMessageA(HarnessState.progman, RegisterWindowMessageA(STANDIN_QUERY_MESSAGE), question, 0);
}

BOOL DriverUpdate(const RECT* rect) {
    Harness& h = HarnessState;
    auto fn = reinterpret_cast<BOOL(WINAPI*)(const RECT*)>(reinterpret_cast<void*>(GetProcAddress(h.zentra, "Zentra_Update")));
    return fn ? fn(rect) : FALSE;
}

void DriverUnregister(HWND window) {
    Harness& h = HarnessState;
    auto fn = reinterpret_cast<void(WINAPI*)(HWND)>(reinterpret_cast<void*>(GetProcAddress(h.zentra, "Zentra_Unregister")));
    if (fn) fn(window);
}
