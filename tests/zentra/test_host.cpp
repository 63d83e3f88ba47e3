// A plant host for the library's tests.  It registers a hidden window with
// Zentra like the real host, answers every code of "Zentra_Message" and
// reports each event as a line of text (WM_COPYDATA) to the test driver.
//
//   zentra_test_host --plant PATH --report HWND --tag NAME [--rect l,t,r,b]
//                    [--limits minW,maxW,minH,maxH] [--hang-on CODE] [--no-paint 1]
//                    [--no-rehook 1] [--find-only 1] [--resume-event NAME]
//
// --hang-on makes the host stop answering when that code first reaches it:
// its main thread then blocks, answering no message at all, until the
// named event of --resume-event is set (for ever without one); after that
// it handles that code and every later one as usual.
//
// With --find-only the host registers nothing: it calls Zentra_Register with
// a null window, reports "found=0|1" and ends.
//
// The plant is an ellipse inscribed in its rectangle: opaque inside, clear at
// the corners.  Commands from the driver (posted to the host's window):
//   WM_APP+1 unregister and end, WM_APP+2 end without unregistering,
//   WM_APP+3 close the care window with OK, WM_APP+4 Zentra_Update(PlantRect).
#include "tests/zentra/test_protocol.h"
#include "zentra/zentra.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND ReportTo = nullptr;
const char* Tag = "host";
std::string PlantPath;
RECT PlantRect = {300, 300, 400, 500};
int Limits[5] = {0, 20, 1000, 20, 1000};
int HangOn = -1;
bool Paint = true;
bool Rehook = true;
bool FindOnly = false;
const char* ResumeEvent = nullptr;
HWND PlantWindow = nullptr;
HWND CareWindow = nullptr;
HDC ImageDC = nullptr, MaskDC = nullptr;
HBITMAP ImageBitmap = nullptr, MaskBitmap = nullptr;

void Report(const char* fmt, ...) {
    char line[1024];
    int n = std::snprintf(line, sizeof line, "%s ", Tag);
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line + n, sizeof line - n, fmt, args);
    va_end(args);
    COPYDATASTRUCT cd = {TestReportMagic, static_cast<DWORD>(std::strlen(line) + 1), line};
    if (ReportTo) {
        DWORD_PTR r;
        SendMessageTimeoutA(ReportTo, WM_COPYDATA, reinterpret_cast<WPARAM>(PlantWindow),
                            reinterpret_cast<LPARAM>(&cd), SMTO_NORMAL, 10000, &r);
    }
}

bool Opaque(int x, int y) {
    const double w = PlantRect.right - PlantRect.left, h = PlantRect.bottom - PlantRect.top;
    if (w <= 0 || h <= 0) return false;
    const double dx = (x - PlantRect.left + 0.5) / w - 0.5, dy = (y - PlantRect.top + 0.5) / h - 0.5;
    return dx * dx + dy * dy <= 0.25;
}

// Image (red ellipse on black) and mask (black ellipse on white).
void MakeBitmaps() {
    const int w = PlantRect.right - PlantRect.left, h = PlantRect.bottom - PlantRect.top;
    HDC screen = GetDC(nullptr);
    ImageDC = CreateCompatibleDC(screen);
    MaskDC = CreateCompatibleDC(screen);
    ImageBitmap = CreateCompatibleBitmap(screen, w, h);
    MaskBitmap = CreateBitmap(w, h, 1, 1, nullptr);
    ReleaseDC(nullptr, screen);
    SelectObject(ImageDC, ImageBitmap);
    SelectObject(MaskDC, MaskBitmap);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool in = Opaque(PlantRect.left + x, PlantRect.top + y);
            SetPixel(ImageDC, x, y, in ? RGB(200, 30, 30) : RGB(0, 0, 0));
            SetPixel(MaskDC, x, y, in ? RGB(0, 0, 0) : RGB(255, 255, 255));
        }
    }
}

