// The library between processes: the stand-in desktop, the test hosts and
// this driver each run in a process of their own, as on a real desktop.
#include "tests/zentra/harness.h"
#include "tests/support/standin/standin.h"
#include "tests/support/win/input.h"
#include "core/desktop/zentra_geometry.h"

#include <doctest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Session {
    Session(const std::string& desktopArgs = "") {
        ResetHarness();
        REQUIRE(StartDesktop(desktopArgs));
    }
    ~Session() { EndHarness(); }
};

Harness& H() { return TheHarness(); }

std::string Fmt(const char* fmt, long a, long b, long c, long d) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}

std::string RectText(const RECT& r) { return Fmt("%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom); }

bool Unregister(const TestHost& t) {
    const size_t from = H().events.size();
    PostMessageA(t.window, TestHostUnregister, 0, 0);
    return WaitEvent({t.tag + " unregistered"}, from) >= 0;
}

int IndexOf(HWND w) {
    for (int i = 0; i < ZentraClientSlots; ++i) {
        if (H().block->clients[i] == w) return i;
    }
    return -1;
}

using wintest::DoubleClick;
using wintest::Drag;

// "code=N", as the test hosts report a code of the protocol they got.
std::string Code(WPARAM code) { return "code=" + std::to_string(code); }

// A code the protocol does not know: the list view still answers it.
constexpr WPARAM kUnknownCode = 77;

}  // namespace

TEST_CASE("hosts register in order, the list view is subclassed and asks them to paint in that order") {
    Session s;
    TestHost a = StartHost("A", "C:\\plants\\a.plt", "--rect 300,300,400,500");
    TestHost b = StartHost("B", "C:\\plants\\b.plt", "--rect 350,350,450,550");
    REQUIRE(a.registered);
    REQUIRE(b.registered);
    SharedBlock* blk = H().block;
    CHECK(blk->count == 2);
    CHECK(blk->clients[0] == a.window);
    CHECK(blk->clients[1] == b.window);
    CHECK(blk->listView == H().listView);
    CHECK(blk->messageId == RegisterWindowMessageA(ZENTRA_MESSAGE_NAME));
    CHECK((blk->lock & 0xFF) == 0);
    // The list view answers 10 only through the library's procedure.
    CHECK(QueryDesktop(StandinQueryOwnProc) == 0);
    CHECK(SendCode(H().listView, ZentraCodeClearOutline) == ZentraListViewAnswer);
    CHECK(SendCode(H().listView, kUnknownCode) == ZentraListViewAnswer);

    const size_t from = H().events.size();
    RECT r = {320, 330, 380, 390};
    CHECK(DriverUpdate(&r));
    const int ia = WaitEvent({"A " + Code(ZentraCodePaint) + " lp=0"}, from);
    REQUIRE(ia >= 0);
    const int ib = WaitEvent({"B " + Code(ZentraCodePaint) + " lp=1"}, ia + 1);
    REQUIRE(ib >= 0);
    CHECK(H().events[ia].find("rects=1 box=320,330,380,390") != std::string::npos);
    CHECK(H().events[ib].find("rects=1 box=320,330,380,390") != std::string::npos);
    // The painting bit goes once the desktop has finished asking.
    for (int i = 0; i < 100 && (blk->lock & ZentraLockPainting); ++i) wintest::PumpFor(20);
    CHECK((blk->lock & ZentraLockPainting) == 0);

    // A repaint of two separate areas hands on both rectangles.
    wintest::PumpFor(200);
    const size_t from2 = H().events.size();
    RECT r1 = {10, 600, 20, 610}, r2 = {500, 600, 520, 640};
    DriverUpdate(&r1);
    DriverUpdate(&r2);
    const int i2 = WaitEvent({"A " + Code(ZentraCodePaint) + " lp=0"}, from2);
    REQUIRE(i2 >= 0);
    CHECK(H().events[i2].find("rects=3 box=10,600,520,640") != std::string::npos);
}

TEST_CASE("the library finds the icon view in each window tree of the desktop") {
    const char* layouts[] = {"progman", "defview", "workerw"};
    for (const char* layout : layouts) {
        CAPTURE(layout);
        Session s(std::string("--layout ") + layout);
        TestHost a = StartHost("A", "C:\\plants\\a.plt", "--rect 300,300,400,500");
        REQUIRE(a.registered);
        CHECK(H().block->listView == H().listView);
        CHECK(QueryDesktop(StandinQueryOwnProc) == 0);
        const size_t from = H().events.size();
        RECT r = {310, 320, 350, 360};
        CHECK(DriverUpdate(&r));
        CHECK(WaitEvent({"A " + Code(ZentraCodePaint) + " lp=0 rects=1 box=310,320,350,360"}, from) >= 0);
        REQUIRE(Unregister(a));
        CHECK(QueryDesktop(StandinQueryOwnProc) == 1);
    }
}

TEST_CASE("without a desktop the library loads, and a host cannot register until the view exists") {
    ResetHarness();
    Harness& h = H();
    h.zentra = LoadLibraryA((h.binDir + "Zentra.dll").c_str());
    REQUIRE(h.zentra != nullptr);
    auto** shared = reinterpret_cast<SharedBlock**>(GetProcAddress(h.zentra, "Zentra_SharedMem"));
    REQUIRE(shared);
    REQUIRE(*shared);
    h.block = *shared;
    CHECK(h.block->listView == nullptr);
    // A host process starts (no loader error), finds no view and is refused.
    TestHost early = StartHost("EARLY", "C:\\plants\\early.plt");
    CHECK(early.window != nullptr);
    CHECK_FALSE(early.registered);
    CHECK(h.block->count == 0);
    // The desktop comes up late: its frame first, the view two seconds later.
    REQUIRE(StartDesktop("--late 2 --layout workerw"));
    TestHost later = StartHost("LATER", "C:\\plants\\early.plt");
    CHECK(later.registered);
    CHECK(h.block->listView == h.listView);
    CHECK(QueryDesktop(StandinQueryOwnProc) == 0);
    EndHarness();
}

TEST_CASE("a repaint too complex for the block's region field is asked again as one rectangle") {
    Session s;
    TestHost a = StartHost("A", "C:\\plants\\a.plt", "--rect 0,0,1024,768 --no-paint 1");
    REQUIRE(a.registered);
    wintest::PumpFor(300);
    // 300 separate squares on a diagonal need 300 rectangles (more than 254).
    HRGN many = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 300; ++i) {
        HRGN one = CreateRectRgn(2 * i, 2 * i + 100, 2 * i + 1, 2 * i + 101);
        CombineRgn(many, many, one, RGN_OR);
        DeleteObject(one);
    }
    REQUIRE(GetRegionData(many, 0, nullptr) > sizeof(RGNDATAHEADER) + 254 * sizeof(RECT));
    const size_t from = H().events.size();
    InvalidateRgn(H().listView, many, TRUE);
    DeleteObject(many);
    const int first = WaitEvent({"A " + Code(ZentraCodePaint) + " lp=0"}, from);
    REQUIRE(first >= 0);
    CHECK(H().events[first].find("rects=0") != std::string::npos);
    const int again = WaitEvent({"A " + Code(ZentraCodePaint) + " lp=0"}, first + 1);
    REQUIRE(again >= 0);
    CHECK(H().events[again].find("rects=1 box=0,100,599,699") != std::string::npos);
}

