// Brimlock.exe, the plant manager: the window "Verdalux Plants" with the
// list of the user's plants and the commands that make, add, start, stop
// and remove them.  One manager runs at a time: a second start hands its
// plant path to the first (WM_COPYDATA) and ends.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "brimlock.h"
#include "moxhaven/plant/plant_file.h"
#include "moxhaven/shell/host_logic.h"
#include "moxhaven/win/plant_icon_win.h"
#include "resource_ids.h"
#include "verdalux_version.h"

HINSTANCE ManagerInstance = nullptr;

namespace {

constexpr const char* kWindowClass = "VerdaluxPlantsWnd";
constexpr const char* kWindowTitle = "Verdalux Plants";
constexpr const char* kInstanceMutex = "VerdaluxPlantsManager";
constexpr ULONG_PTR kCopySelect = 0x56445850;  // WM_COPYDATA: select the plant path in lpData
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 1000;
constexpr DWORD kStopTimeoutMs = 30000;

enum Column { kColName, kColSpecies, kColAge, kColRunning, kColAutostart, kColumnCount };

struct ButtonDef {
    int id;
    const char* text;
};
const ButtonDef kButtons[] = {
    {IDM_NEW_PLANT, "&New plant..."}, {IDM_ADD_FILE, "&Add plant file..."}, {IDM_START, "&Start"},
    {IDM_STOP, "S&top"},              {IDM_AUTOSTART, "Start with &Windows"}, {IDM_REMOVE, "&Remove..."},
    {IDM_OPEN_FOLDER, "Open &folder"},
};
constexpr int kButtonCount = sizeof kButtons / sizeof kButtons[0];

// One plant file of the folder.
struct Entry {
    std::string path;
    FILETIME written{};
    uint64_t size = 0;
    PlantRow row;
    int image = 0;          // index in the small image list
    HWND host = nullptr;    // its host window while it runs
    bool autostart = false;
};

// The state of the manager's window, kept in its window data.
struct Manager {
    HWND window = nullptr;
    HWND list = nullptr;
    HWND status = nullptr;
    HWND buttons[kButtonCount] = {};
    HFONT font = nullptr;
    HIMAGELIST icons = nullptr;
    HMENU contextMenu = nullptr;
    std::string folder;
    std::vector<Species> species;
    std::vector<Entry> entries;
    HostTable hosts;
    std::string wanted;     // a plant path to select once it is in the list
    std::string notice;     // the status bar's text when no plant is selected
    bool busy = false;      // a command is under way (its waits dispatch messages)
};

Manager* ManagerOf(HWND hwnd) { return reinterpret_cast<Manager*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---------------------------------------------------------------------------
// The list.

int SelectedIndex(const Manager& m) {
    int i = static_cast<int>(SendMessageA(m.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    return i >= 0 && i < static_cast<int>(m.entries.size()) ? i : -1;
}
const Entry* Selected(const Manager& m) {
    int i = SelectedIndex(m);
    return i < 0 ? nullptr : &m.entries[i];
}

std::string CellText(const Entry& e, int column) {
    switch (column) {
        case kColName: return e.row.name;
        case kColSpecies: return e.row.loads ? e.row.species : "";
        case kColAge: return e.row.loads ? e.row.age : "";
        case kColRunning: return !e.row.loads ? "Cannot be loaded" : e.host ? "Running" : "Not running";
        case kColAutostart: return e.autostart ? "Yes" : "No";
    }
    return "";
}

void SetCell(HWND list, int item, int column, const std::string& text) {
    char old[512] = {};
    LVITEMA get = {};
    get.iSubItem = column;
    get.pszText = old;
    get.cchTextMax = sizeof old;
    SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&get));
    if (text == old) return;  // unchanged cells are not redrawn
    LVITEMA set = {};
    set.iSubItem = column;
    set.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&set));
}

void UpdateCommands(Manager& m);

