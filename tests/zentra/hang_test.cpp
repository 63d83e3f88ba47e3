// A host that stops answering, on each code of the protocol in turn, and a
// host whose threads are all suspended: the desktop, the other plants and
// new starts go on, and once the host comes back the desktop shows what a
// fresh repaint shows (nothing drawn over the icons, one outline, at the
// active plant).
#include "tests/zentra/harness.h"
#include "tests/support/standin/standin.h"
#include "tests/support/win/freeze.h"

#include <doctest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

Harness& H() { return TheHarness(); }

std::string Code(WPARAM code) { return "code=" + std::to_string(code); }

// The sick plant lies behind icon 0, and its ellipse is opaque under the
// icon's middle; the others lie apart from it and from each other.
const RECT SickRect = {0, 0, 120, 120};
const RECT WellRect = {400, 300, 500, 500};
const RECT NewRect = {600, 300, 700, 500};
const POINT SickPoint = {90, 90};    // opaque, more than 5 pixels inside: a press here moves the plant
const POINT WellPoint = {450, 400};
const POINT NewPoint = {650, 400};

std::string RectArg(const RECT& r) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "--rect %ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
    return buf;
}

void PostMouse(UINT msg, POINT p, WPARAM keys) { PostMessageA(H().listView, msg, keys, MAKELPARAM(p.x, p.y)); }

void DoubleClickAt(POINT p) {
    PostMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    PostMouse(WM_LBUTTONUP, p, 0);
    PostMouse(WM_LBUTTONDBLCLK, p, MK_LBUTTON);
    PostMouse(WM_LBUTTONUP, p, 0);
}

// A drag of the active plant by a few pixels, as the list view gets it.
void DragBy(POINT p, int d) {
    const POINT q = {p.x + d, p.y + d};
    PostMouse(WM_LBUTTONDOWN, p, MK_LBUTTON);
    PostMouse(WM_MOUSEMOVE, q, MK_LBUTTON);
    PostMouse(WM_LBUTTONUP, q, 0);
}

int LastEvent(const std::string& text) {
    for (size_t i = H().events.size(); i-- > 0;) {
        if (H().events[i].find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

LONG Ticks() { return static_cast<LONG>(QueryDesktop(StandinQueryTimerTicks)); }

// The desktop's thread runs its own queued timer: it is not blocked.
// Returns how often the timer fired in eight of its periods.
LONG DesktopTicks() {
    const LONG before = Ticks();
    wintest::PumpFor(8 * StandinTimerMs);
    return Ticks() - before;
}

bool WaitActive(HWND w, DWORD ms = 5000) {
    const DWORD start = GetTickCount();
    while (H().block->activeHost != w) {
        if (GetTickCount() - start > ms) return false;
        wintest::PumpFor(10);
    }
    return true;
}

// The list view's pixels as they are on the screen now.
std::vector<DWORD> Screen() {
    HWND lv = H().listView;
    RECT rc;
    GetClientRect(lv, &rc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = rc.right;
    bi.bmiHeader.biHeight = -rc.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    std::vector<DWORD> out;
    POINT origin = {0, 0};
    ClientToScreen(lv, &origin);
    HDC dc = GetDC(nullptr);
    if (!dc) return out;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (mem && dib) {
        HGDIOBJ old = SelectObject(mem, dib);
        if (BitBlt(mem, 0, 0, rc.right, rc.bottom, dc, origin.x, origin.y, SRCCOPY)) {
            GdiFlush();
            out.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + size_t(rc.right) * rc.bottom);
        }
        SelectObject(mem, old);
    }
    if (dib) DeleteObject(dib);
    if (mem) DeleteDC(mem);
    ReleaseDC(nullptr, dc);
    return out;
}

// How the screen differs from a fresh repaint of the whole desktop by the
// plants still registered: "" when it does not.
std::string DiffersFromRepaint(const std::vector<std::string>& tags) {
    const std::vector<DWORD> before = Screen();
    if (before.empty()) return "no pixels";
    const size_t from = H().events.size();
    DriverUpdate(nullptr);
    for (const std::string& tag : tags) {
        if (WaitEvent({tag + " " + Code(ZentraCodePaint)}, from, 5000) < 0) return tag + " was not asked to paint";
    }
    wintest::PumpFor(300);
    const std::vector<DWORD> after = Screen();
    if (after.size() != before.size()) return "sizes differ";
    RECT rc;
    GetClientRect(H().listView, &rc);
    size_t diff = 0, first = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i] && diff++ == 0) first = i;
    }
    if (diff == 0) return "";
    char buf[160];
    std::snprintf(buf, sizeof buf, "%zu pixels differ, the first at %ld,%ld: %06lx, fresh %06lx", diff,
                  static_cast<long>(first % rc.right), static_cast<long>(first / rc.right),
                  static_cast<unsigned long>(before[first] & 0xFFFFFF),
                  static_cast<unsigned long>(after[first] & 0xFFFFFF));
    return buf;
}

// How a case makes the sick host meet its code.
enum class Trigger { Paint, DoubleClickSick, DoubleClickWell, Drag };

struct HangCase {
    const char* name;
    int code;            // the code the host stops on; 0: all its threads are suspended
    bool activeFirst;    // the sick plant's care dialog is open before
    Trigger trigger;
    bool sickEndsActive; // its ZentraCodeOpenCare, handled once it is back, makes it the active plant
};

}  // namespace

