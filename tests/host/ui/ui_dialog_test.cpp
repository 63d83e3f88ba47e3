// The care dialog, its pages, help and notices, driven under Wine as a
// person would: pointer and keys through xdotool into the X display,
// screenshots of every page and notice, and the record, the registry and
// the controls read back.  Needs the stand-in desktop (run by ui_dialog.sh).
#include <doctest.h>

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "zentra/zentra.h"
#include "host/resources/resource_ids.h"
#include "host/shell/host.h"
#include "host/ui/ui.h"
#include "host/ui/ui_internal.h"
#include "tests/support/win/input.h"
#include "tests/support/win/wait.h"
#include "tests/support/ui/ui_driver.h"

namespace {

// Opens the care dialog on a known plant record, works it with injected mouse and key input, and
// compares controls, draft, record, registry and message log with what is expected. Edits stay in
// the dialog's CareDraft until it is confirmed, so DraftValue looks at the open dialog and Rec at
// what was stored after CloseWith. The record, the registry, the pointer and the tab selected last
// outlive a dialog, which is why cases reset the plant and go back to tab 0 before closing. Calls
// that belong to the windows' own thread go through OnUi, and blocking notices through OnUiAsync
// with a flag to wait on. Near the end the program can also run as a recorder of opened addresses
// for the link test.
const char kSettingsKey[] = "Software\\Tarnwick\\Verdalux";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Polls `done` for up to `ms` (three seconds unless told).
bool WaitUntil(const std::function<bool()>& done, int ms = 3000) {
    return wintest::WaitUntil(done, static_cast<DWORD>(ms), wintest::SleepFor, 50);
}

// Waits for destruction, not just for hiding: IsWindow stays true for a hidden window.
bool WaitGone(HWND w, int ms = 3000) {
    return WaitUntil([&] { return !IsWindow(w); }, ms);
}

bool WaitDone(volatile LONG* done, int ms = 3000) {
    return WaitUntil([&] { return *done != 0; }, ms);
}


void ResetPlant(uint32_t flags = plantflag::autoCareAllowed | plantflag::welcomeShown) {
    // The lock is held for the whole rebuild, so another thread that takes it cannot see a record
    // that is half zeros and half new values.
    PlantGuard g;
    Plant& p = gHost.plant;
    // Zeroing the whole fixed part first gives the fields not set below a known value too.
    p.record.assign(plant_rec::fixedEnd, 0);
    Put(p, plant_rec::stepPeriod, 3600);
    // 25 steps of 3600 seconds are 25 hours, the "1 day, 1 hour" that the Info page is expected to
    // show.
    Put(p, plant_rec::stepCount, 25);
    Put(p, plant_rec::version, 1.3);
    // 0.5, 0.25, 1/16 and 22.25 have exact binary forms, so cases can compare them with == after a
    // dialog that should have changed nothing.
    Put(p, plant_rec::waterLevel, 0.5);
    Put(p, plant_rec::fertilizerLevel, 0.25);
    Put(p, plant_rec::lightLevel, 1.0 / 16);
    Put(p, plant_rec::temperature, 22.25);
    Put(p, plant_rec::idealWater, 0.6);
    Put(p, plant_rec::idealFertilizer, 0.4);
    Put(p, plant_rec::idealTemperature, 24.0);
    Put(p, plant_rec::idealLight, 0.9);
    Put(p, plant_rec::brightnessCorrection, 0.0);
    // Scale and anchor differ from the 1.0, 0.5 and 0.8 that "Default" size and position stores,
    // so a reset can be told from no change.
    Put(p, plant_rec::plantScale, 1.5);
    Put(p, plant_rec::anchorX, 0.3);
    Put(p, plant_rec::anchorY, 0.7);
    Put(p, plant_rec::flags, flags);
    PutText(p, plant_rec::plantName, "Fern");
    PutText(p, plant_rec::careTips, "Keep the soil moist but not wet.\nFertilize once a month.\nNo direct sunlight.");
    PutText(p, plant_rec::potColourLabel, "Pot color:");
    PutText(p, plant_rec::saucerColourLabel, "Saucer color:");
    // The last three numbers are blue, green and red: this pot shows as RGB(200, 80, 40). It
    // differs from its default while the saucer equals its own, so the Default button has just the
    // pot to change.
    Put(p, plant_rec::potColour, ColourEntry{0, 40, 80, 200});
    Put(p, plant_rec::defaultPotColour, ColourEntry{0, 30, 60, 150});
    Put(p, plant_rec::saucerColour, ColourEntry{0, 90, 90, 90});
    Put(p, plant_rec::defaultSaucerColour, ColourEntry{0, 90, 90, 90});
}

// Returns the field by value after reading it under the plant lock, so the caller can compare it
// without holding the lock.
template <class F>
typename F::type Rec(F f) {
    PlantGuard g;
    return Get(gHost.plant, f);
}

// Creates the key when it does not exist yet. A failure is not reported here; it shows up in the
// check that depends on the value.
void SetDword(const char* key, const char* name, DWORD v) {
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(k);
}

// Opens without creating, so clearing a value does not bring its key into being. A value that is
// already gone is no error.
void DeleteValue(const char* key, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
    RegDeleteValueA(k, name);
    RegCloseKey(k);
}

// -1 when missing.
long long GetDword(const char* name) {
    // The result is wider than a DWORD so that a stored 0xFFFFFFFF stays distinct from the -1 for
    // "no such value".
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return -1;
    DWORD v = 0, size = sizeof v, type = 0;
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS ? static_cast<long long>(v) : -1;
}

bool RunEntry(std::string* data) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    char buf[1024] = {};
    // One byte less than the buffer, which starts zeroed, keeps the text terminated even if the
    // stored data has no terminator.
    DWORD size = sizeof buf - 1, type = 0;
    const LONG r = RegQueryValueExA(k, "Verdalux: Fern.plt", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    // The caller may pass null when it just wants to know whether the entry exists.
    if (r == ERROR_SUCCESS && data) *data = buf;
    return r == ERROR_SUCCESS;
}

// The host of these tests: on the stand-in desktop, with none of the
// notices' settings left from an earlier run.
const HostSetup kHost{"C:\\Plants\\Fern.plt", true,
                      [] {
                          // Cases put values into the record or the registry and then call
                          // OpenDialog, which calls SetUpHost again. They count on these resets
                          // not being repeated at that point; the Fahrenheit case, for one, sets
                          // TempUnit to 1 and expects the next dialog to show it.
                          DeleteValue(kSettingsKey, "ActiveDesktopWarning");
                          DeleteValue(kSettingsKey, "TempUnit");
                          DeleteValue(kSettingsKey, "ColorWarning");
                          ResetPlant();
                      },
                      [] { MouseMove(5, 760); }};

// The rectangle is where the plant is taken to be on the desktop. It decides where the dialog
// appears and is what Cancel puts back.
HWND OpenDialog(RECT plantRect = RECT{400, 200, 600, 400}) {
    SetUpHost(kHost);
    // Drops messages logged by earlier steps, so a case that counts messages sees those from this
    // dialog on.
    TakeLog();
    // Both have to be set before the dialog opens, because it takes its position from them while
    // opening.
    Zentra_SharedMem->activeRect = plantRect;
    Zentra_SharedMem->activeHost = StubPlantWindow();
    HWND dlg = nullptr;
    OnUi([&] { dlg = OpenCareDialog(StubPlantWindow()); });
    REQUIRE(dlg != nullptr);
    Settle(400);
    return dlg;
}

// A page is identified by one control it holds rather than by its tab index. This also finds pages
// that are not selected, as the Fahrenheit case needs when it reads the Options page from tab 0.
HWND Page(HWND dlg, int marker) { return PageHolding(GetDlgItem(dlg, IDC_TABS), marker); }

HWND CarePage(HWND dlg) { return Page(dlg, IDC_WATER_BUTTON); }
HWND InfoPage(HWND dlg) { return Page(dlg, IDC_AGE); }
HWND OptionsPage(HWND dlg) { return Page(dlg, IDC_BRIGHTNESS); }
HWND AboutPage(HWND dlg) { return Page(dlg, IDC_VERSION_TEXT); }

// A real click at the control's screen position, so the control has to be visible and uncovered:
// select its page first. An unknown id stops the case here instead of clicking somewhere else.
void ClickControl(HWND parent, int id) {
    HWND c = GetDlgItem(parent, id);
    REQUIRE(c != nullptr);
    const POINT p = CentreOf(c);
    MouseClick(p.x, p.y);
}

void SelectTab(HWND dlg, int index) {
    HWND tabs = GetDlgItem(dlg, IDC_TABS);
    // The tab control answers in its own client coordinates, while the mouse needs screen
    // coordinates. MapWindowPoints converts the rectangle as two points.
    RECT r{};
    SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // A click is used because setting the selection by message, with TCM_SETCURSEL, sends no
    // change notification, and the dialog would not switch pages.
    MouseClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Settle(150);
}

int CurrentTab(HWND dlg) { return static_cast<int>(SendDlgItemMessageA(dlg, IDC_TABS, TCM_GETCURSEL, 0, 0)); }

void CloseWith(HWND dlg, int id) {
    ClickControl(dlg, id);
    // Waiting for the window to go makes the checks that follow read the record after the dialog
    // has finished with it.
    REQUIRE(WaitGone(dlg));
}

// Takes a pointer to member, so one helper serves water, fertilizer and light. It dereferences the
// open draft and so must not be used once the dialog is closed.
double DraftValue(double CareDraft::*field) {
    double v = 0;
    OnUi([&] { v = OpenCareDraft()->*field; });
    return v;
}

// Pixel columns from the left of a level bar painted in `colour`.
int FilledColumns(HWND bar, COLORREF colour) {
    // Walks along the middle row until the first pixel of another colour; a bar with nothing
    // filled gives 0. It reads what is on the window, so the bar must be visible and already
    // repainted.
    RECT rc;
    GetClientRect(bar, &rc);
    HDC dc = GetDC(bar);
    int n = 0;
    while (n < rc.right && GetPixel(dc, n, rc.bottom / 2) == colour) ++n;
    ReleaseDC(bar, dc);
    return n;
}

// Samples the centre, away from borders. As with the bars, the control has to be visible and
// painted.
COLORREF InsidePixel(HWND control) {
    RECT rc;
    GetClientRect(control, &rc);
    HDC dc = GetDC(control);
    const COLORREF c = GetPixel(dc, rc.right / 2, rc.bottom / 2);
    ReleaseDC(control, dc);
    return c;
}

// Counts messages with this exact wParam, while CountMsg ignores wParam. Checking both for 1
// proves that a single message was posted and that it carried the expected value.
int Count(const std::vector<LoggedMessage>& log, UINT msg, WPARAM w) {
    int n = 0;
    for (const LoggedMessage& m : log)
        if (m.msg == msg && m.wParam == w) ++n;
    return n;
}

int CountMsg(const std::vector<LoggedMessage>& log, UINT msg) {
    int n = 0;
    for (const LoggedMessage& m : log)
        if (m.msg == msg) ++n;
    return n;
}

// Looked up by class name at each call, since the window comes and goes with the dialog; null
// means there is no balloon window at all, as after closing.
HWND Balloon() { return FindWindowA("ToolTipControlClass", nullptr); }

bool BalloonVisible() {
    HWND b = Balloon();
    return b && IsWindowVisible(b);
}

std::string BalloonText() {
    std::string t;
    OnUi([&] { t = HelpBalloonText(); });
    return t;
}

// Moves the pointer off the dialog onto the stand-in desktop.
void PointerAway() { MouseMove(5, 760); }

std::string ClassOfForeground() {
    char cls[64] = {};
    if (HWND f = GetForegroundWindow()) GetClassNameA(f, cls, sizeof cls);
    return cls;
}

// GetFocus reports the focus of the calling thread's message queue, so it has to run where the
// dialog runs; called from the test thread it would miss the dialog's focus. 0 stands for no
// focus.
int FocusId() {
    int id = 0;
    OnUi([&] {
        HWND f = GetFocus();
        id = f ? GetDlgCtrlID(f) : 0;
    });
    return id;
}

// Presses `key` and waits until the focus is on the control `id`.
bool TabTo(const char* key, int id) {
    // The key may be handled after KeyPress returns, hence the polling. The key is not limited to
    // Tab: Ctrl+Tab and mnemonics such as "alt+b" are tested the same way.
    KeyPress(key);
    return WaitUntil([&] { return FocusId() == id; });
}

}  // namespace

