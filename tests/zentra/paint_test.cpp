// The paint behind the icons, with the desktop and the hosts in this one
// process: the stand-in desktop runs on a thread of its own that loads the
// library (so the library subclasses its list view), and plant windows on
// the main thread register and paint as hosts do.  Pixels are read back
// from the list view.
#include "tests/support/standin/standin.h"
#include "zentra/zentra.h"
#include "tests/support/win/input.h"
#include "tests/support/win/wait.h"

#include <doctest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

struct Desktop {
    HANDLE thread = nullptr;
    HANDLE ready = nullptr;
    DWORD threadId = 0;
    StandinDesktop windows = {};
    WNDPROC ownProc = nullptr;
    HMODULE library = nullptr;
};

Desktop TheDesktop;

DWORD WINAPI DesktopThread(LPVOID) {
    StandinOptions o;
    o.background = RGB(0, 128, 128);
    if (CreateStandinDesktop(o, &TheDesktop.windows)) {
        TheDesktop.ownProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(TheDesktop.windows.listView, GWLP_WNDPROC));
        TheDesktop.library = LoadLibraryA(ZENTRA_LIBRARY_NAME);
    }
    SetEvent(TheDesktop.ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (IsWindow(TheDesktop.windows.progman)) DestroyWindow(TheDesktop.windows.progman);
    return 0;
}

using RegisterFn = bool(WINAPI*)(HWND, const char*);
using UnregisterFn = void(WINAPI*)(HWND);
using UpdateFn = BOOL(WINAPI*)(const RECT*);

struct Library {
    RegisterFn reg;
    UnregisterFn unreg;
    UpdateFn update;
    SharedBlock* block;
};

Library Lib;

template <class F>
F Export(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(TheDesktop.library, name)));
}

// A plant on the main thread: a filled rectangle with a clear square hole
// in its middle.
struct TestPlant {
    HWND window = nullptr;
    RECT rect = {};
    COLORREF colour = 0;
    HDC imageDC = nullptr, maskDC = nullptr;
    HBITMAP image = nullptr, mask = nullptr;
    HGDIOBJ oldImage = nullptr, oldMask = nullptr;
    int paints = 0;
    std::string path;
};

std::vector<TestPlant*> Plants;

TestPlant* PlantOf(HWND w) {
    for (TestPlant* p : Plants) {
        if (p->window == w) return p;
    }
    return nullptr;
}

bool InHole(const TestPlant& p, int x, int y) {
    const int cx = (p.rect.left + p.rect.right) / 2, cy = (p.rect.top + p.rect.bottom) / 2;
    return x >= cx - 10 && x < cx + 10 && y >= cy - 10 && y < cy + 10;
}

