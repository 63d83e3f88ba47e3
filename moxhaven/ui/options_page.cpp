// The Options page: plant and general options, temperature unit,
// brightness, pot and saucer colours and the size-and-position choice.
// Most controls reach the working copy only when the page is destroyed as
// the dialog closes.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "../resources/resource_ids.h"
#include "../shell/host.h"
#include "care_logic.h"
#include "ui.h"
#include "ui_internal.h"

namespace {

// The colour chooser's custom colours, for the whole host process.
COLORREF CustomColours[16] = {};

// The colour boxes' rectangles in the page's client coordinates.
RECT PotBoxRect{}, SaucerBoxRect{};
// Set by OnInit from the plant's label texts. An empty label means that the plant has no such
// colour to choose: its box is then not filled and a double-click on it does nothing.
bool HasPotLabel = false, HasSaucerLabel = false;

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Shared by both boxes, which it tells apart by control id. The previous procedure paints the
// frame first and the colour goes inside it afterwards; in the other order the control's painting
// would cover the colour.
LRESULT CALLBACK ColourBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = CallPreviousProc(box, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        const bool pot = GetDlgCtrlID(box) == IDC_POT_BOX;
        if (pot ? HasPotLabel : HasSaucerLabel)
            FillInsideFrame(box, ColourValue(pot ? Draft.potColor : Draft.saucerColor));
    }
    return r;
}

// Marks both the page areas under the boxes and the boxes themselves, so that ColourBoxProc runs
// again and picks up the new colours from Draft. No erase is asked for.
void RepaintBoxes(HWND page) {
    InvalidateRect(page, &PotBoxRect, FALSE);
    InvalidateRect(page, &SaucerBoxRect, FALSE);
    InvalidateRect(GetDlgItem(page, IDC_POT_BOX), nullptr, FALSE);
    InvalidateRect(GetDlgItem(page, IDC_SAUCER_BOX), nullptr, FALSE);
}

