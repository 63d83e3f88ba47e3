// The plant host as a user meets it, under Wine with the stand-in desktop:
// start Moxhaven.exe on a plant file, let it grow, close it, start it again,
// kill it, log off.  Every check reads what the host leaves behind: the
// plant file, the image cache, the registry, the shared block, the windows
// it shows.
#include <windows.h>

#include <doctest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/plant/load_refusal.h"
#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"
#include "core/plant/plant_record.h"
#include "tools/plantbuild/plant_builder.h"
#include "core/render/image_cache.h"
#include "tests/support/win/child_process.h"
#include "tests/support/win/desktop.h"
#include "tests/support/win/freeze.h"
#include "tests/support/win/input.h"
#include "tests/support/win/shared_block.h"
#include "tests/support/win/wait.h"
#include "tests/support/win/window_find.h"
#include "tests/support/host/test_plant.h"

namespace {
// Every wait of these tests looks ten times a second: a look may read a
// whole plant file.
bool WaitUntil(const std::function<bool()>& ok, DWORD ms) { return wintest::WaitUntil(ok, ms, wintest::SleepFor, 100); }

// Windows path of a file of the build (given as a Unix path).
std::string WinPath(const char* unix) { return wintest::WinePathOf(unix); }

std::string TempDir() { return wintest::TestPlantFolder(); }

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The stand-in desktop of the build, started as its own process.
struct Desktop : wintest::StandinProcess {
    bool Start() { return StandinProcess::Start("", 20000, WinPath(VDX_STANDIN_EXE)) && IsWindow(listView); }
};

// A top-level window of process `pid` by class and/or caption.
HWND FindTopLevel(DWORD pid, const char* cls, const char* caption, bool visible) {
    return wintest::FindTopWindow({cls, caption, pid, visible});
}

// One run of Moxhaven.exe.
struct Host {
    wintest::ChildProcess proc;

    bool Start(const std::string& plantPath) {
        // Everything after the program's path is the plant path, taken whole.
        return proc.Start("\"" + WinPath(VDX_MOXHAVEN_EXE) + "\" " + plantPath);
    }
    // The hidden plant window of this process.
    HWND Window() const { return FindTopLevel(proc.Id(), "VerdaluxMainWnd", nullptr, false); }
    // A visible top-level window of this process with the given caption.
    HWND Shown(const char* caption) const { return FindTopLevel(proc.Id(), nullptr, caption, true); }
    bool WaitWindow(DWORD ms = 20000) const {
        return WaitUntil([&] { return Window() != nullptr; }, ms);
    }
    // Exit code after the process ended, or -1 on a timeout.
    long Wait(DWORD ms = 30000) { return proc.Wait(ms); }
    void Close() {
        if (HWND w = Window()) PostMessageA(w, WM_CLOSE, 0, 0);
    }
    void Kill() { proc.Kill(); }
};

// A test plant: not drawn (its appearance has no columns), so the desktop
// shows the placard; a short step period.
std::vector<uint8_t> MakePlant(int32_t stepPeriod, uint32_t flags, int32_t clock, double version = 1.3) {
    PlantBuilder b;
    MakeTestPlant(b);
    SetField(b, plant_rec::stepPeriod, stepPeriod);
    SetField(b, plant_rec::flags, flags);
    SetField(b, plant_rec::clock, clock);
    SetField(b, plant_rec::version, version);
    SetField(b, plant_rec::rectLeft, 0.4);
    SetField(b, plant_rec::rectTop, 0.5);
    SetField(b, plant_rec::rectRight, 0.6);
    SetField(b, plant_rec::rectBottom, 0.8);
    return BuildPlantFile(b);
}

std::string WritePlant(const char* name, const std::vector<uint8_t>& bytes) {
    return wintest::WriteTestPlant(name, bytes);
}

bool ReadPlant(const std::string& path, Plant& p) { return LoadPlantFromPath(path, p) == kLoadOk; }

int32_t Now() { return static_cast<int32_t>(std::time(nullptr)); }

constexpr uint32_t kQuiet = plantflag::welcomeShown;  // no welcome notice

// The number of registered plants in the shared block (mapped by this test
// while a host runs); -1 while there is no block.
LONG RegisteredCount() {
    wintest::SharedBlockView block;
    return block.Open() ? block->count : -1;
}
}  // namespace