// ---------------------------------------------------------------------------

TEST_CASE("resources: pictures, cursor, templates and help texts") {
    SetUpHost(kHost);
    struct Pic {
        int id, w, h;
    };
    const Pic pics[] = {{201, 16, 16}, {202, 30, 20}, {203, 16, 16}, {204, 16, 16}, {205, 16, 16}, {207, 64, 16},
                        {208, 16, 16}, {209, 16, 16}, {210, 30, 20}, {211, 16, 16}, {212, 16, 16}};
    for (const Pic& p : pics) {
        CAPTURE(p.id);
        // LR_CREATEDIBSECTION keeps the resource's own colour depth. Without it the bitmap would
        // be converted for the display and the 8-bit check below would say nothing about the
        // resource.
        HBITMAP b = static_cast<HBITMAP>(LoadImageA(gHost.instance, MAKEINTRESOURCEA(p.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        REQUIRE(b != nullptr);
        DIBSECTION ds{};
        // GetObject fills a whole DIBSECTION just for a DIB section; for an ordinary bitmap it
        // returns the smaller size of a BITMAP.
        REQUIRE(GetObjectA(b, sizeof ds, &ds) == sizeof ds);
        CHECK(ds.dsBm.bmWidth == p.w);
        CHECK(ds.dsBm.bmHeight == p.h);
        CHECK(ds.dsBmih.biBitCount == 8);
        DeleteObject(b);
    }
    HCURSOR hand = LoadCursorA(gHost.instance, MAKEINTRESOURCEA(IDC_HAND_CURSOR));
    REQUIRE(hand != nullptr);
    ICONINFO ii{};
    REQUIRE(GetIconInfo(hand, &ii));
    CHECK_FALSE(ii.fIcon);
    CHECK(ii.xHotspot == 5);
    CHECK(ii.yHotspot == 1);
    CHECK(ii.hbmColor == nullptr);  // monochrome
    BITMAP bm{};
    GetObjectA(ii.hbmMask, sizeof bm, &bm);
    CHECK(bm.bmWidth == 32);
    // A cursor without a colour bitmap keeps two masks in one, the AND half above the XOR half, so
    // a 32 by 32 cursor has a mask 64 high.
    CHECK(bm.bmHeight == 64);
    // GetIconInfo hands out copies of the bitmaps that the caller has to delete; the cursor itself
    // is shared and stays.
    DeleteObject(ii.hbmMask);

    for (int id : {101, 102, 103, 104, 105, 106, 107, 108, 110, 112}) {
        CAPTURE(id);
        CHECK(FindResourceA(gHost.instance, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG)) != nullptr);
    }

    char text[600];
    REQUIRE(LoadStringA(gHost.instance, 1016, text, sizeof text) > 0);
    // The literal is split after \xB0 because a hex escape takes as many hex digits as follow, and
    // the C of "°C" is one.
    CHECK(std::string(text) == "Temperature unit\nIf this option is selected, the temperature\nin the Care Dialog is displayed in \xB0" "C.");
    REQUIRE(LoadStringA(gHost.instance, 1002, text, sizeof text) > 0);
    CHECK(std::string(text) ==
          "Remove plant\nPressing this button will remove the plant from your desktop.\nYou can restart the plant by "
          "selecting it in the Verdalux\nfolder of your Start Menu or by restarting your computer\n(if the option "
          "\"Auto start\" is enabled).");
    REQUIRE(LoadStringA(gHost.instance, 1005, text, sizeof text) > 0);
    // rfind with position 0 is a test for a prefix, so the rest of this text is left unchecked.
    CHECK(std::string(text).rfind("Show warning \nA warning", 0) == 0);
    // LoadString returns 0 for an id that has no string, and a control without a string gets no
    // balloon.
    CHECK(LoadStringA(gHost.instance, 1022, text, sizeof text) == 0);   // the up-down has no help
    CHECK(LoadStringA(gHost.instance, 1043, text, sizeof text) == 0);   // nor the age text
}

TEST_CASE("opening: title, taskbar, tabs, the Care page and its values") {
    HWND dlg = OpenDialog();
    CHECK(TextOf(dlg) == "Verdalux - Fern");
    CHECK((GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0);
    CHECK((GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0);
    HWND tabs = GetDlgItem(dlg, IDC_TABS);
    REQUIRE(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0) == 4);
    const char* labels[] = {"Care", "Info", "Options", "About"};
    for (int i = 0; i < 4; ++i) {
        char buf[32] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        // The control copies the label into buf, so the text has to be read before the next round
        // reuses it.
        SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        CHECK(std::string(buf) == labels[i]);
        CHECK(item.iImage == i);
    }
    CHECK(CurrentTab(dlg) == 0);
    HWND care = CarePage(dlg);
    REQUIRE(care != nullptr);
    CHECK(IsWindowVisible(care));
    CHECK_FALSE(IsWindowVisible(InfoPage(dlg)));
    CHECK(TextOf(GetDlgItem(care, IDC_TEMP_TEXT)) == "22 \xB0" "C");
    // The sliders work in whole steps and cut off the rest. Light has 1000 steps, so 0.0625 gives
    // 62.5 and shows as 62; temperature has ten steps a degree, so 22.25 gives 222.5 and shows as
    // 222. The maximum of 500 is 50 degrees.
    CHECK(SendDlgItemMessageA(care, IDC_LIGHT_SLIDER, TBM_GETPOS, 0, 0) == 62);
    CHECK(SendDlgItemMessageA(care, IDC_TEMP_SLIDER, TBM_GETPOS, 0, 0) == 222);
    CHECK(SendDlgItemMessageA(care, IDC_TEMP_SLIDER, TBM_GETRANGEMAX, 0, 0) == 500);
    CHECK(SendDlgItemMessageA(care, IDC_LIGHT_SLIDER, TBM_GETPAGESIZE, 0, 0) == 50);
    // Bars: water 0.5 and fertilizer 0.25 of their widths.
    HWND water = GetDlgItem(care, IDC_WATER_BAR), fert = GetDlgItem(care, IDC_FERTILIZER_BAR);
    RECT wr;
    // The width of the water bar serves for the fertilizer check as well, so the two bars have to
    // stay equally wide.
    GetClientRect(water, &wr);
    CHECK(FilledColumns(water, RGB(0, 0, 200)) == FilledWidth(wr.right, 0.5));
    CHECK(FilledColumns(fert, RGB(120, 60, 40)) == FilledWidth(wr.right, 0.25));
    // Light 1/16: the grey 127.
    CHECK(InsidePixel(GetDlgItem(care, IDC_LIGHT_INDICATOR)) == RGB(127, 127, 127));
    Screenshot("care_page");
    // Cancel changes nothing.
    CloseWith(dlg, IDCANCEL);
    // The slider can hold 22.2 but not 22.25. Finding 22.25 still in the record shows that Cancel
    // did not write the slider's rounded position back.
    CHECK(Rec(plant_rec::temperature) == 22.25);
    CHECK(Rec(plant_rec::waterLevel) == 0.5);
}

TEST_CASE("placement next to the plant and on the desktop") {
    struct Case {
        RECT plant;
        const char* what;
    };
    // On the 1024 by 768 screen the plants' centres are (500, 300), (1050, 350), (-25, -10) and
    // (850, 650). The first leaves room to the right and below, the second and third lie off the
    // desktop, and the last is too close to the corner for a dialog to its right and below.
    const Case cases[] = {
        {RECT{400, 200, 600, 400}, "right of and below the centre"},
        {RECT{1000, 300, 1100, 400}, "centre right of the desktop: left of the plant"},
        {RECT{-100, -60, 50, 40}, "centre left of and above the desktop: at the plant's right and bottom edges"},
        {RECT{800, 600, 900, 700}, "near the bottom right corner: left of and above the centre"},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        HWND dlg = OpenDialog(c.plant);
        RECT r;
        GetWindowRect(dlg, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const int cx = (c.plant.left + c.plant.right) / 2, cy = (c.plant.top + c.plant.bottom) / 2;
        // The left edge is different in each case and serves as the key that picks the matching
        // expectation.
        if (c.plant.left == 400) {
            CHECK(r.left == cx);
            CHECK(r.top == cy);
        } else if (c.plant.left == 1000) {
            // Starting at the centre, x = 1050, would put the dialog off the screen, so its right
            // edge goes to the plant's left edge. The vertical position has just the general
            // limits below to meet.
            CHECK(r.left == 1000 - w);
        } else if (c.plant.left == -100) {
            CHECK(r.left == 50);
            CHECK(r.top == 40);
        } else {
            CHECK(r.left == cx - w);
            CHECK(r.top == cy - h);
        }
        // Whatever side was chosen, the dialog must lie completely on the screen.
        CHECK(r.left >= 0);
        CHECK(r.top >= 0);
        CHECK(r.right <= 1024);
        CHECK(r.bottom <= 768);
        CloseWith(dlg, IDCANCEL);
    }
}

TEST_CASE("a reopened dialog shows the tab selected last") {
    HWND dlg = OpenDialog();
    SelectTab(dlg, 2);
    CHECK(CurrentTab(dlg) == 2);
    CHECK(IsWindowVisible(OptionsPage(dlg)));
    CHECK_FALSE(IsWindowVisible(CarePage(dlg)));
    Screenshot("options_page");
    SelectTab(dlg, 1);
    CHECK(IsWindowVisible(InfoPage(dlg)));
    // Closed with OK here and with Cancel further down; the tab that was showing is remembered by
    // the first of these and checked after reopening.
    CloseWith(dlg, IDOK);

    dlg = OpenDialog();
    CHECK(CurrentTab(dlg) == 1);
    CHECK(IsWindowVisible(InfoPage(dlg)));
    CHECK_FALSE(IsWindowVisible(CarePage(dlg)));
    // The remembered tab would carry over into the following cases, which click controls of the
    // Care page right after OpenDialog.
    SelectTab(dlg, 0);
    CloseWith(dlg, IDCANCEL);
}

TEST_CASE("water button: click, double click, hold, keyboard, and the level at 1") {
    ResetPlant();
    HWND dlg = OpenDialog();
    HWND care = CarePage(dlg);
    HWND button = GetDlgItem(care, IDC_WATER_BUTTON);
    HWND bar = GetDlgItem(care, IDC_WATER_BAR);
    RECT br;
    GetClientRect(bar, &br);
    const POINT at = CentreOf(button);

    // One click is one step of 0.01, so 0.50 becomes 0.51.
    MouseClick(at.x, at.y);
    CHECK(DraftValue(&CareDraft::water) == doctest::Approx(0.51));
    CHECK(FilledColumns(bar, RGB(0, 0, 200)) == FilledWidth(br.right, DraftValue(&CareDraft::water)));

    Settle(700);  // not a double click with the next one
    // Windows delivers the second press of a double click as a different message. Both presses
    // have to count, 0.51 + 2 * 0.01 = 0.53.
    MouseDoubleClick(at.x, at.y);
    CHECK(DraftValue(&CareDraft::water) == doctest::Approx(0.53));

    Settle(700);
    MouseDown();
    Settle(1000);
    MouseUp();
    const double held = DraftValue(&CareDraft::water) - 0.53;
    // A second of holding gives about eleven steps, 0.11. The limits accept 7 to 13 steps, which
    // leaves room for a slow machine but would catch a missing repeat or one running at double
    // speed.
    CHECK(held > 0.06);  // one step at once, one every 100 ms (timers may lag a little)
    CHECK(held < 0.135);
    Screenshot("care_page_watered");

    // The keyboard adds nothing.
    const double before = DraftValue(&CareDraft::water);
    // Focus is set directly because the pointer must not press the button again. Space would click
    // an ordinary focused button, and this one must ignore it.
    OnUi([&] { SetFocus(button); });
    KeyPress("space");
    CHECK(DraftValue(&CareDraft::water) == before);

    // Holding at level 1 stays at 1.
    OnUi([&] { OpenCareDraft()->water = 0.995; });
    // MouseDown presses wherever the pointer is, so it is put back on the button first.
    MouseMove(at.x, at.y);
    MouseDown();
    Settle(500);
    MouseUp();
    CHECK(DraftValue(&CareDraft::water) == 1.0);
    CHECK(FilledColumns(bar, RGB(0, 0, 200)) == br.right);

    // The fertilizer button acts on the fertilizer.
    ClickControl(care, IDC_FERTILIZE_BUTTON);
    CHECK(DraftValue(&CareDraft::fertilizer) == doctest::Approx(0.26));
    CloseWith(dlg, IDOK);
    // The draft reaches the record when OK is pressed, including the level that was held at its
    // limit.
    CHECK(Rec(plant_rec::waterLevel) == 1.0);
    CHECK(Rec(plant_rec::fertilizerLevel) == doctest::Approx(0.26));
    ResetPlant();
}

TEST_CASE("the worker's consumption is folded into the bars") {
    ResetPlant();
    HWND dlg = OpenDialog();
    HWND care = CarePage(dlg);
    const POINT at = CentreOf(GetDlgItem(care, IDC_WATER_BUTTON));
    // Two of these clicks may be close enough to count as a double click. That does not matter, as
    // the water button case shows that both presses add a step: ten clicks make 0.10 either way.
    for (int i = 0; i < 10; ++i) {
        MouseClick(at.x, at.y);
        Settle(450);
    }
    REQUIRE(DraftValue(&CareDraft::water) == doctest::Approx(0.60));
    // A growth batch takes 0.05 of water and 0.05 of fertilizer.
    WithPlant([](Plant& p) {
        // The record drops from 0.50 to 0.45 while the draft stands at 0.60. The dialog has to
        // take over the difference, not the new value: 0.60 - 0.05 = 0.55 keeps the ten waterings.
        // The untouched fertilizer simply goes from 0.25 to 0.20.
        Put(p, plant_rec::waterLevel, 0.45);
        Put(p, plant_rec::fertilizerLevel, 0.20);
    });
    // SendMessage returns after the dialog has handled the message, so the draft can be read at
    // once; the painted bar needs the short wait further down.
    SendMessageA(dlg, kMsgCareRefresh, 0, 0);
    CHECK(DraftValue(&CareDraft::water) == doctest::Approx(0.55));
    CHECK(DraftValue(&CareDraft::fertilizer) == doctest::Approx(0.20));
    Settle(200);
    HWND bar = GetDlgItem(care, IDC_WATER_BAR);
    RECT br;
    GetClientRect(bar, &br);
    CHECK(FilledColumns(bar, RGB(0, 0, 200)) == FilledWidth(br.right, DraftValue(&CareDraft::water)));
    CloseWith(dlg, IDOK);
    // OK stores the merged 0.55. Storing 0.60 would undo what the plant has used up while the
    // dialog was open.
    CHECK(Rec(plant_rec::waterLevel) == doctest::Approx(0.55));
    ResetPlant();
}

TEST_CASE("temperature: 22.25 shows 22 and stores 22.2; Fahrenheit at once after switching") {
    ResetPlant();
    SetDword(kSettingsKey, "TempUnit", 0);
    HWND dlg = OpenDialog();
    HWND care = CarePage(dlg);
    CHECK(TextOf(GetDlgItem(care, IDC_TEMP_TEXT)) == "22 \xB0" "C");
    SelectTab(dlg, 2);
    ClickControl(OptionsPage(dlg), IDC_FAHRENHEIT);
    SelectTab(dlg, 0);
    // 22.2 * 1.8 + 32 = 71.96, shown as 72. The unit changes on the Care page right after the
    // choice, before OK.
    CHECK(TextOf(GetDlgItem(care, IDC_TEMP_TEXT)) == "72 \xB0" "F");  // 22.2 degrees Celsius
    // The trackbar with the keys: Home 0 (32 F), End 50 (122 F).
    ClickControl(care, IDC_TEMP_SLIDER);
    KeyPress("Home");
    CHECK(TextOf(GetDlgItem(care, IDC_TEMP_TEXT)) == "32 \xB0" "F");
    KeyPress("End");
    CHECK(TextOf(GetDlgItem(care, IDC_TEMP_TEXT)) == "122 \xB0" "F");
    Screenshot("care_page_fahrenheit");
    CloseWith(dlg, IDCANCEL);
    // The unit was switched to Fahrenheit in the dialog, so the stored 0 shows that the choice
    // waits for OK.
    CHECK(GetDword("TempUnit") == 0);  // Cancel writes no setting

    dlg = OpenDialog();
    // OK without touching anything still stores the slider's position, which turns 22.25 into
    // 22.2.
    CloseWith(dlg, IDOK);
    CHECK(Rec(plant_rec::temperature) == doctest::Approx(22.2));
    // The exact comparison pins down the calculation as position times 0.1; the tolerant check
    // before it would also accept a nearby value.
    CHECK(Rec(plant_rec::temperature) == 222 * 0.1);

    // 20 degrees in Fahrenheit.
    SetDword(kSettingsKey, "TempUnit", 1);
    WithPlant([](Plant& p) { Put(p, plant_rec::temperature, 20.0); });
    dlg = OpenDialog();
    // 20 * 1.8 + 32 = 68, this time with the unit taken from the registry at opening.
    CHECK(TextOf(GetDlgItem(CarePage(dlg), IDC_TEMP_TEXT)) == "68 \xB0" "F");
    CHECK(IsDlgButtonChecked(OptionsPage(dlg), IDC_FAHRENHEIT) == BST_CHECKED);
    CloseWith(dlg, IDOK);
    CHECK(GetDword("TempUnit") == 1);
    // The unit is kept in the registry and not in the record, so ResetPlant does not undo it.
    SetDword(kSettingsKey, "TempUnit", 0);
    ResetPlant();
}

TEST_CASE("light trackbar and indicator") {
    ResetPlant();
    HWND dlg = OpenDialog();
    HWND care = CarePage(dlg);
    HWND indicator = GetDlgItem(care, IDC_LIGHT_INDICATOR);
    CHECK(InsidePixel(indicator) == RGB(127, 127, 127));
    ClickControl(care, IDC_LIGHT_SLIDER);
    KeyPress("End");
    // End puts the slider on its last step, which must give exactly 1.0 and pure white, and Home
    // exactly 0.0 and black.
    CHECK(DraftValue(&CareDraft::light) == 1.0);
    CHECK(InsidePixel(indicator) == RGB(255, 255, 255));
    KeyPress("Home");
    CHECK(DraftValue(&CareDraft::light) == 0.0);
    CHECK(InsidePixel(indicator) == RGB(0, 0, 0));
    // At the lower end Prior has nowhere to go and must not wrap round or go below 0. Next then
    // moves 50 of 1000 steps, to 0.05.
    KeyPress("Prior");  // one page: 50 steps the other way is Next; Prior lowers
    KeyPress("Next");
    CHECK(DraftValue(&CareDraft::light) == doctest::Approx(0.05));
    CloseWith(dlg, IDOK);
    CHECK(Rec(plant_rec::lightLevel) == doctest::Approx(0.05));
    ResetPlant();
}

TEST_CASE("brightness inputs") {
    struct Case {
        const char* typed;
        double opened;    // brightnessCorrection when the dialog opens
        double stored;    // afterwards
    };
    // The field holds a percentage with 100 for no correction, so 95 stores (95 - 100) / 100 =
    // -0.05. The entries 150, 79, -5 and 12345 are not accepted and store 0.0, not the 0.1 the
    // dialog opened with. An empty field keeps the opened value if that is usable: -0.1 stays, 0.3
    // becomes 0.0.
    const Case cases[] = {
        {"150", 0.1, 0.0}, {"79", 0.1, 0.0}, {"-5", 0.1, 0.0}, {"12345", 0.1, 0.0},
        {"", -0.1, -0.1}, {"95", 0.0, -0.05}, {"", 0.3, 0.0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.typed);
        CAPTURE(c.opened);
        ResetPlant();
        WithPlant([&](Plant& p) { Put(p, plant_rec::brightnessCorrection, c.opened); });
        HWND dlg = OpenDialog();
        SelectTab(dlg, 2);
        HWND options = OptionsPage(dlg);
        ClickControl(options, IDC_BRIGHTNESS);
        // The keys run before the text: End, then enough BackSpaces to empty the field of what it
        // showed at opening. Typing without them would append to the old number.
        TypeText(c.typed, "End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
        HWND field = GetDlgItem(options, IDC_BRIGHTNESS);
        // Leaving the page too early would test a half-typed number.
        CHECK(WaitUntil([&] { return TextOf(field) == c.typed; }));
        SelectTab(dlg, 0);
        TakeLog();
        CloseWith(dlg, IDOK);
        CHECK(Rec(plant_rec::brightnessCorrection) == doctest::Approx(c.stored));
    }
    ResetPlant();
}

TEST_CASE("OK posts the change level only when the image must change") {
    SUBCASE("care values and flags only: nothing posted, flags and settings written") {
        ResetPlant();
        // An entry left by an earlier run would make the check for a newly written one pass for
        // nothing.
        DeleteValue(kRunKey, "Verdalux: Fern.plt");
        HWND dlg = OpenDialog();
        ClickControl(CarePage(dlg), IDC_WATER_BUTTON);
        SelectTab(dlg, 2);
        HWND options = OptionsPage(dlg);
        ClickControl(options, IDC_AUTO_START);
        ClickControl(options, IDC_GROW_WHILE_OFF);
        ClickControl(options, IDC_AD_WARNING);  // checked when opened: now off
        SelectTab(dlg, 0);
        CloseWith(dlg, IDOK);
        Settle(200);
        const auto log = TakeLog();
        // The message carries the change level to the plant window. Care values, flags and
        // settings do not alter the image, so it must not be sent at all.
        CHECK(CountMsg(log, WM_USER + 1) == 0);
        CHECK(Count(log, kLogZentra, ZentraCodeCareClosed) == 1);
        CHECK(Count(log, kLogZentra, ZentraCodeMoved) == 0);
        const uint32_t flags = Rec(plant_rec::flags);
        CHECK((flags & plantflag::autoStart) != 0);
        CHECK((flags & plantflag::growWhileOff) != 0);
        // The dialog changes some bits of the flags. Those it has no control for, or whose control
        // was not touched, must come through unchanged.
        CHECK((flags & (plantflag::autoCareAllowed | plantflag::welcomeShown)) ==
              (plantflag::autoCareAllowed | plantflag::welcomeShown));
        CHECK(GetDword("ActiveDesktopWarning") == 0);
        std::string entry;
        CHECK(RunEntry(&entry));
        // The entry name ends with the file name of the plant path in kHost, and the command names
        // the full path.
        CHECK(entry == "\"C:\\Verdalux-not-installed\\Moxhaven.exe\" C:\\Plants\\Fern.plt");
        // Auto start off again removes the entry.
        dlg = OpenDialog();
        SelectTab(dlg, 2);
        CHECK(IsDlgButtonChecked(OptionsPage(dlg), IDC_AD_WARNING) == BST_UNCHECKED);
        ClickControl(OptionsPage(dlg), IDC_AUTO_START);
        ClickControl(OptionsPage(dlg), IDC_AD_WARNING);
        SelectTab(dlg, 0);
        CloseWith(dlg, IDOK);
        // This needs the entry the first half created: the box opens ticked from the stored flag,
        // and this click clears it.
        CHECK_FALSE(RunEntry(nullptr));
        CHECK(GetDword("ActiveDesktopWarning") == 1);
    }
    SUBCASE("colour and brightness: once with 2; with Default size and position: 1") {
        ResetPlant();
        HWND dlg = OpenDialog();
        SelectTab(dlg, 2);
        HWND options = OptionsPage(dlg);
        ClickControl(options, IDC_DEFAULT_COLOURS);  // pot colour back to its default: level 3, text 100
        // Levels are ordered with the lower number going further: a colour change asks for 3,
        // brightness for 2, default size and position for 1, and 0 means nothing to do. The lowest
        // one reached is what gets posted.
        OnUi([&] { CHECK(OpenCareDraft()->changeLevel == 3); });
        ClickControl(options, IDC_BRIGHTNESS);
        TypeText("90", "End BackSpace BackSpace BackSpace");
        HWND field = GetDlgItem(options, IDC_BRIGHTNESS);
        CHECK(WaitUntil([&] { return TextOf(field) == "90"; }));
        SelectTab(dlg, 0);
        CloseWith(dlg, IDOK);
        Settle(200);
        auto log = TakeLog();
        CHECK(CountMsg(log, WM_USER + 1) == 1);
        // Colour (3) and brightness (2) were both changed, yet a single message with 2 goes out,
        // because the lower level covers the other.
        CHECK(Count(log, WM_USER + 1, 2) == 1);
        CHECK(Rec(plant_rec::brightnessCorrection) == doctest::Approx(-0.1));
        const ColourEntry pot = Rec(plant_rec::potColour);
        CHECK(pot.red == 150);
        CHECK(pot.green == 60);
        CHECK(pot.blue == 30);

        ResetPlant();
        dlg = OpenDialog();
        SelectTab(dlg, 2);
        options = OptionsPage(dlg);
        ClickControl(options, IDC_DEFAULT_COLOURS);
        ClickControl(options, IDC_PLACE_DEFAULT);
        SelectTab(dlg, 0);
        CloseWith(dlg, IDOK);
        Settle(200);
        log = TakeLog();
        CHECK(CountMsg(log, WM_USER + 1) == 1);
        // Here colour (3) meets default size and position (1), so the one message carries 1.
        CHECK(Count(log, WM_USER + 1, 1) == 1);
        CHECK(Rec(plant_rec::plantScale) == 1.0);
        CHECK(Rec(plant_rec::anchorX) == 0.5);
        CHECK(Rec(plant_rec::anchorY) == 0.8);
    }
    SUBCASE("Default when the colours are already the defaults leaves the level alone") {
        ResetPlant();
        // The saucer equals its default after ResetPlant already, so with the pot set as well the
        // Default button has nothing to change and the level must stay at 0.
        WithPlant([](Plant& p) { Put(p, plant_rec::potColour, Get(p, plant_rec::defaultPotColour)); });
        HWND dlg = OpenDialog();
        SelectTab(dlg, 2);
        ClickControl(OptionsPage(dlg), IDC_DEFAULT_COLOURS);
        OnUi([&] { CHECK(OpenCareDraft()->changeLevel == 0); });
        SelectTab(dlg, 0);
        CloseWith(dlg, IDOK);
        Settle(200);
        CHECK(CountMsg(TakeLog(), WM_USER + 1) == 0);
    }
    ResetPlant();
}

TEST_CASE("automatic care system") {
    SUBCASE("allowed: checking it stores the ideal values on OK") {
        ResetPlant();
        HWND dlg = OpenDialog();
        // The manual watering makes the draft 0.51, so the 0.6 found after OK proves that the
        // ideal values win over values set by hand.
        ClickControl(CarePage(dlg), IDC_WATER_BUTTON);
        SelectTab(dlg, 2);
        HWND options = OptionsPage(dlg);
        CHECK(IsWindowEnabled(GetDlgItem(options, IDC_AUTO_CARE)));
        ClickControl(options, IDC_AUTO_CARE);
        SelectTab(dlg, 0);
        CloseWith(dlg, IDOK);
        CHECK(Rec(plant_rec::waterLevel) == 0.6);
        CHECK(Rec(plant_rec::fertilizerLevel) == 0.4);
        CHECK(Rec(plant_rec::temperature) == 24.0);
        CHECK(Rec(plant_rec::lightLevel) == 0.9);
        CHECK((Rec(plant_rec::flags) & plantflag::autoCare) != 0);
    }
    SUBCASE("not allowed: disabled, but shows the flag as loaded") {
        // The plant has automatic care switched on but no permission for it. The box must then be
        // greyed yet still show the stored flag, instead of looking unticked.
        ResetPlant(plantflag::autoCare | plantflag::welcomeShown);
        HWND dlg = OpenDialog();
        SelectTab(dlg, 2);
        HWND options = OptionsPage(dlg);
        CHECK_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_AUTO_CARE)));
        CHECK(IsDlgButtonChecked(options, IDC_AUTO_CARE) == BST_CHECKED);
        SelectTab(dlg, 0);
        CloseWith(dlg, IDCANCEL);
    }
    ResetPlant();
}

TEST_CASE("Cancel puts a moved plant back; a move selects User defined") {
    ResetPlant();
    const RECT opened{400, 200, 600, 400};
    HWND dlg = OpenDialog(opened);
    SelectTab(dlg, 2);
    HWND options = OptionsPage(dlg);
    ClickControl(options, IDC_PLACE_DEFAULT);
    CHECK(IsDlgButtonChecked(options, IDC_PLACE_DEFAULT) == BST_CHECKED);
    // The plant window after a move on the desktop.
    Zentra_SharedMem->activeRect = RECT{100, 100, 400, 400};
    PostMessageA(dlg, kMsgPlantMoved, 0, 0);
    // The message was posted and not sent, so the dialog needs a moment to deal with it.
    Settle(300);
    // Moving the plant by hand contradicts the "Default" choice made just before, so the selection
    // has to jump to "User defined".
    CHECK(IsDlgButtonChecked(options, IDC_PLACE_USER) == BST_CHECKED);
    CHECK(IsDlgButtonChecked(options, IDC_PLACE_DEFAULT) == BST_UNCHECKED);
    ClickControl(options, IDC_GROW_WHILE_OFF);
    SelectTab(dlg, 0);
    ClickControl(CarePage(dlg), IDC_WATER_BUTTON);
    // Empties the log so that its first two entries are those Cancel causes.
    TakeLog();
    CloseWith(dlg, IDCANCEL);
    const RECT back = Zentra_SharedMem->activeRect;
    CHECK(back.left == opened.left);
    CHECK(back.top == opened.top);
    CHECK(back.right == opened.right);
    CHECK(back.bottom == opened.bottom);
    const auto log = TakeLog();
    REQUIRE(log.size() >= 2);
    CHECK(log[0].msg == kLogZentra);
    // The plant is put back and reported as moved before the closing is reported; a listener that
    // stops at the closing message would otherwise miss the move.
    CHECK(log[0].wParam == ZentraCodeMoved);
    CHECK(log[1].wParam == ZentraCodeCareClosed);
    CHECK(Rec(plant_rec::waterLevel) == 0.5);
    CHECK((Rec(plant_rec::flags) & plantflag::growWhileOff) == 0);
    CHECK(Rec(plant_rec::plantScale) == 1.5);
}

TEST_CASE("Remove: cancelled keeps the dialog; confirmed applies and ends the host") {
    ResetPlant();
    HWND dlg = OpenDialog();
    ClickControl(CarePage(dlg), IDC_WATER_BUTTON);
    ClickControl(dlg, IDC_REMOVE);
    // The exact title tells the confirmation from the care dialog, which has the same window class
    // but is titled "Verdalux - Fern".
    HWND confirm = WaitForWindow("#32770", "Verdalux", 3000);
    REQUIRE(confirm != nullptr);
    CHECK(TextOf(GetDlgItem(confirm, IDC_TITLE)) == "Remove Fern?");
    CHECK(reinterpret_cast<HFONT>(SendDlgItemMessageA(confirm, IDC_TITLE, WM_GETFONT, 0, 0)) == gHost.titleFont);
    CHECK(TextOf(GetDlgItem(confirm, IDC_MESSAGE)).rfind("Click OK to remove the plant", 0) == 0);
    // The balloons work over the confirmation too (the pointer comes over
    // the care dialog on its way there, which ends the click's button-down).
    const POINT ok = CentreOf(GetDlgItem(confirm, IDOK));
    RECT dr;
    GetWindowRect(dlg, &dr);
    MouseMove(dr.right - 20, dr.bottom - 40);
    MouseMove(ok.x, ok.y);
    // Longer than the balloon's delay of about 600 ms.
    Settle(900);
    CHECK(BalloonVisible());
    CHECK(BalloonText() == "Save changes");
    Screenshot("remove_confirmation");
    const POINT cancel = CentreOf(GetDlgItem(confirm, IDCANCEL));
    MouseMove(cancel.x, cancel.y);
    Settle(300);
    CHECK(BalloonText() == "Cancel changes");
    MouseClick(cancel.x, cancel.y);
    CHECK(WaitGone(confirm));
    CHECK(IsWindow(dlg));
    // The watering is still in the draft of the open dialog, and backing out of the removal must
    // not have stored it.
    CHECK(Rec(plant_rec::waterLevel) == 0.5);
    TakeLog();

    ClickControl(dlg, IDC_REMOVE);
    confirm = WaitForWindow("#32770", "Verdalux", 3000);
    REQUIRE(confirm != nullptr);
    ClickControl(confirm, IDOK);
    CHECK(WaitGone(dlg));
    // Confirming the removal works like OK first: the step made before it is stored, 0.51.
    CHECK(Rec(plant_rec::waterLevel) == doctest::Approx(0.51));
    const auto log = TakeLog();
    REQUIRE(log.size() >= 2);
    // The end of the log shows the order: the dialog reports that it closed, then the plant window
    // is destroyed.
    CHECK(log[log.size() - 2].wParam == ZentraCodeCareClosed);
    CHECK(log.back().msg == static_cast<UINT>(WM_DESTROY));
    ResetPlant();
}

TEST_CASE("colour chooser: cancelled, confirmed, custom colours kept; empty label") {
    ResetPlant();
    HWND dlg = OpenDialog();
    SelectTab(dlg, 2);
    HWND options = OptionsPage(dlg);
    HWND potBox = GetDlgItem(options, IDC_POT_BOX);
    CHECK(InsidePixel(potBox) == RGB(200, 80, 40));
    Screenshot("options_page_colours");

    // Cancelled.
    POINT at = CentreOf(potBox);
    MouseDoubleClick(at.x, at.y);
    HWND chooser = WaitForWindow("#32770", "Color", 3000);
    REQUIRE(chooser != nullptr);
    Screenshot("colour_chooser");
    ClickControl(chooser, IDCANCEL);
    Settle(300);
    OnUi([&] {
        // A cancelled chooser must leave both the colour and the change level as they were, or OK
        // would redraw the plant for nothing.
        CHECK(OpenCareDraft()->changeLevel == 0);
        CHECK(OpenCareDraft()->potColour.red == 200);
    });

    // Confirmed with a colour typed in, also put among the custom colours.
    MouseDoubleClick(at.x, at.y);
    chooser = WaitForWindow("#32770", "Color", 3000);
    REQUIRE(chooser != nullptr);
    // The red, green and blue fields of the full chooser (ids 706, 707, 708).
    SetDlgItemTextA(chooser, 706, "10");
    SetDlgItemTextA(chooser, 707, "200");
    SetDlgItemTextA(chooser, 708, "30");
    Settle(200);
    // The colour goes into the first custom slot, which is checked after this chooser has closed
    // and again in a second dialog.
    ClickControl(chooser, 712);  // "Add to Custom Colors"
    Settle(200);
    ClickControl(chooser, IDOK);
    Settle(300);
    OnUi([&] {
        CHECK(OpenCareDraft()->changeLevel == 3);
        CHECK(OpenCareDraft()->potColour.red == 10);
        CHECK(OpenCareDraft()->potColour.green == 200);
        CHECK(OpenCareDraft()->potColour.blue == 30);
    });
    // The draft already holds the new colour, but the box is repainted a little later, so the
    // pixel is polled.
    CHECK(WaitUntil([&] { return InsidePixel(potBox) == RGB(10, 200, 30); }));
    OnUi([&] { CHECK(uihost::CustomColours()[0] == RGB(10, 200, 30)); });
    CloseWith(dlg, IDOK);
    CHECK(Rec(plant_rec::potColour).green == 200);

    // The custom colour is offered again in the same process.
    ResetPlant();
    dlg = OpenDialog();
    SelectTab(dlg, 2);
    options = OptionsPage(dlg);
    // The chooser is opened from the saucer this time, to show that the two boxes share one set of
    // custom colours.
    at = CentreOf(GetDlgItem(options, IDC_SAUCER_BOX));
    MouseDoubleClick(at.x, at.y);
    chooser = WaitForWindow("#32770", "Color", 3000);
    REQUIRE(chooser != nullptr);
    Screenshot("colour_chooser_custom");
    // The custom colours outlive the page and the dialog.
    OnUi([&] { CHECK(uihost::CustomColours()[0] == RGB(10, 200, 30)); });
    ClickControl(chooser, IDCANCEL);
    Settle(300);
    SelectTab(dlg, 0);
    CloseWith(dlg, IDCANCEL);

    // From the keyboard: Enter or Space on a focused box opens the chooser,
    // Escape there closes only the chooser.
    ResetPlant();
    dlg = OpenDialog();
    SelectTab(dlg, 2);
    options = OptionsPage(dlg);
    PointerAway();
    // WM_NEXTDLGCTL moves the focus the way the dialog manager does, default button included,
    // which plain SetFocus would not. The focus goes to the control before the pot box, so that a
    // real Tab leads onto the box.
    OnUi([&] { SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(options, IDC_AUTO_START)), TRUE); });
    REQUIRE(WaitUntil([] { return FocusId() == IDC_AUTO_START; }));
    CHECK(TabTo("Tab", IDC_POT_BOX));
    Screenshot("options_page_colour_box_focused");
    for (const char* key : {"Return", "space"}) {
        CAPTURE(key);
        KeyPress(key);
        chooser = WaitForWindow("#32770", "Color", 3000);
        REQUIRE(chooser != nullptr);
        // Escape also cancels the care dialog, so the checks that follow make sure it reached the
        // chooser alone and that the focus came back to the box it was opened from.
        KeyPress("Escape");
        CHECK(WaitGone(chooser));
        CHECK(IsWindow(dlg));
        CHECK(WaitUntil([] { return FocusId() == IDC_POT_BOX; }));
    }
    OnUi([&] { CHECK(OpenCareDraft()->changeLevel == 0); });
    SelectTab(dlg, 0);
    CloseWith(dlg, IDCANCEL);

    // An empty pot label: greyed, the box does nothing and is no Tab stop,
    // Default still resets.
    ResetPlant();
    // An empty label stands for a plant that has no pot colour to choose. It has to be in the
    // record before the dialog opens.
    WithPlant([](Plant& p) { PutText(p, plant_rec::potColourLabel, ""); });
    dlg = OpenDialog();
    SelectTab(dlg, 2);
    options = OptionsPage(dlg);
    CHECK_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_POT_LABEL)));
    // Without this style Tab passes over the box, so a keyboard user does not land on a control
    // that does nothing. The saucer box next to it must keep its stop.
    CHECK((GetWindowLongA(GetDlgItem(options, IDC_POT_BOX), GWL_STYLE) & WS_TABSTOP) == 0);
    CHECK((GetWindowLongA(GetDlgItem(options, IDC_SAUCER_BOX), GWL_STYLE) & WS_TABSTOP) != 0);
    CHECK(TextOf(GetDlgItem(options, IDC_SAUCER_LABEL)) == "Saucer color:");
    at = CentreOf(GetDlgItem(options, IDC_POT_BOX));
    MouseDoubleClick(at.x, at.y);
    // Here the wait is expected to run out; it gives a wrongly opened chooser time to appear.
    CHECK(WaitForWindow("#32770", "Color", 800) == nullptr);
    ClickControl(options, IDC_DEFAULT_COLOURS);
    OnUi([&] { CHECK(OpenCareDraft()->potColour.red == 150); });
    Screenshot("options_page_no_pot_label");
    SelectTab(dlg, 0);
    CloseWith(dlg, IDCANCEL);
    ResetPlant();
}

