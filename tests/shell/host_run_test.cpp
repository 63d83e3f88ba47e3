// The plant host as a user meets it, under Wine with the stand-in desktop:
// start Moxhaven.exe on a plant file, let it grow, close it, start it again,
// kill it, log off.  Every check reads what the host leaves behind: the
// plant file, the image cache, the registry, the shared block, the windows
// it shows.
#include <windows.h>

#include <doctest/doctest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "plant/plant_file.h"
#include "plant/plant_record.h"
#include "plant_builder.h"
#include "render/image_cache.h"

namespace {
// Windows path of a file of the build (given as a Unix path).
std::string WinPath(const char* unix) {
    std::string s = std::string("Z:") + unix;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

std::string TempDir() {
    static std::string dir;
    if (dir.empty()) {
        char buf[MAX_PATH];
        GetTempPathA(MAX_PATH, buf);
        dir = std::string(buf) + "vdxshell" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    return dir;
}

bool WaitUntil(const std::function<bool()>& ok, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        if (ok()) return true;
        if (GetTickCount() - start > ms) return false;
        Sleep(100);
    }
}

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The stand-in desktop, started as its own process.
struct Desktop {
    PROCESS_INFORMATION pi{};
    std::string quit;
    HWND listView = nullptr;

    bool Start() {
        std::string handles = TempDir() + "\\desktop.txt";
        quit = TempDir() + "\\desktop.quit";
        DeleteFileA(handles.c_str());
        DeleteFileA(quit.c_str());
        std::string cmd = "\"" + WinPath(VDX_STANDIN_EXE) + "\" --hwnd-file \"" + handles + "\" --quit-file \"" +
                          quit + "\"";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        if (!WaitUntil([&] { return Exists(handles); }, 20000)) return false;
        FILE* f = std::fopen(handles.c_str(), "rb");
        if (!f) return false;
        char line[256] = {};
        std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        const char* lv = std::strstr(line, "listview=");
        if (!lv) return false;
        listView = reinterpret_cast<HWND>(std::strtoul(lv + 9, nullptr, 16));
        return IsWindow(listView);
    }
    void Stop() {
        if (!pi.hProcess) return;
        FILE* f = std::fopen(quit.c_str(), "wb");
        if (f) std::fclose(f);
        if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        pi = {};
    }
    ~Desktop() { Stop(); }
};

// A top-level window of process `pid` by class and/or caption.
struct FindWindowQuery {
    DWORD pid;
    const char* cls;
    const char* caption;
    bool visible;
    HWND found;
};
BOOL CALLBACK FindWindowProc(HWND w, LPARAM lp) {
    auto* q = reinterpret_cast<FindWindowQuery*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != q->pid || (q->visible && !IsWindowVisible(w))) return TRUE;
    char text[128] = {};
    if (q->cls) {
        GetClassNameA(w, text, sizeof text);
        if (std::strcmp(text, q->cls) != 0) return TRUE;
    }
    if (q->caption) {
        GetWindowTextA(w, text, sizeof text);
        if (std::strcmp(text, q->caption) != 0) return TRUE;
    }
    q->found = w;
    return FALSE;
}
HWND FindTopLevel(DWORD pid, const char* cls, const char* caption, bool visible) {
    FindWindowQuery q{pid, cls, caption, visible, nullptr};
    EnumWindows(FindWindowProc, reinterpret_cast<LPARAM>(&q));
    return q.found;
}

// One run of Moxhaven.exe.
struct Host {
    PROCESS_INFORMATION pi{};

