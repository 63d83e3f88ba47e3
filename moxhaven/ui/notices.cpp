// The notices (version, colour depth, Active Desktop, welcome, desktop
// icons hidden), the About page and the link control.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../resources/resource_ids.h"
#include "care_logic.h"
#include "../resources/product.h"
#include "ui.h"
#include "ui_host.h"
#include "ui_internal.h"

namespace {

// A link's data, attached to its control and freed with it.
constexpr int kLinkAddressSize = 256;
// Allocated zeroed by MakeLink and owned by the control: LinkProc frees it, along with the font,
// on WM_DESTROY. The previous procedure is kept because LinkProc passes on what it does not answer
// itself.
struct LinkData {
    WNDPROC previous;
    HCURSOR hand;   // cursor resource 204
    HFONT font;     // underlined "Times New Roman", 16 pixels; the link's own
    char address[kLinkAddressSize + 1];
};
// Window property under which MakeLink stores the LinkData pointer. LinkProc looks it up and
// removes it by the same name, so the three uses have to agree.
const char kLinkProp[] = "VerdaluxLink";

std::string PlantName() { return PlantText(pr::plantName); }

// A null text keeps the title from the dialog template and sets only the font. The control is
// handed the font from uihost and does not own it, so nothing here deletes it.
void SetTitle(HWND dlg, const char* text) {
    SendDlgItemMessageA(dlg, IDC_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(uihost::TitleFont()), TRUE);
    if (text) SetDlgItemTextA(dlg, IDC_TITLE, text);
}

// A notice closes on OK or Cancel: a modal one ends, a modeless one is
// destroyed.
void CloseNotice(HWND dlg, bool modal) {
    // EndDialog only marks a modal dialog for ending, while DestroyWindow removes a modeless one
    // at once. The caller must pass the form the dialog was really created in.
    if (modal)
        EndDialog(dlg, IDOK);
    else
        DestroyWindow(dlg);
}

// The address a link opens: a full address (scheme://...) as it is; a
// relative one names a file beside the running program (the installed user
// guide).  Empty when the program's folder cannot be found.
std::string LinkAddress(const char* address) {
    // Any text containing "://" counts as a full address; everything else is taken as a file name.
    // With the program at C:\P\host.exe, "guide.htm" becomes C:\P\guide.htm, since the folder is
    // kept up to and including its last backslash.
    if (std::strstr(address, "://")) return address;
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A return value equal to the buffer size means that the path was cut off, so it is treated
    // like a failure instead of giving a wrong folder.
    if (n == 0 || n >= sizeof self) return {};
    std::string folder(self, n);
    size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos) return {};
    return folder.substr(0, slash + 1) + address;
}

// The version notice and the About page let a link choose its own colours.
INT_PTR ForwardCtlColor(WPARAM wParam, LPARAM lParam) {
    // Windows asks the parent for a static's colours, with the control's handle in lParam. Sending
    // the message back to that control lets LinkProc answer it; a dialog procedure returns the
    // resulting brush directly as its result.
    return static_cast<INT_PTR>(SendMessageA(reinterpret_cast<HWND>(lParam), WM_CTLCOLORSTATIC, wParam, lParam));
}

INT_PTR CALLBACK VersionProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            SetTitle(dlg, PlantName().c_str());
            MakeLink(GetDlgItem(dlg, IDC_LINK), LinkAddress(VDX_UPDATE_ADDRESS).c_str());
            // The keyboard starts on OK; Tab reaches the link.
            SetFocus(GetDlgItem(dlg, IDOK));
            // FALSE tells the dialog manager that the focus has been set here. With TRUE it would
            // move the focus to the first control that can take it.
            return FALSE;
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
            // Ending the dialog inside WM_INITDIALOG closes it before it becomes visible, so a
            // stored 0 suppresses the notice. A setting that is absent reads as 1 and lets it
            // show.
            if (uihost::ReadSetting("ColorWarning", 1) == 0) EndDialog(dlg, IDOK);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDCANCEL:
                    CloseNotice(dlg, true);
                    return TRUE;
                case IDC_COLOR_DONT_SHOW:
                    // Stored at each click, not on closing, and inverted: a ticked "don't show"
                    // box writes 0, a cleared one writes 1. Closing with Cancel therefore keeps
                    // the choice.
                    uihost::WriteSetting("ColorWarning", IsDlgButtonChecked(dlg, IDC_COLOR_DONT_SHOW) == BST_CHECKED ? 0 : 1);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

// lParam of WM_INITDIALOG: 0 the start-up form (modal, may end unseen),
// 1 the on-demand form (modeless, check box disabled).
INT_PTR CALLBACK ActiveDesktopProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // DWLP_USER is 0 until WM_INITDIALOG stores lParam there, so this value is only meaningful for
    // later messages. The commands below use it to choose between EndDialog and DestroyWindow.
    const bool modal = GetWindowLongPtrA(dlg, DWLP_USER) == 0;
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dlg, DWLP_USER, lParam);
            SetPlantIcon(dlg, IDC_PLANT_ICON);
            SetTitle(dlg, nullptr);
            // Only the start-up form obeys the setting. The form opened on demand must show even
            // when the warning is switched off, and EndDialog would be the wrong way to close it
            // because it is modeless.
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