TEST_CASE("the stand-in desktop can show a web view descendant") {
    Session s("--webview");
    HWND parent = FindWindowExA(H().progman, nullptr, "Shell DocObject View", nullptr);
    REQUIRE(parent);
    CHECK(FindWindowExA(parent, nullptr, "Internet Explorer_Server", nullptr) != nullptr);
}

TEST_CASE("a second start of a running plant brings up the first host's care dialog instead") {
    Session s;
    TestHost fern = StartHost("FERN", "C:\\Plants\\Fern.plt", "--rect 300,300,400,500");
    TestHost moss = StartHost("MOSS", "C:\\Plants\\Moss.plt", "--rect 500,300,600,500");
    REQUIRE(fern.registered);
    REQUIRE(moss.registered);
    CHECK(HasEvent({"FERN " + Code(ZentraCodeSamePlant) + " same=0"}));   // the moss start asked the fern host
    // The moss plant's care dialog is open.
    SendCode(moss.window, ZentraCodeOpenCare);
    REQUIRE(H().block->activeHost == moss.window);

    const size_t from = H().events.size();
    TestHost again = StartHost("AGAIN", "c:\\plants\\FERN.PLT", "--rect 0,0,10,10");
    CHECK_FALSE(again.registered);
    const int same = WaitEvent({"FERN " + Code(ZentraCodeSamePlant) + " same=1"}, from);
    const int close = WaitEvent({"MOSS " + Code(ZentraCodeCloseCare)}, from);
    const int open = WaitEvent({"FERN " + Code(ZentraCodeOpenCare)}, from);
    const int top = WaitEvent({"FERN " + Code(ZentraCodeToTop)}, from);
    REQUIRE(same >= 0);
    REQUIRE(close > same);
    REQUIRE(open > close);
    REQUIRE(top > open);
    CHECK_FALSE(HasEvent({"MOSS " + Code(ZentraCodeSamePlant)}, from));  // the search stops at the first match
    CHECK(H().block->count == 2);
    CHECK(H().block->clients[0] == moss.window);
    CHECK(H().block->clients[1] == fern.window);
    CHECK(H().block->activeHost == fern.window);
    CHECK(RectText(H().block->activeRect) == "300,300,400,500");
    CHECK((H().block->lock & 0xFF) == 0);
}

