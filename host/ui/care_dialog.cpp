// The care dialog's frame: the tabbed dialog, its working copy of the
// values, OK / Cancel / Remove, the remove confirmation and the keyboard of
// the host's modeless dialogs.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "zentra/zentra.h"
#include "host/resources/resource_ids.h"
#include "platform/win/pixel_rect_win.h"
#include "core/care/care_draft.h"
#include "platform/win/product.h"
#include "host/ui/ui.h"
#include "host/ui/ui_host.h"
#include "host/ui/ui_internal.h"

namespace {

constexpr int kPageCount = 4;
// Tab order: Care, Info, Options, About.
const char* const kTabLabels[kPageCount] = {"Care", "Info", "Options", "About"};
const int kPageTemplates[kPageCount] = {IDD_PAGE_CARE, IDD_PAGE_INFO, IDD_PAGE_OPTIONS, IDD_PAGE_ABOUT};
const DLGPROC kPageProcs[kPageCount] = {CarePageProc, InfoPageProc, OptionsPageProc, AboutPageProc};
enum PageIndex { kCarePage = 0, kInfoPage = 1, kOptionsPage = 2 };

// The page shown last is kept on the plant window, which lives as long as
// the host, so that a reopened dialog shows it again.
const char kLastPageProp[] = "VerdaluxCarePage";

// Everything the open dialog owns; held in its DWLP_USER from
// WM_INITDIALOG to WM_NCDESTROY.
struct CareDialogState {
    CareDraft draft{};
    HWND owner = nullptr;  // the plant window
    HWND pages[kPageCount] = {};
    int currentPage = 0;
    HelpBalloons* balloons = nullptr;
    bool closed = false;   // OK or Cancel has run
};

CareDialogState* StateOf(HWND dlg) {
    return reinterpret_cast<CareDialogState*>(GetWindowLongPtrA(dlg, DWLP_USER));
}

// The desktop library's codes go to the plant window under the registered
// message's own number: the shared block's copy is outside input.
void SendZentraCode(const CareDialogState& s, WPARAM code) {
    const UINT msg = ZentraMessageNumber();
    if (msg && s.owner) SendMessageA(s.owner, msg, code, 0);
}

void LoadCareDraft(CareDraft& d) {
    SharedBlock* sb = uihost::SharedMemory();
    if (sb) {
        d.savedRect = ToPixelRect(sb->activeRect);
    } else {
        d.savedRect = {0, 0, 0, 0};
    }
    WithPlant([&](const Plant& p) { LoadDraftFromRecord(p, d); });
    d.changeLevel = 0;
    d.defaultPlacement = false;
    d.ActiveDesktopWarning = uihost::ReadSetting("ActiveDesktopWarning", 1);
    d.TempUnit = uihost::ReadSetting("TempUnit", 0);
}

// Beside the plant on the desktop.  The plant's rectangle and the desktop
// are in the icon view's client coordinates, whose origin is the virtual
// screen's top-left (not the primary monitor's when a monitor stands left of
// or above it); the dialog is placed in screen coordinates.
void PlaceCareDialog(HWND dlg) {
    SharedBlock* sb = uihost::SharedMemory();
    if (!sb) return;
    RECT own;
    if (!GetWindowRect(dlg, &own)) return;
    RECT desk{};
    if (!GetClientRect(sb->listView, &desk)) return;
    POINT origin{0, 0};
    if (!ClientToScreen(sb->listView, &origin)) return;
    const RECT p = sb->activeRect;
    const int x = PlaceAxis(own.left - origin.x, own.right - own.left, desk.left, desk.right, p.left, p.right);
    const int y = PlaceAxis(own.top - origin.y, own.bottom - own.top, desk.top, desk.bottom, p.top, p.bottom);
    SetWindowPos(dlg, nullptr, x + origin.x, y + origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ApplyCareDraft(CareDialogState& s) {
    WithPlant([&](Plant& p) { ApplyDraftToRecord(p, s.draft); });
    if (s.draft.changeLevel != 0 && s.owner)
        PostMessageA(s.owner, kMsgCareOptionsApplied, static_cast<WPARAM>(s.draft.changeLevel), 0);
    uihost::WriteSetting("ActiveDesktopWarning", s.draft.ActiveDesktopWarning);
    uihost::WriteSetting("TempUnit", s.draft.TempUnit);
    uihost::UpdateAutostart(s.draft.autoStart);
}

// The pages copy their controls into the draft when they are destroyed, so
// they go before the draft is applied.
void DestroyPages(CareDialogState& s) {
    for (HWND& page : s.pages) {
        if (page) DestroyWindow(page);
        page = nullptr;
    }
}

void CloseCareDialog(HWND dlg, bool ok) {
    CareDialogState* s = StateOf(dlg);
    if (!s || s->closed) return;
    s->closed = true;
    HWND tabs = GetDlgItem(dlg, IDC_TABS);
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(tabs, TCM_SETIMAGELIST, 0, 0));
    if (images) ImageList_Destroy(images);
    DestroyPages(*s);
    if (ok) {
        ApplyCareDraft(*s);
    } else {
        if (SharedBlock* sb = uihost::SharedMemory()) {
            sb->activeRect = ToRECT(s->draft.savedRect);
        }
        SendZentraCode(*s, ZentraCodeMoved);
    }
    SendZentraCode(*s, ZentraCodeCareClosed);
    TeardownHelpBalloons(s->balloons);
    s->balloons = nullptr;
    if (uihost::CareDialog() == dlg) uihost::SetCareDialog(nullptr);
    DestroyWindow(dlg);
}

INT_PTR CALLBACK RemoveProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            char text[96];
            std::snprintf(text, sizeof text, "Remove %s?", PlantText(plant_rec::plantName).c_str());
            SetDlgItemTextA(dlg, IDC_TITLE, text);
            SendDlgItemMessageA(dlg, IDC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(uihost::TitleFont()), TRUE);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) EndDialog(dlg, 1);
            if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, 2);
            return TRUE;
    }
    return FALSE;
}