void SelectPath(Manager& m, const std::string& path) {
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
        if (SameName(m.entries[i].path, path)) {
            int item = static_cast<int>(i);
            ListView_SetItemState(m.list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_SetItemState(m.list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(m.list, item, FALSE);
            m.wanted.clear();
            UpdateCommands(m);
            return;
        }
    }
}

// Reads the folder, the plant files that changed, the running hosts and the
// autostart entries, and brings the list up to date.
void RefreshList(Manager& m) {
    std::vector<Entry> next;
    if (!m.folder.empty()) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((m.folder + "\\*.plt").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                Entry e;
                e.path = m.folder + "\\" + fd.cFileName;
                e.written = fd.ftLastWriteTime;
                e.size = (uint64_t{fd.nFileSizeHigh} << 32) | fd.nFileSizeLow;
                next.push_back(std::move(e));
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
    }
    std::sort(next.begin(), next.end(), [](const Entry& a, const Entry& b) {
        return lstrcmpiA(a.path.c_str(), b.path.c_str()) < 0;
    });

    std::vector<std::string> names;
    std::vector<const Plant*> plants;
    for (const Species& s : m.species) {
        names.push_back(s.name);
        plants.push_back(&s.plant);
    }
    for (Entry& e : next) {
        const Entry* old = nullptr;
        for (const Entry& o : m.entries)
            if (o.path == e.path) old = &o;
        if (old && CompareFileTime(&old->written, &e.written) == 0 && old->size == e.size) {
            e.row = old->row;
            e.image = old->image;
            continue;
        }
        e.row.fileName = FileNameOf(e.path);
        Plant p;
        std::string reason;
        int32_t r = LoadPlantQuietly(e.path, p, reason);
        if (r == kLoadOk) {
            DescribePlant(p, names, plants, e.row);
            // A plant that changed keeps its slot in the image list (a
            // running plant is saved after every growth step).
            int slot = old ? old->image : 0;
            e.image = 0;
            if (HICON icon = IconFromPlantRecord(p, GetSystemMetrics(SM_CXSMICON))) {
                e.image = ImageList_ReplaceIcon(m.icons, slot > 0 ? slot : -1, icon);
                DestroyIcon(icon);
                if (e.image < 0) e.image = 0;
            }
        } else {
            e.row.loads = false;
            e.row.name = e.row.fileName;
            e.row.error = LoadFailureText(r, reason);
            e.image = 0;
        }
    }

    std::vector<std::string> paths;
    for (const Entry& e : next) paths.push_back(e.path);
    RefreshHosts(m.hosts, paths);
    for (Entry& e : next) {
        e.host = HostOf(m.hosts, e.path);
        e.autostart = AutostartEntryExists(e.path);
    }

    // The list keeps its items (and so its selection and scroll position)
    // while the set of files stays the same.
    bool sameFiles = next.size() == m.entries.size();
    for (std::size_t i = 0; sameFiles && i < next.size(); ++i) sameFiles = next[i].path == m.entries[i].path;
    std::string selected;
    if (const Entry* s = Selected(m)) selected = s->path;
    m.entries = std::move(next);
    if (!sameFiles) {
        SendMessageA(m.list, WM_SETREDRAW, FALSE, 0);
        ListView_DeleteAllItems(m.list);
        for (std::size_t i = 0; i < m.entries.size(); ++i) {
            LVITEMA item = {};
            item.mask = LVIF_TEXT | LVIF_IMAGE;
            item.iItem = static_cast<int>(i);
            item.iImage = m.entries[i].image;
            item.pszText = const_cast<char*>(m.entries[i].row.name.c_str());
            SendMessageA(m.list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        SendMessageA(m.list, WM_SETREDRAW, TRUE, 0);
    }
    for (std::size_t i = 0; i < m.entries.size(); ++i) {
        int item = static_cast<int>(i);
        LVITEMA img = {};
        img.mask = LVIF_IMAGE;
        img.iItem = item;
        img.iImage = m.entries[i].image;
        SendMessageA(m.list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&img));
        for (int c = 0; c < kColumnCount; ++c) SetCell(m.list, item, c, CellText(m.entries[i], c));
    }
    if (!sameFiles) {
        if (!m.wanted.empty()) selected = m.wanted;
        if (!selected.empty()) SelectPath(m, selected);
        if (SelectedIndex(m) < 0 && !m.entries.empty())
            ListView_SetItemState(m.list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
        InvalidateRect(m.list, nullptr, TRUE);
    } else if (!m.wanted.empty()) {
        SelectPath(m, m.wanted);
    }
    UpdateCommands(m);
}

// Buttons, menu items and the status bar for the selected plant.
void UpdateCommands(Manager& m) {
    const Entry* e = Selected(m);
    bool any = e != nullptr, ok = any && e->row.loads, running = ok && e->host != nullptr;
    auto enable = [&](int id, bool on) {
        for (int i = 0; i < kButtonCount; ++i)
            if (kButtons[i].id == id) EnableWindow(m.buttons[i], on && !m.busy);
        UINT flag = MF_BYCOMMAND | (on && !m.busy ? MF_ENABLED : MF_GRAYED);
        EnableMenuItem(GetMenu(m.window), id, flag);
        EnableMenuItem(m.contextMenu, id, flag);
    };
    enable(IDM_NEW_PLANT, !m.folder.empty());
    enable(IDM_ADD_FILE, !m.folder.empty());
    enable(IDM_START, ok && !running);
    enable(IDM_STOP, running);
    enable(IDM_AUTOSTART, ok);
    enable(IDM_REMOVE, any);
    enable(IDM_OPEN_FOLDER, !m.folder.empty());
    bool autostart = any && e->autostart;
    for (int i = 0; i < kButtonCount; ++i)
        if (kButtons[i].id == IDM_AUTOSTART)
            SendMessageA(m.buttons[i], BM_SETCHECK, autostart ? BST_CHECKED : BST_UNCHECKED, 0);
    CheckMenuItem(GetMenu(m.window), IDM_AUTOSTART, MF_BYCOMMAND | (autostart ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m.contextMenu, IDM_AUTOSTART, MF_BYCOMMAND | (autostart ? MF_CHECKED : MF_UNCHECKED));

    std::string text;
    if (e && !e->row.loads)
        text = e->row.fileName + " cannot be loaded: " + e->row.error;
    else if (e)
        text = e->row.name + (e->host ? " (running): " : " (not running): ") + e->path;
    else if (!m.notice.empty())
        text = m.notice;
    else if (m.folder.empty())
        text = "Windows names no Documents folder for your plants.";
    else
        text = "Plant folder: " + m.folder;
    char old[1024] = {};
    GetWindowTextA(m.status, old, sizeof old);
    if (text != old) SetWindowTextA(m.status, text.c_str());
}

// ---------------------------------------------------------------------------
// Commands.

struct BusyScope {
    Manager& m;
    HCURSOR old;
    explicit BusyScope(Manager& mm) : m(mm), old(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {
        m.busy = true;
        UpdateCommands(m);
    }
    ~BusyScope() {
        m.busy = false;
        SetCursor(old);
        UpdateCommands(m);
    }
};

void Say(Manager& m, const std::string& text) {
    m.notice = text;
    UpdateCommands(m);
}

void StartPlant(Manager& m, const std::string& path) {
    std::string error;
    if (!StartHost(path, error)) ShowError(m.window, error);
}

void OnNewPlant(Manager& m) {
    std::string made = RunNewPlantDialog(m.window, m.species, m.folder);
    if (made.empty()) return;
    m.wanted = made;
    RefreshList(m);
    StartPlant(m, made);
}

void OnAddFile(Manager& m) {
    char file[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m.window;
    ofn.lpstrFilter = "Plant files (*.plt)\0*.plt\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Add plant file";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameA(&ofn)) return;
    std::string source = file;
    std::string name = FileNameOf(source);
    Plant p;
    std::string reason;
    int32_t r = LoadPlantQuietly(source, p, reason);
    if (r != kLoadOk) {
        ShowError(m.window, name + " is not a plant file that Verdalux can grow, so it was not added.\n\n" +
                                LoadFailureText(r, reason));
        return;
    }
    std::string target = m.folder + "\\" + name;
    if (SameName(target, source)) {
        m.wanted = target;
        RefreshList(m);
        return;
    }
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ShowError(m.window, "There is already a plant file named \"" + name +
                                "\" in your plant folder. Rename the file you want to add, then add it again.");
        return;
    }
    std::string part = target + ".part";
    if (!CopyFileA(source.c_str(), part.c_str(), FALSE) ||
        !MoveFileExA(part.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DWORD e = GetLastError();
        DeleteFileA(part.c_str());
        ShowError(m.window, "The plant file could not be copied into your plant folder (error " + std::to_string(e) +
                                ").");
        return;
    }
    m.wanted = target;
    RefreshList(m);
    Say(m, "Added " + name + ".");
}

void OnStart(Manager& m) {
    const Entry* e = Selected(m);
    if (!e || !e->row.loads) return;
    StartPlant(m, e->path);
}

bool StopEntry(Manager& m, const Entry& e) {
    if (!e.host) return true;
    BusyScope busy(m);
    if (!StopHost(e.host, kStopTimeoutMs)) {
        ShowError(m.window, e.row.name + " did not stop.");
        return false;
    }
    return true;
}

void OnStop(Manager& m) {
    const Entry* e = Selected(m);
    if (!e) return;
    Entry copy = *e;  // the list may change while the host ends
    StopEntry(m, copy);
    RefreshList(m);
}

// The autostart entry and the plant's own "Auto start" option go together,
// so that the care dialog's Options page shows the same.  A running plant
// keeps its options in memory and writes them back, so it is stopped for
// the change and started again.
void OnAutostart(Manager& m) {
    const Entry* sel = Selected(m);
    if (!sel || !sel->row.loads) return;
    Entry e = *sel;
    bool on = !e.autostart;
    bool wasRunning = e.host != nullptr;
    if (wasRunning && !StopEntry(m, e)) return;
    Plant p;
    std::string reason, error;
    int32_t r = LoadPlantQuietly(e.path, p, reason);
    if (r != kLoadOk) {
        ShowError(m.window, e.row.fileName + " cannot be loaded: " + LoadFailureText(r, reason));
    } else {
        uint32_t flags = Get(p, pr::flags);
        flags = on ? (flags | plantflag::autoStart) : (flags & ~plantflag::autoStart);
        Put(p, pr::flags, flags);
        if (SavePlantToPath(e.path, p) != kSaveOk)
            ShowError(m.window, "The plant file " + e.path + " cannot be written.");
        else if (!SetAutostartEntry(e.path, on, error))
            ShowError(m.window, error);
    }
    if (wasRunning) StartPlant(m, e.path);
    RefreshList(m);
}

void OnRemove(Manager& m) {
    const Entry* sel = Selected(m);
    if (!sel) return;
    Entry e = *sel;
    std::string question = "Remove the plant \"" + e.row.name +
                           "\"?\n\nIts plant file and its picture go to the Recycle Bin, from where you can "
                           "restore them.";
    if (MessageBoxA(m.window, question.c_str(), "Remove plant", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    if (!StopEntry(m, e)) return;
    std::string error;
    if (e.autostart && !SetAutostartEntry(e.path, false, error)) ShowError(m.window, error);
    if (!RecyclePlant(e.path, m.window, error)) ShowError(m.window, error);
    RefreshList(m);
    Say(m, "Removed " + e.row.name + ".");
}

void OnOpenFolder(Manager& m) {
    auto r = reinterpret_cast<INT_PTR>(ShellExecuteA(m.window, "open", m.folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (r <= 32) ShowError(m.window, "The plant folder " + m.folder + " cannot be opened.");
}

void OnUserGuide(Manager& m) {
    // The guide in HTML, beside the program: it opens in the default browser.
    std::string guide = ProgramFolder() + "\\user-guide.html";
    auto r = reinterpret_cast<INT_PTR>(ShellExecuteA(m.window, "open", guide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (r <= 32) ShowError(m.window, "The user guide " + guide + " cannot be opened.");
}

void OnAbout(Manager& m) {
    MessageBoxA(m.window,
                "Verdalux Plants " VDX_VERSION_TEXT "\n\nMakes, adds, starts and removes the plants of Verdalux.\n"
                "Your plants live in your Documents folder, in \"" VDX_PLANT_FOLDER_NAME "\".",
                "About Verdalux Plants", MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------
// Messages.

void Layout(Manager& m) {
    RECT rc;
    GetClientRect(m.window, &rc);
    SendMessageA(m.status, WM_SIZE, 0, 0);
    RECT sr;
    GetWindowRect(m.status, &sr);
    int statusH = sr.bottom - sr.top;
    UINT dpi = 96;
    HDC dc = GetDC(m.window);
    if (dc) {
        dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSY));
        ReleaseDC(m.window, dc);
    }
    int pad = MulDiv(7, dpi, 96), bh = MulDiv(25, dpi, 96);
    int y = rc.bottom - statusH - pad - bh;
    int x = pad;
    HDC mdc = GetDC(m.window);
    HGDIOBJ oldFont = mdc ? SelectObject(mdc, m.font) : nullptr;
    for (int i = 0; i < kButtonCount; ++i) {
        SIZE sz = {MulDiv(70, dpi, 96), 0};
        if (mdc) {
            std::string t = kButtons[i].text;
            t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
            GetTextExtentPoint32A(mdc, t.c_str(), static_cast<int>(t.size()), &sz);
        }
        int w = sz.cx + MulDiv(kButtons[i].id == IDM_AUTOSTART ? 30 : 18, dpi, 96);
        MoveWindow(m.buttons[i], x, y, w, bh, TRUE);
        x += w + MulDiv(4, dpi, 96);
    }
    if (mdc) {
        SelectObject(mdc, oldFont);
        ReleaseDC(m.window, mdc);
    }
    MoveWindow(m.list, pad, pad, rc.right - 2 * pad, y - 2 * pad, TRUE);
}

BOOL OnCreate(HWND hwnd, const CREATESTRUCTA* cs) {
    auto* m = static_cast<Manager*>(cs->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m));
    m->window = hwnd;
    NONCLIENTMETRICSA ncm = {};
    ncm.cbSize = sizeof ncm;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) m->font = CreateFontIndirectA(&ncm.lfMessageFont);
    HFONT font = m->font ? m->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    m->list = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                              0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(IDC_PLANT_LIST), ManagerInstance, nullptr);
    if (!m->list) return FALSE;
    SendMessageA(m->list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ListView_SetExtendedListViewStyle(m->list, LVS_EX_FULLROWSELECT);
    int iconSize = GetSystemMetrics(SM_CXSMICON);
    m->icons = ImageList_Create(iconSize, iconSize, ILC_COLOR32 | ILC_MASK, 8, 8);
    if (HICON generic = LoadIconA(ManagerInstance, MAKEINTRESOURCEA(IDI_BRIMLOCK))) ImageList_AddIcon(m->icons, generic);
    ListView_SetImageList(m->list, m->icons, LVSIL_SMALL);
    const struct {
        const char* title;
        int width;
    } columns[kColumnCount] = {{"Plant", 160}, {"Species", 110}, {"Age", 130}, {"Running", 90}, {"Starts with Windows", 140}};
    int dpi = 96;
    if (HDC dc = GetDC(hwnd)) {
        dpi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(hwnd, dc);
    }
    for (int c = 0; c < kColumnCount; ++c) {
        LVCOLUMNA col = {};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        col.pszText = const_cast<char*>(columns[c].title);
        col.cx = MulDiv(columns[c].width, dpi, 96);
        col.iSubItem = c;
        SendMessageA(m->list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
    }
    for (int i = 0; i < kButtonCount; ++i) {
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP |
                      (kButtons[i].id == IDM_AUTOSTART ? BS_CHECKBOX | BS_PUSHLIKE : BS_PUSHBUTTON);
        m->buttons[i] = CreateWindowExA(0, "BUTTON", kButtons[i].text, style, 0, 0, 0, 0, hwnd,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtons[i].id)),
                                        ManagerInstance, nullptr);
        SendMessageA(m->buttons[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    m->status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, hwnd,
                                reinterpret_cast<HMENU>(IDC_STATUS), ManagerInstance, nullptr);
    HMENU popup = LoadMenuA(ManagerInstance, MAKEINTRESOURCEA(IDR_MAIN_MENU));
    m->contextMenu = popup;
    m->folder = PlantFolder();
    m->species = LoadBundledSpecies();
    Layout(*m);
    RefreshList(*m);
    if (SelectedIndex(*m) < 0 && !m->entries.empty())
        ListView_SetItemState(m->list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    UpdateCommands(*m);
    SetTimer(hwnd, kRefreshTimer, kRefreshMs, nullptr);
    SetFocus(m->list);
    return TRUE;
}

void OnCommand(Manager& m, int id) {
    if (m.busy) return;
    switch (id) {
        case IDM_NEW_PLANT: OnNewPlant(m); break;
        case IDM_ADD_FILE: OnAddFile(m); break;
        case IDM_START: OnStart(m); break;
        case IDM_STOP: OnStop(m); break;
        case IDM_START_STOP: {
            const Entry* e = Selected(m);
            if (e && e->host) OnStop(m); else OnStart(m);
            break;
        }
        case IDM_AUTOSTART: OnAutostart(m); break;
        case IDM_REMOVE: OnRemove(m); break;
        case IDM_OPEN_FOLDER: OnOpenFolder(m); break;
        case IDM_REFRESH: RefreshList(m); break;
        case IDM_USER_GUIDE: OnUserGuide(m); break;
        case IDM_ABOUT: OnAbout(m); break;
        case IDM_EXIT: DestroyWindow(m.window); break;
        case IDOK:  // Enter, as the dialog keys turn it, on the list
            if (GetFocus() == m.list) OnStart(m);
            break;
    }
}

LRESULT OnNotify(Manager& m, const NMHDR* nm) {
    if (nm->idFrom != IDC_PLANT_LIST) return 0;
    switch (nm->code) {
        case LVN_ITEMCHANGED:
            m.notice.clear();
            UpdateCommands(m);
            break;
        case NM_DBLCLK:
        case NM_RETURN:
            OnCommand(m, IDM_START);
            break;
    }
    return 0;
}

void OnContextMenu(Manager& m, HWND from, int x, int y) {
    if (from != m.list) return;
    if (x == -1 && y == -1) {  // from the keyboard: at the selected plant
        RECT r = {};
        int i = SelectedIndex(m);
        if (i < 0 || !ListView_GetItemRect(m.list, i, &r, LVIR_LABEL)) GetClientRect(m.list, &r);
        POINT p = {r.left + 8, r.bottom};
        ClientToScreen(m.list, &p);
        x = p.x;
        y = p.y;
    } else {
        LVHITTESTINFO hit = {};
        hit.pt = {x, y};
        ScreenToClient(m.list, &hit.pt);
        int i = ListView_HitTest(m.list, &hit);
        if (i >= 0) ListView_SetItemState(m.list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    UpdateCommands(m);
    TrackPopupMenu(GetSubMenu(m.contextMenu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, m.window, nullptr);
}

// A second start of the manager hands over its plant path.
LRESULT OnCopyData(Manager& m, const COPYDATASTRUCT* cd) {
    if (!cd || cd->dwData != kCopySelect) return FALSE;
    std::string path(static_cast<const char*>(cd->lpData), strnlen(static_cast<const char*>(cd->lpData), cd->cbData));
    if (IsIconic(m.window)) ShowWindow(m.window, SW_RESTORE);
    SetForegroundWindow(m.window);
    if (!path.empty()) {
        m.wanted = path;
        RefreshList(m);
        if (!m.wanted.empty()) {
            Say(m, "This plant is not in your plant folder: " + path);
            m.wanted.clear();
        }
    }
    return TRUE;
}

void OnGetMinMaxInfo(MINMAXINFO* mmi) {
    mmi->ptMinTrackSize.x = 620;
    mmi->ptMinTrackSize.y = 280;
}

void OnDestroy(Manager& m) {
    KillTimer(m.window, kRefreshTimer);
    if (m.contextMenu) DestroyMenu(m.contextMenu);
    if (m.font) DeleteObject(m.font);
    m.contextMenu = nullptr;
    m.font = nullptr;
    PostQuitMessage(0);
}

LRESULT CALLBACK ManagerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return OnCreate(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam)) ? 0 : -1;
    Manager* m = ManagerOf(hwnd);
    if (!m) return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_SIZE:
            Layout(*m);
            return 0;
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_COMMAND:
            OnCommand(*m, LOWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return OnNotify(*m, reinterpret_cast<const NMHDR*>(lParam));
        case WM_CONTEXTMENU:
            OnContextMenu(*m, reinterpret_cast<HWND>(wParam), static_cast<short>(LOWORD(lParam)),
                          static_cast<short>(HIWORD(lParam)));
            return 0;
        case WM_TIMER:
            if (wParam == kRefreshTimer && !m->busy) RefreshList(*m);
            return 0;
        case WM_COPYDATA:
            return OnCopyData(*m, reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        case WM_SETFOCUS:
            SetFocus(m->list);
            return 0;
        case WM_DESTROY:
            OnDestroy(*m);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The first manager's window, waiting a little for one that is starting.
HWND FindFirstManager() {
    for (int i = 0; i < 50; ++i) {
        if (HWND w = FindWindowA(kWindowClass, nullptr)) return w;
        Sleep(100);
    }
    return nullptr;
}

int HandOver(const std::string& path) {
    HWND first = FindFirstManager();
    if (!first) return 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(first, &pid);
    AllowSetForegroundWindow(pid);
    COPYDATASTRUCT cd = {};
    cd.dwData = kCopySelect;
    cd.cbData = static_cast<DWORD>(path.size() + 1);
    cd.lpData = const_cast<char*>(path.c_str());
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(first, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd), SMTO_ABORTIFHUNG, 10000, &result))
        return 1;
    SetForegroundWindow(first);
    return 0;
}

}  // namespace

void ShowError(HWND owner, const std::string& text) {
    MessageBoxA(owner, text.c_str(), kWindowTitle, MB_OK | MB_ICONEXCLAMATION);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    ManagerInstance = instance;
    // The Info page passes the plant path, quoted or as it is: the same rule
    // as the host's own command line.
    std::string path = PlantPathFromCommandLine(commandLine);

    HANDLE single = CreateMutexA(nullptr, FALSE, kInstanceMutex);
    if (single && GetLastError() == ERROR_ALREADY_EXISTS) {
        int r = HandOver(path);
        CloseHandle(single);
        return r;
    }

    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ManagerWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_BRIMLOCK));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExA(&wc)) {
        ShowError(nullptr, "The plant manager cannot start (RegisterClassEx failed).");
        return 1;
    }
    Manager manager;
    manager.wanted = path;
    HWND hwnd = CreateWindowExA(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                CW_USEDEFAULT, 760, 420, nullptr, nullptr, instance, &manager);
    if (!hwnd) {
        ShowError(nullptr, "The plant manager cannot start (CreateWindowEx failed).");
        return 1;
    }
    if (!manager.wanted.empty()) {
        Say(manager, "This plant is not in your plant folder: " + manager.wanted);
        manager.wanted.clear();
    }
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    HACCEL accel = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
    MSG msg;
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0) {
        if (got == -1) break;
        if (accel && TranslateAcceleratorA(hwnd, accel, &msg)) continue;
        if (IsDialogMessageA(hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (single) CloseHandle(single);
    return static_cast<int>(msg.wParam);
}