TEST_CASE("a null window registers nothing and brings up the running host of the same plant") {
    Session s;
    TestHost fern = StartHost("FERN", "C:\\Plants\\Fern.plt", "--rect 300,300,400,500");
    TestHost moss = StartHost("MOSS", "C:\\Plants\\Moss.plt", "--rect 500,300,600,500");
    REQUIRE(fern.registered);
    REQUIRE(moss.registered);
    SendCode(moss.window, ZentraCodeOpenCare);
    REQUIRE(H().block->activeHost == moss.window);

    // Another plant file: nothing answers as it, nothing changes.
    size_t from = H().events.size();
    StartHost("NONE", "C:\\Plants\\Ivy.plt", "--find-only 1");
    REQUIRE(WaitEvent({"NONE ready", "registered=0 found=0"}, from) >= 0);
    CHECK(WaitProcessEnd(FindHost("NONE")->proc, 5000));
    CHECK(H().block->count == 2);
    CHECK(H().block->clients[0] == fern.window);
    CHECK(H().block->clients[1] == moss.window);
    CHECK(H().block->activeHost == moss.window);
    CHECK_FALSE(HasEvent({Code(ZentraCodeCloseCare)}, from));

    // The same plant file: what a second start does, and true.
    from = H().events.size();
    StartHost("LOOK", "c:\\plants\\FERN.PLT", "--find-only 1");
    REQUIRE(WaitEvent({"LOOK ready", "registered=0 found=1"}, from) >= 0);
    const int close = WaitEvent({"MOSS " + Code(ZentraCodeCloseCare)}, from);
    const int open = WaitEvent({"FERN " + Code(ZentraCodeOpenCare)}, from);
    const int top = WaitEvent({"FERN " + Code(ZentraCodeToTop)}, from);
    REQUIRE(close >= 0);
    REQUIRE(open >= 0);
    REQUIRE(top > open);
    CHECK(WaitEvent({"MOSS care close"}, from) >= 0);
    CHECK(WaitEvent({"FERN care open"}, from) >= 0);
    CHECK(H().block->count == 2);
    CHECK(H().block->clients[0] == moss.window);
    CHECK(H().block->clients[1] == fern.window);
    CHECK(H().block->activeHost == fern.window);
    CHECK((H().block->lock & 0xFF) == 0);
}

