// Zentra.dll: the desktop drawing library.
//
// Every plant host links against this library.  The library places a copy of
// itself in the desktop's process, replaces the desktop icon list view's
// window procedure there, asks every registered host to paint its plant
// behind the icons and reports mouse actions on a plant back to its host.
// All processes share one block of named memory (SharedBlock) and talk
// through the registered window message "Zentra_Message"; its wParam is one
// of the codes below.
//
// The shared block is written by other processes: never trust its contents.
// Clamp `count` with ZentraClientCount(), read `fileName` with a bound of
// ZentraFileNameSize, and build the paint region with ZentraSharedRegion().
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/plant/ascii_case.h"
#include "zentra/zentra_block.h"

// The library's own build exports these names (their undecorated spellings
// come from zentra.def); every program that links it imports them.
#if defined(ZENTRA_BUILDING)
#define ZENTRA_API __attribute__((dllexport))
#else
#define ZENTRA_API __attribute__((dllimport))
#endif

// ---------------------------------------------------------------------------
// Names shared by every process.

#define ZENTRA_MAPPING_NAME "ZentraDllSharedMEM"
#define ZENTRA_MESSAGE_NAME "Zentra_Message"
#define ZENTRA_LIBRARY_NAME "Zentra.dll"
#define ZENTRA_REGISTER_MUTEX_NAME "ZentraDllRegisterMutex"  // held with the registration lock
#define ZENTRA_LOCK_HOLDER_NAME "ZentraDllLockHolder"       // who holds the registration lock

constexpr int ZentraMaxClients = 16;      // plants on the desktop at once
constexpr int ZentraClientSlots = 17;     // plus one spare slot for reordering
constexpr int ZentraFileNameSize = 256;   // bytes of SharedBlock.fileName
constexpr int ZentraRegionSize = 4096;    // bytes of SharedBlock.region

// ---------------------------------------------------------------------------
// The shared block, 4464 bytes, little-endian, window handles 32-bit.

// A window handle as the shared block holds it: 32 bits in both builds, so
// that 32-bit and 64-bit processes share one layout.  Window handles are
// 32-bit values on 64-bit Windows too; storing one keeps its low 32 bits and
// loading sign-extends them, the conversion the system itself documents
// (HandleToLong, LongToHandle).  Fields of this type read and assign as HWND.
struct ZentraWindow {
    LONG value;
    ZentraWindow() = default;
    ZentraWindow(HWND window) : value(HandleToLong(window)) {}
    operator HWND() const { return static_cast<HWND>(LongToHandle(value)); }
};
static_assert(sizeof(ZentraWindow) == 4);

struct SharedBlock {
    ZentraWindow listView;    //    0 the desktop icon list view
    ZentraWindow activeHost;  //    4 the PlantWindow whose care dialog is open, 0 when none
    RECT activeRect;          //    8 the active plant, list view client coordinates
    double aspect;            //   24 height / width of activeRect
    volatile LONG lock;       //   32 ZentraLock* values, bit ZentraLockPainting
    UINT messageId;           //   36 number of "Zentra_Message"
    char fileName[ZentraFileNameSize];  // 40 plant file path of the registering host (not always terminated)
    BYTE region[ZentraRegionSize];      // 296 RGNDATA of the area being painted
    LONG count;               // 4392 registered plant windows, 0 to 16
    ZentraWindow clients[ZentraClientSlots];  // 4396 drawing order, entry 0 lowest
};

static_assert(offsetof(SharedBlock, listView) == 0);
static_assert(offsetof(SharedBlock, activeHost) == 4);
static_assert(offsetof(SharedBlock, activeRect) == 8);
static_assert(offsetof(SharedBlock, aspect) == 24);
static_assert(offsetof(SharedBlock, lock) == 32);
static_assert(offsetof(SharedBlock, messageId) == 36);
static_assert(offsetof(SharedBlock, fileName) == 40);
static_assert(offsetof(SharedBlock, region) == 296);
static_assert(offsetof(SharedBlock, count) == 4392);
static_assert(offsetof(SharedBlock, clients) == 4396);
static_assert(sizeof(SharedBlock) == 4464);