void DescribeRegion(char* out, size_t size) {
    HRGN rgn = ZentraSharedRegion(Zentra_SharedMem);
    RECT box = {};
    const int kind = GetRgnBox(rgn, &box);
    const DWORD need = GetRegionData(rgn, 0, nullptr);
    int rects = need >= sizeof(RGNDATAHEADER) ? static_cast<int>((need - sizeof(RGNDATAHEADER)) / sizeof(RECT)) : 0;
    std::snprintf(out, size, "rects=%d box=%ld,%ld,%ld,%ld", kind == NULLREGION ? 0 : rects, box.left, box.top,
                  box.right, box.bottom);
    DeleteObject(rgn);
}

void OpenCare() {
    SharedBlock* b = Zentra_SharedMem;
    if (CareWindow) {
        SetForegroundWindow(CareWindow);
        Report("care front");
        return;
    }
    b->activeHost = PlantWindow;
    b->activeRect = PlantRect;
    b->aspect = double(PlantRect.bottom - PlantRect.top) / double(PlantRect.right - PlantRect.left);
    // Not shown: under Wine without a window manager, hiding a shown popup
    // stalls its thread for two seconds, and the host would look hung.
    CareWindow = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", Tag, WS_POPUP | WS_BORDER, 900, 700, 100,
                                 50, PlantWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
    Report("care open");
}

// The care window closed: what the real host does on ZentraCodeCareClosed.  A plant
// whose dialog closed late (another plant's opened meanwhile) leaves the
// active plant alone.
void CareClosed() {
    SharedBlock* b = Zentra_SharedMem;
    CareWindow = nullptr;
    if (b->activeHost != PlantWindow) return;
    b->activeHost = nullptr;
    SendMessageA(b->listView, b->messageId, ZentraCodeClearOutline, 0);
    b->activeRect = RECT{0, 0, 0, 0};
}

void CloseCare() {
    if (!CareWindow) return;
    DestroyWindow(CareWindow);
    Report("care close");
    SendMessageA(PlantWindow, Zentra_SharedMem->messageId, ZentraCodeCareClosed, 0);
}

LRESULT OnCode(WPARAM code, LPARAM lParam) {
    SharedBlock* b = Zentra_SharedMem;
    if (static_cast<int>(code) == HangOn) {
        Report("hang code=%d", static_cast<int>(code));
        HANDLE resume = ResumeEvent ? OpenEventA(SYNCHRONIZE, FALSE, ResumeEvent) : nullptr;
        if (!resume) {
            for (;;) Sleep(1000);
        }
        WaitForSingleObject(resume, INFINITE);
        CloseHandle(resume);
        HangOn = -1;
        Report("resumed code=%d", static_cast<int>(code));
    }
    switch (code) {
    case ZentraCodePaint: {
        // A ZentraCodePaint that comes after its paint (the desktop gave up waiting
        // for this host) draws nothing: the icons are drawn by then.
        const bool late = (b->lock & ZentraLockPainting) == 0;
        char region[160];
        DescribeRegion(region, sizeof region);
        if (Paint && !late) ZentraPaintPlant(b, PlantRect, ImageDC, MaskDC);
        Report("code=%d lp=%ld %s%s", static_cast<int>(code), static_cast<long>(lParam), region, late ? " late" : "");
        return 0;
    }
    case ZentraCodeHitTest: {
        const int x = LOWORD(lParam), y = HIWORD(lParam);
        const bool hit = x >= PlantRect.left && x < PlantRect.right && y >= PlantRect.top && y < PlantRect.bottom &&
                         Opaque(x, y);
        Report("code=%d x=%d y=%d hit=%d", static_cast<int>(code), x, y, hit ? 1 : 0);
        return hit ? 1 : 0;
    }
    case ZentraCodeMoved: {
        // The new place is in activeRect only while this plant is active: a
        // ZentraCodeMoved handled late leaves the plant where it is.
        if (b->activeHost != PlantWindow) {
            Report("code=%d stale", static_cast<int>(code));
            return 0;
        }
        const RECT a = b->activeRect;
        Report("code=%d rect=%ld,%ld,%ld,%ld", static_cast<int>(code), a.left, a.top, a.right, a.bottom);
        Zentra_Update(&PlantRect);
        PlantRect = a;
        Zentra_Update(&PlantRect);
        return 0;
    }
    case ZentraCodeToTop:
        Report("code=%d", static_cast<int>(code));
        Zentra_Update(&PlantRect);
        return 0;
    case ZentraCodeLimit:
        Report("code=%d lp=%ld", static_cast<int>(code), static_cast<long>(lParam));
        return lParam >= 1 && lParam <= 4 ? Limits[lParam] : 0;
    case ZentraCodeDragBegin: Report("code=%d", static_cast<int>(code)); return 0;
    case ZentraCodeDragEnd: Report("code=%d", static_cast<int>(code)); return 0;
    case ZentraCodeSamePlant: {
        const LRESULT r = ZentraCompareFileName(b, PlantPath.c_str());
        Report("code=%d same=%d", static_cast<int>(code), r == 0 ? 1 : 0);
        return r;
    }
    case ZentraCodeOpenCare: Report("code=%d", static_cast<int>(code)); OpenCare(); return 0;
    case ZentraCodeCareClosed: Report("code=%d", static_cast<int>(code)); CareClosed(); return 0;
    case ZentraCodeCloseCare: Report("code=%d", static_cast<int>(code)); CloseCare(); return 0;
    default: Report("code=%d other", static_cast<int>(code)); return 0;
    }
}