TEST_CASE("a host that stops answering does not stop the desktop, the other plants or new starts") {
    const HangCase cases[] = {
        {"paint", 1, false, Trigger::Paint, false},
        {"hit test", 4, false, Trigger::DoubleClickSick, false},
        {"open care", 33, false, Trigger::DoubleClickSick, true},
        {"to top", 9, false, Trigger::DoubleClickSick, false},
        {"close care", 35, true, Trigger::DoubleClickWell, false},
        {"drag begin", 12, true, Trigger::Drag, false},
        {"limits", 11, true, Trigger::Drag, false},
        {"drag end", 13, true, Trigger::Drag, false},
        {"moved", 8, true, Trigger::Drag, false},
        {"all threads suspended", 0, true, Trigger::Paint, false},
    };
    // One desktop for all cases (ending one takes Wine two seconds); each
    // case starts with no host and no active plant.
    ResetHarness();
    REQUIRE(StartDesktop());
    for (const HangCase& c : cases) {
        const std::string name = c.name;
        CAPTURE(name);
        const DWORD caseStart = GetTickCount();
        char eventName[96];
        std::snprintf(eventName, sizeof eventName, "ZentraTestResume-%lu-%d",
                      static_cast<unsigned long>(GetCurrentProcessId()), c.code);
        HANDLE resume = CreateEventA(nullptr, TRUE, FALSE, eventName);
        REQUIRE(resume);
        std::string sickArgs = RectArg(SickRect);
        if (c.code) sickArgs += " --hang-on " + std::to_string(c.code) + " --resume-event " + eventName;
        TestHost sick = StartHost("SICK", "C:\\plants\\sick.plt", sickArgs);
        TestHost well = StartHost("WELL", "C:\\plants\\well.plt", RectArg(WellRect));
        REQUIRE(sick.registered);
        REQUIRE(well.registered);
        if (c.activeFirst) {
            SendCode(sick.window, ZentraCodeOpenCare);
            REQUIRE(H().block->activeHost == sick.window);
        }

        // The sick host stops.
        wintest::FrozenProcess frozen(c.code ? 0 : FindHost("SICK")->proc.pid);
        if (!c.code) REQUIRE(frozen.Threads() > 0);
        const size_t hangFrom = H().events.size();
        switch (c.trigger) {
        case Trigger::Paint: DriverUpdate(&SickRect); break;
        case Trigger::DoubleClickSick: DoubleClickAt(SickPoint); break;
        case Trigger::DoubleClickWell: DoubleClickAt(WellPoint); break;
        case Trigger::Drag: DragBy(SickPoint, 5); break;
        }
        if (c.code) REQUIRE(WaitEvent({"SICK hang " + Code(c.code)}, hangFrom, 5000) >= 0);

        // The desktop goes on, paints the other plant and opens its care dialog.
        CHECK(DesktopTicks() >= 3);
        size_t from = H().events.size();
        DriverUpdate(&WellRect);
        CHECK(WaitEvent({"WELL " + Code(ZentraCodePaint)}, from, 3000) >= 0);
        from = H().events.size();
        DoubleClickAt(WellPoint);
        CHECK(WaitEvent({"WELL care"}, from, 3000) >= 0);
        CHECK(WaitActive(well.window));
        CHECK(DesktopTicks() >= 3);

        // The other plant quits, and another one starts.
        from = H().events.size();
        PostMessageA(well.window, TestHostUnregister, 0, 0);
        CHECK(WaitEvent({"WELL unregistered"}, from, 5000) >= 0);
        CHECK(WaitProcessEnd(FindHost("WELL")->proc, 5000));
        TestHost fresh = StartHost("NEW", "C:\\plants\\new.plt", RectArg(NewRect));
        CHECK(fresh.registered);
        CHECK(H().block->count == 2);
        from = H().events.size();
        DoubleClickAt(NewPoint);
        CHECK(WaitEvent({"NEW care open"}, from, 3000) >= 0);
        CHECK(WaitActive(fresh.window));
        CHECK((H().block->lock & 0xFF) == 0);

        // The sick host comes back and catches up.
        from = H().events.size();
        if (c.code) {
            SetEvent(resume);
            CHECK(WaitEvent({"SICK resumed"}, from, 5000) >= 0);
        } else {
            frozen.Thaw();
        }
        DWORD_PTR answer = 0;
        CHECK(SendMessageTimeoutA(sick.window, RegisterWindowMessageA(ZENTRA_MESSAGE_NAME), ZentraCodeHitTest,
                                  MAKELPARAM(SickPoint.x, SickPoint.y), SMTO_NORMAL, 5000, &answer) != 0);
        wintest::PumpFor(300);
        // The active plant is the one whose care dialog opened last: the
        // sick one when its ZentraCodeOpenCare was handled only once it was back.
        const bool sickLast = LastEvent("SICK care open") > LastEvent("NEW care open");
        if (c.sickEndsActive) CHECK(sickLast);
        HWND active = sickLast ? sick.window : fresh.window;
        CHECK(WaitActive(active));
        const RECT want = sickLast ? SickRect : NewRect;
        CHECK(EqualRect(&H().block->activeRect, &want));
        CHECK(DiffersFromRepaint({"SICK", "NEW"}) == "");
        CHECK((H().block->lock & 0xFF) == 0);
        CloseHandle(resume);
        frozen.Thaw();
        for (TestHost& t : H().hosts) KillProcess(t.proc);
        H().hosts.clear();
        H().events.clear();
        H().block->activeHost = nullptr;
        H().block->activeRect = RECT{0, 0, 0, 0};
        DriverUpdate(nullptr);
        MESSAGE(name << ": " << GetTickCount() - caseStart << " ms");
    }
    EndHarness();
}