void RemovePlant(HWND dlg) {
    const INT_PTR answer =
        DialogBoxParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_REMOVE), dlg, RemoveProc, 0);
    // Only an explicit OK removes the plant; a confirmation that could not be
    // shown counts as Cancel.
    if (answer != 1) return;
    CareDialogState* s = StateOf(dlg);
    HWND owner = s ? s->owner : nullptr;
    CloseCareDialog(dlg, true);
    if (owner) SendMessageA(owner, WM_DESTROY, 0, 0);
}

int LastPage(HWND owner) {
    const int stored = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(owner, kLastPageProp))) - 1;
    return stored >= 0 && stored < kPageCount ? stored : 0;
}

void ShowPage(CareDialogState& s, int sel) {
    if (sel < 0 || sel >= kPageCount || sel == s.currentPage) return;
    if (s.pages[s.currentPage]) ShowWindow(s.pages[s.currentPage], SW_HIDE);
    if (s.pages[sel]) ShowWindow(s.pages[sel], SW_SHOW);
    s.currentPage = sel;
    if (s.owner) SetPropA(s.owner, kLastPageProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(sel + 1)));
}

// Ctrl+Tab and Ctrl+Shift+Tab: the next or previous page, with the focus
// on its first control.
void StepPage(HWND dlg, int step) {
    CareDialogState* s = StateOf(dlg);
    if (!s) return;
    HWND tabs = GetDlgItem(dlg, IDC_TABS);
    const int sel = (s->currentPage + step + kPageCount) % kPageCount;
    SendMessageA(tabs, TCM_SETCURSEL, sel, 0);
    ShowPage(*s, sel);
    HWND first = s->pages[sel] ? GetNextDlgTabItem(s->pages[sel], nullptr, FALSE) : nullptr;
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first ? first : tabs), TRUE);
}