// Values of SharedBlock.lock.  Registration and unregistration take the low
// part by compare-and-exchange from 0; the desktop sets and clears only the
// painting bit while it asks the hosts to paint.  The library's hosts also
// hold the named mutex ZENTRA_REGISTER_MUTEX_NAME while they hold the lock: a
// host that dies holding it leaves the mutex abandoned, and the next one
// takes over the stale lock value instead of waiting forever.
//
// A host never waits on the lock without a bound.  The holder of the lock
// word records itself (process id, value, and a tick count renewed while its
// registration goes on) in the small named mapping ZENTRA_LOCK_HOLDER_NAME.
// A waiter clears a lock value only when its holder's process has ended,
// when the holder has shown no progress for ZentraLockStaleMs, or, for a
// value that no holder recorded, when it has stood unchanged for
// ZentraLockUnrecordedMs.  A wait for the mutex or the painting bit that
// passes its bound goes on as if the other side had ended.
constexpr LONG ZentraLockFree = 0;
constexpr LONG ZentraLockRegister = 1;
constexpr LONG ZentraLockUnregister = 2;
constexpr LONG ZentraLockPainting = 0x100;

// The record in ZENTRA_LOCK_HOLDER_NAME (16 bytes, the same in 32-bit and
// 64-bit processes).  pid 0: nobody recorded.
struct ZentraLockHolder {
    volatile LONG pid;    // the process holding the lock word
    volatile LONG value;  // the lock value it took (ZentraLockRegister or ZentraLockUnregister)
    volatile LONG beat;   // GetTickCount() when it took the lock, renewed while it works
    LONG reserved;
};
static_assert(sizeof(ZentraLockHolder) == 16);

// Bounds of the waits.  The desktop waits for a host's answer to ZentraCodePaint, ZentraCodeHitTest
// or 11 at most ZentraReplyTimeoutMs (SendMessageTimeoutA, SMTO_ABORTIFHUNG);
// the codes that need no answer are sent without waiting
// (SendNotifyMessageA).  A host waits for the painting bit at most
// ZentraPaintWaitMs, longer than a paint that asks 16 hosts that do not
// answer.
constexpr UINT ZentraReplyTimeoutMs = 300;
constexpr DWORD ZentraPaintWaitMs = 16 * ZentraReplyTimeoutMs + 2000;
constexpr DWORD ZentraLockStaleMs = 15000;
constexpr DWORD ZentraLockUnrecordedMs = 4000;

// ---------------------------------------------------------------------------
// Codes of "Zentra_Message" (the wParam).  "LV" is the desktop list view.

constexpr WPARAM ZentraCodePaint = 1;         // LV -> each host in order; lParam index; paint into LV, clipped to region; reply 0
constexpr WPARAM ZentraCodeHitTest = 4;       // LV -> hosts from the top; lParam x | y << 16; reply 1 when opaque there
constexpr WPARAM ZentraCodeMoved = 8;         // LV -> activeHost; new rectangle in activeRect; reply 0
constexpr WPARAM ZentraCodeToTop = 9;         // BringToTop -> host now on top; Zentra_Update(PlantRect); reply 0
constexpr WPARAM ZentraCodeLimit = 11;        // LV -> activeHost; lParam ZentraLimit*; reply the limit in pixels, 0 otherwise
constexpr WPARAM ZentraCodeDragBegin = 12;    // LV -> activeHost; reply 0
constexpr WPARAM ZentraCodeDragEnd = 13;      // LV -> activeHost; reply 0
constexpr WPARAM ZentraCodeSamePlant = 14;    // Zentra_Register -> hosts; reply 0 when own path equals fileName (no case, <= 256 chars)
constexpr WPARAM ZentraCodePin = 20;          // -> LV: pin the library in the desktop process; LV replies 10
constexpr WPARAM ZentraCodeUnpin = 21;        // -> LV: unpin; the last one restores the list view's procedure; LV replies 10
constexpr WPARAM ZentraCodeClearOutline = 22; // host whose care dialog closed -> LV: ClearActiveOutline; LV replies 10
constexpr WPARAM ZentraCodeOpenCare = 33;     // LV or Zentra_Register -> host: open the care dialog / bring it up; reply 0
constexpr WPARAM ZentraCodeCareClosed = 34;   // host's care dialog -> its PlantWindow; reply 0
constexpr WPARAM ZentraCodeCloseCare = 35;    // LV or Zentra_Register -> activeHost: close the care dialog as with OK; reply 0

// The list view answers every code of the message with this value.
constexpr LRESULT ZentraListViewAnswer = 10;

