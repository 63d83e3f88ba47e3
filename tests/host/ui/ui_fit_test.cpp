// Every text of every dialog, page and notice fits its control at the
// display's DPI, in the fonts of the test prefix; and a picture of each is
// written for people to look at.  ui_fit.sh runs this program once per DPI
// (96, 120, 144, 192) with the prefix's LogPixels set to it.
//
// The rule (the one the species compiler's warning follows): a static text
// drawn with DrawText into its control's width, word-wrapped as the static
// wraps, must need no more than the control's width and height.  Check
// boxes, radio buttons, push buttons and group boxes must hold their one
// line of text beside their box or inside their frame.
#include <doctest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <toml.h>

#include "zentra/zentra.h"
#include "host/resources/resource_ids.h"
#include "host/shell/host.h"
#include "host/ui/ui.h"
#include "host/ui/ui_internal.h"
#include "tests/support/win/wait.h"
#include "tests/support/ui/ui_driver.h"

namespace {

// A DPI-aware process sees the display's real DPI (others are told 96).
// Done before the first window of the process, as a manifest would.
const bool kDpiAware = [] {
    using SetAware = BOOL(WINAPI*)();
    HMODULE user = GetModuleHandleA("user32.dll");
    auto fn = user ? reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDPIAware")))
                   : nullptr;
    return fn && fn();
}();

int DisplayDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Polls `done` for up to `ms` (five seconds unless told).
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    return wintest::WaitUntil(done, static_cast<DWORD>(ms));
}

// ---------------------------------------------------------------------------
// Measuring.

struct Misfit {
    std::string control;
    std::string text;
    SIZE need, have;
};

std::string ClassOf(HWND w) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}