namespace {
// The shared block, mapped writable by the test (as another host would).
struct Block : wintest::SharedBlockView {
    HWND ActiveHost() const { return Get()->activeHost; }
    RECT ActiveRect() const { return Get()->activeRect; }
    void SetActiveRect(const RECT& r) { Get()->activeRect = r; }
    void SetFileName(const std::string& s) {
        std::memset(Get()->fileName, 0, ZentraFileNameSize);
        std::memcpy(Get()->fileName, s.data(), s.size() < ZentraFileNameSize ? s.size() : ZentraFileNameSize);
    }
};

// A code of the desktop's message to the host's plant window; 0 when the
// send failed.
LRESULT Code(HWND w, WPARAM code, LPARAM lp) { return wintest::SendZentraCode(w, code, lp, 10000, 0); }

void DoubleClick(int x, int y) { wintest::DoubleClick(x, y); }

// Starts the host on `path` and waits until it has registered with the
// desktop.
void StartRegistered(Host& h, const std::string& path) {
    REQUIRE(h.Start(path));
    REQUIRE(h.WaitWindow());
    REQUIRE(WaitUntil([] { return RegisteredCount() == 1; }, 10000));
}

// Where a plant of MakePlant stands on this screen.
RECT MadePlantPlace() {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    return {TruncToInt32OrMin(0.4 * sw), TruncToInt32OrMin(0.5 * sh), TruncToInt32OrMin(0.6 * sw), TruncToInt32OrMin(0.8 * sh)};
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
        CHECK(WaitUntil([&] { return ReadPlant(path, p) && Get(p, plant_rec::stepCount) >= 3; }, 20000));
        CHECK((Get(p, plant_rec::flags) & plantflag::cleanShutdown) == 0);
        h.Close();
        CHECK(h.Wait() == 0);
        REQUIRE(ReadPlant(path, p));
        CHECK((Get(p, plant_rec::flags) & plantflag::cleanShutdown) != 0);
        CHECK(Get(p, plant_rec::clock) >= Now() - 5);
        CHECK(Get(p, plant_rec::clock) <= Now());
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
    CHECK(c.width == TruncToInt32OrMin(0.6 * sw) - TruncToInt32OrMin(0.4 * sw));
    CHECK(c.height == TruncToInt32OrMin(0.8 * sh) - TruncToInt32OrMin(0.5 * sh));
    {
        // Started again: it runs and grows on from where it was.
        Plant before;
        REQUIRE(ReadPlant(path, before));
        Host h;
        REQUIRE(h.Start(path));
        REQUIRE(h.WaitWindow());
        Plant p;
        CHECK(WaitUntil([&] { return ReadPlant(path, p) && Get(p, plant_rec::stepCount) > Get(before, plant_rec::stepCount); },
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
                if (!ReadPlant(path, p) || (Get(p, plant_rec::flags) & plantflag::cleanShutdown) != 0) return false;
                return (k.flags & plantflag::cleanShutdown) != 0 || Get(p, plant_rec::clock) != clock;
            },
            20000);
        CHECK(saved);
        Sleep(1500);  // let a first save with cleared flags but no steps pass
        REQUIRE(ReadPlant(path, p));
        CHECK(Get(p, plant_rec::stepCount) == k.wantSteps);
        if (k.clockKept) {
            CHECK(Get(p, plant_rec::clock) == clock + k.wantSteps * period);
        } else {
            CHECK(Get(p, plant_rec::clock) >= start);
            CHECK(Get(p, plant_rec::clock) <= Now());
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
        char text[1200] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        // A sentence for the user first, then the path, the code and the
        // loader's reason.
        std::string want = LoadRefusalSentence(kLoadMissing) + "\n\nCorrupt or missing plant file: " +
                           path.substr(0, 255) + "\nError Code: 1\nthe file does not exist";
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
        CHECK(Get(p, plant_rec::stepCount) >= lastSteps);
        CHECK((Get(p, plant_rec::flags) & plantflag::cleanShutdown) == 0);
        lastSteps = Get(p, plant_rec::stepCount);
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
    REQUIRE(WaitUntil([&] { return ReadPlant(path, p) && Get(p, plant_rec::stepCount) >= 1; }, 20000));
    DWORD_PTR answer = 0;
    REQUIRE(SendMessageTimeoutA(w, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 20000, &answer));
    CHECK(answer == 1);
    REQUIRE(ReadPlant(path, p));
    CHECK((Get(p, plant_rec::flags) & plantflag::cleanShutdown) != 0);
    int32_t steps = Get(p, plant_rec::stepCount);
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
    CHECK(Get(p, plant_rec::stepCount) == steps);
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
    CHECK(WaitUntil([&] { return ReadPlant(path, p) && Get(p, plant_rec::stepCount) > Get(base, plant_rec::stepCount) + 1; },
                    20000));
    // The new desktop asks the host again: a double-click on the plant
    // opens its care dialog.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    DoubleClick(sw / 2, TruncToInt32OrMin(0.65 * sh));
    CHECK(WaitUntil([&] { return h.Shown("Verdalux - Test plant") != nullptr; }, 10000));
    h.Close();
    CHECK(h.Wait() == 0);
}


TEST_CASE("the desktop's codes, a double-click, a resize and a second start") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("codes.plt", MakePlant(3600, kQuiet, Now()));
    Host h;
    StartRegistered(h, path);
    HWND w = h.Window();
    Block block;
    REQUIRE(block.Open());
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const RECT plant = MadePlantPlace();
    const int cx = (plant.left + plant.right) / 2, cy = (plant.top + plant.bottom) / 2;

    // Size limits (the builder's defaults: width 0.05..0.5, height 0.05..0.8).
    CHECK(Code(w, ZentraCodeLimit, ZentraLimitMinWidth) == TruncToInt32OrMin(sw * 0.05));
    CHECK(Code(w, ZentraCodeLimit, ZentraLimitMaxWidth) == TruncToInt32OrMin(sw * 0.5));
    CHECK(Code(w, ZentraCodeLimit, ZentraLimitMinHeight) == TruncToInt32OrMin(sh * 0.05));
    CHECK(Code(w, ZentraCodeLimit, ZentraLimitMaxHeight) == TruncToInt32OrMin(sh * 0.8));
    CHECK(Code(w, ZentraCodeLimit, 7 /* no such limit */) == 0);
    // Same plant file, ignoring letter case.
    std::string upper = path;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    block.SetFileName(upper);
    CHECK(Code(w, ZentraCodeSamePlant, 0) == 0);
    block.SetFileName(path + "x");
    CHECK(Code(w, ZentraCodeSamePlant, 0) != 0);
    // Hit tests: the placard in the middle of the plant's place is opaque,
    // the black rest of the image and everything outside it is not.
    CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM(cx, cy)) == 1);
    CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM(plant.left + 1, plant.top + 1)) == 0);
    CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM(plant.left - 5, cy)) == 0);

    // A double-click on the plant opens its care dialog.
    DoubleClick(cx, cy);
    HWND dlg = nullptr;
    CHECK(WaitUntil([&] { return (dlg = h.Shown("Verdalux - Test plant")) != nullptr; }, 10000));
    CHECK(block.ActiveHost() == w);
    RECT ar = block.ActiveRect();
    CHECK(ar.left == plant.left);
    CHECK(ar.bottom == plant.bottom);

    // A second start of the same plant ends at once and leaves the first
    // one's dialog up.
    {
        Host second;
        REQUIRE(second.Start(upper));
        CHECK(second.Wait() == 1);
        CHECK(h.Shown("Verdalux - Test plant") != nullptr);
    }

    // The user resizes the plant from its height to 1.5 times that, bottom
    // edge kept: the scale follows and the anchor keeps its place.
    const int oldH = plant.bottom - plant.top;
    RECT bigger = {plant.left, plant.bottom - oldH * 3 / 2, plant.left + (plant.right - plant.left) * 3 / 2,
                   plant.bottom};
    block.SetActiveRect(bigger);
    CHECK(Code(w, ZentraCodeMoved, 0) == 0);
    // The restart pass saves the plant.
    Plant p;
    const double k = static_cast<double>(bigger.bottom - bigger.top) / oldH;
    CHECK(WaitUntil([&] { return ReadPlant(path, p) && Get(p, plant_rec::plantScale) != 1.0; }, 20000));
    CHECK(Get(p, plant_rec::plantScale) == doctest::Approx(k));
    CHECK(Get(p, plant_rec::anchorX) * sw == doctest::Approx(bigger.left + (0.5 * sw - plant.left) * k));
    CHECK(Get(p, plant_rec::anchorY) * sh == doctest::Approx(bigger.top + (0.8 * sh - plant.top) * k));
    CHECK(Get(p, plant_rec::rectTop) * sh == doctest::Approx(bigger.top));
    CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM(bigger.left + 2, bigger.top + 2)) == 0);
    CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM((bigger.left + bigger.right) / 2, (bigger.top + bigger.bottom) / 2)) == 1);

    // OK on the dialog closes it; the plant is no longer the active one.
    if (dlg) {
        if (HWND ok = GetDlgItem(dlg, IDOK)) SendMessageA(ok, BM_CLICK, 0, 0);
        CHECK(WaitUntil([&] { return !IsWindow(dlg); }, 10000));
        CHECK(WaitUntil([&] { return block.ActiveHost() == nullptr; }, 10000));
    }
    h.Close();
    CHECK(h.Wait() == 0);
}

