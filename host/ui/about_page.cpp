// The About page: the product's name and version, the plant's icon and
// the link to the user guide.
#include <windows.h>

#include <cstdio>

#include "host/resources/resource_ids.h"
#include "platform/win/product.h"
#include "host/ui/ui.h"
#include "host/ui/ui_host.h"
#include "host/ui/ui_internal.h"

INT_PTR CALLBACK AboutPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetPlantIcon(page, IDC_PLANT_ICON);
            SetPlantIcon(page, IDC_PLANT_ICON2);
            MovePageIntoPlace(page);
            char text[64];
            std::snprintf(text, sizeof text, "%s V%.2f", VDX_PRODUCT_NAME, VDX_PRODUCT_VERSION);
            SetDlgItemTextA(page, IDC_VERSION_TEXT, text);
            SendDlgItemMessageA(page, IDC_VERSION_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(uihost::TitleFont()),
                                TRUE);
            MakeLink(GetDlgItem(page, IDC_LINK), LinkAddress(VDX_GUIDE_ADDRESS).c_str());
            return FALSE;
        }
        case WM_CTLCOLORSTATIC:
            return ForwardCtlColour(wParam, lParam);
    }
    return FALSE;
}