TEST_CASE("Info page: name, tips, age words refreshed, Plants... without the manager") {
    ResetPlant();
    HWND dlg = OpenDialog();
    SelectTab(dlg, 1);
    HWND info = InfoPage(dlg);
    CHECK(TextOf(GetDlgItem(info, IDC_PLANT_NAME)) == "Fern");
    CHECK(reinterpret_cast<HFONT>(SendDlgItemMessageA(info, IDC_PLANT_NAME, WM_GETFONT, 0, 0)) == gHost.titleFont);
    CHECK(TextOf(GetDlgItem(info, IDC_AGE)) == "1 day, 1 hour");
    CHECK(TextOf(GetDlgItem(info, IDC_CARE_TIPS)) ==
          "Keep the soil moist but not wet.\nFertilize once a month.\nNo direct sunlight.");
    Screenshot("info_page");
    // A batch of growth steps.
    WithPlant([](Plant& p) { Put(p, plant_rec::stepCount, 24 * 400); });
    SendMessageA(dlg, kMsgCareRefresh, 0, 0);
    CHECK(TextOf(GetDlgItem(info, IDC_AGE)) == "1 year, 1 month");
    WithPlant([](Plant& p) { Put(p, plant_rec::stepCount, 0); });
    SendMessageA(dlg, kMsgCareRefresh, 0, 0);
    // A plant of age 0 still needs a text and must not leave the line empty.
    CHECK(TextOf(GetDlgItem(info, IDC_AGE)) == "0 hours");

    ClickControl(info, IDC_PLANTS);
    Settle(1500);
    // Nothing visible comes of a missing plant manager.
    CHECK(WaitForWindow("#32770", "Verdalux", 0) == nullptr);
    CHECK(IsWindow(dlg));
    SelectTab(dlg, 0);
    CloseWith(dlg, IDCANCEL);
    ResetPlant();
}