TEST_CASE("a seventeenth plant is refused; the last unregistration gives the list view its procedure back") {
    Session s;
    std::vector<TestHost> hosts;
    for (int i = 0; i < 16; ++i) {
        const std::string tag = "H" + std::to_string(i);
        TestHost t = StartHost(tag, "C:\\plants\\p" + std::to_string(i) + ".plt",
                               "--no-paint 1 --rect " + Fmt("%ld,%ld,%ld,%ld", 20 + 40 * i, 200, 60 + 40 * i, 260));
        REQUIRE(t.registered);
        hosts.push_back(t);
    }
    SharedBlock* blk = H().block;
    REQUIRE(blk->count == 16);
    ZentraWindow before[ZentraClientSlots];
    std::memcpy(before, blk->clients, sizeof before);

    TestHost extra = StartHost("EXTRA", "C:\\plants\\extra.plt");
    CHECK_FALSE(extra.registered);
    CHECK(blk->count == 16);
    CHECK(std::memcmp(before, blk->clients, sizeof before) == 0);

    // A second start of the fourth plant moves it to the top through the spare slot.
    TestHost again = StartHost("AGAIN", "C:\\PLANTS\\P3.PLT");
    CHECK_FALSE(again.registered);
    REQUIRE(WaitEvent({"H3 " + Code(ZentraCodeToTop)}) >= 0);
    CHECK(blk->count == 16);
    for (int i = 0; i < 15; ++i) CHECK(blk->clients[i] == before[i < 3 ? i : i + 1]);
    CHECK(blk->clients[15] == hosts[3].window);
    CHECK(blk->clients[16] == hosts[3].window);
    SendCode(hosts[3].window, ZentraCodeCloseCare);
    std::memcpy(before, blk->clients, sizeof before);

    // A window that is not registered changes nothing.
    DriverUnregister(H().reportWindow);
    CHECK(blk->count == 16);
    CHECK(std::memcmp(before, blk->clients, sizeof before) == 0);

    // Unregistering one from the middle closes the gap.
    REQUIRE(Unregister(hosts[5]));
    CHECK(blk->count == 15);
    CHECK(blk->clients[3] == hosts[4].window);
    CHECK(blk->clients[4] == hosts[6].window);
    CHECK(blk->clients[14] == hosts[3].window);
    for (int i = 0; i < 16; ++i) {
        if (i == 5) continue;
        REQUIRE(Unregister(hosts[i]));
        if (i < 15) {
            // Still subclassed while any plant is left.
            CHECK(QueryDesktop(StandinQueryOwnProc) == 0);
        }
    }
    CHECK(blk->count == 0);
    CHECK(QueryDesktop(StandinQueryOwnProc) == 1);
    CHECK(SendCode(H().listView, ZentraCodeClearOutline) == 0);
    CHECK((blk->lock & 0xFF) == 0);

    // A new registration gets the library into the desktop again.
    TestHost back = StartHost("BACK", "C:\\plants\\back.plt");
    CHECK(back.registered);
    CHECK(QueryDesktop(StandinQueryOwnProc) == 0);
    CHECK(SendCode(H().listView, ZentraCodeClearOutline) == ZentraListViewAnswer);
    REQUIRE(Unregister(back));
    CHECK(QueryDesktop(StandinQueryOwnProc) == 1);
}

TEST_CASE("an entry of a host that ended without unregistering does not pose as the same plant") {
    Session s;
    TestHost first = StartHost("FIRST", "C:\\plants\\ivy.plt");
    REQUIRE(first.registered);
    KillProcess(FindHost("FIRST")->proc);
    CHECK(H().block->count == 1);  // the dead entry is still there
    TestHost second = StartHost("SECOND", "C:\\plants\\ivy.plt");
    CHECK(second.registered);
    CHECK(H().block->count == 1);
    CHECK(H().block->clients[0] == second.window);
}

TEST_CASE("a host that died holding the lock does not block later starts") {
    Session s;
    SUBCASE("killed in the middle of its registration") {
        TestHost hang = StartHost("HANG", "C:\\plants\\hang.plt", "--hang-on 14");
        REQUIRE(hang.registered);
        const size_t from = H().events.size();
        StartHost("STUCK", "C:\\plants\\stuck.plt", "", false);
        REQUIRE(WaitEvent({"HANG hang " + Code(ZentraCodeSamePlant)}, from) >= 0);
        CHECK((H().block->lock & 0xFF) == ZentraLockRegister);
        KillProcess(FindHost("STUCK")->proc);
        KillProcess(FindHost("HANG")->proc);
        CHECK((H().block->lock & 0xFF) == ZentraLockRegister);  // left behind
    }
    SUBCASE("a lock word set by someone else") {
        H().block->lock = ZentraLockUnregister;
    }
    const DWORD start = GetTickCount();
    TestHost next = StartHost("NEXT", "C:\\plants\\next.plt");
    CHECK(next.registered);
    CHECK(GetTickCount() - start < 8000);
    CHECK((H().block->lock & 0xFF) == 0);
}

// The lock record of ZENTRA_LOCK_HOLDER_NAME, as the driver sees it.
ZentraLockHolder* LockRecord() {
    static ZentraLockHolder* record = nullptr;
    if (!record) {
        HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, ZENTRA_LOCK_HOLDER_NAME);
        if (m) record = static_cast<ZentraLockHolder*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, sizeof *record));
    }
    return record;
}

