// The notices (version, colour depth, Active Desktop, welcome, desktop
// icons hidden, save failure) and the title font they share with the pages.
#include <windows.h>

#include <string>

#include "host/resources/resource_ids.h"
#include "core/care/care_draft.h"
#include "platform/win/product.h"
#include "host/ui/ui.h"
#include "host/ui/ui_host.h"
#include "host/ui/ui_internal.h"

namespace {

std::string PlantName() { return PlantText(plant_rec::plantName); }

void SetTitle(HWND dlg, const char* text) {
    SendDlgItemMessageA(dlg, IDC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(uihost::TitleFont()), TRUE);
    if (text) SetDlgItemTextA(dlg, IDC_TITLE, text);
}

// A notice closes on OK or Cancel: a modal one ends, a modeless one is
// destroyed.
void CloseNotice(HWND dlg, bool modal) {
    if (modal)
        EndDialog(dlg, IDOK);
    else
        DestroyWindow(dlg);
}

INT_PTR CALLBACK VersionProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            SetTitle(dlg, PlantName().c_str());
            MakeLink(GetDlgItem(dlg, IDC_LINK), LinkAddress(VDX_UPDATE_ADDRESS).c_str());
            // The keyboard starts on OK; Tab reaches the link.
            SetFocus(GetDlgItem(dlg, IDOK));
            return FALSE;
        case WM_CTLCOLORSTATIC:
            return ForwardCtlColour(wParam, lParam);
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) CloseNotice(dlg, true);
            return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK ColourDepthProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            SetTitle(dlg, nullptr);
            if (uihost::ReadSetting("ColorWarning", 1) == 0) EndDialog(dlg, IDOK);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    CloseNotice(dlg, true);
                    return TRUE;
                case IDC_COLOUR_DONT_SHOW:
                    uihost::WriteSetting("ColorWarning", IsDlgButtonChecked(dlg, IDC_COLOUR_DONT_SHOW) == BST_CHECKED ? 0 : 1);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

// lParam of WM_INITDIALOG: 0 the start-up form (modal, may end unseen),
// 1 the on-demand form (modeless, check box disabled).
INT_PTR CALLBACK ActiveDesktopProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool modal = GetWindowLongPtrA(dlg, DWLP_USER) == 0;
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dlg, DWLP_USER, lParam);
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            SetTitle(dlg, nullptr);
            if (lParam != 0)
                EnableWindow(GetDlgItem(dlg, IDC_AD_DONT_SHOW), FALSE);
            else if (uihost::ReadSetting("ActiveDesktopWarning", 1) == 0)
                EndDialog(dlg, IDOK);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    CloseNotice(dlg, modal);
                    return TRUE;
                case IDC_AD_DONT_SHOW:
                    uihost::WriteSetting("ActiveDesktopWarning", IsDlgButtonChecked(dlg, IDC_AD_DONT_SHOW) == BST_CHECKED ? 0 : 1);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

// The welcome notice and the icons-hidden notice: modeless, the plant name
// as title, closed by OK or Cancel.
INT_PTR CALLBACK NamedNoticeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            SetTitle(dlg, PlantName().c_str());
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) CloseNotice(dlg, false);
            return TRUE;
    }
    return FALSE;
}

BOOL CALLBACK FindWebView(HWND w, LPARAM lParam) {
    char name[25] = {};
    GetClassNameA(w, name, sizeof name);
    if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name, -1, "Internet Explorer_Server", -1) == CSTR_EQUAL) {
        *reinterpret_cast<bool*>(lParam) = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points.

HFONT CreateTitleFont() {
    return CreateFontA(ScaleForDpi(15), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
}

bool CheckPlantVersion(HWND owner) {
    const double version = PlantValue(plant_rec::version);
    if (!(version > VDX_PRODUCT_VERSION)) return false;
    DialogBoxParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_VERSION), owner, VersionProc, 0);
    return true;
}

void CheckColourDepth(HWND owner) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    if (!dc) return;
    const int colours = GetDeviceCaps(dc, NUMCOLORS);
    ReleaseDC(desktop, dc);
    if (colours != -1) ShowColourDepthNotice(owner);
}

void ShowColourDepthNotice(HWND owner) {
    DialogBoxParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_COLOUR_WARNING), owner, ColourDepthProc, 0);
}

bool ActiveDesktopOn() {
    HWND progman = FindWindowA("Progman", nullptr);
    if (!progman) return false;
    bool found = false;
    EnumChildWindows(progman, FindWebView, reinterpret_cast<LPARAM>(&found));
    return found;
}

void CheckActiveDesktop(HWND owner) {
    if (ActiveDesktopOn())
        DialogBoxParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_ACTIVE_DESKTOP), owner, ActiveDesktopProc, 0);
}

HWND ShowActiveDesktopNotice(HWND owner) {
    return CreateDialogParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_ACTIVE_DESKTOP), owner, ActiveDesktopProc, 1);
}

HWND ShowWelcomeNotice(HWND owner) {
    bool shown = false;
    WithPlant([&](Plant& p) {
        const uint32_t flags = Get(p, plant_rec::flags);
        shown = (flags & plantflag::welcomeShown) != 0;
        if (!shown) Put(p, plant_rec::flags, flags | plantflag::welcomeShown);
    });
    if (shown) return nullptr;
    return CreateDialogParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_WELCOME), owner, NamedNoticeProc, 0);
}

HWND ShowIconsHiddenNotice(HWND owner) {
    return CreateDialogParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_ICONS_HIDDEN), owner, NamedNoticeProc, 0);
}

void ShowSaveFailureNotice(HWND owner, const char* text) {
    MessageBoxA(owner, text, "Verdalux", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}