TEST_CASE("ending the host with its care dialog open closes the dialog with OK") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("closing.plt", MakePlant(3600, kQuiet, Now()));
    Host h;
    StartRegistered(h, path);
    HWND w = h.Window();
    Block block;
    REQUIRE(block.Open());
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const RECT plant = MadePlantPlace();
    DoubleClick((plant.left + plant.right) / 2, (plant.top + plant.bottom) / 2);
    HWND dlg = nullptr;
    REQUIRE(WaitUntil([&] { return (dlg = h.Shown("Verdalux - Test plant")) != nullptr; }, 10000));

    // The user moves the plant 40 pixels left while the dialog is open; a
    // Cancel would put it back, the OK of the shutdown keeps it.
    const RECT moved = {plant.left - 40, plant.top, plant.right - 40, plant.bottom};
    block.SetActiveRect(moved);
    CHECK(Code(w, ZentraCodeMoved, 0) == 0);
    const DWORD start = GetTickCount();
    h.Close();
    CHECK(h.Wait() == 0);
    MESSAGE("the host ended " << GetTickCount() - start << " ms after WM_CLOSE with its dialog open");
    Plant p;
    REQUIRE(ReadPlant(path, p));
    CHECK((Get(p, plant_rec::flags) & plantflag::cleanShutdown) != 0);
    CHECK(Get(p, plant_rec::rectLeft) * sw == doctest::Approx(moved.left).epsilon(0.01));
    CHECK(Get(p, plant_rec::anchorX) * sw == doctest::Approx(0.5 * sw - 40).epsilon(0.01));
    CHECK(RegisteredCount() == 0);
}