TEST_CASE("About page: version line and the link's hand cursor") {
    HWND dlg = OpenDialog();
    SelectTab(dlg, 3);
    HWND about = AboutPage(dlg);
    // The version in the record is the number 1.3, shown with two decimals.
    CHECK(TextOf(GetDlgItem(about, IDC_VERSION_TEXT)) == "Verdalux V1.30");
    CHECK(reinterpret_cast<HFONT>(SendDlgItemMessageA(about, IDC_VERSION_TEXT, WM_GETFONT, 0, 0)) == gHost.titleFont);
    HWND link = GetDlgItem(about, IDC_LINK);
    CHECK(TextOf(link) == "Verdalux user guide");
    // A static control without SS_NOTIFY lets the mouse through to its parent, so the link would
    // get neither its cursor nor its clicks.
    CHECK((GetWindowLongA(link, GWL_STYLE) & SS_NOTIFY) != 0);
    const POINT at = CentreOf(link);
    MouseMove(at.x, at.y);
    // The second move, by one pixel, happens when the pointer is already on the link, so the
    // cursor is chosen for the link itself.
    MouseMove(at.x + 1, at.y);
    CURSORINFO ci{};
    ci.cbSize = sizeof ci;
    GetCursorInfo(&ci);
    // LoadCursor returns the same shared handle for the same resource, so comparing handles is
    // enough.
    CHECK(ci.hCursor == LoadCursorA(gHost.instance, MAKEINTRESOURCEA(IDC_HAND_CURSOR)));
    Screenshot("about_page");
    PointerAway();
    SelectTab(dlg, 0);
    CloseWith(dlg, IDCANCEL);
}