// EnumChildWindows callback: lParam points to the caller's bool. Returning FALSE stops the
// enumeration at the first match, TRUE goes on to the next window.
BOOL CALLBACK FindWebView(HWND w, LPARAM lParam) {
    // The class name looked for has 24 characters, so 25 bytes hold it with its terminator.
    char name[25] = {};
    GetClassNameA(w, name, sizeof name);
    if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name, -1, "Internet Explorer_Server", -1) == CSTR_EQUAL) {
        *reinterpret_cast<bool*>(lParam) = true;
        return FALSE;
    }
    return TRUE;
}

void OpenLink(HWND link, const LinkData& data) {
    ShellExecuteA(nullptr, nullptr, data.address, nullptr, nullptr, SW_SHOW);
    // Has the link painted again, background included, after the shell call returns.
    InvalidateRect(link, nullptr, TRUE);
}

bool IsOpenKey(WPARAM key) { return key == VK_RETURN || key == VK_SPACE; }

// Window procedure of every control that MakeLink has subclassed. It answers the cursor, keys,
// mouse, focus frame and colours itself, and hands the rest to the procedure the control had
// before.
LRESULT CALLBACK LinkProc(HWND link, UINT msg, WPARAM wParam, LPARAM lParam) {
    LinkData* data = static_cast<LinkData*>(GetPropA(link, kLinkProp));
    // The previous procedure is stored in the data, so without the data there is nothing to call
    // but the system default.
    if (!data) return DefWindowProcA(link, msg, wParam, lParam);
    switch (msg) {
        case WM_SETCURSOR:
            SetCursor(data->hand);
            return 0;
        case WM_GETDLGCODE: {
            // Enter and Space open the link instead of pressing the
            // dialog's default button.
            // (The key comes as the message in lParam, and as wParam.)
            const MSG* m = reinterpret_cast<const MSG*>(lParam);
            // The dialog manager asks with the pending message in lParam, which may also be null;
            // then only the key in wParam can be tested. Both WM_KEYDOWN and WM_CHAR are claimed,
            // so that the dialog does not act on either half of the key press.
            if (m ? (m->message == WM_KEYDOWN || m->message == WM_CHAR) && IsOpenKey(m->wParam) : IsOpenKey(wParam))
                return DLGC_WANTMESSAGE;
            return CallWindowProcA(data->previous, link, msg, wParam, lParam);
        }
        case WM_KEYDOWN:
            if (IsOpenKey(wParam)) {
                OpenLink(link, *data);
                return 0;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus frame is drawn only while the link has the focus, so gaining or losing it
            // needs a full repaint with the background erased.
            InvalidateRect(link, nullptr, TRUE);
            break;
        case WM_PAINT: {
            // The static paints its text first; the frame is then drawn on top through a separate
            // DC. The other way round, the control's own painting could cover the frame.
            const LRESULT r = CallWindowProcA(data->previous, link, msg, wParam, lParam);
            if (GetFocus() == link) {
                // The focus frame around the text, as a focused button has it.
                HDC dc = GetDC(link);
                if (dc) {
                    RECT text{}, client{};
                    GetClientRect(link, &client);
                    char buf[kLinkAddressSize + 1] = {};
                    GetWindowTextA(link, buf, sizeof buf);
                    // The text must be measured in the link's own font, because a DC from GetDC
                    // starts with the system font. The old font is selected back before the DC is
                    // released.
                    HGDIOBJ old = SelectObject(dc, data->font);
                    DrawTextA(dc, buf, -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                    SelectObject(dc, old);
                    const int w = text.right - text.left;
                    const bool centred = (GetWindowLongA(link, GWL_STYLE) & SS_TYPEMASK) == SS_CENTER;
                    RECT frame = client;
                    // The frame hugs the text when the text is narrower than the control. With a
                    // client width of 200 and a text width of 80, a centred link gets 60 to 140
                    // and any other 0 to 80. Wider text leaves the frame at the full client width.
                    if (w < client.right) {
                        frame.left = centred ? (client.right - w) / 2 : 0;
                        frame.right = frame.left + w;
                    }
                    if (text.bottom < client.bottom) frame.bottom = text.bottom;
                    DrawFocusRect(dc, &frame);
                    ReleaseDC(link, dc);
                }
            }
            return r;
        }
        // Reached through ForwardCtlColor from the parent. The text is blue on a transparent
        // background, and the brush is a stock object, so nobody has to delete it.
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 255));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(LTGRAY_BRUSH));
        }
        case WM_LBUTTONUP:
            OpenLink(link, *data);
            return 0;
        case WM_DESTROY: {
            // Both values are copied out because the data is freed before they are used. The old
            // procedure is put back before it handles WM_DESTROY, so messages that follow no
            // longer come to LinkProc.
            WNDPROC previous = data->previous;
            HFONT font = data->font;
            RemovePropA(link, kLinkProp);
            std::free(data);
            SetWindowLongPtrA(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            const LRESULT r = CallWindowProcA(previous, link, msg, wParam, lParam);
            // Deleted last, since the static was given this font by WM_SETFONT and still refers to
            // it while the previous procedure runs.
            if (font) DeleteObject(font);
            return r;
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
            // Two decimals are always printed, so a version of 1.5 appears as "V1.50". A text
            // longer than 63 characters is cut, not overrun.
            std::snprintf(text, sizeof text, "%s V%.2f", VDX_PRODUCT_NAME, VDX_PRODUCT_VERSION);
            SetDlgItemTextA(page, IDC_VERSION_TEXT, text);
            SendDlgItemMessageA(page, IDC_VERSION_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(uihost::TitleFont()),
                                TRUE);
            MakeLink(GetDlgItem(page, IDC_LINK), LinkAddress(VDX_GUIDE_ADDRESS).c_str());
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
    LinkData* data = static_cast<LinkData*>(std::calloc(1, sizeof(LinkData)));
    if (!data) return -1;
    // A shared resource cursor: loaded again for every link, never freed.
    data->hand = LoadCursorA(uihost::Instance(), MAKEINTRESOURCEA(IDC_HAND_CURSOR));
    data->font = CreateFontA(ScaleForDpi(16), 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman");
    // Addresses beyond 256 characters are cut. strncpy adds no terminator to a source that long,
    // hence the explicit one on the next line.
    if (address) std::strncpy(data->address, address, kLinkAddressSize);
    data->address[kLinkAddressSize] = '\0';
    // The property must be in place before the procedure is exchanged, as LinkProc finds its data,
    // and through it the previous procedure, by this property.
    SetPropA(control, kLinkProp, data);
    data->previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkProc)));
    // Without SS_NOTIFY a static is transparent to the mouse, and WM_LBUTTONUP would go to the
    // dialog instead of the link.
    SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | SS_NOTIFY);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), TRUE);
    return 0;
}