TEST_CASE("options applied, a display change, a drag pause and the wallpaper message") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("window.plt", MakePlant(1, kQuiet, Now()));
    Host h;
    StartRegistered(h, path);
    HWND w = h.Window();
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    Plant p;

    {
        INFO("a drag holds growth back until it ends");
        REQUIRE(WaitUntil([&] { return ReadPlant(path, p) && Get(p, plant_rec::stepCount) >= 1; }, 20000));
        CHECK(Code(w, ZentraCodeDragBegin, 0) == 0);
        Sleep(500);
        REQUIRE(ReadPlant(path, p));
        int32_t held = Get(p, plant_rec::stepCount);
        Sleep(2500);
        REQUIRE(ReadPlant(path, p));
        CHECK(Get(p, plant_rec::stepCount) == held);
        // Still answering the desktop meanwhile.
        CHECK(Code(w, ZentraCodeLimit, ZentraLimitMaxWidth) == TruncToInt32OrMin(sw * 0.5));
        CHECK(Code(w, ZentraCodeDragEnd, 0) == 0);
        CHECK(WaitUntil([&] { return ReadPlant(path, p) && Get(p, plant_rec::stepCount) > held; }, 20000));
    }
    {
        INFO("a display change keeps the plant at the same fractions of the screen");
        PostMessageA(w, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
        CHECK(WaitUntil([&] { return Code(w, ZentraCodeHitTest, MAKELPARAM(400, 390)) == 1; }, 10000));
        CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM(TruncToInt32OrMin(0.5 * sw), TruncToInt32OrMin(0.65 * sh))) == 0);
        Sleep(1500);  // a pass saves with the new screen size
        REQUIRE(ReadPlant(path, p));
        CHECK(Get(p, plant_rec::rectLeft) == doctest::Approx(0.4).epsilon(0.01));
        CHECK(Get(p, plant_rec::rectBottom) == doctest::Approx(0.8).epsilon(0.01));
        PostMessageA(w, WM_DISPLAYCHANGE, 32, MAKELPARAM(sw, sh));
        CHECK(WaitUntil([&] { return Code(w, ZentraCodeHitTest, MAKELPARAM(TruncToInt32OrMin(0.5 * sw), TruncToInt32OrMin(0.65 * sh))) == 1; },
                        10000));
    }
    {
        INFO("default size and position: the placard alone at the screen's centre");
        PostMessageA(w, 1025, 1, 0);
        CHECK(WaitUntil([&] { return Code(w, ZentraCodeHitTest, MAKELPARAM(sw / 2 - 55, sh / 2 - 15)) == 1; }, 10000));
        CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM(sw / 2 - 57, sh / 2)) == 0);
        CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM(sw / 2, sh / 2 + 17)) == 0);
    }
    {
        INFO("the wallpaper message runs the fix; other settings changes do nothing");
        HKEY k;
        REQUIRE(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &k, nullptr) == ERROR_SUCCESS);
        auto set = [&](const char* v) {
            RegSetValueExA(k, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(v),
                           static_cast<DWORD>(std::strlen(v) + 1));
        };
        auto get = [&] {
            char buf[64] = {};
            DWORD n = sizeof buf - 1;
            RegQueryValueExA(k, "Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &n);
            return std::string(buf);
        };
        set("(None)");
        DWORD_PTR r = 1;
        SendMessageTimeoutA(w, WM_WININICHANGE, 21, 0, SMTO_NORMAL, 10000, &r);
        CHECK(r == 0);
        CHECK(get() == "(None)");
        SendMessageTimeoutA(w, WM_WININICHANGE, 20, 0, SMTO_NORMAL, 10000, &r);
        CHECK(get() == "Verdalux");
        RegCloseKey(k);
    }
    h.Close();
    CHECK(h.Wait() == 0);
}