TEST_CASE("the lock of a live holder that makes progress is never taken; a gone or stalled one's is") {
    Session s;
    ZentraLockHolder* record = LockRecord();
    REQUIRE(record);
    CHECK(record->pid == 0);
    // A process that has ended.
    TestHost gone = StartHost("GONE", "C:\\plants\\gone.plt");
    REQUIRE(gone.registered);
    const DWORD gonePid = FindHost("GONE")->proc.pid;
    KillProcess(FindHost("GONE")->proc);
    struct Holder {
        const char* name;
        DWORD pid;
        DWORD age;      // ms since its last sign of progress
        bool taken;     // a new start takes the lock at once
    };
    const Holder holders[] = {
        {"this live process, working", GetCurrentProcessId(), 0, false},
        {"this live process, silent for longer than any registration", GetCurrentProcessId(), ZentraLockStaleMs + 5000,
         true},
        {"a process that has ended", gonePid, 0, true},
    };
    int n = 0;
    for (const Holder& h : holders) {
        CAPTURE(h.name);
        H().block->lock = ZentraLockRegister;
        record->value = ZentraLockRegister;
        record->beat = static_cast<LONG>(GetTickCount() - h.age);
        record->pid = static_cast<LONG>(h.pid);
        const std::string tag = "N" + std::to_string(n++);
        const size_t from = H().events.size();
        StartHost(tag, "C:\\plants\\" + tag + ".plt", "", false);
        if (h.taken) {
            CHECK(WaitEvent({tag + " ready", "registered=1"}, from, 5000) >= 0);
        } else {
            // Longer than a value nobody recorded is kept: the holder renews its record.
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < ZentraLockUnrecordedMs + 1500) {
                record->beat = static_cast<LONG>(GetTickCount());
                wintest::PumpFor(50);
            }
            CHECK_FALSE(HasEvent({tag + " ready"}, from));
            CHECK(H().block->lock == ZentraLockRegister);
            // It ends its registration; the start goes on.
            record->pid = 0;
            H().block->lock = 0;
            CHECK(WaitEvent({tag + " ready", "registered=1"}, from, 5000) >= 0);
        }
        CHECK((H().block->lock & 0xFF) == 0);
        CHECK(record->pid == 0);
    }
}

TEST_CASE("a live but hung host does not hold up later starts") {
    Session s;
    TestHost hang = StartHost("HANG", "C:\\plants\\hang.plt", "--hang-on 14 --rect 300,300,400,500");
    REQUIRE(hang.registered);
    for (const char* tag : {"NEXT", "THIRD"}) {
        CAPTURE(tag);
        const size_t from = H().events.size();
        const DWORD start = GetTickCount();
        TestHost next = StartHost(tag, std::string("C:\\plants\\") + tag + ".plt");
        CHECK(next.registered);
        CHECK(GetTickCount() - start < 20000);  // the time-out, and a start
        if (std::string(tag) == "NEXT") CHECK(HasEvent({"HANG hang " + Code(ZentraCodeSamePlant)}, from));
    }
    // The hung host keeps its entry: it is alive, only slow to answer.
    CHECK(H().block->count == 3);
    CHECK(H().block->clients[0] == hang.window);
    CHECK(WaitForSingleObject(FindHost("HANG")->proc.process, 0) == WAIT_TIMEOUT);
    CHECK((H().block->lock & 0xFF) == 0);
}

