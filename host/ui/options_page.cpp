// The Options page: plant and general options, temperature unit,
// brightness, pot and saucer colours and the size-and-position choice.
// Most controls reach the working copy only when the page is destroyed as
// the dialog closes.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "host/resources/resource_ids.h"
#include "core/care/care_draft.h"
#include "host/ui/ui.h"
#include "host/ui/ui_host.h"
#include "host/ui/ui_internal.h"

namespace {

// What the page keeps while it lives; held in its DWLP_USER.
struct OptionsPageState {
    // The colour boxes' rectangles in the page's client coordinates.
    RECT potBox{}, saucerBox{};
    // A colour without a label in the plant file cannot be chosen.
    bool hasPotLabel = false, hasSaucerLabel = false;
};

OptionsPageState* StateOf(HWND page) {
    return reinterpret_cast<OptionsPageState*>(GetWindowLongPtrA(page, DWLP_USER));
}

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void ChooseColour(HWND page, const OptionsPageState& s, bool pot);

bool IsChooseKey(WPARAM key) { return key == VK_RETURN || key == VK_SPACE; }

// A colour box: the colour inside its frame; a double-click (the page's
// STN_DBLCLK) or, with the focus on it, Enter or Space opens the chooser.
LRESULT CALLBACK ColourBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool pot = GetDlgCtrlID(box) == IDC_POT_BOX;
    const OptionsPageState* s = StateOf(GetParent(box));
    switch (msg) {
        case WM_GETDLGCODE: {
            // Enter and Space open the chooser instead of pressing the
            // dialog's default button (the key comes as the message in
            // lParam, and as wParam).
            const MSG* m = reinterpret_cast<const MSG*>(lParam);
            if (m ? (m->message == WM_KEYDOWN || m->message == WM_CHAR) && IsChooseKey(m->wParam) : IsChooseKey(wParam))
                return DLGC_WANTMESSAGE;
            break;
        }
        case WM_KEYDOWN:
            if (IsChooseKey(wParam)) {
                if (s) ChooseColour(GetParent(box), *s, pot);
                return 0;
            }
            break;
        case WM_CHAR:
            if (IsChooseKey(wParam)) return 0;  // no beep for the key that opened the chooser
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(box, nullptr, FALSE);
            break;
    }
    const LRESULT r = CallPreviousProc(box, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        const CareDraft& d = DraftOf(box);
        if (s && (pot ? s->hasPotLabel : s->hasSaucerLabel))
            FillInsideFrame(box, ColourValue(pot ? d.potColour : d.saucerColour));
        if (GetFocus() == box) {
            // The focus frame inside the box's own frame, as a focused
            // button has it.
            HDC dc = GetDC(box);
            if (dc) {
                RECT rc{};
                GetClientRect(box, &rc);
                InflateRect(&rc, -2, -2);
                DrawFocusRect(dc, &rc);
                ReleaseDC(box, dc);
            }
        }
    }
    return r;
}

void RepaintBoxes(HWND page, const OptionsPageState& s) {
    InvalidateRect(page, &s.potBox, FALSE);
    InvalidateRect(page, &s.saucerBox, FALSE);
    InvalidateRect(GetDlgItem(page, IDC_POT_BOX), nullptr, FALSE);
    InvalidateRect(GetDlgItem(page, IDC_SAUCER_BOX), nullptr, FALSE);
}

RECT RelativeTo(const RECT& r, const RECT& origin) {
    return RECT{r.left - origin.left, r.top - origin.top, r.right - origin.left, r.bottom - origin.top};
}

