// The Info page: the plant's icon, name and age, its care tips, and the
// "Plants..." button that starts the plant manager.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "../resources/resource_ids.h"
#include "../shell/host.h"
#include "care_logic.h"
#include "ui.h"
#include "ui_internal.h"

namespace {

void SetAge(HWND page) {
    int32_t period, count;
    {
        PlantGuard g;
        period = Get(gHostPlant, pr::stepPeriod);
        count = Get(gHostPlant, pr::stepCount);
    }
    SetDlgItemTextA(page, IDC_AGE, AgeText(period, count).c_str());
}

void StartPlantManager() {
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s\\%s", gApplicationPath, "Brimlock.exe");
    ShellExecuteA(nullptr, nullptr, path, gPlantPath, nullptr, SW_SHOW);
}

}  // namespace

INT_PTR CALLBACK InfoPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetPlantIcon(page, IDC_PLANT_ICON);
            MovePageIntoPlace(page);
            std::string name, tips;
            {
                PlantGuard g;
                name = GetText(gHostPlant, pr::plantName);
                tips = GetText(gHostPlant, pr::careTips);
            }
            SendDlgItemMessageA(page, IDC_PLANT_NAME, WM_SETFONT, reinterpret_cast<WPARAM>(gTitleFont), TRUE);
            SetDlgItemTextA(page, IDC_PLANT_NAME, name.c_str());
            SetDlgItemTextA(page, IDC_CARE_TIPS, tips.c_str());
            SendMessageA(page, kMsgCareRefresh, 0, 0);
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_PLANTS) {
                StartPlantManager();
                return TRUE;
            }
            return FALSE;
        case kMsgCareRefresh:
            SetAge(page);
            return TRUE;
    }
    return FALSE;
}