LRESULT CALLBACK PlantWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (Zentra_SharedMem && msg == Zentra_SharedMem->messageId && msg != 0) return OnCode(wParam, lParam);
    switch (msg) {
    case WM_TIMER:
        if (Rehook && !IsWindow(Zentra_SharedMem->listView)) {
            Report("rehook");
            Zentra_Rehook(&PlantRect);
            Report("rehooked listview=%p", static_cast<void*>(Zentra_SharedMem->listView));
        }
        return 0;
    case WM_APP + 1:
        Zentra_Unregister(hwnd);
        Zentra_Update(&PlantRect);
        Report("unregistered");
        PostQuitMessage(0);
        return 0;
    case WM_APP + 2:
        Report("leaving");
        PostQuitMessage(0);
        return 0;
    case WM_APP + 3: CloseCare(); return 0;
    case WM_APP + 4: Zentra_Update(&PlantRect); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* a = argv[i];
        const char* v = argv[i + 1];
        if (!std::strcmp(a, "--plant")) PlantPath = v;
        else if (!std::strcmp(a, "--report")) ReportTo = reinterpret_cast<HWND>(std::strtoul(v, nullptr, 16));
        else if (!std::strcmp(a, "--tag")) Tag = v;
        else if (!std::strcmp(a, "--rect")) std::sscanf(v, "%ld,%ld,%ld,%ld", &PlantRect.left, &PlantRect.top, &PlantRect.right, &PlantRect.bottom);
        else if (!std::strcmp(a, "--limits")) std::sscanf(v, "%d,%d,%d,%d", &Limits[1], &Limits[2], &Limits[3], &Limits[4]);
        else if (!std::strcmp(a, "--hang-on")) HangOn = std::atoi(v);
        else if (!std::strcmp(a, "--no-paint")) Paint = std::atoi(v) == 0;
        else if (!std::strcmp(a, "--no-rehook")) Rehook = std::atoi(v) == 0;
        else if (!std::strcmp(a, "--find-only")) FindOnly = std::atoi(v) != 0;
        else if (!std::strcmp(a, "--resume-event")) ResumeEvent = v;
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlantWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZentraTestHost";
    RegisterClassA(&wc);
    PlantWindow = CreateWindowExA(0, wc.lpszClassName, Tag, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance,
                                  nullptr);
    MakeBitmaps();
    if (FindOnly) {
        const bool found = Zentra_Register(nullptr, PlantPath.c_str());
        Report("ready hwnd=%p registered=0 found=%d", static_cast<void*>(PlantWindow), found ? 1 : 0);
        return found ? 0 : 1;
    }
    const bool registered = Zentra_Register(PlantWindow, PlantPath.c_str());
    Report("ready hwnd=%p registered=%d", static_cast<void*>(PlantWindow), registered ? 1 : 0);
    if (!registered) return 1;
    SetTimer(PlantWindow, 1, 1000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