// Each call creates a new font, which the caller then owns. The positive height asks for a cell
// height, scaled from 15 by ScaleForDpi.
HFONT CreateTitleFont() {
    return CreateFontA(ScaleForDpi(15), 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
}

bool CheckPlantVersion(HWND owner) {
    const double version = PlantValue(pr::version);
    // Equal versions pass. Written as a negated "greater than", the test also lets a version that
    // is not a number pass as not newer.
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
    // NUMCOLORS is -1 on displays with more than 8 bits per pixel; any other value means a limited
    // set of colours. The ColorWarning setting is not looked at here but in ColourDepthProc.
    if (colours != -1) ShowColourDepthNotice(owner);
}

void ShowColourDepthNotice(HWND owner) {
    DialogBoxParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_COLOR_WARNING), owner, ColourDepthProc, 0);
}

bool ActiveDesktopOn() {
    HWND progman = FindWindowA("Progman", nullptr);
    if (!progman) return false;
    bool found = false;
    // EnumChildWindows also visits the children of child windows, so the web view is found however
    // deep it lies below Progman.
    EnumChildWindows(progman, FindWebView, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The final 0 selects the modal start-up form in ActiveDesktopProc, and that procedure also checks
// the setting.
void CheckActiveDesktop(HWND owner) {
    if (ActiveDesktopOn())
        DialogBoxParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_ACTIVE_DESKTOP), owner, ActiveDesktopProc, 0);
}

HWND ShowActiveDesktopNotice(HWND owner) {
    return CreateDialogParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_ACTIVE_DESKTOP), owner, ActiveDesktopProc, 1);
}

HWND ShowWelcomeNotice(HWND owner) {
    bool shown = false;
    // The flag is tested and set within one WithPlant call, and the other flag bits are kept. It
    // is set before the dialog is created, so the notice counts as shown even if creating it
    // fails.
    WithPlant([&](Plant& p) {
        const uint32_t flags = Get(p, pr::flags);
        shown = (flags & plantflag::welcomeShown) != 0;
        if (!shown) Put(p, pr::flags, flags | plantflag::welcomeShown);
    });
    if (shown) return nullptr;
    return CreateDialogParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_WELCOME), owner, NamedNoticeProc, 0);
}

HWND ShowIconsHiddenNotice(HWND owner) {
    return CreateDialogParamA(uihost::Instance(), MAKEINTRESOURCEA(IDD_ICONS_HIDDEN), owner, NamedNoticeProc, 0);
}

// Blocks until the user answers, while MessageBoxA runs its own message loop, so other window
// messages can be handled before it returns.
void ShowSaveFailureNotice(HWND owner, const char* text) {
    MessageBoxA(owner, text, "Verdalux", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}
