// The care dialog's frame: the tabbed dialog, its working copy of the
// values, OK / Cancel / Remove and the remove confirmation.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdio>

#include "../../zentra/zentra.h"
#include "../resources/resource_ids.h"
#include "../shell/host.h"
#include "care_logic.h"
#include "product.h"
#include "ui.h"
#include "ui_internal.h"

CareDraft Draft{};
RECT PageRect{};

namespace {

constexpr int kPageCount = 4;
// Tab order: Care, Info, Options, About.
const char* const kTabLabels[kPageCount] = {"Care", "Info", "Options", "About"};
const int kPageTemplates[kPageCount] = {IDD_PAGE_CARE, IDD_PAGE_INFO, IDD_PAGE_OPTIONS, IDD_PAGE_ABOUT};
const DLGPROC kPageProcs[kPageCount] = {CarePageProc, InfoPageProc, OptionsPageProc, AboutPageProc};

// The open dialog; the worker reads it to send its refresh notice.
std::atomic<HWND> CareDialog{nullptr};
HWND CareOwner = nullptr;       // its plant window
HWND Pages[kPageCount] = {};
int currentPage = 0;            // kept while the host lives

UINT ZentraMessage() {
    SharedBlock* sb = UiSharedBlock();
    return sb ? sb->messageId : 0;
}

void SendZentraCode(WPARAM code) {
    const UINT msg = ZentraMessage();
    if (msg && CareOwner) SendMessageA(CareOwner, msg, code, 0);
}

void LoadCareDraft() {
    SharedBlock* sb = UiSharedBlock();
    if (sb) {
        const RECT r = sb->activeRect;
        Draft.savedRect = {r.left, r.top, r.right, r.bottom};
    } else {
        Draft.savedRect = {0, 0, 0, 0};
    }
    {
        PlantGuard g;
        LoadDraftFromRecord(HostPlant, Draft);
    }
    Draft.defaultPlacement = false;
    Draft.ActiveDesktopWarning = ReadSettingDword("ActiveDesktopWarning", 1);
    Draft.TempUnit = ReadSettingDword("TempUnit", 0);
}

void PlaceCareDialog(HWND dlg) {
    SharedBlock* sb = UiSharedBlock();
    if (!sb) return;
    RECT own;
    GetWindowRect(dlg, &own);
    RECT desk{};
    if (!GetClientRect(sb->listView, &desk)) return;
    const RECT p = sb->activeRect;
    // The plant's rectangle is in the view's client coordinates, whose
    // origin is the virtual screen's top-left; the dialog goes by the screen.
    POINT origin = {0, 0};
    ClientToScreen(sb->listView, &origin);
    OffsetRect(&own, -origin.x, -origin.y);
    const int x = PlaceAxis(own.left, own.right - own.left, desk.left, desk.right, p.left, p.right);
    const int y = PlaceAxis(own.top, own.bottom - own.top, desk.top, desk.bottom, p.top, p.bottom);
    SetWindowPos(dlg, nullptr, x + origin.x, y + origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ApplyCareDraft() {
    ApplyToPlant([](Plant& p) { ApplyDraftToRecord(p, Draft); });
    if (Draft.changeLevel != 0 && CareOwner)
        PostMessageA(CareOwner, kMsgOptionsApplied, static_cast<WPARAM>(Draft.changeLevel), 0);
    WriteSettingDword("ActiveDesktopWarning", Draft.ActiveDesktopWarning);
    WriteSettingDword("TempUnit", Draft.TempUnit);
    UpdateAutostart(Draft.autoStart, PlantPath, ApplicationPath);
}

void CloseCareDialog(HWND dlg, bool ok) {
    HWND tabs = GetDlgItem(dlg, IDC_TABS);
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(tabs, TCM_SETIMAGELIST, 0, 0));
    if (images) ImageList_Destroy(images);
    for (HWND& page : Pages) {
        if (page) DestroyWindow(page);
        page = nullptr;
    }
    if (ok) {
        ApplyCareDraft();
    } else {
        SharedBlock* sb = UiSharedBlock();
        if (sb) {
            const DraftRect& r = Draft.savedRect;
            sb->activeRect = RECT{r.left, r.top, r.right, r.bottom};
        }
        SendZentraCode(ZentraCodeMoved);
    }
    SendZentraCode(ZentraCodeCareClosed);
    TeardownHelpBalloons();
    CareDialog = nullptr;
    DestroyWindow(dlg);
}

INT_PTR CALLBACK RemoveProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            std::string name;
            {
                PlantGuard g;
                name = GetText(HostPlant, pr::plantName);
            }
            char text[96];
            std::snprintf(text, sizeof text, "Remove %s?", name.c_str());
            SetDlgItemTextA(dlg, IDC_TITLE, text);
            SendDlgItemMessageA(dlg, IDC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(TitleFont), TRUE);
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
    const INT_PTR answer = DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_REMOVE), dlg, RemoveProc, 0);
    // Only an explicit OK removes the plant; a confirmation that could not be
    // shown counts as Cancel.
    if (answer != 1) return;
    HWND owner = CareOwner;
    CloseCareDialog(dlg, true);
    if (owner) SendMessageA(owner, WM_DESTROY, 0, 0);
}

