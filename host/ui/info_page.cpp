// The Info page: the plant's icon, name and age, its care tips, and the
// "Plants..." button that starts the plant manager.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "host/resources/resource_ids.h"
#include "core/care/care_draft.h"
#include "host/ui/ui.h"
#include "host/ui/ui_host.h"
#include "host/ui/ui_internal.h"

namespace {

void SetAge(HWND page) {
    const std::string age =
        WithPlant([](const Plant& p) { return AgeText(Get(p, plant_rec::stepPeriod), Get(p, plant_rec::stepCount)); });
    SetDlgItemTextA(page, IDC_AGE, age.c_str());
}

// The plant manager gets the plant file as one argument, quoted, so that a
// path with spaces stays whole.
void StartPlantManager() {
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s\\%s", uihost::ApplicationPath(), "Brimlock.exe");
    const std::string argument = QuotedArgument(uihost::PlantPath());
    ShellExecuteA(nullptr, nullptr, path, argument.c_str(), nullptr, SW_SHOW);
}

}  // namespace

INT_PTR CALLBACK InfoPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            SetPlantIcon(page, IDC_PLANT_ICON);
            MovePageIntoPlace(page);
            SendDlgItemMessageA(page, IDC_PLANT_NAME, WM_SETFONT, reinterpret_cast<WPARAM>(uihost::TitleFont()), TRUE);
            SetDlgItemTextA(page, IDC_PLANT_NAME, PlantText(plant_rec::plantName).c_str());
            SetDlgItemTextA(page, IDC_CARE_TIPS, PlantText(plant_rec::careTips).c_str());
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