// Shifts a rectangle so that the origin's top-left corner becomes 0,0: left 130 against an origin
// at 100 gives 30. Width and height stay the same.
RECT RelativeTo(const RECT& r, const RECT& origin) {
    return RECT{r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
}

// Fills the page from Draft. The box rectangles are taken relative to the page, so moving the page
// afterwards does not invalidate them.
void OnInit(HWND page) {
    RECT pageRect, pot, saucer;
    GetWindowRect(page, &pageRect);
    GetWindowRect(GetDlgItem(page, IDC_POT_BOX), &pot);
    GetWindowRect(GetDlgItem(page, IDC_SAUCER_BOX), &saucer);
    PotBoxRect = RelativeTo(pot, pageRect);
    SaucerBoxRect = RelativeTo(saucer, pageRect);

    MovePageIntoPlace(page);

    CheckDlgButton(page, IDC_GROW_WHILE_OFF, Draft.growWhileOff ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_AUTO_START, Draft.autoStart ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_SHOW_OLD_IMAGE, Draft.showOldImage ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_AUTO_CARE, Draft.autoCare ? BST_CHECKED : BST_UNCHECKED);

    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(Draft.brightness));
    SetDlgItemTextA(page, IDC_BRIGHTNESS, text);
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, so this is
    // a range of 80 to 120.
    SendDlgItemMessageA(page, IDC_BRIGHTNESS_SPIN, UDM_SETRANGE, 0, MAKELPARAM(120, 80));

    CheckDlgButton(page, IDC_PLACE_USER, Draft.defaultPlacement ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(page, IDC_PLACE_DEFAULT, Draft.defaultPlacement ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_AD_WARNING, Draft.ActiveDesktopWarning != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_CENTIGRADE, Draft.TempUnit == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_FAHRENHEIT, Draft.TempUnit == 0 ? BST_UNCHECKED : BST_CHECKED);

    std::string potLabel, saucerLabel;
    {
        // The labels are copied into strings while the guard is held, and the controls are filled
        // after it has been released.
        PlantGuard g;
        potLabel = GetText(gHostPlant, pr::potColorLabel);
        saucerLabel = GetText(gHostPlant, pr::saucerColorLabel);
    }
    HasPotLabel = !potLabel.empty();
    HasSaucerLabel = !saucerLabel.empty();
    if (HasPotLabel)
        SetDlgItemTextA(page, IDC_POT_LABEL, potLabel.c_str());
    else
        EnableWindow(GetDlgItem(page, IDC_POT_LABEL), FALSE);
    if (HasSaucerLabel)
        SetDlgItemTextA(page, IDC_SAUCER_LABEL, saucerLabel.c_str());
    else
        EnableWindow(GetDlgItem(page, IDC_SAUCER_LABEL), FALSE);
    // Subclassed after the two label flags are known, because ColourBoxProc reads them when it
    // paints.
    SubclassControl(GetDlgItem(page, IDC_POT_BOX), ColourBoxProc);
    SubclassControl(GetDlgItem(page, IDC_SAUCER_BOX), ColourBoxProc);

    // The box is only ever enabled here; when automatic care is not allowed it keeps the state its
    // template gives it.
    if (Draft.autoCareAllowed) EnableWindow(GetDlgItem(page, IDC_AUTO_CARE), TRUE);
}

void RestoreDefaultAppearance(HWND page) {
    // Only the edit text changes here; the value reaches Draft.brightness through CopyControls
    // when the page is destroyed. The colours below go to Draft at once.
    SetDlgItemTextA(page, IDC_BRIGHTNESS, "100");
    ColourEntry defPot, defSaucer;
    {
        PlantGuard g;
        defPot = Get(gHostPlant, pr::defaultPotColor);
        defSaucer = Get(gHostPlant, pr::defaultSaucerColor);
    }
    // Compared byte by byte, so that changeLevel is raised only when a colour really differs from
    // the plant's default.
    if (std::memcmp(&Draft.potColor, &defPot, sizeof defPot) != 0) {
        Draft.potColor = defPot;
        Draft.changeLevel = 3;
    }
    if (std::memcmp(&Draft.saucerColor, &defSaucer, sizeof defSaucer) != 0) {
        Draft.saucerColor = defSaucer;
        Draft.changeLevel = 3;
    }
    RepaintBoxes(page);
}

void ChooseColour(HWND page, bool pot) {
    if (!(pot ? HasPotLabel : HasSaucerLabel)) return;
    // A reference into Draft, so the assignment after the chooser closes changes the working copy
    // directly.
    ColourEntry& colour = pot ? Draft.potColor : Draft.saucerColor;
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = page;
    cc.rgbResult = ColourValue(colour);
    // The chooser writes the user's custom colours back into this array, which must have 16
    // entries and outlive the call.
    cc.lpCustColors = CustomColours;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    // Cancel or an error ends here, with the colour and changeLevel untouched.
    if (!ChooseColorA(&cc)) return;
    colour = WithColourValue(colour, cc.rgbResult);
    RepaintBoxes(page);
    Draft.changeLevel = 3;
}

void CopyControls(HWND page) {
    Draft.growWhileOff = Checked(page, IDC_GROW_WHILE_OFF);
    Draft.autoStart = Checked(page, IDC_AUTO_START);
    Draft.showOldImage = Checked(page, IDC_SHOW_OLD_IMAGE);
    Draft.autoCare = Checked(page, IDC_AUTO_CARE);
    // Room for four characters and the terminator; longer input is cut. The current brightness
    // goes to ParseBrightness along with the text.
    char text[5] = {};
    GetDlgItemTextA(page, IDC_BRIGHTNESS, text, sizeof text);
    Draft.brightness = ParseBrightness(text, Draft.brightness);
    Draft.defaultPlacement = Checked(page, IDC_PLACE_DEFAULT);
    Draft.ActiveDesktopWarning = Checked(page, IDC_AD_WARNING) ? 1 : 0;
    Draft.TempUnit = Checked(page, IDC_CENTIGRADE) ? 0 : 1;
}

}  // namespace

// Points at the static array itself, not at a copy, so the pointer stays valid and shows later
// changes.
const COLORREF* ColourChooserCustomColours() { return CustomColours; }

INT_PTR CALLBACK OptionsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            OnInit(page);
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_CENTIGRADE:
                case IDC_FAHRENHEIT:
                    // Unlike the other controls, the unit is copied at the click, so code that
                    // reads Draft while the dialog is open sees it immediately.
                    if (HIWORD(wParam) == BN_CLICKED) Draft.TempUnit = Checked(page, IDC_CENTIGRADE) ? 0 : 1;
                    return TRUE;
                case IDC_DEFAULT_COLORS:
                    RestoreDefaultAppearance(page);
                    return TRUE;
                case IDC_POT_BOX:
                case IDC_SAUCER_BOX:
                    // A static sends STN_DBLCLK only with the SS_NOTIFY style, so the boxes need
                    // it in the template.
                    if (HIWORD(wParam) == STN_DBLCLK) ChooseColour(page, LOWORD(wParam) == IDC_POT_BOX);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            // A window gets WM_DESTROY before its children are destroyed, so the controls can
            // still be read here. At WM_NCDESTROY they would be gone.
            CopyControls(page);
            return FALSE;
    }
    return FALSE;
}
