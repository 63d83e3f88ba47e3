// The four notices (version, colour depth, Active Desktop, welcome), the
// About page and the link control.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../resources/resource_ids.h"
#include "../shell/host.h"
#include "care_logic.h"
#include "product.h"
#include "ui.h"
#include "ui_internal.h"

namespace {

// Modeless notices open at the moment (welcome, on-demand Active Desktop).
HWND WelcomeNotice = nullptr;
HWND ActiveDesktopNotice = nullptr;

constexpr int kLinkAddressSize = 256;
struct LinkData {
    WNDPROC previous;
    char address[kLinkAddressSize + 1];
};
const char kLinkProp[] = "VerdaluxLink";
HCURSOR HandCursor = nullptr;
HFONT LinkFont = nullptr;

std::string PlantName() {
    PlantGuard g;
    return GetText(HostPlant, pr::plantName);
}

void SetTitle(HWND dlg, const char* text) {
    SendDlgItemMessageA(dlg, IDC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(TitleFont), TRUE);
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

// The version notice and the About page let a link choose its own colours.
INT_PTR ForwardCtlColor(WPARAM wParam, LPARAM lParam) {
    return static_cast<INT_PTR>(SendMessageA(reinterpret_cast<HWND>(lParam), WM_CTLCOLORSTATIC, wParam, lParam));
}

INT_PTR CALLBACK VersionProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            SetTitle(dlg, PlantName().c_str());
            MakeLink(GetDlgItem(dlg, IDC_LINK), VDX_WEB_ADDRESS);
            return TRUE;
        case WM_CTLCOLORSTATIC:
            return ForwardCtlColor(wParam, lParam);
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
            if (ReadSettingDword("ColorWarning", 1) == 0) EndDialog(dlg, IDOK);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    CloseNotice(dlg, true);
                    return TRUE;
                case IDC_COLOR_DONT_SHOW:
                    WriteSettingDword("ColorWarning", IsDlgButtonChecked(dlg, IDC_COLOR_DONT_SHOW) == BST_CHECKED ? 0 : 1);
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
            else if (ReadSettingDword("ActiveDesktopWarning", 1) == 0)
                EndDialog(dlg, IDOK);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    CloseNotice(dlg, modal);
                    return TRUE;
                case IDC_AD_DONT_SHOW:
                    WriteSettingDword("ActiveDesktopWarning", IsDlgButtonChecked(dlg, IDC_AD_DONT_SHOW) == BST_CHECKED ? 0 : 1);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (ActiveDesktopNotice == dlg) ActiveDesktopNotice = nullptr;
            return FALSE;
    }
    return FALSE;
}

INT_PTR CALLBACK WelcomeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            SetTitle(dlg, PlantName().c_str());
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) CloseNotice(dlg, false);
            return TRUE;
        case WM_DESTROY:
            if (WelcomeNotice == dlg) WelcomeNotice = nullptr;
            return FALSE;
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

LRESULT CALLBACK LinkProc(HWND link, UINT msg, WPARAM wParam, LPARAM lParam) {
    LinkData* data = static_cast<LinkData*>(GetPropA(link, kLinkProp));
    if (!data) return DefWindowProcA(link, msg, wParam, lParam);
    switch (msg) {
        case WM_SETCURSOR:
            SetCursor(HandCursor);
            return 0;
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 255));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
        }
        case WM_LBUTTONUP:
            ShellExecuteA(nullptr, nullptr, data->address, nullptr, nullptr, SW_SHOW);
            InvalidateRect(link, nullptr, TRUE);
            return 0;
        case WM_DESTROY: {
            WNDPROC previous = data->previous;
            RemovePropA(link, kLinkProp);
            std::free(data);
            SetWindowLongPtrA(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            return CallWindowProcA(previous, link, msg, wParam, lParam);
        }
    }
    return CallWindowProcA(data->previous, link, msg, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------------------
// About page.

INT_PTR CALLBACK AboutPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetPlantIcon(page, IDC_PLANT_ICON);
            SetPlantIcon(page, IDC_PLANT_ICON2);
            MovePageIntoPlace(page);
            char text[64];
            std::snprintf(text, sizeof text, "%s V%.2f", VDX_PRODUCT_NAME, VDX_PRODUCT_VERSION);
            SetDlgItemTextA(page, IDC_VERSION_TEXT, text);
            SendDlgItemMessageA(page, IDC_VERSION_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(TitleFont), TRUE);
            MakeLink(GetDlgItem(page, IDC_LINK), VDX_WEB_ADDRESS);
            return FALSE;
        }
        case WM_CTLCOLORSTATIC:
            return ForwardCtlColor(wParam, lParam);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Entry points.

int MakeLink(HWND control, const char* address) {
    if (!control) return -1;
    if (!HandCursor) HandCursor = LoadCursorA(AppInstance, MAKEINTRESOURCEA(IDC_HAND_CURSOR));
    if (!LinkFont)
        LinkFont = CreateFontA(16, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman");
    LinkData* data = static_cast<LinkData*>(std::calloc(1, sizeof(LinkData)));
    if (!data) return -1;
    if (address) std::strncpy(data->address, address, kLinkAddressSize);
    data->address[kLinkAddressSize] = '\0';
    SetPropA(control, kLinkProp, data);
    data->previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkProc)));
    SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | SS_NOTIFY);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(LinkFont), TRUE);
    return 0;
}

bool CheckPlantVersion(HWND owner) {
    double version;
    {
        PlantGuard g;
        version = Get(HostPlant, pr::version);
    }
    if (!(version > VDX_PRODUCT_VERSION)) return false;
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_VERSION), owner, VersionProc, 0);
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
    DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_COLOR_WARNING), owner, ColourDepthProc, 0);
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
        DialogBoxParamA(AppInstance, MAKEINTRESOURCEA(IDD_ACTIVE_DESKTOP), owner, ActiveDesktopProc, 0);
}

HWND ShowActiveDesktopNotice(HWND owner) {
    HWND dlg = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_ACTIVE_DESKTOP), owner, ActiveDesktopProc, 1);
    if (dlg) ActiveDesktopNotice = dlg;
    return dlg;
}

HWND ShowWelcomeNotice(HWND owner) {
    bool shown = false;
    ApplyToPlant([&](Plant& p) {
        const uint32_t flags = Get(p, pr::flags);
        shown = (flags & plantflag::welcomeShown) != 0;
        if (!shown) Put(p, pr::flags, flags | plantflag::welcomeShown);
    });
    if (shown) return nullptr;
    HWND dlg = CreateDialogParamA(AppInstance, MAKEINTRESOURCEA(IDD_WELCOME), owner, WelcomeProc, 0);
    if (dlg) WelcomeNotice = dlg;
    return dlg;
}

bool CareDialogMessage(MSG* msg) {
    HWND windows[] = {CareDialogWindow(), WelcomeNotice, ActiveDesktopNotice};
    for (HWND w : windows)
        if (w && IsDialogMessageA(w, msg)) return true;
    return false;
}

void ShowIconsHiddenNotice(HWND owner) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Your plant %s is drawn on the desktop, behind the desktop icons. The desktop icons "
                  "are hidden at the moment, so the plant cannot be seen.\n\n"
                  "To show them, right-click the desktop and choose View > Show desktop icons. "
                  "The plant goes on growing meanwhile.",
                  PlantName().c_str());
    MessageBoxA(owner, text, "Verdalux", MB_ICONINFORMATION | MB_OK | MB_SETFOREGROUND);
}

void ShowSaveFailureNotice(HWND owner, const char* text) {
    MessageBoxA(owner, text, "Verdalux", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}