namespace {
// An image cache of w x h, 32 bits per pixel, all one colour.
void WriteCache(const std::string& plantPath, int32_t w, int32_t h, uint32_t bgrx) {
    CacheHeader hd = MakeCacheHeader(w, h, 1, 32);
    std::vector<uint8_t> px(hd.pixelBufferSize);
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) std::memcpy(&px[i], &bgrx, 4);
    std::vector<uint8_t> file = SerializeImageCache(hd, hd.info, px, hd.sizeImage);
    REQUIRE(WriteFileReplacing(*ImageCachePath(plantPath), file) == 0);
}
}  // namespace

TEST_CASE("the cached image shows at start-up only with showOldImage; a damaged rectangle starts at the centre") {
    Desktop desk;
    REQUIRE(desk.Start());
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int cornerX = TruncToInt32OrMin(0.4 * sw) + 2, cornerY = TruncToInt32OrMin(0.5 * sh) + 2;
    for (bool show : {true, false}) {
        CAPTURE(show);
        std::string path =
            WritePlant("cached.plt", MakePlant(3600, kQuiet | (show ? plantflag::showOldImage : 0u), Now()));
        WriteCache(path, 50, 40, 0x0000C000);  // green, stretched over the whole image
        Host h;
        REQUIRE(h.Start(path));
        REQUIRE(h.WaitWindow());
        HWND w = h.Window();
        // The placard covers the middle; a corner shows the cache or nothing.
        CHECK(WaitUntil([&] { return Code(w, ZentraCodeHitTest, MAKELPARAM(sw / 2, TruncToInt32OrMin(0.65 * sh))) == 1; }, 10000));
        CHECK(Code(w, ZentraCodeHitTest, MAKELPARAM(cornerX, cornerY)) == (show ? 1 : 0));
        h.Close();
        CHECK(h.Wait() == 0);
    }
    {
        PlantBuilder b;
        MakeTestPlant(b);
        SetField(b, plant_rec::flags, kQuiet);
        SetField(b, plant_rec::clock, Now());
        SetField(b, plant_rec::rectLeft, -1e300);
        SetField(b, plant_rec::rectRight, 1e300);
        std::string path = WritePlant("damaged.plt", BuildPlantFile(b));
        Host h;
        REQUIRE(h.Start(path));
        REQUIRE(h.WaitWindow());
        HWND w = h.Window();
        CHECK(WaitUntil([&] { return Code(w, ZentraCodeHitTest, MAKELPARAM(sw / 2, sh / 2)) == 1; }, 10000));
        h.Close();
        CHECK(h.Wait() == 0);
    }
}


