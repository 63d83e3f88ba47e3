// The care dialog in the running host: Moxhaven.exe on a test plant beside
// the stand-in desktop.  A double-click on the plant opens the dialog; the
// user waters, fertilizes, switches "Auto start" and the temperature unit
// on, presses OK and closes the host; the plant file and the registry show
// the result.  Needs the stand-in desktop (run by ui_dialog.sh).
#include <doctest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/plant/plant_file.h"
#include "core/plant/plant_record.h"
#include "tools/plantbuild/plant_builder.h"
#include "tests/support/win/child_process.h"
#include "tests/support/win/input.h"
#include "tests/support/win/wait.h"
#include "tests/support/ui/ui_input.h"

namespace {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kSettingsKey[] = "Software\\Tarnwick\\Verdalux";

using wintest::WaitUntil;

// The Moxhaven.exe beside this program, started on `path`.  The host takes
// everything behind its program's name as the plant path.
bool StartHost(wintest::ChildProcess& host, const std::string& path) {
    const std::string program = wintest::ProgramFolder() + "Moxhaven.exe";
    return host.Start("\"" + program + "\" " + path, program);
}

long long ReadDword(const char* key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
    DWORD v = 0, size = sizeof v;
    const LONG r = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? static_cast<long long>(v) : -1;
}

bool ReadText(const char* key, const char* name, std::string* out) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    char buf[1024] = {};
    DWORD size = sizeof buf - 1;
    const LONG r = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (r == ERROR_SUCCESS && out) *out = buf;
    return r == ERROR_SUCCESS;
}

void DeleteValue(const char* key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    RegDeleteValueA(k, name);
    RegCloseKey(k);
}

// A tab's rectangle on the screen, asked of the tab control in the host's
// process through memory there.
RECT TabRect(HWND tabs, int index, HANDLE process) {
    RECT r{};
    void* remote = VirtualAllocEx(process, nullptr, sizeof r, MEM_COMMIT, PAGE_READWRITE);
    if (!remote) return r;
    SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote));
    SIZE_T got = 0;
    ReadProcessMemory(process, remote, &r, sizeof r, &got);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

HWND Page(HWND dlg, int marker) { return PageHolding(GetDlgItem(dlg, 1039), marker); }

void Click(HWND w) {
    const POINT p = CentreOf(w);
    MouseClick(p.x, p.y);
}

}  // namespace