// lParam of ZentraCodeLimit.
constexpr LPARAM ZentraLimitMinWidth = 1;
constexpr LPARAM ZentraLimitMaxWidth = 2;
constexpr LPARAM ZentraLimitMinHeight = 3;
constexpr LPARAM ZentraLimitMaxHeight = 4;

// ---------------------------------------------------------------------------
// Exports (undecorated names, stdcall).

extern "C" {

// Registers the host's PlantWindow with its plant file path.  False when the
// desktop already shows 16 plants, or when this plant file already runs (its
// host then opens its care dialog).  Call from the host's main thread.
//
// With a null window it registers nothing: it looks for the registered host
// of the same plant file (ZentraCodeSamePlant, as a registration does) and, when one
// answers, does what a second start of that plant does (ZentraCodeCloseCare to another
// active host, 33 to the running host, which comes to the top of the drawing
// order, and the active outline is redrawn) and returns true.  False when no
// registered host answers as that plant, or when there is no shared block or
// desktop.
ZENTRA_API bool WINAPI Zentra_Register(HWND window, const char* path);

// Unregisters the PlantWindow; the last plant gives the list view its own
// window procedure back.
ZENTRA_API void WINAPI Zentra_Unregister(HWND window);

// Invalidates (with erasing) a rectangle of the list view, in list view
// client coordinates; a null pointer means the whole list view.  Returns the
// result of InvalidateRect.
ZENTRA_API BOOL WINAPI Zentra_Update(const RECT* rect);

// After the desktop process was restarted: waits for the new list view,
// gets the library into it again and then calls Zentra_Update(rect).
ZENTRA_API BOOL WINAPI Zentra_Rehook(const RECT* rect);

// The call-window hook whose installation loads the library into the
// desktop process.  It only passes the call on.
ZENTRA_API LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

// Address of the mapped SharedBlock in this process.
ZENTRA_API extern SharedBlock* Zentra_SharedMem;

}  // extern "C"

// ---------------------------------------------------------------------------
// Safe readers of the shared block (header-only; usable in every process).

// The number of "Zentra_Message".  It is the same in every process of the
// session; a process may use this instead of trusting SharedBlock.messageId.
inline UINT ZentraMessageNumber() {
    static const UINT id = RegisterWindowMessageA(ZENTRA_MESSAGE_NAME);
    return id;
}

// `count` clamped to 0..16.
inline int ZentraClientCount(const SharedBlock* block) {
    return ZentraBlockClientCount(reinterpret_cast<const uint8_t*>(block));
}

// Compares `path` with SharedBlock.fileName without regard to letter case,
// over at most 256 characters; 0 when equal (the reply to ZentraCodeSamePlant).
inline LRESULT ZentraCompareFileName(const SharedBlock* block, const char* path) {
    char name[ZentraFileNameSize + 1];
    char own[ZentraFileNameSize + 1];
    const std::size_t len = ZentraBlockFileName(reinterpret_cast<const uint8_t*>(block), name);
    std::size_t n = 0;
    if (path) {
        while (n < ZentraFileNameSize && path[n]) { own[n] = path[n]; ++n; }
    }
    own[n] = 0;
    CharUpperBuffA(name, static_cast<DWORD>(len));
    CharUpperBuffA(own, static_cast<DWORD>(n));
    return std::strcmp(own, name) == 0 ? 0 : 1;
}

