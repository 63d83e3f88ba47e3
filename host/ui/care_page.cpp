// The Care page: water and fertilizer (repeat buttons and level bars),
// light and temperature (trackbars, the light indicator, the temperature
// text), and the synchronisation with the worker's consumption.
#include <windows.h>
#include <commctrl.h>

#include "host/resources/resource_ids.h"
#include "core/care/care_draft.h"
#include "host/ui/ui.h"
#include "host/ui/ui_host.h"
#include "host/ui/ui_internal.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 4096;
constexpr UINT kRepeatPeriod = 100;

const COLORREF kWaterColour = RGB(0, 0, 200);
const COLORREF kFertilizerColour = RGB(120, 60, 40);

double& LevelOf(HWND control) {
    CareDraft& d = DraftOf(control);
    const int id = GetDlgCtrlID(control);
    return id == IDC_WATER_BAR || id == IDC_WATER_BUTTON ? d.water : d.fertilizer;
}

// Level bars: the filled strip is kept out of the static's own painting and
// filled afterwards, so that the bar does not flicker.
LRESULT CALLBACK LevelBarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return CallPreviousProc(bar, msg, wParam, lParam);
    RECT rc;
    GetClientRect(bar, &rc);
    RECT strip = rc;
    strip.right = rc.left + FilledWidth(rc.right - rc.left, LevelOf(bar));
    if (strip.right > strip.left) ValidateRect(bar, &strip);
    const LRESULT r = CallPreviousProc(bar, msg, wParam, lParam);
    if (strip.right > strip.left) {
        HDC dc = GetDC(bar);
        if (dc) {
            HBRUSH brush = CreateSolidBrush(GetDlgCtrlID(bar) == IDC_WATER_BAR ? kWaterColour : kFertilizerColour);
            FillRect(dc, &strip, brush);
            DeleteObject(brush);
            ReleaseDC(bar, dc);
        }
    }
    return r;
}

LRESULT CALLBACK LightIndicatorProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = CallPreviousProc(control, msg, wParam, lParam);
    if (msg == WM_PAINT) {
        const int g = LightGrey(DraftOf(control).light);
        FillInsideFrame(control, RGB(g, g, g));
    }
    return r;
}

// Repeat buttons: one step at once on a press (or the second press of a
// double click), then one every kRepeatPeriod milliseconds until the button
// is released or loses the mouse capture (a help window, Alt+Tab),
// whichever comes first.
LRESULT CALLBACK RepeatButtonProc(HWND button, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = CallPreviousProc(button, msg, wParam, lParam);
    switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetTimer(button, kRepeatTimer, kRepeatPeriod, nullptr);
            SendMessageA(button, WM_TIMER, kRepeatTimer, 0);
            break;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            KillTimer(button, kRepeatTimer);
            break;
        case WM_TIMER:
            if (wParam == kRepeatTimer) {
                double& level = LevelOf(button);
                level = StepLevel(level);
                SendMessageA(GetParent(button), kMsgCareRefresh, 0, 0);
            }
            break;
    }
    return r;
}

void SetTemperatureText(HWND page) {
    CareDraft& d = DraftOf(page);
    HWND slider = GetDlgItem(page, IDC_TEMP_SLIDER);
    d.temperature = static_cast<double>(SendMessageA(slider, TBM_GETPOS, 0, 0)) * 0.1;
    SetDlgItemTextA(page, IDC_TEMP_TEXT, TemperatureText(d.temperature, d.TempUnit).c_str());
}

void Synchronise(HWND page) {
    double water = 0, fertilizer = 0;
    WithPlant([&](const Plant& p) {
        water = Get(p, plant_rec::waterLevel);
        fertilizer = Get(p, plant_rec::fertilizerLevel);
    });
    CareDraft& d = DraftOf(page);
    SyncLevel(d.water, d.waterBase, water);
    SyncLevel(d.fertilizer, d.fertilizerBase, fertilizer);
    InvalidateRect(GetDlgItem(page, IDC_WATER_BAR), nullptr, FALSE);
    InvalidateRect(GetDlgItem(page, IDC_FERTILIZER_BAR), nullptr, FALSE);
}

HBITMAP LoadButtonImage(int id) {
    // The image's grey 192 becomes the button face.
    return static_cast<HBITMAP>(LoadImageA(uihost::Instance(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS));
}

void OnInit(HWND page) {
    MovePageIntoPlace(page);
    const CareDraft& d = DraftOf(page);

    // The buttons hold their images; the page deletes them (WM_DESTROY).
    SendDlgItemMessageA(page, IDC_WATER_BUTTON, BM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(LoadButtonImage(IDB_WATER_BUTTON)));
    SendDlgItemMessageA(page, IDC_FERTILIZE_BUTTON, BM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(LoadButtonImage(IDB_FERTILIZE_BUTTON)));

    SubclassControl(GetDlgItem(page, IDC_WATER_BAR), LevelBarProc);
    SubclassControl(GetDlgItem(page, IDC_FERTILIZER_BAR), LevelBarProc);

    HWND light = GetDlgItem(page, IDC_LIGHT_SLIDER);
    SendMessageA(light, TBM_SETRANGE, FALSE, MAKELPARAM(0, 1000));
    SendMessageA(light, TBM_SETPOS, TRUE, SliderPosition(d.light, 1000));
    SendMessageA(light, TBM_SETPAGESIZE, 0, 50);

    HWND temp = GetDlgItem(page, IDC_TEMP_SLIDER);
    SendMessageA(temp, TBM_SETRANGE, TRUE, MAKELPARAM(0, 500));
    SendMessageA(temp, TBM_SETPOS, TRUE, SliderPosition(d.temperature, 10));
    SendMessageA(temp, TBM_SETPAGESIZE, 0, 10);

    SetTemperatureText(page);

    SubclassControl(GetDlgItem(page, IDC_LIGHT_INDICATOR), LightIndicatorProc);
    SubclassControl(GetDlgItem(page, IDC_WATER_BUTTON), RepeatButtonProc);
    SubclassControl(GetDlgItem(page, IDC_FERTILIZE_BUTTON), RepeatButtonProc);
}

}  // namespace

INT_PTR CALLBACK CarePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            OnInit(page);
            return FALSE;
        case WM_SHOWWINDOW:
            SetTemperatureText(page);
            return FALSE;
        case WM_HSCROLL: {
            HWND slider = reinterpret_cast<HWND>(lParam);
            if (!slider) return FALSE;
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(slider), HIWORD(wParam)), lParam);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_LIGHT_SLIDER:
                    DraftOf(page).light =
                        static_cast<double>(SendDlgItemMessageA(page, IDC_LIGHT_SLIDER, TBM_GETPOS, 0, 0)) * 0.001;
                    InvalidateRect(GetDlgItem(page, IDC_LIGHT_INDICATOR), nullptr, FALSE);
                    return TRUE;
                case IDC_TEMP_SLIDER:
                    SetTemperatureText(page);
                    return TRUE;
            }
            return FALSE;
        case kMsgCareRefresh:
            Synchronise(page);
            return TRUE;
        case WM_DESTROY:
            // A button does not delete its image; take each back and delete it.
            for (int id : {IDC_WATER_BUTTON, IDC_FERTILIZE_BUTTON}) {
                HGDIOBJ image = reinterpret_cast<HGDIOBJ>(SendDlgItemMessageA(page, id, BM_SETIMAGE, IMAGE_BITMAP, 0));
                if (image) DeleteObject(image);
            }
            return FALSE;
    }
    return FALSE;
}