TEST_CASE("help balloons: timing, placement, neighbours, none without text, corner, button down") {
    ResetPlant();
    HWND dlg = OpenDialog();
    HWND care = CarePage(dlg);
    PointerAway();
    const POINT water = CentreOf(GetDlgItem(care, IDC_WATER_BUTTON));
    MouseMove(water.x, water.y);  // returns about 150 ms after the move
    // Takes off the time MouseMove needs to return, or the delay would be measured too short.
    const DWORD moved = GetTickCount() - 150;
    CHECK(WaitUntil([] { return BalloonVisible(); }, 3000));
    const DWORD shownAfter = GetTickCount() - moved;
    // The lower limit is below 600 ms because the pointer can arrive anywhere between two ticks
    // and the correction above is an estimate.
    CHECK(shownAfter >= 500);   // six ticks of 100 ms
    CHECK(shownAfter < 1500);
    REQUIRE(BalloonVisible());
    CHECK(BalloonText() == "Water");
    POINT cursor;
    GetCursorPos(&cursor);
    RECT br;
    GetWindowRect(Balloon(), &br);
    CHECK(br.left == cursor.x);
    CHECK(br.top == cursor.y + 18);
    Screenshot("balloon_water");

    // The neighbour follows at once.
    const POINT fert = CentreOf(GetDlgItem(care, IDC_FERTILIZE_BUTTON));
    MouseMove(fert.x, fert.y);
    // Far shorter than the first delay, so a balloon at this point proves that moving to a
    // neighbour does not start the wait again.
    Settle(150);
    CHECK(BalloonVisible());
    CHECK(BalloonText() == "Fertilize");

    // A mouse button held down hides it until the pointer moves again.
    MouseDown();
    Settle(300);
    CHECK_FALSE(BalloonVisible());
    MouseUp();

    // No help text: a group box, the "Age:" text, the up-down control.
    PointerAway();
    RECT cr;
    GetWindowRect(care, &cr);
    // Each of these places has no help text. The full second of waiting matters, as the balloon
    // would not be there yet after a short one.
    MouseMove(cr.left + 8, cr.top + 30);  // inside the "Water" group box's frame area, no control
    Settle(1000);
    CHECK_FALSE(BalloonVisible());
    SelectTab(dlg, 2);
    PointerAway();
    const POINT spin = CentreOf(GetDlgItem(OptionsPage(dlg), IDC_BRIGHTNESS_SPIN));
    MouseMove(spin.x, spin.y);
    Settle(1000);
    CHECK_FALSE(BalloonVisible());
    SelectTab(dlg, 1);
    PointerAway();
    const POINT age = CentreOf(GetDlgItem(InfoPage(dlg), IDC_AGE));
    MouseMove(age.x, age.y);
    Settle(1000);
    CHECK_FALSE(BalloonVisible());
    SelectTab(dlg, 0);

    // Near the bottom right corner of the screen it is moved on-screen.
    RECT dr;
    GetWindowRect(dlg, &dr);
    // Puts the dialog's bottom right corner exactly on the screen's, so that a balloon below the
    // pointer has no room left.
    SetWindowPos(dlg, nullptr, 1024 - (dr.right - dr.left), 768 - (dr.bottom - dr.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle(300);
    RECT cancel;
    GetWindowRect(GetDlgItem(dlg, IDCANCEL), &cancel);
    PointerAway();
    // The pointer goes to the last pixels of Cancel. The usual place, 18 pixels below it, would
    // run over the edge, so the balloon must end flush with 1024 and 768.
    MouseMove(cancel.right - 3, cancel.bottom - 3);
    Settle(900);
    REQUIRE(BalloonVisible());
    CHECK(BalloonText() == "Cancel changes");
    GetWindowRect(Balloon(), &br);
    CHECK(br.right == 1024);
    CHECK(br.bottom == 768);
    Screenshot("balloon_corner");

    // Pointing at another program hides it.
    PointerAway();
    Settle(300);
    CHECK_FALSE(BalloonVisible());
    CloseWith(dlg, IDCANCEL);
    // Closing the dialog destroys the balloon window, not just hides it.
    CHECK(Balloon() == nullptr);
}

TEST_CASE("help window: placement, content, closing, balloons resume") {
    ResetPlant();
    HWND dlg = OpenDialog();
    HWND care = CarePage(dlg);
    HWND bar = GetDlgItem(care, IDC_WATER_BAR);
    const POINT at = CentreOf(bar);
    MouseMove(at.x, at.y);
    // A help request at the pointer (F1, as the caption's "?" does with a click).
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    hi.iCtrlId = IDC_WATER_BAR;
    hi.hItemHandle = bar;
    hi.MousePos = at;
    // The request is sent directly, so the help window exists when the call returns and can be
    // looked up without polling.
    SendMessageA(dlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
    HWND help = FindWindowA("HelpWndControlClass", nullptr);
    REQUIRE(help != nullptr);
    Settle(300);
    CHECK(IsWindowVisible(help));
    CHECK_FALSE(BalloonVisible());
    RECT hr;
    GetWindowRect(help, &hr);
    const int w = hr.right - hr.left;
    // The window is centred under the pointer; a width of 101 puts its left edge 50 pixels to the
    // left of it.
    CHECK(hr.left == at.x - (w - 1) / 2);
    CHECK(hr.top == at.y + 20);
    Screenshot("help_window");
    MouseMove(hr.left + 5, hr.top + 5);  // keys go where the pointer is
    KeyPress("Escape");
    CHECK(WaitUntil([] { return FindWindowA("HelpWndControlClass", nullptr) == nullptr; }));
    CHECK(IsWindow(dlg));
    // Balloons resume.
    MouseMove(at.x + 1, at.y);
    Settle(900);
    CHECK(BalloonVisible());
    CHECK(BalloonText() == "Water level");

    // The caption's "?" then a click on the control; near the screen's right
    // edge the window is pushed inside the work area; a click closes it.
    RECT dr;
    GetWindowRect(dlg, &dr);
    SetWindowPos(dlg, nullptr, 1024 - (dr.right - dr.left), 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Settle(300);
    const POINT button = CentreOf(GetDlgItem(care, IDC_WATER_BUTTON));
    // Posted so that this call returns at once: the click that picks a control has to come while
    // the dialog is in its help mode.
    OnUi([&] { PostMessageA(dlg, WM_SYSCOMMAND, SC_CONTEXTHELP, 0); });
    Settle(300);
    MouseClick(button.x, button.y);
    Settle(300);
    help = FindWindowA("HelpWndControlClass", nullptr);
    if (!help) {
        // Context help mode is not available here: ask as F1 would.
        hi.iCtrlId = IDC_WATER_BUTTON;
        hi.hItemHandle = GetDlgItem(care, IDC_WATER_BUTTON);
        hi.MousePos = button;
        SendMessageA(dlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
        help = FindWindowA("HelpWndControlClass", nullptr);
    }
    REQUIRE(help != nullptr);
    GetWindowRect(help, &hr);
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    CHECK(hr.right <= work.right);
    // The stricter check makes sure the edge really came into play. A window that fitted without
    // being moved would satisfy the one before it and prove nothing.
    CHECK(hr.right == work.right);  // the centred window would stick out
    Screenshot("help_window_edge");
    // A click on one of the program's windows (the mouse is captured).
    const POINT tabArea = CentreOf(GetDlgItem(dlg, IDOK));
    MouseClick(tabArea.x, tabArea.y);
    CHECK(WaitUntil([] { return FindWindowA("HelpWndControlClass", nullptr) == nullptr; }));
    CHECK(IsWindow(dlg));  // the click closed the help window only
    // A control without a help text opens nothing.
    RECT tr;
    GetWindowRect(GetDlgItem(dlg, IDC_TABS), &tr);
    // The right end of the tab row lies beyond the four tabs. The structure still names the
    // control from the earlier request, so no window may open for it: the position decides, not
    // the id.
    hi.MousePos = POINT{tr.right - 3, tr.top + 3};
    SendMessageA(dlg, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
    CHECK(FindWindowA("HelpWndControlClass", nullptr) == nullptr);
    PointerAway();
    CloseWith(dlg, IDCANCEL);
}

TEST_CASE("notices: version, welcome, Active Desktop, colour depth") {
    SetUpHost(kHost);
    HWND owner = StubPlantWindow();

    SUBCASE("version 1.3 passes; 1.31 shows the notice and reports true") {
        ResetPlant();
        // Starts with the opposite of the expected answer, so a call that never ran would be
        // noticed.
        bool refused = true;
        OnUi([&] { refused = CheckPlantVersion(owner); });
        CHECK_FALSE(refused);
        WithPlant([](Plant& p) { Put(p, plant_rec::version, 1.31); });
        volatile LONG done = 0;
        // The notice blocks its caller until it is closed. Run through OnUi it would keep this
        // thread from clicking its button, so the call goes off asynchronously and "done" tells
        // when "refused" may be read.
        OnUiAsync([&] { refused = CheckPlantVersion(owner); }, &done);
        HWND n = WaitForWindow("#32770", "Verdalux", 3000);
        REQUIRE(n != nullptr);
        CHECK(TextOf(GetDlgItem(n, IDC_TITLE)) == "Fern");
        CHECK(TextOf(GetDlgItem(n, IDC_LINK)) == "Updating Verdalux");
        const POINT link = CentreOf(GetDlgItem(n, IDC_LINK));
        MouseMove(link.x, link.y);
        MouseMove(link.x + 1, link.y);
        CURSORINFO ci{};
        ci.cbSize = sizeof ci;
        GetCursorInfo(&ci);
        CHECK(ci.hCursor == LoadCursorA(gHost.instance, MAKEINTRESOURCEA(IDC_HAND_CURSOR)));
        Screenshot("notice_version");
        ClickControl(n, IDOK);
        CHECK(WaitDone(&done));
        CHECK(refused);
        ResetPlant();
    }
    SUBCASE("welcome: once per plant, the flag set in the record") {
        // The record without welcomeShown is what makes the notice appear; the usual ResetPlant
        // sets that flag.
        ResetPlant(plantflag::autoCareAllowed);
        HWND n = nullptr;
        OnUi([&] { n = ShowWelcomeNotice(owner); });
        REQUIRE(n != nullptr);
        Settle(300);
        CHECK(TextOf(n) == "Welcome to Verdalux");
        CHECK(TextOf(GetDlgItem(n, IDC_TITLE)) == "Fern");
        // The flag is stored as soon as the notice is shown. Waiting for it to close would bring
        // it up again if the program ended in between.
        CHECK((Rec(plant_rec::flags) & plantflag::welcomeShown) != 0);
        Screenshot("notice_welcome");
        ClickControl(n, IDOK);
        CHECK(WaitGone(n));
        // A made-up handle that is not null, so the null found afterwards must have come from the
        // call.
        HWND again = reinterpret_cast<HWND>(1);
        OnUi([&] { again = ShowWelcomeNotice(owner); });
        CHECK(again == nullptr);
        ResetPlant();
    }
    SUBCASE("Active Desktop: the test, the setting, the check box, the on-demand form") {
        CHECK_FALSE(ActiveDesktopOn());
        // A web view below "Progman", its class name in other letter case.
        HWND web = nullptr;
        OnUi([&] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = gHost.instance;
            wc.lpszClassName = "INTERNET EXPLORER_server";
            RegisterClassA(&wc);
            // The new window becomes a child of the desktop's list view, which puts it below
            // "Progman" for the search.
            HWND lv = Zentra_SharedMem->listView;
            web = CreateWindowExA(0, "INTERNET EXPLORER_server", "", WS_CHILD, 0, 0, 10, 10, lv, nullptr, gHost.instance,
                                  nullptr);
        });
        REQUIRE(web != nullptr);
        CHECK(ActiveDesktopOn());

        // With the setting at 0 the check has to return without a notice, although the web view is
        // there.
        SetDword(kSettingsKey, "ActiveDesktopWarning", 0);
        volatile LONG done = 0;
        OnUiAsync([&] { CheckActiveDesktop(owner); }, &done);
        WaitDone(&done);
        CHECK(done);  // ended at once, never seen

        DeleteValue(kSettingsKey, "ActiveDesktopWarning");
        OnUiAsync([&] { CheckActiveDesktop(owner); }, &done);
        HWND n = WaitForWindow("#32770", "Verdalux", 3000);
        REQUIRE(n != nullptr);
        CHECK(TextOf(GetDlgItem(n, IDC_TITLE)) == "Active Desktop:");
        CHECK(IsWindowEnabled(GetDlgItem(n, IDC_AD_DONT_SHOW)));
        Screenshot("notice_active_desktop");
        // The check box writes the setting with each click and does not wait for OK. The third
        // click leaves it at 0 for the on-demand test that follows.
        ClickControl(n, IDC_AD_DONT_SHOW);
        CHECK(WaitUntil([] { return GetDword("ActiveDesktopWarning") == 0; }));
        ClickControl(n, IDC_AD_DONT_SHOW);
        CHECK(WaitUntil([] { return GetDword("ActiveDesktopWarning") == 1; }));
        ClickControl(n, IDC_AD_DONT_SHOW);
        CHECK(WaitUntil([] { return GetDword("ActiveDesktopWarning") == 0; }));
        ClickControl(n, IDOK);
        WaitDone(&done);
        CHECK(done);

        // The on-demand form: shown whatever the setting, check box disabled.
        HWND m = nullptr;
        // The setting is 0 here, which suppressed the automatic form above, so seeing this one
        // proves that it ignores the setting.
        OnUi([&] { m = ShowActiveDesktopNotice(owner); });
        REQUIRE(m != nullptr);
        Settle(300);
        CHECK(IsWindowVisible(m));
        CHECK_FALSE(IsWindowEnabled(GetDlgItem(m, IDC_AD_DONT_SHOW)));
        Screenshot("notice_active_desktop_on_demand");
        ClickControl(m, IDOK);
        CHECK(WaitGone(m));
        // A window can be destroyed just by the thread that created it, hence the way through
        // OnUi.
        OnUi([&] { DestroyWindow(web); });
        CHECK_FALSE(ActiveDesktopOn());
        DeleteValue(kSettingsKey, "ActiveDesktopWarning");
    }
    SUBCASE("colour depth: no notice at 24 bits; the notice and its check box") {
        volatile LONG done = 0;
        OnUiAsync([&] { CheckColourDepth(owner); }, &done);
        WaitDone(&done);
        CHECK(done);
        CHECK(WaitForWindow("#32770", "Verdalux", 0) == nullptr);

        // On a 24-bit screen the check does not bring up the notice, so it is asked for directly.
        OnUiAsync([&] { ShowColourDepthNotice(owner); }, &done);
        HWND n = WaitForWindow("#32770", "Verdalux", 3000);
        REQUIRE(n != nullptr);
        CHECK(TextOf(GetDlgItem(n, IDC_TITLE)) == "Color warning:");
        Screenshot("notice_colour_depth");
        ClickControl(n, IDC_COLOUR_DONT_SHOW);
        CHECK(WaitUntil([] { return GetDword("ColorWarning") == 0; }));
        ClickControl(n, IDC_COLOUR_DONT_SHOW);
        CHECK(WaitUntil([] { return GetDword("ColorWarning") == 1; }));
        ClickControl(n, IDOK);
        WaitDone(&done);
        SetDword(kSettingsKey, "ColorWarning", 0);
        // In contrast to the on-demand Active Desktop notice, this one obeys its setting even when
        // it is called directly.
        OnUiAsync([&] { ShowColourDepthNotice(owner); }, &done);
        WaitDone(&done);
        CHECK(done);
        CHECK(WaitForWindow("#32770", "Verdalux", 0) == nullptr);
        DeleteValue(kSettingsKey, "ColorWarning");
    }
}

// ---------------------------------------------------------------------------
// Keyboard, as a keyboard-only user works the dialogs.

namespace {

std::string ReadMarker(const std::string& path) {
    std::string text;
    // Sharing for writing lets a recorder append while the file is being read. A file that is not
    // there yet gives "", which the polling caller takes as "not opened so far". At most 4095
    // bytes are read.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return text;
    char buf[4096] = {};
    DWORD got = 0;
    if (ReadFile(f, buf, sizeof buf - 1, &got, nullptr)) text.assign(buf, got);
    CloseHandle(f);
    return text;
}

// Started as "ui_dialog_test.exe --record-opened MARKER ADDRESS" (the https
// handler RecordOpenedAddresses puts in), this program only notes the
// address it was asked to open, and ends before the tests start.
const bool kRecorder = [] {
    // This runs while the program's globals are being initialised, before main, so a recorder
    // process gets no further than the ExitProcess at the end and starts no test. A normal start
    // returns false and goes on.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4 || lstrcmpW(argv[1], L"--record-opened") != 0) return false;
    // The test may be reading the previous note at this moment.
    HANDLE f = INVALID_HANDLE_VALUE;
    // Up to 100 tries with 50 ms between them, about five seconds, before the note is given up.
    for (int tries = 0; tries < 100 && f == INVALID_HANDLE_VALUE; ++tries) {
        // With append access the write goes to the end of the file, so earlier notes stay and can
        // be counted; OPEN_ALWAYS creates the file for the first one.
        f = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) Sleep(50);
    }
    if (f != INVALID_HANDLE_VALUE) {
        char text[1024] = {};
        const int n = WideCharToMultiByte(CP_ACP, 0, argv[3], -1, text, sizeof text, nullptr, nullptr);
        DWORD put = 0;
        // The length includes the terminator, whose place the newline takes: "abc" gives n = 4 and
        // the four bytes "abc\n". An empty address gives 1 and a failed conversion 0, and neither
        // is written.
        if (n > 1) {
            text[n - 1] = '\n';
            WriteFile(f, text, static_cast<DWORD>(n), &put, nullptr);
        }
        CloseHandle(f);
    }
    ExitProcess(0);
}();

// While it lives, https addresses and .html files open with this program as
// recorder (above) instead of a browser.
struct RecordOpenedAddresses {
    std::string marker;
    // The default values it sets, each with what was there before.
    struct Saved {
        const char* key;
        // Tells a default value that did not exist from one that was empty: the first is deleted
        // again at the end, the second written back.
        bool had = false;
        std::string previous;
    };
    // https addresses have their command directly under the scheme. A .html file goes two ways:
    // the extension names a class, and the class holds the command.
    Saved saved[3] = {{"Software\\Classes\\https\\shell\\open\\command", false, {}},
                      {"Software\\Classes\\.html", false, {}},
                      {"Software\\Classes\\VerdaluxTestPage\\shell\\open\\command", false, {}}};
    static void SetDefault(const char* key, const std::string& value) {
        HKEY k;
        REQUIRE(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) ==
                ERROR_SUCCESS);
        // A null name stands for the key's default value, which is where the shell looks for a
        // command or a class. The size counts the terminator.
        RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
        RegCloseKey(k);
    }
    RecordOpenedAddresses() {
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        marker = std::string(tmp) + "vdx_opened.txt";
        // Notes left by an earlier run would be counted as opens of this one.
        DeleteFileA(marker.c_str());
        // The old values are collected before the first one is overwritten; afterwards the
        // destructor would restore this program's own commands.
        for (Saved& v : saved) {
            HKEY k;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, v.key, 0, KEY_READ, &k) == ERROR_SUCCESS) {
                char buf[1024] = {};
                DWORD size = sizeof buf - 1;
                v.had = RegQueryValueExA(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) ==
                        ERROR_SUCCESS;
                v.previous = buf;
                RegCloseKey(k);
            }
        }
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        (void)kRecorder;
        // The shell replaces %1 with the address. The quotes keep paths with blanks in one piece,
        // so the recorder finds the flag, the marker and the address as arguments 1 to 3.
        const std::string command = "\"" + std::string(self) + "\" --record-opened \"" + marker + "\" \"%1\"";
        SetDefault(saved[0].key, command);
        SetDefault(saved[1].key, "VerdaluxTestPage");
        SetDefault(saved[2].key, command);
    }
    ~RecordOpenedAddresses() {
        for (const Saved& v : saved) {
            HKEY k;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, v.key, 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
                // Values that were there are written back and those that were not are deleted.
                // Keys created along the way remain, without a default value.
                if (v.had)
                    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.previous.c_str()),
                                   static_cast<DWORD>(v.previous.size() + 1));
                else
                    RegDeleteValueA(k, nullptr);
                RegCloseKey(k);
            }
        }
        DeleteFileA(marker.c_str());
    }
    // Whether `address` has been opened once more: every open adds a line.
    int opens = 0;
    bool Opened(const char* address) {
        // The second call has to find the address twice, or the first note would satisfy it too.
        // The counter belongs to the object and not to an address, so an object should be asked
        // about one address.
        ++opens;
        return WaitUntil([&] {
            const std::string text = ReadMarker(marker);
            int n = 0;
            // Counts by searching on from one character after the last hit. The text may be just
            // the end of the noted address, such as a file name.
            for (size_t at = text.find(address); at != std::string::npos; at = text.find(address, at + 1)) ++n;
            return n >= opens;
        }, 15000);
    }
};

}  // namespace