std::string WindowText(HWND w) {
    char buf[1024] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

// The extent DrawText gives the text in the control's font: word-wrapped
// into `wrapWidth` (0: one line).
SIZE TextExtent(HWND control, const std::string& text, int wrapWidth, UINT extraFlags) {
    HDC dc = GetDC(control);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT r{0, 0, wrapWidth, 0};
    UINT flags = DT_CALCRECT | DT_EXPANDTABS | extraFlags;
    flags |= wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextA(dc, text.c_str(), -1, &r, flags);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Room a check box or radio button leaves for its text: its box (13 pixels
// at 96 DPI, scaled) and the gap after it.
int ButtonBoxWidth() { return MulDiv(13, DisplayDpi(), 96) + MulDiv(4, DisplayDpi(), 96); }

void MeasureControl(HWND c, std::vector<Misfit>& out) {
    if (!IsWindowVisible(c)) return;
    const std::string text = WindowText(c);
    if (text.empty()) return;
    RECT client{};
    GetClientRect(c, &client);
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    const std::string cls = ClassOf(c);
    char label[96];
    std::snprintf(label, sizeof label, "%s %d", cls.c_str(), GetDlgCtrlID(c));
    SIZE need{}, have{client.right, client.bottom};
    if (lstrcmpiA(cls.c_str(), "Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
            return;
        const bool oneLine = type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE;
        need = TextExtent(c, text, oneLine ? 0 : client.right, (style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    } else if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        const LONG type = style & BS_TYPEMASK;
        need = TextExtent(c, text, 0, 0);
        switch (type) {
            case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON:
            case BS_3STATE: case BS_AUTO3STATE:
                need.cx += ButtonBoxWidth();
                break;
            case BS_GROUPBOX:
                need.cx += MulDiv(16, DisplayDpi(), 96);  // the frame's corners either side
                need.cy = 0;                              // the frame holds the rest
                break;
            default:
                need.cx += MulDiv(6, DisplayDpi(), 96);   // the button's edges
                break;
        }
    } else {
        return;
    }
    if (need.cx > have.cx || need.cy > have.cy) out.push_back(Misfit{label, text, need, have});
}

struct MeasureJob {
    std::vector<Misfit>* out;
};

BOOL CALLBACK MeasureChild(HWND c, LPARAM lParam) {
    MeasureControl(c, *reinterpret_cast<MeasureJob*>(lParam)->out);
    return TRUE;
}

// Every visible control of `top` (pages included), on the UI thread.
std::vector<Misfit> Measure(HWND top) {
    std::vector<Misfit> out;
    OnUi([&] {
        MeasureJob job{&out};
        EnumChildWindows(top, MeasureChild, reinterpret_cast<LPARAM>(&job));
    });
    return out;
}

void CheckFits(HWND top, const std::string& what) {
    CAPTURE(what);
    CAPTURE(DisplayDpi());
    for (const Misfit& m : Measure(top)) {
        CAPTURE(m.control);
        CAPTURE(m.text);
        CAPTURE(m.need.cx);
        CAPTURE(m.need.cy);
        CAPTURE(m.have.cx);
        CAPTURE(m.have.cy);
        FAIL_CHECK("the text does not fit its control");
    }
}

// ---------------------------------------------------------------------------
// Margins inside group boxes: the drawn part of every control (a check box's
// box and text, a static's text, the whole of any other control) keeps a
// gap to its group box's frame on every side and stays below the group's
// caption.  A control belongs to the smallest group box of its parent that
// holds its centre.

struct Crowded {
    std::string group, control, side;
    int gap, want;
};

// The part of a control that shows: for check boxes, radio buttons and
// static texts the text's extent where the control draws it, else the
// whole window; in the parent's client coordinates.
RECT InkRect(HWND c) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, GetParent(c), reinterpret_cast<POINT*>(&r), 2);
    const std::string text = WindowText(c);
    const std::string cls = ClassOf(c);
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    if (text.empty()) return r;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (lstrcmpiA(cls.c_str(), "Button") == 0) {
        const LONG type = style & BS_TYPEMASK;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
            type == BS_3STATE || type == BS_AUTO3STATE) {
            const SIZE t = TextExtent(c, text, 0, 0);
            r.right = std::min<LONG>(r.right, r.left + ButtonBoxWidth() + t.cx);
            const int top = r.top + std::max(0, (height - static_cast<int>(t.cy)) / 2);
            r.top = top;
            r.bottom = std::min<LONG>(r.bottom, top + t.cy);
        }
        return r;
    }
    if (lstrcmpiA(cls.c_str(), "Static") == 0) {
        const LONG type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE)
            return r;
        const bool oneLine = type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE;
        const SIZE t = TextExtent(c, text, oneLine ? 0 : width, (style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
        const int w = std::min<int>(width, t.cx);
        if (type == SS_CENTER) r.left += (width - w) / 2;
        else if (type == SS_RIGHT) r.left = r.right - w;
        r.right = r.left + w;
        r.bottom = std::min<LONG>(r.bottom, r.top + t.cy);
    }
    return r;
}

bool IsGroupBox(HWND c) {
    return lstrcmpiA(ClassOf(c).c_str(), "Button") == 0 &&
           (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

struct ChildList {
    std::vector<HWND>* out;
};

BOOL CALLBACK CollectChild(HWND c, LPARAM lParam) {
    if (IsWindowVisible(c)) reinterpret_cast<ChildList*>(lParam)->out->push_back(c);
    return TRUE;
}

std::vector<Crowded> MeasureMargins(HWND top) {
    std::vector<Crowded> out;
    OnUi([&] {
        std::vector<HWND> all;
        ChildList list{&all};
        EnumChildWindows(top, CollectChild, reinterpret_cast<LPARAM>(&list));
        const int want = MulDiv(4, DisplayDpi(), 96);
        for (HWND c : all) {
            if (IsGroupBox(c)) continue;
            RECT cr{};
            GetWindowRect(c, &cr);
            const POINT centre{(cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2};
            HWND group = nullptr;
            RECT gr{};
            long best = 0;
            for (HWND g : all) {
                if (!IsGroupBox(g) || GetParent(g) != GetParent(c)) continue;
                RECT r{};
                GetWindowRect(g, &r);
                const long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
                if (PtInRect(&r, centre) && (!group || area < best)) group = g, gr = r, best = area;
            }
            if (!group) continue;
            MapWindowPoints(nullptr, GetParent(c), reinterpret_cast<POINT*>(&gr), 2);
            const RECT ink = InkRect(c);
            const SIZE caption = TextExtent(group, WindowText(group).empty() ? "X" : WindowText(group), 0, 0);
            char label[96];
            std::snprintf(label, sizeof label, "%s %d \"%s\"", ClassOf(c).c_str(), GetDlgCtrlID(c),
                          WindowText(c).c_str());
            // Under the caption's text a control starts below the text;
            // beside it, below the frame's top line (through the text's
            // middle) with the usual gap.
            const LONG captionRight = gr.left + MulDiv(12, DisplayDpi(), 96) + caption.cx;
            const bool underCaption = ink.left < captionRight;
            const struct {
                const char* side;
                int gap, need;
            } sides[] = {
                {"left", static_cast<int>(ink.left - gr.left), want},
                {"right", static_cast<int>(gr.right - ink.right), want},
                {underCaption ? "top (below the caption)" : "top",
                 static_cast<int>(ink.top - (gr.top + (underCaption ? caption.cy : caption.cy / 2))),
                 underCaption ? 0 : want},
                {"bottom", static_cast<int>(gr.bottom - ink.bottom), want},
            };
            for (const auto& s : sides)
                if (s.gap < s.need) out.push_back(Crowded{WindowText(group), label, s.side, s.gap, s.need});
        }
    });
    return out;
}

void CheckMargins(HWND top, const std::string& what) {
    CAPTURE(what);
    CAPTURE(DisplayDpi());
    for (const Crowded& c : MeasureMargins(top)) {
        CAPTURE(c.group);
        CAPTURE(c.control);
        CAPTURE(c.side);
        CAPTURE(c.gap);
        CAPTURE(c.want);
        FAIL_CHECK("the control comes too close to its group box's edge");
    }
}

// ---------------------------------------------------------------------------
// Pictures: the window's own pixels, taken once it has painted everything
// (RedrawWindow with RDW_UPDATENOW paints the window and its children before
// it returns), written as a PNG into <shots>/<name>_<dpi>dpi.png.

bool WriteBmp(const std::string& path, HBITMAP bmp, int w, int h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    const int stride = (w * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * h);
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bmp, 0, h, pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (rows != h) return false;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size());
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    f.write(reinterpret_cast<const char*>(&bi.bmiHeader), sizeof bi.bmiHeader);
    f.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(f);
}

bool NothingToPaint(HWND top) {
    if (GetUpdateRect(top, nullptr, FALSE)) return false;
    for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (!NothingToPaint(c)) return false;
    return true;
}

void Shoot(HWND top, const char* name) {
    const std::string folder = Env("VDX_FIT_SHOTS");
    if (folder.empty()) return;
    bool painted = false;
    std::string bmpPath;
    // Windows may ask for more painting after the first pass (a control that
    // invalidates itself); wait until nothing is left.
    REQUIRE(WaitUntil([&] {
        OnUi([&] {
            RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            GdiFlush();
            painted = NothingToPaint(top);
        });
        return painted;
    }));
    OnUi([&] {
        RECT r{};
        GetWindowRect(top, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        HDC src = GetWindowDC(top);
        HDC mem = CreateCompatibleDC(src);
        HBITMAP bmp = CreateCompatibleBitmap(src, w, h);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, w, h, src, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        bmpPath = folder + "/" + name + ".bmp";
        CHECK(WriteBmp(UnixToWinePath(bmpPath), bmp, w, h));
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(top, src);
    });
    char png[MAX_PATH + 64];
    std::snprintf(png, sizeof png, "%s/%s_%ddpi.png", folder.c_str(), name, DisplayDpi());
    CAPTURE(bmpPath);
    CAPTURE(GetFileAttributesA(UnixToWinePath(bmpPath).c_str()));
    CHECK(ConvertImage(bmpPath, png));
    DeleteFileA(UnixToWinePath(bmpPath).c_str());
}

// ---------------------------------------------------------------------------
// The host the dialogs see.

struct Species {
    std::string file, name, tips;
};

// The bundled species' names and care tips, from their sources.
std::vector<Species> BundledSpecies() {
    std::vector<Species> out;
    const std::string dir = Env("VDX_SPECIES_SRC");
    if (dir.empty()) return out;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*.toml").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        std::ifstream f(dir + "\\" + fd.cFileName, std::ios::binary);
        std::stringstream text;
        text << f.rdbuf();
        toml::table t = toml::parse(text.str(), std::string_view(fd.cFileName));
        Species s{fd.cFileName, t["plant"]["name"].value_or(std::string()),
                  t["plant"]["care_tips"].value_or(std::string())};
        out.push_back(s);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
}

// The species sources are UTF-8; the dialogs show the ANSI code page.
std::string Ansi(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
    const int m = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out.data(), m, nullptr, nullptr);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

void ResetPlant(const std::string& name, const std::string& tips, uint32_t flags = plantflag::welcomeShown) {
    PlantGuard g;
    Plant& p = gHost.plant;
    p.record.assign(plant_rec::fixedEnd, 0);
    Put(p, plant_rec::stepPeriod, 3600);
    Put(p, plant_rec::stepCount, 24 * 400 + 23);   // the longest age text: "1 year, 1 month"-like
    Put(p, plant_rec::version, 1.3);
    Put(p, plant_rec::waterLevel, 0.5);
    Put(p, plant_rec::fertilizerLevel, 0.25);
    Put(p, plant_rec::lightLevel, 0.5);
    Put(p, plant_rec::temperature, 22.25);
    Put(p, plant_rec::flags, flags | plantflag::autoCareAllowed);
    PutText(p, plant_rec::plantName, name);
    PutText(p, plant_rec::careTips, tips);
    PutText(p, plant_rec::potColourLabel, "Pot color:");
    PutText(p, plant_rec::saucerColourLabel, "Saucer color:");
}

const HostSetup kHost{"C:\\Plants\\Rock.plt", false, [] { ResetPlant("Rock & Roll", "Keep the soil moist."); }, {}};

HWND Page(HWND dlg, int marker) { return PageHolding(GetDlgItem(dlg, IDC_TABS), marker); }

void SelectPage(HWND dlg, int index) {
    OnUi([&] {
        HWND tabs = GetDlgItem(dlg, IDC_TABS);
        SendMessageA(tabs, TCM_SETCURSEL, index, 0);
        NMHDR n{tabs, IDC_TABS, static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageA(dlg, WM_NOTIFY, IDC_TABS, reinterpret_cast<LPARAM>(&n));
    });
}

HWND OpenCare() {
    HWND dlg = nullptr;
    OnUi([&] { dlg = OpenCareDialog(StubPlantWindow()); });
    REQUIRE(dlg != nullptr);
    return dlg;
}

void Close(HWND w, int id) {
    PostMessageA(w, WM_COMMAND, id, 0);
    REQUIRE(WaitUntil([&] { return !IsWindow(w); }));
}

// A modal notice, opened on the UI thread; returns its window.
HWND OpenModal(const std::function<void()>& open, volatile LONG* done, const char* title) {
    OnUiAsync(open, done);
    HWND w = WaitForWindow("#32770", title, 5000);
    REQUIRE(w != nullptr);
    return w;
}

}  // namespace

TEST_CASE("the display has the DPI the run asked for") {
    REQUIRE(kDpiAware);
    const std::string want = Env("VDX_UI_DPI");
    if (!want.empty()) CHECK(DisplayDpi() == std::atoi(want.c_str()));
}

TEST_CASE("care dialog: every page's texts fit") {
    SetUpHost(kHost);
    ResetPlant("Rock & Roll", "Keep the soil moist but not wet.\nFertilize once a month.");
    HWND dlg = OpenCare();
    const char* const names[] = {"care_page", "info_page", "options_page", "about_page"};
    for (int i = 0; i < 4; ++i) {
        SelectPage(dlg, i);
        CheckFits(dlg, names[i]);
        CheckMargins(dlg, names[i]);
        Shoot(dlg, names[i]);
    }
    SelectPage(dlg, 0);
    Close(dlg, IDCANCEL);
}

TEST_CASE("Info page: the bundled species' names and care tips fit, shown as written") {
    SetUpHost(kHost);
    const std::vector<Species> species = BundledSpecies();
    REQUIRE(species.size() >= 3);
    for (const Species& s : species) {
        CAPTURE(s.file);
        REQUIRE_FALSE(s.name.empty());
        REQUIRE_FALSE(s.tips.empty());
        ResetPlant(Ansi(s.name), Ansi(s.tips));
        HWND dlg = OpenCare();
        SelectPage(dlg, 1);
        HWND info = Page(dlg, IDC_AGE);
        REQUIRE(info != nullptr);
        CHECK(TextOf(GetDlgItem(info, IDC_CARE_TIPS)) == Ansi(s.tips));
        CheckFits(dlg, s.file.c_str());
        CheckMargins(dlg, s.file.c_str());
        std::string shot = "info_page_" + s.file.substr(0, s.file.find('.'));
        Shoot(dlg, shot.c_str());
        SelectPage(dlg, 0);
        Close(dlg, IDCANCEL);
    }
}

TEST_CASE("texts from the plant file are shown as written: Rock & Roll") {
    SetUpHost(kHost);
    ResetPlant("Rock & Roll", "Salt & pepper: &none.", 0);
    HWND dlg = OpenCare();
    SelectPage(dlg, 1);
    HWND info = Page(dlg, IDC_AGE);
    REQUIRE(info != nullptr);
    for (int id : {IDC_PLANT_NAME, IDC_CARE_TIPS}) {
        CAPTURE(id);
        CHECK((GetWindowLongA(GetDlgItem(info, id), GWL_STYLE) & SS_NOPREFIX) != 0);
    }
    SelectPage(dlg, 2);
    HWND options = Page(dlg, IDC_BRIGHTNESS);
    for (int id : {IDC_POT_LABEL, IDC_SAUCER_LABEL}) {
        CAPTURE(id);
        CHECK((GetWindowLongA(GetDlgItem(options, id), GWL_STYLE) & SS_NOPREFIX) != 0);
    }
    SelectPage(dlg, 0);
    Close(dlg, IDCANCEL);

    // The notices that show the name.
    HWND welcome = nullptr;
    OnUi([&] { welcome = ShowWelcomeNotice(StubPlantWindow()); });
    REQUIRE(welcome != nullptr);
    CHECK(TextOf(GetDlgItem(welcome, IDC_TITLE)) == "Rock & Roll");
    CHECK((GetWindowLongA(GetDlgItem(welcome, IDC_TITLE), GWL_STYLE) & SS_NOPREFIX) != 0);
    Close(welcome, IDOK);
    HWND hidden = nullptr;
    OnUi([&] { hidden = ShowIconsHiddenNotice(StubPlantWindow()); });
    REQUIRE(hidden != nullptr);
    CHECK((GetWindowLongA(GetDlgItem(hidden, IDC_TITLE), GWL_STYLE) & SS_NOPREFIX) != 0);
    Close(hidden, IDOK);
    WithPlant([](Plant& p) { Put(p, plant_rec::version, 1.31); });
    volatile LONG done = 0;
    HWND version = OpenModal([] { CheckPlantVersion(StubPlantWindow()); }, &done, "Verdalux");
    CHECK((GetWindowLongA(GetDlgItem(version, IDC_TITLE), GWL_STYLE) & SS_NOPREFIX) != 0);
    Close(version, IDOK);
    CHECK(WaitUntil([&] { return done != 0; }));
}

TEST_CASE("notices: every text fits") {
    SetUpHost(kHost);
    ResetPlant("Rock & Roll", "", 0);
    HWND welcome = nullptr;
    OnUi([&] { welcome = ShowWelcomeNotice(StubPlantWindow()); });
    REQUIRE(welcome != nullptr);
    CheckFits(welcome, "welcome");
    Shoot(welcome, "notice_welcome");
    Close(welcome, IDOK);

    HWND hidden = nullptr;
    OnUi([&] { hidden = ShowIconsHiddenNotice(StubPlantWindow()); });
    REQUIRE(hidden != nullptr);
    CheckFits(hidden, "icons hidden");
    Shoot(hidden, "notice_icons_hidden");
    Close(hidden, IDOK);

    HWND active = nullptr;
    OnUi([&] { active = ShowActiveDesktopNotice(StubPlantWindow()); });
    REQUIRE(active != nullptr);
    CheckFits(active, "Active Desktop");
    Shoot(active, "notice_active_desktop");
    Close(active, IDOK);

    volatile LONG done = 0;
    WithPlant([](Plant& p) { Put(p, plant_rec::version, 1.31); });
    HWND version = OpenModal([] { CheckPlantVersion(StubPlantWindow()); }, &done, "Verdalux");
    CheckFits(version, "version");
    Shoot(version, "notice_version");
    Close(version, IDOK);
    REQUIRE(WaitUntil([&] { return done != 0; }));
    WithPlant([](Plant& p) { Put(p, plant_rec::version, 1.3); });

    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarnwick\\Verdalux", 0, KEY_ALL_ACCESS, &k) == ERROR_SUCCESS) {
        RegDeleteValueA(k, "ColorWarning");
        RegCloseKey(k);
    }
    HWND colour = OpenModal([] { ShowColourDepthNotice(StubPlantWindow()); }, &done, "Verdalux");
    CheckFits(colour, "colour depth");
    Shoot(colour, "notice_colour_depth");
    Close(colour, IDOK);
    REQUIRE(WaitUntil([&] { return done != 0; }));

    // The remove confirmation, from the care dialog.
    HWND dlg = OpenCare();
    HWND remove = OpenModal([dlg] { SendMessageA(dlg, WM_COMMAND, IDC_REMOVE, 0); }, &done, "Verdalux");
    CheckFits(remove, "remove confirmation");
    Shoot(remove, "remove_confirmation");
    Close(remove, IDCANCEL);
    REQUIRE(WaitUntil([&] { return done != 0; }));
    Close(dlg, IDCANCEL);
}