TEST_CASE("double-clicks on plants, with the pointer") {
    Session s;
    const RECT icon = H().icon0;
    REQUIRE(icon.right > icon.left);
    // LOW covers icon 0; TOP lies over part of LOW.
    TestHost low = StartHost("LOW", "C:\\plants\\low.plt", "--rect 0,0,200,200");
    TestHost top = StartHost("TOP", "C:\\plants\\top.plt", "--rect 100,100,300,300");
    REQUIRE(low.registered);
    REQUIRE(top.registered);

    // On an opaque pixel of the top plant, where both overlap: TOP is asked first and answers.
    size_t from = H().events.size();
    REQUIRE(DoubleClick(160, 160));
    REQUIRE(WaitEvent({"TOP care open"}, from) >= 0);
    CHECK(HasEvent({"TOP " + Code(ZentraCodeHitTest) + " x=160 y=160 hit=1"}, from));
    CHECK_FALSE(HasEvent({"LOW " + Code(ZentraCodeHitTest)}, from));
    CHECK(H().block->activeHost == top.window);
    CHECK(IndexOf(top.window) == 1);  // already on top: no reordering
    CHECK_FALSE(HasEvent({"TOP " + Code(ZentraCodeToTop)}, from));

    // Inside the active plant's rectangle: its dialog comes to the front, no hit test.
    from = H().events.size();
    REQUIRE(DoubleClick(103, 103));
    REQUIRE(WaitEvent({"TOP care front"}, from) >= 0);
    CHECK_FALSE(HasEvent({Code(ZentraCodeHitTest)}, from));

    // Outside it, on a transparent pixel of LOW: TOP's dialog closes, both are
    // asked from the top down, nobody is hit.
    from = H().events.size();
    REQUIRE(DoubleClick(5, 195));
    REQUIRE(WaitEvent({"LOW " + Code(ZentraCodeHitTest) + " x=5 y=195 hit=0"}, from) >= 0);
    const int closed = WaitEvent({"TOP " + Code(ZentraCodeCloseCare)}, from);
    const int askedTop = WaitEvent({"TOP " + Code(ZentraCodeHitTest) + " x=5 y=195 hit=0"}, from);
    const int askedLow = WaitEvent({"LOW " + Code(ZentraCodeHitTest) + " x=5 y=195 hit=0"}, from);
    CHECK(closed >= 0);
    CHECK(askedTop > closed);
    CHECK(askedLow > askedTop);
    // ZentraCodeCloseCare is not waited for: TOP clears activeHost when its dialog has closed.
    CHECK(WaitEvent({"TOP " + Code(ZentraCodeCareClosed)}, from) > closed);
    CHECK(H().block->activeHost == nullptr);
    CHECK_FALSE(HasEvent({Code(ZentraCodeOpenCare)}, from));

    // On the icon that lies over LOW's opaque middle: the icon wins.
    from = H().events.size();
    const int ix = (icon.left + icon.right) / 2, iy = (icon.top + icon.bottom) / 2;
    REQUIRE(DoubleClick(ix, iy));
    wintest::PumpFor(500);
    CHECK_FALSE(HasEvent({Code(ZentraCodeHitTest)}, from));
    CHECK_FALSE(HasEvent({Code(ZentraCodeOpenCare)}, from));

    // On LOW's opaque part outside TOP: LOW opens and moves to the top.
    from = H().events.size();
    REQUIRE(DoubleClick(100, 60));
    REQUIRE(WaitEvent({"LOW care open"}, from) >= 0);
    CHECK(HasEvent({"TOP " + Code(ZentraCodeHitTest) + " x=100 y=60 hit=0"}, from));
    CHECK(WaitEvent({"LOW " + Code(ZentraCodeToTop)}, from) >= 0);
    CHECK(IndexOf(low.window) == 1);
    CHECK(IndexOf(top.window) == 0);
}

namespace {

struct DragCase {
    std::string name;
    int dx, dy;      // press, relative to the rectangle's top-left corner (negative: from right/bottom)
    int tx, ty;      // pointer target, relative to the press
    int code;
};

int PressCoord(int lo, int hi, int d) { return d >= 0 ? lo + d : hi + d; }

}  // namespace