TEST_CASE("keyboard: Tab order, Ctrl+Tab between pages, mnemonics, Escape cancels, Enter confirms") {
    ResetPlant();
    DeleteValue(kRunKey, "Verdalux: Fern.plt");
    HWND dlg = OpenDialog();
    SelectTab(dlg, 0);
    PointerAway();
    // Gives the Tab sequence a known start, whatever had the focus after opening and clicking the
    // tab.
    OnUi([&] { SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(CarePage(dlg), IDC_WATER_BUTTON)), TRUE); });
    REQUIRE(WaitUntil([] { return FocusId() == IDC_WATER_BUTTON; }));

    // Care page: top to bottom, then the buttons below the pages left to right.
    for (int id : {IDC_FERTILIZE_BUTTON, IDC_LIGHT_SLIDER, IDC_TEMP_SLIDER, IDC_REMOVE, IDOK, IDCANCEL, IDC_WATER_BUTTON}) {
        CAPTURE(id);
        // The list ends with the control it started from, so it also shows that Tab wraps round
        // after Cancel.
        CHECK(TabTo("Tab", id));
    }
    // One step back from the first control goes to the last, the same wrap in the other direction.
    CHECK(TabTo("shift+Tab", IDCANCEL));

    // Ctrl+Tab: Info, Options, About, and round to Care; Ctrl+Shift+Tab back.
    CHECK(TabTo("ctrl+Tab", IDC_PLANTS));
    // Both the tab and the focus are checked: Ctrl+Tab has to select the next page and put the
    // focus on that page's first control, or the keys would keep acting on a hidden page.
    CHECK(CurrentTab(dlg) == 1);
    CHECK(IsWindowVisible(InfoPage(dlg)));
    CHECK(TabTo("ctrl+Tab", IDC_GROW_WHILE_OFF));
    CHECK(CurrentTab(dlg) == 2);
    CHECK(TabTo("ctrl+Tab", IDC_LINK));
    CHECK(CurrentTab(dlg) == 3);
    CHECK(TabTo("ctrl+Tab", IDC_WATER_BUTTON));
    CHECK(CurrentTab(dlg) == 0);
    CHECK(TabTo("ctrl+shift+Tab", IDC_LINK));
    CHECK(TabTo("ctrl+shift+Tab", IDC_GROW_WHILE_OFF));
    CHECK(CurrentTab(dlg) == 2);
    CHECK_FALSE(IsWindowVisible(AboutPage(dlg)));

    // Options page, row by row: left, then right.
    for (int id : {IDC_BRIGHTNESS, IDC_AUTO_START, IDC_POT_BOX, IDC_SHOW_OLD_IMAGE, IDC_SAUCER_BOX, IDC_AUTO_CARE,
                   IDC_DEFAULT_COLOURS, IDC_AD_WARNING, IDC_CENTIGRADE, IDC_PLACE_USER, IDC_REMOVE}) {
        CAPTURE(id);
        // A group of radio buttons is one stop, at its selected button. The units therefore appear
        // as Centigrade alone and the placement as User defined alone, and the next Tab leaves the
        // page for Remove.
        CHECK(TabTo("Tab", id));
    }

    // Mnemonics: Alt+A ticks "Auto start", Alt+B goes to the brightness.
    HWND options = OptionsPage(dlg);
    KeyPress("alt+a");
    CHECK(WaitUntil([&] { return IsDlgButtonChecked(options, IDC_AUTO_START) == BST_CHECKED; }));
    CHECK(TabTo("alt+b", IDC_BRIGHTNESS));

    // Escape cancels: nothing is applied.
    TakeLog();
    KeyPress("Escape");
    REQUIRE(WaitGone(dlg));
    // "Auto start" was ticked by its mnemonic a moment ago, so its absence from the record shows
    // that Escape dropped the draft.
    CHECK((Rec(plant_rec::flags) & plantflag::autoStart) == 0);
    CHECK(Count(TakeLog(), kLogZentra, ZentraCodeCareClosed) == 1);

    // Enter confirms, from a check box as from anywhere without a button.
    dlg = OpenDialog();
    options = OptionsPage(dlg);
    // The new dialog opens on Options because that tab was showing when the last one closed; the
    // steps below rely on it and select no tab.
    REQUIRE(CurrentTab(dlg) == 2);
    OnUi([&] { SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(options, IDC_GROW_WHILE_OFF)), TRUE); });
    REQUIRE(WaitUntil([] { return FocusId() == IDC_GROW_WHILE_OFF; }));
    KeyPress("space");
    CHECK(WaitUntil([&] { return IsDlgButtonChecked(options, IDC_GROW_WHILE_OFF) == BST_CHECKED; }));
    // A check box does not react to Enter, so the key goes to the default button, OK, and stores
    // the tick just made with Space.
    KeyPress("Return");
    REQUIRE(WaitGone(dlg));
    CHECK((Rec(plant_rec::flags) & plantflag::growWhileOff) != 0);
    ResetPlant();
}