    bool Start(const std::string& plantPath) {
        // Everything after the program's path is the plant path, taken whole.
        std::string cmd = "\"" + WinPath(VDX_MOXHAVEN_EXE) + "\" " + plantPath;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
    }
    // The hidden plant window of this process.
    HWND Window() const { return FindTopLevel(pi.dwProcessId, "VerdaluxMainWnd", nullptr, false); }
    // A visible top-level window of this process with the given caption.
    HWND Shown(const char* caption) const { return FindTopLevel(pi.dwProcessId, nullptr, caption, true); }
    bool WaitWindow(DWORD ms = 20000) const {
        return WaitUntil([&] { return Window() != nullptr; }, ms);
    }
    // Exit code after the process ended, or -1 on a timeout.
    long Wait(DWORD ms = 30000) {
        if (WaitForSingleObject(pi.hProcess, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return static_cast<long>(code);
    }
    void Close() {
        if (HWND w = Window()) PostMessageA(w, WM_CLOSE, 0, 0);
    }
    void Kill() {
        if (pi.hProcess) {
            TerminateProcess(pi.hProcess, 9);
            WaitForSingleObject(pi.hProcess, 10000);
        }
    }
    ~Host() {
        if (pi.hProcess) {
            if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0) Kill();
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
};

// A test plant: not drawn (its appearance has no columns), so the desktop
// shows the placard; a short step period.
std::vector<uint8_t> MakePlant(int32_t stepPeriod, uint32_t flags, int32_t clock, double version = 1.3) {
    PlantBuilder b;
    MakeTestPlant(b);
    SetField(b, pr::stepPeriod, stepPeriod);
    SetField(b, pr::flags, flags);
    SetField(b, pr::clock, clock);
    SetField(b, pr::version, version);
    SetField(b, pr::rectLeft, 0.4);
    SetField(b, pr::rectTop, 0.5);
    SetField(b, pr::rectRight, 0.6);
    SetField(b, pr::rectBottom, 0.8);
    return BuildPlantFile(b);
}

std::string WritePlant(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = TempDir() + "\\" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    REQUIRE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (auto pim = ImageCachePath(path)) DeleteFileA(pim->c_str());
    return path;
}

bool ReadPlant(const std::string& path, Plant& p) { return LoadPlantFromPath(path, p) == kLoadOk; }

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

constexpr uint32_t kQuiet = plantflag::welcomeShown;  // no welcome notice

// The number of registered plants in the shared block (mapped by this test
// while a host runs).
LONG RegisteredCount() {
    HANDLE m = OpenFileMappingA(FILE_MAP_READ, FALSE, "ZentraDllSharedMEM");
    if (!m) return -1;
    const uint8_t* v = static_cast<const uint8_t*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 4464));
    LONG n = -1;
    if (v) {
        std::memcpy(&n, v + 4392, 4);
        UnmapViewOfFile(v);
    }
    CloseHandle(m);
    return n;
}
}  // namespace

TEST_CASE("a plant grows, saves on exit with a clean shutdown, and comes back with its cached image") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("grow.plt", MakePlant(1, kQuiet | plantflag::showOldImage, Now()));
    {
        Host h;
        REQUIRE(h.Start(path));
        REQUIRE(h.WaitWindow());
        CHECK(WaitUntil([] { return RegisteredCount() == 1; }, 10000));
        // Growth steps every second, a save after each pass.
        Plant p;
        CHECK(WaitUntil([&] { return ReadPlant(path, p) && Get(p, pr::stepCount) >= 3; }, 20000));
        CHECK((Get(p, pr::flags) & plantflag::cleanShutdown) == 0);
        h.Close();
        CHECK(h.Wait() == 0);
        REQUIRE(ReadPlant(path, p));
        CHECK((Get(p, pr::flags) & plantflag::cleanShutdown) != 0);
        CHECK(Get(p, pr::clock) >= Now() - 5);
        CHECK(Get(p, pr::clock) <= Now());
        CHECK(RegisteredCount() <= 0);
    }
    // The cache of the placard shown over a black image: 112 x 32 at least.
    auto pim = ImageCachePath(path);
    REQUIRE(pim);
    std::vector<uint8_t> bytes;
    REQUIRE(ReadWholeFile(*pim, bytes));
    ParsedImageCache c;
    REQUIRE(ParseImageCache(bytes, c));
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    CHECK(c.width == TruncToInt32(0.6 * sw) - TruncToInt32(0.4 * sw));
    CHECK(c.height == TruncToInt32(0.8 * sh) - TruncToInt32(0.5 * sh));
    {
        // Started again: it runs and grows on from where it was.
        Plant before;
        REQUIRE(ReadPlant(path, before));
        Host h;
        REQUIRE(h.Start(path));
        REQUIRE(h.WaitWindow());
        Plant p;
        CHECK(WaitUntil([&] { return ReadPlant(path, p) && Get(p, pr::stepCount) > Get(before, pr::stepCount); },
                        20000));
        h.Close();
        CHECK(h.Wait() == 0);
    }
}