// A region made from the rectangles of SharedBlock.region; an empty region
// when the data there is not a well-formed rectangle list that fits the
// field.  The caller deletes it.
inline HRGN ZentraSharedRegion(const SharedBlock* block) {
    ZentraRegionRect rects[shared_block_rec::maxRegionRects];
    const int n = ZentraBlockRegionRects(reinterpret_cast<const uint8_t*>(block), rects);
    if (n <= 0) return CreateRectRgn(0, 0, 0, 0);
    alignas(8) BYTE data[ZentraRegionSize];
    RGNDATAHEADER header = {};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(n);
    header.nRgnSize = static_cast<DWORD>(n * sizeof(RECT));
    header.rcBound = RECT{rects[0].left, rects[0].top, rects[0].right, rects[0].bottom};
    for (int i = 1; i < n; ++i) {
        if (rects[i].left < header.rcBound.left) header.rcBound.left = rects[i].left;
        if (rects[i].top < header.rcBound.top) header.rcBound.top = rects[i].top;
        if (rects[i].right > header.rcBound.right) header.rcBound.right = rects[i].right;
        if (rects[i].bottom > header.rcBound.bottom) header.rcBound.bottom = rects[i].bottom;
    }
    std::memcpy(data, &header, sizeof header);
    std::memcpy(data + sizeof header, rects, n * sizeof(RECT));
    HRGN rgn = ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + header.nRgnSize,
                               reinterpret_cast<const RGNDATA*>(data));
    return rgn ? rgn : CreateRectRgn(0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// The desktop icon view.
//
// The library paints on the desktop's icon list view and the host waits for
// it at start.  Windows has put it in one of three window trees:
//
//   "Progman"                         the classic desktop
//     "SysListView32"
//
//   "Progman"                         the usual tree today (also Windows 11)
//     "SHELLDLL_DefView"
//       "SysListView32"
//
//   "WorkerW"  (top level)            after a wallpaper slideshow or an
//     "SHELLDLL_DefView"              animated-wallpaper program moved the
//       "SysListView32"               view; "Progman" is then left empty
//   "Progman"                         and there are several "WorkerW"s,
//                                     most of them empty
//
// Several "Progman" windows may exist (a stand-in desktop beside the
// system's own): the first that holds a list view wins; the "WorkerW"s are
// looked at only when no "Progman" holds one.

// True when a window class name is "SysListView32", compared over its first
// 13 characters without regard to letter case.
inline bool ZentraIsListViewClass(HWND hwnd) {
    char name[14] = {};
    GetClassNameA(hwnd, name, sizeof name);
    static const char want[] = "SYSLISTVIEW32";
    for (int i = 0; i < 13; ++i) {
        if (AsciiUpper(name[i]) != want[i]) return false;
    }
    return true;
}

inline BOOL CALLBACK ZentraFindListViewChild(HWND hwnd, LPARAM lParam) {
    if (!ZentraIsListViewClass(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hwnd;
    return FALSE;
}

// The desktop icon view, or 0 when there is none (yet).
inline HWND ZentraFindListView() {
    HWND found = nullptr;
    HWND progman = nullptr;
    while (!found && (progman = FindWindowExA(nullptr, progman, "Progman", nullptr)) != nullptr) {
        EnumChildWindows(progman, ZentraFindListViewChild, reinterpret_cast<LPARAM>(&found));
    }
    HWND worker = nullptr;
    while (!found && (worker = FindWindowExA(nullptr, worker, "WorkerW", nullptr)) != nullptr) {
        if (HWND defView = FindWindowExA(worker, nullptr, "SHELLDLL_DefView", nullptr)) {
            EnumChildWindows(defView, ZentraFindListViewChild, reinterpret_cast<LPARAM>(&found));
        }
    }
    return found;
}

// The host side of ZentraCodePaint, for a host's PlantWindow:
//   1. region = ZentraSharedRegion(block)   (ExtCreateRegion of the block's region, checked)
//   2. dc = GetWindowDC(block->listView)
//   3. SelectClipRgn(dc, region)
//   4. BitBlt(dc, plantRect.left, plantRect.top, width, height, maskDC, 0, 0, SRCAND)
//   5. BitBlt(dc, same place, imageDC, 0, 0, SRCINVERT)
//   6. DeleteObject(region), ReleaseDC(listView, dc), reply 0.
// maskDC holds the PlantMask (white where there is no plant, black where it
// is), imageDC the PlantImage (black where there is no plant).  The caller
// guarantees that neither bitmap is being replaced meanwhile.  A null DC
// draws nothing.
inline void ZentraPaintPlant(const SharedBlock* block, const RECT& plantRect, HDC imageDC, HDC maskDC) {
    if (!imageDC || !maskDC) return;
    HWND listView = block->listView;
    HRGN region = ZentraSharedRegion(block);
    HDC dc = GetWindowDC(listView);
    if (dc) {
        SelectClipRgn(dc, region);
        const int w = plantRect.right - plantRect.left;
        const int h = plantRect.bottom - plantRect.top;
        BitBlt(dc, plantRect.left, plantRect.top, w, h, maskDC, 0, 0, SRCAND);
        BitBlt(dc, plantRect.left, plantRect.top, w, h, imageDC, 0, 0, SRCINVERT);
        ReleaseDC(listView, dc);
    }
    DeleteObject(region);
}