BOOL OnInitDialog(HWND dlg) {
    Draft.changeLevel = 0;
    LoadCareDraft();

    if (PlantIcon) SetClassLongPtrA(dlg, GCLP_HICON, reinterpret_cast<LONG_PTR>(PlantIcon));
    SetWindowLongPtrA(dlg, GWL_EXSTYLE, GetWindowLongPtrA(dlg, GWL_EXSTYLE) | WS_EX_APPWINDOW);

    std::string name;
    {
        PlantGuard g;
        name = GetText(HostPlant, pr::plantName);
    }
    char title[96];
    std::snprintf(title, sizeof title, "%s - %s", VDX_PRODUCT_NAME, name.c_str());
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
        LoadImageA(AppInstance, MAKEINTRESOURCEA(IDB_TABS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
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

    GetClientRect(tabs, &PageRect);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&PageRect));

    for (int i = 0; i < kPageCount; ++i)
        Pages[i] = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(kPageTemplates[i]), tabs, kPageProcs[i], 0);

    if (currentPage < 0 || currentPage >= kPageCount) currentPage = 0;
    SendMessageA(tabs, TCM_SETCURSEL, currentPage, 0);
    if (Pages[currentPage]) ShowWindow(Pages[currentPage], SW_SHOW);

    StartHelpBalloons(AppInstance, dlg);
    return TRUE;
}

INT_PTR CALLBACK CareDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            CareDialog = dlg;
            return OnInitDialog(dlg);
        case WM_NOTIFY: {
            const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
            if (n->idFrom == IDC_TABS && n->code == TCN_SELCHANGE) {
                const int sel = static_cast<int>(SendMessageA(n->hwndFrom, TCM_GETCURSEL, 0, 0));
                if (sel >= 0 && sel < kPageCount) {
                    if (Pages[currentPage]) ShowWindow(Pages[currentPage], SW_HIDE);
                    if (Pages[sel]) ShowWindow(Pages[sel], SW_SHOW);
                    currentPage = sel;
                }
            }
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
            if (Pages[0]) SendMessageA(Pages[0], kMsgCareRefresh, wParam, lParam);
            if (Pages[1]) SendMessageA(Pages[1], kMsgCareRefresh, wParam, lParam);
            return TRUE;
        case kMsgPlantMoved:
            if (Pages[2]) {
                HWND user = GetDlgItem(Pages[2], IDC_PLACE_USER);
                SendMessageA(user, BM_CLICK, 0, 0);
                // A click can be refused while the dialog is inactive; the
                // selection must follow the move all the same.
                CheckDlgButton(Pages[2], IDC_PLACE_USER, BST_CHECKED);
                CheckDlgButton(Pages[2], IDC_PLACE_DEFAULT, BST_UNCHECKED);
            }
            return TRUE;
        case WM_DESTROY:
            // Destroyed from outside (the owner went away): forget it.
            if (CareDialog.load() == dlg) {
                TeardownHelpBalloons();
                CareDialog = nullptr;
                for (HWND& page : Pages) page = nullptr;
            }
            return FALSE;
    }
    return FALSE;
}

}  // namespace

SharedBlock* UiSharedBlock() { return Zentra_SharedMem; }

void MovePageIntoPlace(HWND page) {
    SetWindowPos(page, nullptr, PageRect.left, PageRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetPlantIcon(HWND dialog, int id) {
    if (PlantIcon) SendDlgItemMessageA(dialog, id, STM_SETICON, reinterpret_cast<WPARAM>(PlantIcon), 0);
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
    if (CareDialog) return CareDialog;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
    CareOwner = plantWindow;
    HWND dlg = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_CARE), plantWindow, CareDialogProc, 0);
    if (!dlg) CareDialog = nullptr;
    return dlg;
}

HWND CareDialogWindow() { return CareDialog; }

void CloseCareDialogWithOk() {
    if (CareDialog) SendMessageA(CareDialog, WM_COMMAND, IDOK, 0);
}