namespace {
// Sets a file's last write time to noon of 1 June of `year`.
void DateFile(const std::string& path, WORD year) {
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = 6;
    st.wDay = 1;
    st.wHour = 12;
    FILETIME ft;
    REQUIRE(SystemTimeToFileTime(&st, &ft));
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    REQUIRE(h != INVALID_HANDLE_VALUE);
    REQUIRE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
}

// A bundled species beside the test program, as a quiet plant that takes
// an hour a step.
std::vector<uint8_t> Species(const char* name) {
    std::vector<uint8_t> bytes;
    REQUIRE(ReadWholeFile(wintest::ProgramFolder() + name, bytes));
    Plant p;
    REQUIRE(LoadPlantBytes(bytes, p) == kLoadOk);
    Put(p, plant_rec::flags, kQuiet);
    Put(p, plant_rec::stepPeriod, 3600);
    Put(p, plant_rec::clock, Now());
    return SerializePlant(p);
}

std::string Today() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", t.wYear, t.wMonth, t.wDay);
    return text;
}

// The host's notice about a set-aside file: its text, after OK was pressed.
std::string TellsKeptFile(Host& h) {
    HWND box = nullptr;
    if (!WaitUntil([&] { return (box = h.Shown("Verdalux")) != nullptr; }, 20000)) return "";
    const std::string text = wintest::TextOf(GetDlgItem(box, 0xFFFF));
    if (HWND ok = GetDlgItem(box, IDOK)) SendMessageA(ok, BM_CLICK, 0, 0);
    return text;
}
}  // namespace