void DrawPlant(TestPlant& p) {
    const int w = p.rect.right - p.rect.left, h = p.rect.bottom - p.rect.top;
    RECT all = {0, 0, w, h};
    RECT hole = {w / 2 - 10, h / 2 - 10, w / 2 + 10, h / 2 + 10};
    HBRUSH fill = CreateSolidBrush(p.colour);
    FillRect(p.imageDC, &all, fill);
    FillRect(p.imageDC, &hole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(p.maskDC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(p.maskDC, &hole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DeleteObject(fill);
}

LRESULT CALLBACK PlantProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    SharedBlock* b = Lib.block;
    TestPlant* p = PlantOf(hwnd);
    if (b && p && msg == b->messageId) {
        switch (wParam) {
        case ZentraCodePaint:
            ++p->paints;
            ZentraPaintPlant(b, p->rect, p->imageDC, p->maskDC);
            return 0;
        case ZentraCodeHitTest: {
            const int x = LOWORD(lParam), y = HIWORD(lParam);
            const POINT pt = {x, y};
            return PtInRect(&p->rect, pt) && !InHole(*p, x, y);
        }
        case ZentraCodeToTop: Lib.update(&p->rect); return 0;
        case ZentraCodeSamePlant: return ZentraCompareFileName(b, p->path.c_str());
        case ZentraCodeOpenCare:
            b->activeHost = hwnd;
            b->activeRect = p->rect;
            b->aspect = double(p->rect.bottom - p->rect.top) / double(p->rect.right - p->rect.left);
            return 0;
        case ZentraCodeCareClosed:
            b->activeHost = nullptr;
            SendMessageA(b->listView, b->messageId, ZentraCodeClearOutline, 0);
            b->activeRect = RECT{0, 0, 0, 0};
            return 0;
        default: return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void MakePlant(TestPlant& p, const RECT& r, COLORREF colour, const char* path) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlantProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PaintTestPlant";
        RegisterClassA(&wc);
        registered = true;
    }
    p.rect = r;
    p.colour = colour;
    p.path = path;
    HDC screen = GetDC(nullptr);
    p.imageDC = CreateCompatibleDC(screen);
    p.maskDC = CreateCompatibleDC(screen);
    p.image = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
    p.mask = CreateBitmap(r.right - r.left, r.bottom - r.top, 1, 1, nullptr);
    ReleaseDC(nullptr, screen);
    p.oldImage = SelectObject(p.imageDC, p.image);
    p.oldMask = SelectObject(p.maskDC, p.mask);
    DrawPlant(p);
    p.window = CreateWindowExA(0, "PaintTestPlant", path, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    Plants.push_back(&p);
}

void FreePlant(TestPlant& p) {
    SelectObject(p.imageDC, p.oldImage);
    SelectObject(p.maskDC, p.oldMask);
    DeleteObject(p.image);
    DeleteObject(p.mask);
    DeleteDC(p.imageDC);
    DeleteDC(p.maskDC);
    DestroyWindow(p.window);
    for (size_t i = 0; i < Plants.size(); ++i) {
        if (Plants[i] == &p) Plants.erase(Plants.begin() + i);
    }
}

// Lets the desktop thread finish its repaint.
void Settle() {
    wintest::PumpFor(150);
    DWORD_PTR r;
    SendMessageTimeoutA(TheDesktop.windows.listView, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &r);
    wintest::PumpFor(100);
}

// Repaints `rect` (null: all) and waits until `plant` was asked to paint.
void Repaint(const RECT* rect, const TestPlant& plant) {
    const int before = plant.paints;
    Lib.update(rect);
    const DWORD start = GetTickCount();
    while (plant.paints == before && GetTickCount() - start < 5000) wintest::PumpFor(10);
    Settle();
}

// The list view's pixels, read back through a DIB.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    COLORREF At(int x, int y) const {
        const DWORD v = pixels[size_t(y) * width + x];
        return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
    }
};

Snapshot Take() {
    Snapshot s;
    HWND lv = TheDesktop.windows.listView;
    RECT rc;
    GetClientRect(lv, &rc);
    s.width = rc.right;
    s.height = rc.bottom;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = s.width;
    bi.bmiHeader.biHeight = -s.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = GetWindowDC(lv);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, s.width, s.height, dc, 0, 0, SRCCOPY);
    GdiFlush();
    s.pixels.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + size_t(s.width) * s.height);
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(lv, dc);
    return s;
}

const COLORREF Background = RGB(0, 128, 128);
const COLORREF Red = RGB(200, 30, 30);
const COLORREF Green = RGB(30, 200, 30);
const COLORREF Blue = RGB(30, 30, 200);

int CountOf(const Snapshot& s, const RECT& r, COLORREF c) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) n += s.At(x, y) == c;
    }
    return n;
}