TEST_CASE("keyboard: the About page's link is a Tab stop and opens with Enter or Space") {
    ResetPlant();
    // Has to exist before the link is used, so that the address goes to the recorder and not to a
    // browser. Its destructor restores the registry at the end of the case, also when a REQUIRE
    // fails.
    RecordOpenedAddresses opened;
    HWND dlg = OpenDialog();
    SelectTab(dlg, 3);
    PointerAway();
    // Cancel is the last stop before the page's own controls, so a single Tab must reach the link.
    OnUi([&] { SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDCANCEL)), TRUE); });
    CHECK(TabTo("Tab", IDC_LINK));
    KeyPress("Return");
    CHECK(opened.Opened("\\user-guide.html"));
    CHECK(IsWindow(dlg));  // Enter on the link is not OK
    // The browser's start takes the foreground (here the recorder's does,
    // for as long as Wine keeps it, and leaves the keyboard with no window);
    // the user comes back with a click on the dialog's caption, and its
    // focus is still on the link.
    wintest::ClickCaption(dlg);
    PointerAway();
    CAPTURE(ClassOfForeground());
    // Both conditions are needed: with the foreground elsewhere, Space would not reach the dialog,
    // and with the focus elsewhere it would press another control.
    REQUIRE(WaitUntil([&] { return GetForegroundWindow() == dlg && FocusId() == IDC_LINK; }));
    KeyPress("space");
    // Asks for a second note, so the one from Enter does not count for Space.
    CHECK(opened.Opened("\\user-guide.html"));
    CHECK(IsWindow(dlg));
    SelectTab(dlg, 0);
    CloseWith(dlg, IDCANCEL);
}