TEST_CASE("catch-up at start-up") {
    Desktop desk;
    REQUIRE(desk.Start());
    const int32_t period = 3600;
    struct Case {
        const char* what;
        uint32_t flags;
        int32_t clockOffset;  // from now
        int32_t wantSteps;
        bool clockKept;
    } cases[] = {
        {"both flags, 10.5 periods ago", plantflag::growWhileOff | plantflag::cleanShutdown, -(10 * period + period / 2),
         10, true},
        {"not grown while off", plantflag::cleanShutdown, -(10 * period + period / 2), 0, false},
        {"after a crash", plantflag::growWhileOff, -(10 * period + period / 2), 0, false},
        {"a clock in the future", plantflag::growWhileOff | plantflag::cleanShutdown, 5000, 0, true},
    };
    for (const Case& k : cases) {
        INFO(std::string(k.what));
        int32_t start = Now();
        int32_t clock = start + k.clockOffset;
        std::string path = WritePlant("catchup.plt", MakePlant(period, kQuiet | k.flags, clock));
        Host h;
        REQUIRE(h.Start(path));
        REQUIRE(h.WaitWindow());
        // The first pass runs the catch-up and saves with cleanShutdown clear.
        Plant p;
        bool saved = WaitUntil(
            [&] {
                // A file that had the flag shows the save by its clearing,
                // one that had not by the clock set to the present.
                if (!ReadPlant(path, p) || (Get(p, pr::flags) & plantflag::cleanShutdown) != 0) return false;
                return (k.flags & plantflag::cleanShutdown) != 0 || Get(p, pr::clock) != clock;
            },
            20000);
        CHECK(saved);
        Sleep(1500);  // let a first save with cleared flags but no steps pass
        REQUIRE(ReadPlant(path, p));
        CHECK(Get(p, pr::stepCount) == k.wantSteps);
        if (k.clockKept) {
            CHECK(Get(p, pr::clock) == clock + k.wantSteps * period);
        } else {
            CHECK(Get(p, pr::clock) >= start);
            CHECK(Get(p, pr::clock) <= Now());
        }
        h.Close();
        CHECK(h.Wait() == 0);
    }
}

TEST_CASE("plant file version 1.3 is accepted, 1.31 is refused with the version notice") {
    Desktop desk;
    REQUIRE(desk.Start());
    {
        std::string path = WritePlant("v13.plt", MakePlant(60, kQuiet, Now(), 1.3));
        Host h;
        REQUIRE(h.Start(path));
        CHECK(h.WaitWindow());
        h.Close();
        CHECK(h.Wait() == 0);
    }
    {
        std::string path = WritePlant("v131.plt", MakePlant(60, kQuiet, Now(), 1.31));
        Host h;
        REQUIRE(h.Start(path));
        HWND notice = nullptr;
        CHECK(WaitUntil([&] { return (notice = h.Shown("Verdalux")) != nullptr; }, 20000));
        if (notice) {
            // The user presses OK.
            HWND ok = GetDlgItem(notice, IDOK);
            CHECK(ok != nullptr);
            SendMessageA(ok, BM_CLICK, 0, 0);
        }
        CHECK(h.Wait() == 1);
        CHECK(RegisteredCount() <= 0);
    }
}