void OnInit(HWND page, OptionsPageState& s) {
    RECT pageRect, pot, saucer;
    GetWindowRect(page, &pageRect);
    GetWindowRect(GetDlgItem(page, IDC_POT_BOX), &pot);
    GetWindowRect(GetDlgItem(page, IDC_SAUCER_BOX), &saucer);
    s.potBox = RelativeTo(pot, pageRect);
    s.saucerBox = RelativeTo(saucer, pageRect);

    MovePageIntoPlace(page);
    const CareDraft& d = DraftOf(page);

    CheckDlgButton(page, IDC_GROW_WHILE_OFF, d.growWhileOff ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_AUTO_START, d.autoStart ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_SHOW_OLD_IMAGE, d.showOldImage ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_AUTO_CARE, d.autoCare ? BST_CHECKED : BST_UNCHECKED);

    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(d.brightness));
    SetDlgItemTextA(page, IDC_BRIGHTNESS, text);
    SendDlgItemMessageA(page, IDC_BRIGHTNESS_SPIN, UDM_SETRANGE, 0, MAKELPARAM(120, 80));

    CheckDlgButton(page, IDC_PLACE_USER, d.defaultPlacement ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(page, IDC_PLACE_DEFAULT, d.defaultPlacement ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_AD_WARNING, d.ActiveDesktopWarning != 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_CENTIGRADE, d.TempUnit == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_FAHRENHEIT, d.TempUnit == 0 ? BST_UNCHECKED : BST_CHECKED);

    const std::string potLabel = PlantText(plant_rec::potColourLabel);
    const std::string saucerLabel = PlantText(plant_rec::saucerColourLabel);
    s.hasPotLabel = !potLabel.empty();
    s.hasSaucerLabel = !saucerLabel.empty();
    if (s.hasPotLabel)
        SetDlgItemTextA(page, IDC_POT_LABEL, potLabel.c_str());
    else
        EnableWindow(GetDlgItem(page, IDC_POT_LABEL), FALSE);
    if (s.hasSaucerLabel)
        SetDlgItemTextA(page, IDC_SAUCER_LABEL, saucerLabel.c_str());
    else
        EnableWindow(GetDlgItem(page, IDC_SAUCER_LABEL), FALSE);
    // A box whose colour cannot be chosen is no Tab stop either.
    for (const auto& [id, chosen] : {std::pair{IDC_POT_BOX, s.hasPotLabel}, std::pair{IDC_SAUCER_BOX, s.hasSaucerLabel}}) {
        HWND box = GetDlgItem(page, id);
        if (!chosen) SetWindowLongPtrA(box, GWL_STYLE, GetWindowLongPtrA(box, GWL_STYLE) & ~WS_TABSTOP);
        SubclassControl(box, ColourBoxProc);
    }

    if (d.autoCareAllowed) EnableWindow(GetDlgItem(page, IDC_AUTO_CARE), TRUE);
}

void RestoreDefaultAppearance(HWND page, const OptionsPageState& s) {
    CareDraft& d = DraftOf(page);
    SetDlgItemTextA(page, IDC_BRIGHTNESS, "100");
    const ColourEntry defPot = PlantValue(plant_rec::defaultPotColour);
    const ColourEntry defSaucer = PlantValue(plant_rec::defaultSaucerColour);
    if (std::memcmp(&d.potColour, &defPot, sizeof defPot) != 0) {
        d.potColour = defPot;
        d.changeLevel = 3;
    }
    if (std::memcmp(&d.saucerColour, &defSaucer, sizeof defSaucer) != 0) {
        d.saucerColour = defSaucer;
        d.changeLevel = 3;
    }
    RepaintBoxes(page, s);
}

void ChooseColour(HWND page, const OptionsPageState& s, bool pot) {
    if (!(pot ? s.hasPotLabel : s.hasSaucerLabel)) return;
    CareDraft& d = DraftOf(page);
    ColourEntry& colour = pot ? d.potColour : d.saucerColour;
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = page;
    cc.rgbResult = ColourValue(colour);
    cc.lpCustColors = uihost::CustomColours();
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    if (!ChooseColorA(&cc)) return;
    colour = WithColourValue(colour, cc.rgbResult);
    RepaintBoxes(page, s);
    d.changeLevel = 3;
}

void CopyControls(HWND page) {
    CareDraft& d = DraftOf(page);
    d.growWhileOff = Checked(page, IDC_GROW_WHILE_OFF);
    d.autoStart = Checked(page, IDC_AUTO_START);
    d.showOldImage = Checked(page, IDC_SHOW_OLD_IMAGE);
    d.autoCare = Checked(page, IDC_AUTO_CARE);
    char text[5] = {};
    GetDlgItemTextA(page, IDC_BRIGHTNESS, text, sizeof text);
    d.brightness = ParseBrightness(text, d.brightness);
    d.defaultPlacement = Checked(page, IDC_PLACE_DEFAULT);
    d.ActiveDesktopWarning = Checked(page, IDC_AD_WARNING) ? 1 : 0;
    d.TempUnit = Checked(page, IDC_CENTIGRADE) ? 0 : 1;
}

}  // namespace

INT_PTR CALLBACK OptionsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
    OptionsPageState* s = StateOf(page);
    switch (msg) {
        case WM_INITDIALOG:
            s = new OptionsPageState{};
            SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
            OnInit(page, *s);
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_CENTIGRADE:
                case IDC_FAHRENHEIT:
                    if (HIWORD(wParam) == BN_CLICKED) DraftOf(page).TempUnit = Checked(page, IDC_CENTIGRADE) ? 0 : 1;
                    return TRUE;
                case IDC_DEFAULT_COLOURS:
                    if (s) RestoreDefaultAppearance(page, *s);
                    return TRUE;
                case IDC_POT_BOX:
                case IDC_SAUCER_BOX:
                    if (s && HIWORD(wParam) == STN_DBLCLK) ChooseColour(page, *s, LOWORD(wParam) == IDC_POT_BOX);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            CopyControls(page);
            return FALSE;
        case WM_NCDESTROY:
            SetWindowLongPtrA(page, DWLP_USER, 0);
            delete s;
            return FALSE;
    }
    return FALSE;
}