TEST_CASE("keyboard: the modeless notices close with Enter and Escape") {
    SetUpHost(kHost);
    for (const char* key : {"Return", "Escape"}) {
        CAPTURE(key);
        // The welcome notice appears once per plant, so the flag has to be cleared again for the
        // second key.
        ResetPlant(plantflag::autoCareAllowed);
        HWND n = nullptr;
        OnUi([&] { n = ShowWelcomeNotice(StubPlantWindow()); });
        REQUIRE(n != nullptr);
        // Keys go to the foreground window, and a modeless notice is not sure to have become that
        // when it was created.
        OnUi([&] { SetForegroundWindow(n); });
        REQUIRE(WaitUntil([] { return FocusId() == IDOK; }));
        KeyPress(key);
        CHECK(WaitGone(n));
        OnUi([&] { n = ShowActiveDesktopNotice(StubPlantWindow()); });
        REQUIRE(n != nullptr);
        OnUi([&] { SetForegroundWindow(n); });
        REQUIRE(WaitUntil([] { return FocusId() == IDOK; }));
        KeyPress(key);
        CHECK(WaitGone(n));
    }
    ResetPlant();
}

TEST_CASE("repeat buttons stop when the mouse capture is lost while held") {
    ResetPlant();
    HWND dlg = OpenDialog();
    SelectTab(dlg, 0);
    HWND care = CarePage(dlg);
    const POINT at = CentreOf(GetDlgItem(care, IDC_WATER_BUTTON));
    MouseMove(at.x, at.y);
    MouseDown();
    // Above 0.525 means at least three steps, 0.53. One comes from the press itself, so the repeat
    // timer is known to be running when the capture is taken away.
    REQUIRE(WaitUntil([] { return DraftValue(&CareDraft::water) > 0.525; }));
    // Something else takes the mouse (a help window does so with F1).
    OnUi([&] { SetCapture(StubPlantWindow()); });
    const double stopped = DraftValue(&CareDraft::water);
    Settle(600);  // six repeat periods
    // Compared exactly, since even one more step would show that the timer went on.
    CHECK(DraftValue(&CareDraft::water) == stopped);
    // The simulated button is still down and would disturb the clicks that follow, so it is let go
    // before the capture is released and the dialog closed.
    MouseUp();
    OnUi([] { ReleaseCapture(); });
    CloseWith(dlg, IDCANCEL);
}