TEST_CASE("a plant path of more than 255 characters is cut and reported") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = TempDir() + "\\" + std::string(300, 'x') + ".plt";
    Host h;
    REQUIRE(h.Start(path));
    HWND box = nullptr;
    // The loader tries for about ten seconds before it gives up.
    CHECK(WaitUntil([&] { return (box = h.Shown("Verdalux: Error")) != nullptr; }, 30000));
    if (box) {
        char text[600] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        std::string want = "Corrupt or missing plant file: " + path.substr(0, 255) + "\nError Code: 1";
        CHECK(std::string(text) == want);
        HWND ok = GetDlgItem(box, IDOK);
        if (ok) SendMessageA(ok, BM_CLICK, 0, 0);
        else PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    CHECK(h.Wait() == 1);
}

TEST_CASE("a kill at any moment, even during a save, leaves a plant file that loads") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("kill.plt", MakePlant(1, kQuiet, Now()));
    uint32_t seed = 12345;
    int32_t lastSteps = 0;
    for (int round = 0; round < 8; ++round) {
        CAPTURE(round);
        Host h;
        REQUIRE(h.Start(path));
        REQUIRE(h.WaitWindow());
        seed = seed * 1103515245 + 12345;
        Sleep(1000 + (seed >> 16) % 1500);
        h.Kill();
        Plant p;
        REQUIRE(LoadPlantFromPath(path, p) == kLoadOk);
        CHECK(Get(p, pr::stepCount) >= lastSteps);
        CHECK((Get(p, pr::flags) & plantflag::cleanShutdown) == 0);
        lastSteps = Get(p, pr::stepCount);
    }
    CHECK(lastSteps > 0);
}

TEST_CASE("log-off: the shutdown runs once, the plant stays registered") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("logoff.plt", MakePlant(1, kQuiet, Now()));
    Host h;
    REQUIRE(h.Start(path));
    REQUIRE(h.WaitWindow());
    HWND w = h.Window();
    Plant p;
    REQUIRE(WaitUntil([&] { return ReadPlant(path, p) && Get(p, pr::stepCount) >= 1; }, 20000));
    DWORD_PTR answer = 0;
    REQUIRE(SendMessageTimeoutA(w, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 20000, &answer));
    CHECK(answer == 1);
    REQUIRE(ReadPlant(path, p));
    CHECK((Get(p, pr::flags) & plantflag::cleanShutdown) != 0);
    int32_t steps = Get(p, pr::stepCount);
    CHECK(RegisteredCount() == 1);
    // No worker and no timer any more: nothing grows or saves.
    std::vector<uint8_t> first;
    REQUIRE(ReadWholeFile(path, first));
    Sleep(2500);
    std::vector<uint8_t> later;
    REQUIRE(ReadWholeFile(path, later));
    CHECK(first == later);
    // The log-on goes on after all; closing the window ends the loop, and the
    // second shutdown does nothing.
    PostMessageA(w, WM_CLOSE, 0, 0);
    CHECK(h.Wait() == 0);
    REQUIRE(ReadWholeFile(path, later));
    CHECK(first == later);
    REQUIRE(ReadPlant(path, p));
    CHECK(Get(p, pr::stepCount) == steps);
}

TEST_CASE("the plant survives the desktop being restarted") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("rehook.plt", MakePlant(1, kQuiet, Now()));
    Host h;
    REQUIRE(h.Start(path));
    REQUIRE(h.WaitWindow());
    desk.Stop();
    Sleep(2500);  // the host's timer now waits for a new desktop
    Desktop again;
    REQUIRE(again.Start());
    Plant p;
    Plant base;
    REQUIRE(WaitUntil([&] { return ReadPlant(path, base); }, 5000));
    CHECK(WaitUntil([&] { return ReadPlant(path, p) && Get(p, pr::stepCount) > Get(base, pr::stepCount) + 1; },
                    20000));
    h.Close();
    CHECK(h.Wait() == 0);
}