struct DesktopSession {
    DesktopSession() {
        TheDesktop = Desktop{};
        TheDesktop.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        TheDesktop.thread = CreateThread(nullptr, 0, DesktopThread, nullptr, 0, &TheDesktop.threadId);
        WaitForSingleObject(TheDesktop.ready, 20000);
        REQUIRE(TheDesktop.library != nullptr);
        Lib.reg = Export<RegisterFn>("Zentra_Register");
        Lib.unreg = Export<UnregisterFn>("Zentra_Unregister");
        Lib.update = Export<UpdateFn>("Zentra_Update");
        auto** shared = Export<SharedBlock**>("Zentra_SharedMem");
        REQUIRE(shared);
        Lib.block = *shared;
        REQUIRE(Lib.block);
        REQUIRE(Lib.block->listView == TheDesktop.windows.listView);
        // Let the new desktop window come up on the X server first.
        wintest::PumpFor(500);
        Settle();
    }
    ~DesktopSession() {
        PostThreadMessageA(TheDesktop.threadId, WM_QUIT, 0, 0);
        while (MsgWaitForMultipleObjects(1, &TheDesktop.thread, FALSE, 5000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) wintest::PumpFor(10);
        CloseHandle(TheDesktop.thread);
        CloseHandle(TheDesktop.ready);
        if (TheDesktop.library) FreeLibrary(TheDesktop.library);
        Lib = Library{};
    }
};

}  // namespace

TEST_CASE("plants are drawn behind the icons, clipped to the repainted area") {
    DesktopSession session;
    TestPlant a;
    MakePlant(a, RECT{0, 0, 300, 300}, Red, "C:\\plants\\a.plt");
    REQUIRE(Lib.reg(a.window, a.path.c_str()));
    Repaint(nullptr, a);
    CHECK(a.paints >= 1);
    Snapshot s = Take();
    CHECK(s.At(150, 100) == Red);
    CHECK(s.At(290, 290) == Red);
    CHECK(s.At(150, 150) == Background);   // the clear hole shows the desktop
    CHECK(s.At(310, 150) == Background);
    CHECK(s.At(600, 500) == Background);
    // Icon 0 lies on the plant and is drawn over it.
    RECT icon = {};
    icon.left = LVIR_ICON;
    SendMessageA(TheDesktop.windows.listView, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    REQUIRE(icon.right > icon.left);
    const int iconArea = (icon.right - icon.left) * (icon.bottom - icon.top);
    CHECK(CountOf(s, icon, Red) < iconArea / 2);
    CHECK(CountOf(s, RECT{icon.left, icon.bottom + 30, icon.right, icon.bottom + 60}, Red) == (icon.right - icon.left) * 30);

    // A new picture, but only part of the plant repainted: only that part changes.
    a.colour = Blue;
    DrawPlant(a);
    RECT part = {200, 200, 250, 240};
    Repaint(&part, a);
    s = Take();
    CHECK(CountOf(s, part, Blue) == 50 * 40);
    CHECK(s.At(199, 220) == Red);
    CHECK(s.At(250, 220) == Red);
    CHECK(s.At(220, 199) == Red);
    CHECK(s.At(220, 240) == Red);

    // Unregistered and repainted: the bare background; the list view has its own procedure again.
    Lib.unreg(a.window);
    Lib.update(&a.rect);
    Settle();
    s = Take();
    CHECK(s.At(150, 100) == Background);
    CHECK(s.At(220, 220) == Background);
    const bool ownProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(TheDesktop.windows.listView, GWLP_WNDPROC)) ==
                         TheDesktop.ownProc;
    CHECK(ownProc);
    FreePlant(a);
}