TEST_CASE("drags of the active plant with every hit-test code, with the pointer") {
    Session s;
    TestHost t = StartHost("P", "C:\\plants\\p.plt", "--rect 400,250,500,450 --limits 30,330,40,660");
    REQUIRE(t.registered);
    const ZentraLimits limits = {30, 330, 40, 660};
    SendCode(t.window, ZentraCodeOpenCare);
    REQUIRE(H().block->activeHost == t.window);

    const DragCase cases[] = {
        {"move", 50, 100, 37, -21, 16},
        {"top-left corner", 3, 10, -30, -40, 9},
        {"left edge", 3, 100, -45, 7, 8},
        {"top edge", 50, 3, 5, -60, 1},
        {"right edge", -3, 100, 40, 3, 2},
        {"bottom edge", 50, -3, 0, 70, 4},
        {"top-right corner", -3, 10, 30, -50, 3},
        {"bottom-right corner", -3, -10, 40, 60, 6},
        {"bottom-left corner", 3, -10, -30, 80, 12},
        {"top-left corner inward", 3, 10, 60, 90, 9},
        {"left edge inward", 3, 100, 40, 0, 8},
        {"top edge dragged below the bottom", 50, 3, 0, 400, 1},
        {"right corner past the largest size", -3, -10, 500, 300, 6},
    };
    for (const DragCase& c : cases) {
        CAPTURE(c.name);
        SharedBlock* blk = H().block;
        const RECT r = blk->activeRect;
        const double aspect = blk->aspect;
        const int px = PressCoord(r.left, r.right, c.dx), py = PressCoord(r.top, r.bottom, c.dy);
        REQUIRE(HitTestEdges(ZentraRect{r.left, r.top, r.right, r.bottom}, px, py) == c.code);
        // The pointer stays on the screen.
        const int tx = std::min(std::max(px + c.tx, 0), 1023) - px;
        const int ty = std::min(std::max(py + c.ty, 0), 767) - py;
        const ZentraRect want = ComputeDragRect(ZentraRect{r.left, r.top, r.right, r.bottom}, aspect, c.code, px, py,
                                                px + tx, py + ty, limits);
        const size_t from = H().events.size();
        REQUIRE(Drag({POINT{px, py}, POINT{px + tx / 2, py + ty / 2}, POINT{px + tx, py + ty}}));
        REQUIRE(WaitEvent({"P " + Code(ZentraCodeDragEnd)}, from) >= 0);
        const int begin = WaitEvent({"P " + Code(ZentraCodeDragBegin)}, from);
        CHECK(begin >= 0);
        for (int k = 1; k <= 4; ++k) CHECK(WaitEvent({"P " + Code(ZentraCodeLimit) + " lp=" + std::to_string(k)}, from) > begin);
        const int moved = WaitEvent({"P " + Code(ZentraCodeMoved)}, from, 1000);
        if (want.left == r.left && want.top == r.top && want.right == r.right && want.bottom == r.bottom) {
            CHECK(moved < 0);  // held by a limit: no new rectangle
            continue;
        }
        REQUIRE(moved >= 0);
        CHECK(H().events[moved] == "P " + Code(ZentraCodeMoved) + " rect=" + Fmt("%ld,%ld,%ld,%ld", want.left, want.top, want.right,
                                                          want.bottom));
        CHECK(RectText(blk->activeRect) == Fmt("%ld,%ld,%ld,%ld", want.left, want.top, want.right, want.bottom));
        if (c.code != 16) {
            CHECK(double(want.bottom - want.top) >= limits.minHeight - 1);
        }
        wintest::PumpFor(100);
    }

    {
        // A press and release without a move sends no new rectangle.
        const RECT r = H().block->activeRect;
        const int px = (r.left + r.right) / 2, py = (r.top + r.bottom) / 2;
        const size_t from = H().events.size();
        REQUIRE(Drag({POINT{px, py}}));
        REQUIRE(WaitEvent({"P " + Code(ZentraCodeDragEnd)}, from) >= 0);
        CHECK(HasEvent({"P " + Code(ZentraCodeDragBegin)}, from));
        wintest::PumpFor(300);
        CHECK_FALSE(HasEvent({"P " + Code(ZentraCodeMoved)}, from));
        CHECK(RectText(H().block->activeRect) == RectText(r));
    }
}

TEST_CASE("a press on an icon over the active plant starts no drag") {
    Session s;
    TestHost t = StartHost("P", "C:\\plants\\p.plt", "--rect 0,0,200,200");
    REQUIRE(t.registered);
    SendCode(t.window, ZentraCodeOpenCare);
    const RECT icon = H().icon0;
    const int ix = (icon.left + icon.right) / 2, iy = (icon.top + icon.bottom) / 2;
    const size_t from = H().events.size();
    REQUIRE(Drag(ix, iy, ix + 40, iy + 40));
    wintest::PumpFor(400);
    CHECK_FALSE(HasEvent({"P " + Code(ZentraCodeDragBegin)}, from));
    CHECK_FALSE(HasEvent({"P " + Code(ZentraCodeMoved)}, from));
    // Away from the icon the same plant can be moved.
    REQUIRE(Drag(150, 150, 160, 170));
    CHECK(WaitEvent({"P " + Code(ZentraCodeMoved) + " rect=10,20,210,220"}, from) >= 0);
}

