// The New plant dialog: pictures of the bundled species to choose from and
// a name; OK writes the new plant file into the plant folder.
#include <windows.h>
#include <commctrl.h>

#include "brimlock/brimlock.h"
#include "platform/win/sys_calls.h"
#include "brimlock/resource_ids.h"

namespace {

constexpr int kPictureSize = 96;

// Lives on the stack of RunNewPlantDialog, which outlasts the modal dialog; the dialog window
// holds a plain pointer to it.
struct NewPlantState {
    const std::vector<Species>* species;
    std::string folder;
    HIMAGELIST pictures = nullptr;
    bool nameTyped = false;  // the user changed the proposed name
    // True while ProposeName writes the edit field, so that the resulting EN_CHANGE is not
    // mistaken for typing.
    bool settingName = false;
    std::string made;        // the path of the new plant after OK
};

NewPlantState* StateOf(HWND dlg) { return reinterpret_cast<NewPlantState*>(GetWindowLongPtrA(dlg, DWLP_USER)); }

// The callback for FreePlantName; `context` is the NewPlantState. A name that cannot be a file
// name counts as taken, so for a base of "CON" the search moves on to "CON 2".
bool NameTaken(void* context, const std::string& name) {
    auto* s = static_cast<NewPlantState*>(context);
    std::string error;
    std::string file = PlantFileNameFor(name, nullptr, &error);
    // A save that an earlier plant of this name left behind takes the name too.
    std::string path = s->folder + "\\" + file;
    return file.empty() || gSys.GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
           gSys.GetFileAttributesA((path + ".new").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Searching from -1 starts before the first item; the result is -1 when nothing is selected. List
// items are inserted in species order, so the index also serves for the species vector.
int SelectedSpecies(HWND dlg) {
    return static_cast<int>(
        SendDlgItemMessageA(dlg, IDC_SPECIES_LIST, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ProposeName(HWND dlg, NewPlantState* s) {
    int i = SelectedSpecies(dlg);
    // Once the user has edited the name, choosing another species no longer replaces it, even if
    // the field was emptied.
    if (i < 0 || s->nameTyped) return;
    std::string name = FreePlantName((*s->species)[i].name, NameTaken, s);
    // SetDlgItemTextA sends EN_CHANGE before it returns, so the flag has to be set around this
    // call.
    s->settingName = true;
    SetDlgItemTextA(dlg, IDC_PLANT_NAME_EDIT, name.c_str());
    s->settingName = false;
}

// `pixels` must hold kPictureSize * kPictureSize values, because the header tells Windows to read
// that many. The caller deletes the bitmap.
HBITMAP PictureBitmap(HDC dc, const std::vector<uint32_t>& pixels) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kPictureSize;
    bi.bmiHeader.biHeight = -kPictureSize;  // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBitmap(dc, &bi.bmiHeader, CBM_INIT, pixels.data(), &bi, DIB_RGB_COLORS);
}

BOOL OnInitDialog(HWND dlg, NewPlantState* s) {
    // Stored before anything else, because filling the controls below sends notifications that
    // reach the state through StateOf.
    SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
    HWND list = GetDlgItem(dlg, IDC_SPECIES_LIST);
    s->pictures = ImageList_Create(kPictureSize, kPictureSize, ILC_COLOR32, static_cast<int>(s->species->size()), 1);
    COLORREF bg = GetSysColor(COLOR_WINDOW);
    // A COLORREF has red in its lowest byte, while PlantPicture takes red in the highest of three:
    // 0x00112233 becomes 0x00332211.
    uint32_t background = (GetRValue(bg) << 16) | (GetGValue(bg) << 8) | GetBValue(bg);
    HDC dc = GetDC(dlg);
    for (const Species& sp : *s->species) {
        std::vector<uint32_t> px = PlantPicture(sp.plant, kPictureSize, background);
        // A plant without a picture gets a plain background tile, which keeps the pixel count
        // right and the image indexes in step with the species.
        if (px.empty()) px.assign(kPictureSize * kPictureSize, background);
        HBITMAP bmp = PictureBitmap(dc, px);
        ImageList_Add(s->pictures, bmp, nullptr);
        // ImageList_Add copies the bitmap, so it can be deleted at once.
        if (bmp) DeleteObject(bmp);
    }
    ReleaseDC(dlg, dc);
    ListView_SetImageList(list, s->pictures, LVSIL_NORMAL);
    ListView_SetIconSpacing(list, kPictureSize + 28, kPictureSize + 34);
    for (std::size_t i = 0; i < s->species->size(); ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = static_cast<int>(i);
        item.iImage = static_cast<int>(i);
        item.pszText = const_cast<char*>((*s->species)[i].name.c_str());
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Limits what the user can type; PlantFileNameFor still checks the length when OK is pressed.
    SendDlgItemMessageA(dlg, IDC_PLANT_NAME_EDIT, EM_LIMITTEXT, kMaxPlantName, 0);
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ProposeName(dlg, s);
    SetFocus(list);
    return FALSE;  // the focus is set
}

// Checks the species, then the name, then writes the file. Each failure shows a message and leaves
// the dialog open, with the name selected for retyping when the name or the write was refused.
void OnOk(HWND dlg, NewPlantState* s) {
    int i = SelectedSpecies(dlg);
    if (i < 0) {
        ShowError(dlg, "Please choose a species.");
        SetFocus(GetDlgItem(dlg, IDC_SPECIES_LIST));
        return;
    }
    char typed[256] = {};
    GetDlgItemTextA(dlg, IDC_PLANT_NAME_EDIT, typed, sizeof typed);
    std::string name, error;
    std::string file = PlantFileNameFor(typed, &name, &error);
    if (file.empty()) {
        ShowError(dlg, error);
        HWND edit = GetDlgItem(dlg, IDC_PLANT_NAME_EDIT);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return;
    }
    // Works on a copy, so the bundled species keeps its own name and can be chosen again.
    Plant plant = (*s->species)[i].plant;
    SetPlantName(plant, name);
    std::string path = s->folder + "\\" + file;
    // The name may have come into use since it was proposed, so the writer checks it again and its
    // message ends up in `error`.
    if (!WriteNewPlantFile(path, plant, error)) {
        ShowError(dlg, error);
        HWND edit = GetDlgItem(dlg, IDC_PLANT_NAME_EDIT);
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        return;
    }
    s->made = path;
    EndDialog(dlg, IDOK);
}

BOOL OnNotify(HWND dlg, NewPlantState* s, const NMHDR* nm) {
    if (nm->idFrom != IDC_SPECIES_LIST) return FALSE;
    if (nm->code == LVN_ITEMCHANGED) {
        const auto* lv = reinterpret_cast<const NMLISTVIEW*>(nm);
        // The list reports an item losing its selection as well; reacting only to a newly gained
        // one avoids a needless proposal for the item being left.
        if ((lv->uNewState & LVIS_SELECTED) && !(lv->uOldState & LVIS_SELECTED)) ProposeName(dlg, s);
    } else if (nm->code == NM_DBLCLK) {
        // A double-click acts as OK, including its message when no species is selected.
        OnOk(dlg, s);
    }
    return FALSE;
}

INT_PTR CALLBACK NewPlantProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG brings the state in lParam. Messages sent before it find a null pointer in
    // DWLP_USER and get the default handling.
    NewPlantState* s = msg == WM_INITDIALOG ? reinterpret_cast<NewPlantState*>(lParam) : StateOf(dlg);
    if (!s) return FALSE;
    switch (msg) {
        case WM_INITDIALOG:
            return OnInitDialog(dlg, s);
        case WM_NOTIFY:
            return OnNotify(dlg, s, reinterpret_cast<const NMHDR*>(lParam));
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    OnOk(dlg, s);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case IDC_PLANT_NAME_EDIT:
                    if (HIWORD(wParam) == EN_CHANGE && !s->settingName) s->nameTyped = true;
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (s->pictures) ImageList_Destroy(s->pictures);
            s->pictures = nullptr;
            return FALSE;
    }
    return FALSE;
}

}  // namespace

std::string RunNewPlantDialog(HWND owner, const std::vector<Species>& species, const std::string& folder) {
    if (species.empty()) {
        ShowError(owner, "No bundled species were found in " + ProgramFolder() + "\\Species.");
        return std::string();
    }
    NewPlantState state;
    state.species = &species;
    state.folder = folder;
    INT_PTR r = DialogBoxParamA(ManagerInstance, MAKEINTRESOURCEA(IDD_NEW_PLANT), owner, NewPlantProc,
                                reinterpret_cast<LPARAM>(&state));
    // Cancelling, or a dialog that could not be created (-1), gives an empty path.
    return r == IDOK ? state.made : std::string();
}