TEST_CASE("a new file beside the plant file at start-up: this plant's newer state is taken over, anything else kept aside") {
    Desktop desk;
    REQUIRE(desk.Start());
    // A slow plant: no step runs during the test, so the step count shows
    // which state the host started from.
    const std::vector<uint8_t> old = MakePlant(3600, kQuiet, Now());
    Plant p;
    REQUIRE(LoadPlantBytes(old, p) == kLoadOk);
    Put(p, plant_rec::stepCount, 40);
    const std::vector<uint8_t> newer = SerializePlant(p);
    Put(p, plant_rec::stepCount, 30);
    const std::vector<uint8_t> base = SerializePlant(p);  // a plant file with 30 steps
    Put(p, plant_rec::stepCount, 20);
    const std::vector<uint8_t> older = SerializePlant(p);
    struct Case {
        const char* what;
        const std::vector<uint8_t>* plant;
        std::vector<uint8_t> left;  // the new file beside it
        int32_t steps;              // the state the host goes on with
        bool kept;                  // set aside, and the user told
    } cases[] = {
        {"complete and newer (killed before the move)", &old, newer, 40, false},
        {"cut in the middle (killed while writing)", &old, std::vector<uint8_t>(newer.begin(), newer.begin() + 3000), 0,
         true},
        {"complete but older, dated after the plant file", &base, older, 30, true},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        std::string path = WritePlant("stray.plt", *c.plant);
        const std::string kept = TempDir() + "\\stray (kept " + Today() + ").plt.new";
        DeleteFileA(kept.c_str());
        DateFile(path, 2020);
        WritePlant("stray.plt.new", c.left);
        DateFile(path + ".new", 2023);
        Host h;
        StartRegistered(h, path);
        if (c.kept) {
            const std::string text = TellsKeptFile(h);
            CHECK(text.find(kept) != std::string::npos);
            CHECK(text.find("stray.plt") != std::string::npos);
        }
        CHECK(WaitUntil([&] { return !Exists(path + ".new"); }, 5000));
        h.Close();
        CHECK(h.Wait() == 0);
        REQUIRE(ReadPlant(path, p));
        CHECK(Get(p, plant_rec::stepCount) == c.steps);
        CHECK_FALSE(Exists(path + ".new"));
        CHECK(Exists(kept) == c.kept);
        if (c.kept) {
            std::vector<uint8_t> bytes;
            REQUIRE(ReadWholeFile(kept, bytes));
            CHECK(bytes == c.left);
            DeleteFileA(kept.c_str());
        }
    }
}

TEST_CASE("a stranger's new file never overwrites a plant: an aloe of 2020 beside a tulip of 2023") {
    Desktop desk;
    REQUIRE(desk.Start());
    const std::vector<uint8_t> aloe = Species("aloe.plt"), tulip = Species("tulip.plt");
    const std::string path = WritePlant("Fern.plt", aloe);
    const std::string kept = TempDir() + "\\Fern (kept " + Today() + ").plt.new";
    DeleteFileA(kept.c_str());
    DateFile(path, 2020);
    WritePlant("Fern.plt.new", tulip);
    DateFile(path + ".new", 2023);
    Host h;
    StartRegistered(h, path);
    const std::string text = TellsKeptFile(h);
    CHECK(text.find(kept) != std::string::npos);
    CHECK(text.find("different plant") != std::string::npos);
    h.Close();
    CHECK(h.Wait() == 0);
    // The aloe goes on (its own species, its own name); the tulip is kept
    // whole beside it.
    Plant now, was;
    REQUIRE(ReadPlant(path, now));
    REQUIRE(LoadPlantBytes(aloe, was) == kLoadOk);
    CHECK(SamePlant(now, was));
    std::vector<uint8_t> bytes;
    REQUIRE(ReadWholeFile(kept, bytes));
    CHECK(bytes == tulip);
    CHECK_FALSE(Exists(path + ".new"));
    DeleteFileA(kept.c_str());
}