TEST_CASE("overlapping plants are drawn in registration order; a double-click brings one to the top") {
    DesktopSession session;
    TestPlant a, b;
    MakePlant(a, RECT{100, 200, 400, 500}, Red, "C:\\plants\\a.plt");
    MakePlant(b, RECT{300, 400, 600, 700}, Green, "C:\\plants\\b.plt");
    REQUIRE(Lib.reg(a.window, a.path.c_str()));
    REQUIRE(Lib.reg(b.window, b.path.c_str()));
    Repaint(nullptr, b);
    Snapshot s = Take();
    CHECK(s.At(350, 450) == Green);  // overlap: the later one on top
    CHECK(s.At(150, 250) == Red);
    CHECK(s.At(550, 650) == Green);

    // A double-click on a part of a that b does not cover: a goes on top.
    PostMessageA(TheDesktop.windows.listView, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(150, 250));
    Settle();
    CHECK(Lib.block->clients[0] == b.window);
    CHECK(Lib.block->clients[1] == a.window);
    CHECK(Lib.block->activeHost == a.window);
    s = Take();
    CHECK(s.At(350, 450) == Red);
    CHECK(s.At(550, 650) == Green);

    SendMessageA(a.window, Lib.block->messageId, ZentraCodeCareClosed, 0);
    Lib.unreg(a.window);
    Lib.unreg(b.window);
    FreePlant(a);
    FreePlant(b);
}

TEST_CASE("the focus rectangle marks the active plant until its dialog closes") {
    DesktopSession session;
    TestPlant a;
    MakePlant(a, RECT{400, 200, 600, 400}, Red, "C:\\plants\\a.plt");
    REQUIRE(Lib.reg(a.window, a.path.c_str()));
    Repaint(nullptr, a);
    const RECT topEdge = {420, 200, 580, 201}, leftEdge = {400, 220, 401, 380};
    const RECT inside = {420, 202, 580, 203};
    Snapshot s = Take();
    CHECK(CountOf(s, topEdge, Red) == 160);

    // The dialog opens (ZentraCodeOpenCare) and the host has the outline drawn.
    SendMessageA(a.window, Lib.block->messageId, ZentraCodeOpenCare, 0);
    SendMessageA(TheDesktop.windows.listView, Lib.block->messageId, ZentraCodeClearOutline, 0);
    Settle();
    s = Take();
    // A dotted XOR outline: about every other pixel of each edge changed.
    CHECK(CountOf(s, topEdge, Red) < 120);
    CHECK(CountOf(s, leftEdge, Red) < 120);
    CHECK(CountOf(s, inside, Red) == 160);

    // Every repaint of the area draws it again.
    Repaint(&a.rect, a);
    s = Take();
    CHECK(CountOf(s, topEdge, Red) < 120);

    // The dialog closes (ZentraCodeCareClosed): ClearActiveOutline repaints the edges without it.
    SendMessageA(a.window, Lib.block->messageId, ZentraCodeCareClosed, 0);
    Settle();
    s = Take();
    CHECK(CountOf(s, topEdge, Red) == 160);
    CHECK(CountOf(s, leftEdge, Red) == 160);
    Lib.unreg(a.window);
    FreePlant(a);
}

TEST_CASE("the cursor over the active plant shows what a press would do") {
    DesktopSession session;
    TestPlant a;
    MakePlant(a, RECT{400, 200, 600, 400}, Red, "C:\\plants\\a.plt");
    REQUIRE(Lib.reg(a.window, a.path.c_str()));
    SendMessageA(a.window, Lib.block->messageId, ZentraCodeOpenCare, 0);
    struct Case { int x, y; int cursor; } cases[] = {
        {402, 300, 32644},   // left edge: west-east
        {500, 398, 32645},   // bottom edge: north-south
        {402, 205, 32642},   // top-left corner
        {597, 205, 32643},   // top-right corner
        {500, 300, 32646},   // inside: move
        {700, 300, 32512},   // outside: arrow
    };
    for (const Case& c : cases) {
        CAPTURE(c.x);
        CAPTURE(c.y);
        REQUIRE(wintest::MoveTo(c.x, c.y));
        Settle();
        CURSORINFO ci = {};
        ci.cbSize = sizeof ci;
        REQUIRE(GetCursorInfo(&ci));
        CHECK(ci.hCursor == LoadCursorA(nullptr, MAKEINTRESOURCEA(c.cursor)));
    }
    SendMessageA(a.window, Lib.block->messageId, ZentraCodeCareClosed, 0);
    Lib.unreg(a.window);
    FreePlant(a);
}