TEST_CASE("care for a plant in the running host: double-click, pages, OK, plant file and registry") {
    // The plant: a test species, not drawn (the desktop shows its placard).
    PlantBuilder b;
    MakeTestPlant(b);
    SetField(b, plant_rec::stepPeriod, 3600);
    SetField(b, plant_rec::clock, static_cast<int32_t>(std::time(nullptr)));
    SetField(b, plant_rec::flags, plantflag::welcomeShown);
    SetField(b, plant_rec::waterLevel, 0.5);
    SetField(b, plant_rec::fertilizerLevel, 0.3);
    SetField(b, plant_rec::rectLeft, 0.4);
    SetField(b, plant_rec::rectTop, 0.3);
    SetField(b, plant_rec::rectRight, 0.6);
    SetField(b, plant_rec::rectBottom, 0.6);
    SetText(b, plant_rec::plantName, "Ivy");
    const std::vector<uint8_t> bytes = BuildPlantFile(b);
    wintest::TempFolder temp("vdxui");
    REQUIRE(temp.Valid());
    const std::string path = temp.File("host_care.plt");
    FILE* f = std::fopen(path.c_str(), "wb");
    REQUIRE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    DeleteValue(kRunKey, "Verdalux: host_care.plt");
    DeleteValue(kSettingsKey, "TempUnit");

    wintest::ChildProcess host;
    REQUIRE(StartHost(host, path));
    HWND plantWindow = nullptr;
    REQUIRE(WaitUntil([&] { return (plantWindow = FindWindowA("VerdaluxMainWnd", nullptr)) != nullptr; }, 20000));
    Settle(3000);  // registered, first pass done

    // A double-click on the plant (its placard in the middle of its place).
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int cx = (TruncToInt32OrMin(0.4 * sw) + TruncToInt32OrMin(0.6 * sw)) / 2;
    const int cy = (TruncToInt32OrMin(0.3 * sh) + TruncToInt32OrMin(0.6 * sh)) / 2;
    MouseDoubleClick(cx, cy);
    HWND dlg = WaitForWindow("#32770", "Verdalux - Ivy", 10000, true);
    REQUIRE(dlg != nullptr);
    Settle(500);
    Screenshot("host_care_dialog");

    // Water five times and fertilize twice.
    HWND care = Page(dlg, 1050);
    REQUIRE(care != nullptr);
    for (int i = 0; i < 5; ++i) {
        Click(GetDlgItem(care, 1050));
        Settle(450);
    }
    for (int i = 0; i < 2; ++i) {
        Click(GetDlgItem(care, 1049));
        Settle(450);
    }

    // Options: "Auto start" and Fahrenheit.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, host.Id());
    REQUIRE(process != nullptr);
    const RECT optionsTab = TabRect(GetDlgItem(dlg, 1039), 2, process);
    CloseHandle(process);
    MouseClick((optionsTab.left + optionsTab.right) / 2, (optionsTab.top + optionsTab.bottom) / 2);
    HWND options = Page(dlg, 1013);
    REQUIRE(options != nullptr);
    REQUIRE(WaitUntil([&] { return IsWindowVisible(options) != FALSE; }, 3000));
    Click(GetDlgItem(options, 1009));
    Click(GetDlgItem(options, 1018));
    CHECK(WaitUntil([&] { return SendDlgItemMessageA(options, 1009, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 3000));
    Screenshot("host_options_page");

    Click(GetDlgItem(dlg, IDOK));
    CHECK(WaitUntil([&] { return !IsWindow(dlg); }, 5000));
    CHECK(WaitUntil([] { return ReadDword(kSettingsKey, "TempUnit") == 1; }, 3000));
    std::string entry;
    CHECK(WaitUntil([&] { return ReadText(kRunKey, "Verdalux: host_care.plt", &entry); }, 3000));
    CHECK(entry.find("Moxhaven.exe\" " + path) != std::string::npos);

    // The host saves at its end.
    PostMessageA(plantWindow, WM_CLOSE, 0, 0);
    CHECK(host.Wait(30000) == 0);

    Plant p;
    REQUIRE(LoadPlantFromPath(path, p) == kLoadOk);
    CHECK(Get(p, plant_rec::waterLevel) == doctest::Approx(0.55));
    CHECK(Get(p, plant_rec::fertilizerLevel) == doctest::Approx(0.32));
    CHECK((Get(p, plant_rec::flags) & plantflag::autoStart) != 0);
    DeleteValue(kRunKey, "Verdalux: host_care.plt");
    DeleteValue(kSettingsKey, "TempUnit");
    DeleteFileA(path.c_str());
    DeleteFileA((path.substr(0, path.size() - 4) + ".PIM").c_str());  // the image cache beside it
}

namespace {

// The control with the keyboard focus in the thread that owns `w` (another
// process's window).
int FocusIdIn(HWND w) {
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &gi) || !gi.hwndFocus) return 0;
    return GetDlgCtrlID(gi.hwndFocus);
}

bool KeyTo(const char* key, HWND w, int id) {
    KeyPress(key);
    return WaitUntil([&] { return FocusIdIn(w) == id; }, 3000);
}

}  // namespace