TEST_CASE("the hosts survive a restart of the desktop") {
    Session s;
    // Usually every host notices the restart; a host that does not rehook
    // (still blocked elsewhere) must not leave the subclass unpinned.
    bool bothRehook = true;
    SUBCASE("both hosts rehook") {}
    SUBCASE("only one host rehooks") { bothRehook = false; }
    TestHost a = StartHost("A", "C:\\plants\\a.plt", "--rect 300,300,400,500");
    TestHost b = StartHost("B", "C:\\plants\\b.plt", std::string("--rect 500,300,600,500") +
                                                         (bothRehook ? "" : " --no-rehook 1"));
    REQUIRE(a.registered);
    REQUIRE(b.registered);
    const HWND oldList = H().listView;
    size_t from = H().events.size();
    StopDesktop();
    REQUIRE(WaitEvent({"A rehook"}, from) >= 0);
    if (bothRehook) REQUIRE(WaitEvent({"B rehook"}, from) >= 0);
    wintest::PumpFor(300);
    // The new desktop builds the tree that a wallpaper program leaves.
    REQUIRE(StartDesktop("--layout workerw"));
    CHECK(H().listView != oldList);
    REQUIRE(WaitEvent({"A rehooked"}, from, 15000) >= 0);
    if (bothRehook) REQUIRE(WaitEvent({"B rehooked"}, from, 15000) >= 0);
    CHECK(H().block->listView == H().listView);
    CHECK(H().block->count == 2);
    CHECK(QueryDesktop(StandinQueryOwnProc) == 0);

    wintest::PumpFor(500);  // paints of the rehooks' own updates
    from = H().events.size();
    RECT r = {0, 0, 1024, 768};
    DriverUpdate(&r);
    const int pa = WaitEvent({"A " + Code(ZentraCodePaint) + " lp=0 rects=1 box=0,0,1024,768"}, from);
    REQUIRE(pa >= 0);
    CHECK(WaitEvent({"B " + Code(ZentraCodePaint) + " lp=1 rects=1 box=0,0,1024,768"}, pa + 1) > pa);

    // Pins and registrations stay balanced: the subclass lasts until the
    // last plant leaves and the desktop keeps running afterwards.
    REQUIRE(Unregister(a));
    CHECK(QueryDesktop(StandinQueryOwnProc) == 0);
    CHECK(SendCode(H().listView, ZentraCodeClearOutline) == ZentraListViewAnswer);
    REQUIRE(Unregister(b));
    CHECK(QueryDesktop(StandinQueryOwnProc) == 1);
    DriverUpdate(nullptr);
    wintest::PumpFor(300);
    CHECK(WaitForSingleObject(H().desktop.process, 0) == WAIT_TIMEOUT);
    CHECK(IsWindow(H().listView));
}

TEST_CASE("a hostile shared block makes no process read or write outside it") {
    Session s;
    TestHost a = StartHost("A", "C:\\plants\\a.plt", "--rect 300,300,400,500");
    REQUIRE(a.registered);
    SharedBlock* blk = H().block;
    blk->count = 200;
    for (int i = 1; i < ZentraClientSlots; ++i) blk->clients[i] = reinterpret_cast<HWND>(0x7ff00000 + 4 * i);
    std::memset(blk->fileName, 'Z', sizeof blk->fileName);
    RGNDATAHEADER bad = {sizeof(RGNDATAHEADER), RDH_RECTANGLES, 0x7fffffff, 0x7fffffff, {0, 0, 0, 0}};
    std::memcpy(blk->region, &bad, sizeof bad);
    std::memset(blk->region + sizeof bad, 0x41, sizeof blk->region - sizeof bad);

    // The host meets the hostile region and the unterminated name.
    size_t from = H().events.size();
    CHECK(SendCode(a.window, ZentraCodePaint, 999) == 0);
    CHECK(WaitEvent({"A " + Code(ZentraCodePaint) + " lp=999 rects=0"}, from) >= 0);
    CHECK(SendCode(a.window, ZentraCodeSamePlant) != 0);

    // The desktop paints with a count of 200 and keeps running.
    from = H().events.size();
    DriverUpdate(nullptr);
    CHECK(WaitEvent({"A " + Code(ZentraCodePaint) + " lp=0"}, from) >= 0);
    wintest::PumpFor(200);
    CHECK(SendCode(H().listView, ZentraCodeClearOutline) == ZentraListViewAnswer);
    blk->count = -7;
    DriverUpdate(nullptr);
    wintest::PumpFor(200);
    CHECK(SendCode(H().listView, ZentraCodeClearOutline) == ZentraListViewAnswer);

    // A new registration mends the table.
    blk->count = 200;
    TestHost b = StartHost("B", "C:\\plants\\b.plt", "--rect 500,300,600,500");
    CHECK(b.registered);
    CHECK(blk->count == 2);
    CHECK(blk->clients[0] == a.window);
    CHECK(blk->clients[1] == b.window);
    CHECK(WaitForSingleObject(H().desktop.process, 0) == WAIT_TIMEOUT);
    CHECK(WaitForSingleObject(FindHost("A")->proc.process, 0) == WAIT_TIMEOUT);
}