BOOL OnInitDialog(HWND dlg, CareDialogState& s) {
    LoadCareDraft(s.draft);

    if (HICON icon = uihost::PlantIcon()) SetClassLongPtrA(dlg, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
    SetWindowLongPtrA(dlg, GWL_EXSTYLE, GetWindowLongPtrA(dlg, GWL_EXSTYLE) | WS_EX_APPWINDOW);

    char title[96];
    std::snprintf(title, sizeof title, "%s - %s", VDX_PRODUCT_NAME, PlantText(plant_rec::plantName).c_str());
    SetWindowTextA(dlg, title);

    PlaceCareDialog(dlg);

    HWND tabs = GetDlgItem(dlg, IDC_TABS);
    // Keyboard navigation reaches into the pages, which are the tab
    // control's children.
    SetWindowLongPtrA(tabs, GWL_EXSTYLE, GetWindowLongPtrA(tabs, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    // The strip of tab images, its grey RGB(191, 191, 191) the mask colour;
    // kept in full colour.
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
    HBITMAP strip = static_cast<HBITMAP>(
        LoadImageA(uihost::Instance(), MAKEINTRESOURCEA(IDB_TABS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (images && strip) ImageList_AddMasked(images, strip, RGB(191, 191, 191));
    if (strip) DeleteObject(strip);
    SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    for (int i = 0; i < kPageCount; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<char*>(kTabLabels[i]);
        item.iImage = i;
        SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
    }

    for (int i = 0; i < kPageCount; ++i)
        s.pages[i] = CreateDialogParamA(uihost::Instance(), MAKEINTRESOURCEA(kPageTemplates[i]), tabs, kPageProcs[i], 0);

    s.currentPage = LastPage(s.owner);
    SendMessageA(tabs, TCM_SETCURSEL, s.currentPage, 0);
    if (s.pages[s.currentPage]) ShowWindow(s.pages[s.currentPage], SW_SHOW);

    s.balloons = StartHelpBalloons(dlg);
    return TRUE;  // the focus goes to the first control of the page
}

INT_PTR CALLBACK CareDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    CareDialogState* s = StateOf(dlg);
    switch (msg) {
        case WM_INITDIALOG: {
            // The dialog owns its state from here on (freed on WM_NCDESTROY).
            s = reinterpret_cast<std::unique_ptr<CareDialogState>*>(lParam)->release();
            SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
            uihost::SetCareDialog(dlg);
            return OnInitDialog(dlg, *s);
        }
        case WM_NOTIFY: {
            const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
            if (s && n->idFrom == IDC_TABS && n->code == TCN_SELCHANGE)
                ShowPage(*s, static_cast<int>(SendMessageA(n->hwndFrom, TCM_GETCURSEL, 0, 0)));
            return FALSE;
        }
        case WM_HELP: {
            const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
            OpenHelpWindow(dlg, info->MousePos);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK: CloseCareDialog(dlg, true); return TRUE;
                case IDCANCEL: CloseCareDialog(dlg, false); return TRUE;
                case IDC_REMOVE: RemovePlant(dlg); return TRUE;
            }
            return FALSE;
        case kMsgCareRefresh:
            if (!s) return TRUE;
            if (s->pages[kCarePage]) SendMessageA(s->pages[kCarePage], kMsgCareRefresh, wParam, lParam);
            if (s->pages[kInfoPage]) SendMessageA(s->pages[kInfoPage], kMsgCareRefresh, wParam, lParam);
            return TRUE;
        case kMsgPlantMoved:
            if (s && s->pages[kOptionsPage]) {
                HWND options = s->pages[kOptionsPage];
                SendMessageA(GetDlgItem(options, IDC_PLACE_USER), BM_CLICK, 0, 0);
                // A click can be refused while the dialog is inactive; the
                // selection must follow the move all the same.
                CheckDlgButton(options, IDC_PLACE_USER, BST_CHECKED);
                CheckDlgButton(options, IDC_PLACE_DEFAULT, BST_UNCHECKED);
            }
            return TRUE;
        case WM_DESTROY:
            // Destroyed from outside (the owner went away): nothing is applied.
            if (s && !s->closed) {
                s->closed = true;
                TeardownHelpBalloons(s->balloons);
                s->balloons = nullptr;
                for (HWND& page : s->pages) page = nullptr;
            }
            if (uihost::CareDialog() == dlg) uihost::SetCareDialog(nullptr);
            return FALSE;
        case WM_NCDESTROY:
            SetWindowLongPtrA(dlg, DWLP_USER, 0);
            delete s;
            return FALSE;
    }
    return FALSE;
}

bool IsOwnDialog(HWND w) {
    char cls[8] = {};
    return GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId() && GetClassNameA(w, cls, sizeof cls) > 0 &&
           std::strcmp(cls, "#32770") == 0;
}

}  // namespace

CareDraft& DraftOf(HWND w) {
    HWND dlg = GetAncestor(w, GA_ROOT);
    CareDialogState* s = dlg ? StateOf(dlg) : nullptr;
    if (!s) {
        // A page outside a care dialog (it cannot happen in the host): a
        // draft of its own keeps the page harmless.  This sink is the
        // dialog code's own, not host state: UI thread only, and nothing
        // reads what a detached page leaves in it.
        static CareDraft detached{};
        return detached;
    }
    return s->draft;
}

CareDraft* OpenCareDraft() {
    HWND dlg = uihost::CareDialog();
    CareDialogState* s = dlg ? StateOf(dlg) : nullptr;
    return s ? &s->draft : nullptr;
}

void MovePageIntoPlace(HWND page) {
    HWND tabs = GetParent(page);
    RECT r{};
    if (!GetClientRect(tabs, &r)) return;
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    // The page fills the whole display area, so that its background meets
    // the tab frame on every side (a page smaller than the area leaves a
    // band of the tab control's own background, white under visual styles).
    SetWindowPos(page, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

int ScaleForDpi(int pixels) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return MulDiv(pixels, dpi > 0 ? dpi : 96, 96);
}

void SetPlantIcon(HWND dialog, int id) {
    if (HICON icon = uihost::PlantIcon())
        SendDlgItemMessageA(dialog, id, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

namespace {
const char kPrevProp[] = "VerdaluxPrevProc";
}

void SubclassControl(HWND control, WNDPROC proc) {
    if (!control) return;
    LONG_PTR prev = SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    SetPropA(control, kPrevProp, reinterpret_cast<HANDLE>(prev));
}

LRESULT CallPreviousProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC prev = reinterpret_cast<WNDPROC>(GetPropA(control, kPrevProp));
    if (msg == WM_NCDESTROY) {
        RemovePropA(control, kPrevProp);
        if (prev) SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
    }
    return prev ? CallWindowProcA(prev, control, msg, wParam, lParam) : DefWindowProcA(control, msg, wParam, lParam);
}

void FillInsideFrame(HWND control, COLORREF colour) {
    RECT rc;
    GetClientRect(control, &rc);
    InflateRect(&rc, -1, -1);
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    HDC dc = GetDC(control);
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    ReleaseDC(control, dc);
}

HWND OpenCareDialog(HWND plantWindow) {
    if (HWND open = uihost::CareDialog()) return open;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    auto state = std::make_unique<CareDialogState>();
    state->owner = plantWindow;
    HWND dlg = CreateDialogParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_CARE), plantWindow, CareDialogProc,
                                  reinterpret_cast<LPARAM>(&state));
    if (!dlg) uihost::SetCareDialog(nullptr);
    return dlg;
}

HWND CareDialogWindow() { return uihost::CareDialog(); }

void CloseCareDialogWithOk() {
    if (HWND dlg = uihost::CareDialog()) SendMessageA(dlg, WM_COMMAND, IDOK, 0);
}

bool TranslateDialogMessage(MSG* msg) {
    if (!msg->hwnd) return false;
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    if (!root || !IsOwnDialog(root)) return false;
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 &&
        root == uihost::CareDialog()) {
        StepPage(root, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
        return true;
    }
    return IsDialogMessageA(root, msg) != FALSE;
}