TEST_CASE("keyboard only in the running host: welcome notice, Tab, Ctrl+Tab, mnemonics, Enter and Escape") {
    PlantBuilder b;
    MakeTestPlant(b);
    SetField(b, plant_rec::stepPeriod, 3600);
    SetField(b, plant_rec::clock, static_cast<int32_t>(std::time(nullptr)));
    SetField(b, plant_rec::flags, 0u);  // a new plant: the welcome notice comes
    SetField(b, plant_rec::rectLeft, 0.4);
    SetField(b, plant_rec::rectTop, 0.3);
    SetField(b, plant_rec::rectRight, 0.6);
    SetField(b, plant_rec::rectBottom, 0.6);
    SetText(b, plant_rec::plantName, "Ivy");
    const std::vector<uint8_t> bytes = BuildPlantFile(b);
    wintest::TempFolder temp("vdxui");
    REQUIRE(temp.Valid());
    const std::string path = temp.File("host_keys.plt");
    FILE* f = std::fopen(path.c_str(), "wb");
    REQUIRE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    DeleteValue(kRunKey, "Verdalux: host_keys.plt");

    wintest::ChildProcess host;
    REQUIRE(StartHost(host, path));
    HWND plantWindow = nullptr;
    REQUIRE(WaitUntil([&] { return (plantWindow = FindWindowA("VerdaluxMainWnd", nullptr)) != nullptr; }, 20000));

    // The welcome notice: Enter closes it.
    HWND welcome = WaitForWindow("#32770", "Welcome to Verdalux", 20000, true);
    REQUIRE(welcome != nullptr);
    // The key goes to the window that has the keyboard: on a loaded machine
    // the notice may show before it is made the active window, and then a
    // user clicks its caption first.
    if (!WaitUntil([&] { return GetForegroundWindow() == welcome; }, 3000)) wintest::ClickCaption(welcome);
    REQUIRE(WaitUntil([&] { return GetForegroundWindow() == welcome && FocusIdIn(welcome) == IDOK; }, 5000));
    KeyPress("Return");
    CHECK(WaitUntil([&] { return !IsWindow(welcome); }, 5000));

    // The care dialog: Tab moves, Ctrl+Tab turns the pages, Alt+A ticks
    // "Auto start", Enter is OK.
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int cx = (TruncToInt32OrMin(0.4 * sw) + TruncToInt32OrMin(0.6 * sw)) / 2;
    const int cy = (TruncToInt32OrMin(0.3 * sh) + TruncToInt32OrMin(0.6 * sh)) / 2;
    MouseDoubleClick(cx, cy);
    HWND dlg = WaitForWindow("#32770", "Verdalux - Ivy", 10000, true);
    REQUIRE(dlg != nullptr);
    if (!WaitUntil([&] { return GetForegroundWindow() == dlg; }, 3000)) wintest::ClickCaption(dlg);
    MouseMove(5, 760);  // out of the way of the balloons
    REQUIRE(WaitUntil([&] { return GetForegroundWindow() == dlg && FocusIdIn(dlg) == 1050; }, 5000));  // the water button, first on the Care page
    CHECK(KeyTo("Tab", dlg, 1049));
    CHECK(KeyTo("shift+Tab", dlg, 1050));
    HWND tabs = GetDlgItem(dlg, 1039);
    CHECK(KeyTo("ctrl+Tab", dlg, 1054));  // Info: "Plants..."
    CHECK(SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == 1);
    CHECK(KeyTo("ctrl+Tab", dlg, 1008));  // Options: "Grow while computer is off"
    CHECK(SendMessageA(tabs, TCM_GETCURSEL, 0, 0) == 2);
    HWND options = Page(dlg, 1013);
    REQUIRE(options != nullptr);
    KeyPress("alt+a");
    CHECK(WaitUntil([&] { return SendDlgItemMessageA(options, 1009, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 3000));
    Screenshot("host_options_keyboard");
    KeyPress("Return");
    CHECK(WaitUntil([&] { return !IsWindow(dlg); }, 5000));
    CHECK(WaitUntil([] { return ReadText(kRunKey, "Verdalux: host_keys.plt", nullptr); }, 3000));

    // Escape cancels: Alt+A again, then Escape, and the entry stays.
    MouseDoubleClick(cx, cy);
    dlg = WaitForWindow("#32770", "Verdalux - Ivy", 10000, true);
    REQUIRE(dlg != nullptr);
    MouseMove(5, 760);
    options = Page(dlg, 1013);
    REQUIRE(options != nullptr);
    REQUIRE(WaitUntil([&] { return FocusIdIn(dlg) == 1008; }, 5000));  // reopened on the Options page
    KeyPress("alt+a");
    CHECK(WaitUntil([&] { return SendDlgItemMessageA(options, 1009, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }, 3000));
    KeyPress("Escape");
    CHECK(WaitUntil([&] { return !IsWindow(dlg); }, 5000));
    Settle(300);
    CHECK(ReadText(kRunKey, "Verdalux: host_keys.plt", nullptr));

    PostMessageA(plantWindow, WM_CLOSE, 0, 0);
    CHECK(host.Wait(30000) >= 0);
    Plant p;
    REQUIRE(LoadPlantFromPath(path, p) == kLoadOk);
    CHECK((Get(p, plant_rec::flags) & plantflag::welcomeShown) != 0);
    CHECK((Get(p, plant_rec::flags) & plantflag::autoStart) != 0);
    DeleteValue(kRunKey, "Verdalux: host_keys.plt");
    DeleteFileA(path.c_str());
    DeleteFileA((path.substr(0, path.size() - 4) + ".PIM").c_str());
}