TEST_CASE("a second start of a plant whose host does not answer says so and registers nothing") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("hung.plt", MakePlant(3600, kQuiet, Now()));
    Host first;
    StartRegistered(first, path);
    // Frozen as a debugger leaves it (thawed at the end, whatever fails).
    wintest::FrozenProcess frozen(first.proc.Id());
    REQUIRE(frozen.Threads() > 0);
    std::vector<uint8_t> before;
    REQUIRE(ReadWholeFile(path, before));
    // Something beside the plant that only its own host may judge.
    const std::vector<uint8_t> junk = {1, 2, 3};
    WritePlant("hung.plt.new", junk);
    {
        Host second;
        REQUIRE(second.Start(path));
        HWND box = nullptr;
        CHECK(WaitUntil([&] { return (box = second.Shown("Verdalux: Error")) != nullptr; }, 30000));
        if (box) {
            const std::string text = wintest::TextOf(GetDlgItem(box, 0xFFFF));
            CHECK(text.find("hung.plt") != std::string::npos);
            CHECK(text.find("already running") != std::string::npos);
            CHECK(text.find("not responding") != std::string::npos);
            CHECK(RegisteredCount() == 1);
            if (HWND ok = GetDlgItem(box, IDOK)) SendMessageA(ok, BM_CLICK, 0, 0);
        }
        CHECK(second.Wait() == 1);
    }
    CHECK(RegisteredCount() == 1);
    std::vector<uint8_t> after, left;
    REQUIRE(ReadWholeFile(path, after));
    CHECK(after == before);
    REQUIRE(ReadWholeFile(path + ".new", left));
    CHECK(left == junk);
    DeleteFileA((path + ".new").c_str());
    // Awake again, it answers: a second start brings up its care dialog.
    REQUIRE(frozen.Thaw() > 0);
    {
        Host second;
        REQUIRE(second.Start(path));
        CHECK(second.Wait() == 1);
        CHECK(WaitUntil([&] { return first.Shown("Verdalux - Test plant") != nullptr; }, 10000));
        CHECK(RegisteredCount() == 1);
    }
    first.Close();
    CHECK(first.Wait() == 0);
}

TEST_CASE("a plant file held open by another program across the shutdown loses no progress") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string path = WritePlant("held.plt", MakePlant(1, kQuiet, Now()));
    int32_t stepsAtExit = 0;
    {
        Host h;
        StartRegistered(h, path);
        Plant p;
        REQUIRE(WaitUntil([&] { return ReadPlant(path, p) && Get(p, plant_rec::stepCount) >= 1; }, 20000));
        // A backup program opens the plant file without sharing it.
        HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        REQUIRE(held != INVALID_HANDLE_VALUE);
        // Growth goes on; every save now leaves its state beside the file.
        Plant kept;
        CHECK(WaitUntil([&] {
            return LoadPlantFromPath(path + ".new", kept) == kLoadOk && Get(kept, plant_rec::stepCount) >= Get(p, plant_rec::stepCount) + 2;
        }, 20000));
        h.Close();
        CHECK(h.Wait() == 0);
        REQUIRE(LoadPlantFromPath(path + ".new", kept) == kLoadOk);
        CHECK((Get(kept, plant_rec::flags) & plantflag::cleanShutdown) != 0);
        stepsAtExit = Get(kept, plant_rec::stepCount);
        CloseHandle(held);
    }
    // The next start takes the newest state over and goes on from it.
    Host h;
    StartRegistered(h, path);
    CHECK(WaitUntil([&] { return !Exists(path + ".new"); }, 5000));
    h.Close();
    CHECK(h.Wait() == 0);
    Plant p;
    REQUIRE(ReadPlant(path, p));
    CHECK(Get(p, plant_rec::stepCount) >= stepsAtExit);
}

TEST_CASE("a plant path in quotes, with a blank in it, starts the host") {
    Desktop desk;
    REQUIRE(desk.Start());
    std::string dir = TempDir() + "\\with blank";
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string path = dir + "\\quoted.plt";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        REQUIRE(f);
        std::vector<uint8_t> bytes = MakePlant(3600, kQuiet, Now());
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    for (const std::string& line : {"\"" + path + "\"", path}) {
        CAPTURE(line);
        Host h;
        StartRegistered(h, line);
        h.Close();
        CHECK(h.Wait() == 0);
        Plant p;
        REQUIRE(ReadPlant(path, p));
        CHECK((Get(p, plant_rec::flags) & plantflag::cleanShutdown) != 0);
    }
}
