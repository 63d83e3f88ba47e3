// The link control: a static text that opens an address (a web page, or
// a file beside the program) on a click, Enter or Space, with a hand
// cursor, an underlined font of its own and a focus frame.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/resources/resource_ids.h"
#include "host/ui/ui.h"
#include "host/ui/ui_host.h"
#include "host/ui/ui_internal.h"

namespace {

// A link's data, attached to its control and freed with it.
constexpr int kLinkAddressSize = 256;
struct LinkData {
    WNDPROC previous;
    HCURSOR hand;   // cursor resource IDC_HAND_CURSOR
    HFONT font;     // underlined "Times New Roman", 16 pixels; the link's own
    char address[kLinkAddressSize + 1];
};
const char kLinkProp[] = "VerdaluxLink";

void OpenLink(HWND link, const LinkData& data) {
    ShellExecuteA(nullptr, nullptr, data.address, nullptr, nullptr, SW_SHOW);
    InvalidateRect(link, nullptr, TRUE);
}

bool IsOpenKey(WPARAM key) { return key == VK_RETURN || key == VK_SPACE; }

LRESULT CALLBACK LinkProc(HWND link, UINT msg, WPARAM wParam, LPARAM lParam) {
    LinkData* data = static_cast<LinkData*>(GetPropA(link, kLinkProp));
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
            InvalidateRect(link, nullptr, TRUE);
            break;
        case WM_PAINT: {
            const LRESULT r = CallWindowProcA(data->previous, link, msg, wParam, lParam);
            if (GetFocus() == link) {
                // The focus frame around the text, as a focused button has it.
                HDC dc = GetDC(link);
                if (dc) {
                    RECT text{}, client{};
                    GetClientRect(link, &client);
                    char buf[kLinkAddressSize + 1] = {};
                    GetWindowTextA(link, buf, sizeof buf);
                    HGDIOBJ old = SelectObject(dc, data->font);
                    DrawTextA(dc, buf, -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                    SelectObject(dc, old);
                    const int w = text.right - text.left;
                    const bool centred = (GetWindowLongA(link, GWL_STYLE) & SS_TYPEMASK) == SS_CENTER;
                    RECT frame = client;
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
            WNDPROC previous = data->previous;
            HFONT font = data->font;
            RemovePropA(link, kLinkProp);
            std::free(data);
            SetWindowLongPtrA(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            const LRESULT r = CallWindowProcA(previous, link, msg, wParam, lParam);
            if (font) DeleteObject(font);
            return r;
        }
    }
    return CallWindowProcA(data->previous, link, msg, wParam, lParam);
}

}  // namespace

std::string LinkAddress(const char* address) {
    if (std::strstr(address, "://")) return address;
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return {};
    std::string folder(self, n);
    size_t slash = folder.find_last_of('\\');
    if (slash == std::string::npos) return {};
    return folder.substr(0, slash + 1) + address;
}

INT_PTR ForwardCtlColour(WPARAM wParam, LPARAM lParam) {
    return static_cast<INT_PTR>(SendMessageA(reinterpret_cast<HWND>(lParam), WM_CTLCOLORSTATIC, wParam, lParam));
}

int MakeLink(HWND control, const char* address) {
    if (!control) return -1;
    LinkData* data = static_cast<LinkData*>(std::calloc(1, sizeof(LinkData)));
    if (!data) return -1;
    // A shared resource cursor: loaded again for every link, never freed.
    data->hand = LoadCursorA(uihost::Instance(), MAKEINTRESOURCEA(IDC_HAND_CURSOR));
    data->font = CreateFontA(ScaleForDpi(16), 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman");
    if (address) std::strncpy(data->address, address, kLinkAddressSize);
    data->address[kLinkAddressSize] = '\0';
    SetPropA(control, kLinkProp, data);
    data->previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkProc)));
    SetWindowLongPtrA(control, GWL_STYLE, GetWindowLongPtrA(control, GWL_STYLE) | SS_NOTIFY);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(data->font), TRUE);
    return 0;
}
