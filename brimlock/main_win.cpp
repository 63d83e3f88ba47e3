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

#include "brimlock/brimlock.h"
#include "core/plant/load_refusal.h"
#include "core/plant/plant_file.h"
#include "core/host/host_rules.h"
#include "platform/win/plant_icon_win.h"
#include "platform/win/sys_calls.h"
#include "brimlock/resource_ids.h"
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
constexpr UINT kOfferBundledMessage = WM_APP + 1;  // after start-up: offer the bundled plants to an empty folder
constexpr const char* kSettingsKey = "Software\\Tarnwick\\Verdalux";
constexpr const char* kAddFolderValue = "AddPlantFolder";  // the folder Add plant file opened last

enum Column { kColName, kColSpecies, kColAge, kColCondition, kColRunning, kColAutostart, kColumnCount };

struct ButtonDef {
    int id;
    const char* text;
};
const ButtonDef kButtons[] = {
    {IDM_NEW_PLANT, "&New plant..."}, {IDM_ADD_FILE, "&Add plant file..."}, {IDM_START, "&Start"},
    {IDM_STOP, "S&top"},              {IDM_AUTOSTART, "Start with &Windows"}, {IDM_REMOVE, "Move to Recycle &Bin..."},
    {IDM_OPEN_FOLDER, "Open &folder"},
};
constexpr int kButtonCount = sizeof kButtons / sizeof kButtons[0];

// One plant file of the folder.
struct Entry {
    std::string path;
    FILETIME written{};
    uint64_t size = 0;
    FILETIME newWritten{};  // of a save left beside it ("<path>.new"); zero when there is none
    PlantRow row;
    std::string shown;      // the name in the list (with the file name when another plant has the same name)
    int image = 0;          // index in the small image list
    HWND host = nullptr;    // its host window while it runs and answers
    HostStatus state = HostStatus::notRunning;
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
    std::string addFolder;  // where Add plant file opened last in this run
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
        case kColName: return e.shown;
        case kColSpecies: return e.row.loads ? e.row.species : "";
        case kColAge: return e.row.loads ? e.row.age : "";
        case kColCondition: return e.row.loads ? e.row.condition : "";
        case kColRunning:
            // A file that does not load may still be held by a host.
            return !e.row.loads && e.state == HostStatus::notRunning ? "Cannot be loaded" : HostStatusText(e.state);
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
        HANDLE h = gSys.FindFirstFileA((m.folder + "\\*.plt").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                Entry e;
                e.path = m.folder + "\\" + fd.cFileName;
                e.written = fd.ftLastWriteTime;
                e.size = (uint64_t{fd.nFileSizeHigh} << 32) | fd.nFileSizeLow;
                WIN32_FILE_ATTRIBUTE_DATA nd;
                if (gSys.GetFileAttributesExA((e.path + ".new").c_str(), GetFileExInfoStandard, &nd))
                    e.newWritten = nd.ftLastWriteTime;
                next.push_back(std::move(e));
            } while (gSys.FindNextFileA(h, &fd));
            gSys.FindClose(h);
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
    // Who runs which plant: the owner objects first (they need no answer
    // from a host), then the registered hosts that answer.
    std::vector<int> owners;
    for (const Entry& e : next) owners.push_back(PlantOwnerState(e.path));
    std::vector<std::string> paths;
    for (const Entry& e : next) paths.push_back(e.path);
    RefreshHosts(m.hosts, paths);
    for (std::size_t i = 0; i < next.size(); ++i) {
        Entry& e = next[i];
        e.host = HostOf(m.hosts, e.path);
        // A host that answered once but has stopped taking its messages
        // does not count as answering.
        e.state = HostStatusOf(e.host != nullptr && !IsHungAppWindow(e.host), owners[i]);
        e.autostart = AutostartEntryExists(e.path);
    }

    for (Entry& e : next) {
        const Entry* old = nullptr;
        for (const Entry& o : m.entries)
            if (o.path == e.path) old = &o;
        if (old && CompareFileTime(&old->written, &e.written) == 0 && old->size == e.size &&
            CompareFileTime(&old->newWritten, &e.newWritten) == 0) {
            e.row = old->row;
            e.image = old->image;
            continue;
        }
        e.row.fileName = FileNameOf(e.path);
        Plant p;
        std::string reason;
        // A plant that no host runs is what its host would start from: a
        // complete save left beside the file is its newest state.  A running
        // host writes and moves such a file as it saves: not looked at then.
        int32_t r = e.state == HostStatus::notRunning ? LoadNewestState(e.path, p, reason)
                                                     : LoadPlantQuietly(e.path, p, reason);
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

    {
        std::vector<std::string> rowNames, fileNames;
        for (const Entry& e : next) {
            rowNames.push_back(e.row.name);
            fileNames.push_back(e.row.fileName);
        }
        std::vector<std::string> shown = ListNames(rowNames, fileNames);
        for (std::size_t i = 0; i < next.size(); ++i) next[i].shown = shown[i];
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
            item.pszText = const_cast<char*>(m.entries[i].shown.c_str());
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
    bool any = e != nullptr, ok = any && e->row.loads;
    // A plant whose host does not answer, or whose state is unknown, keeps
    // its commands: they say why they cannot act now.
    bool running = any && e->state == HostStatus::running, stopped = any && e->state == HostStatus::notRunning;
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
    enable(IDM_STOP, any && !stopped);
    enable(IDM_AUTOSTART, ok || (any && !stopped));
    enable(IDM_REMOVE, any);
    enable(IDM_OPEN_FOLDER, !m.folder.empty());
    bool autostart = any && e->autostart;
    for (int i = 0; i < kButtonCount; ++i)
        if (kButtons[i].id == IDM_AUTOSTART)
            SendMessageA(m.buttons[i], BM_SETCHECK, autostart ? BST_CHECKED : BST_UNCHECKED, 0);
    CheckMenuItem(GetMenu(m.window), IDM_AUTOSTART, MF_BYCOMMAND | (autostart ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m.contextMenu, IDM_AUTOSTART, MF_BYCOMMAND | (autostart ? MF_CHECKED : MF_UNCHECKED));

    std::string text;
    if (e && !e->row.loads && stopped) {
        text = e->row.fileName + ": " + e->row.error;
    } else if (e) {
        std::string state = HostStatusText(e->state);
        CharLowerBuffA(state.data(), static_cast<DWORD>(state.size()));
        text = e->shown + " (" + state + "): " + e->path;
    }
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

// The folder Add plant file opens in: the one it opened last, else the
// user's Documents (never the plant folder: that is where the file goes).
std::string AddStartFolder(Manager& m) {
    if (m.addFolder.empty()) {
        char value[MAX_PATH] = {};
        DWORD size = sizeof value - 1, type = 0;
        HKEY key = nullptr;
        if (gSys.RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            if (gSys.RegQueryValueExA(key, kAddFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(value),
                                      &size) == ERROR_SUCCESS &&
                type == REG_SZ && size < sizeof value)
                value[size] = '\0';
            else
                value[0] = '\0';
            gSys.RegCloseKey(key);
        }
        DWORD attributes = value[0] ? gSys.GetFileAttributesA(value) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) m.addFolder = value;
    }
    return m.addFolder.empty() ? DocumentsFolder() : m.addFolder;
}

void RememberAddFolder(Manager& m, const std::string& file) {
    std::size_t slash = file.find_last_of("\\/");
    if (slash == std::string::npos) return;
    m.addFolder = file.substr(0, slash);
    if (m.addFolder.size() == 2 && m.addFolder[1] == ':') m.addFolder += '\\';  // a drive's root
    HKEY key = nullptr;
    // A folder that cannot be stored is remembered for this run only: the
    // next run opens in Documents again, which is no loss worth a message.
    if (gSys.RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                             nullptr) != ERROR_SUCCESS)
        return;
    gSys.RegSetValueExA(key, kAddFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(m.addFolder.c_str()),
                        static_cast<DWORD>(m.addFolder.size() + 1));
    gSys.RegCloseKey(key);
}

// A file name in the plant folder is taken by a plant file, or by a save
// or an image cache that a plant of that name left there.
bool FileNameTaken(void* context, const std::string& name) {
    const std::string path = *static_cast<const std::string*>(context) + "\\" + name;
    if (gSys.GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    if (gSys.GetFileAttributesA((path + ".new").c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    std::string stem = path.size() > 4 ? path.substr(0, path.size() - 4) : path;
    return gSys.GetFileAttributesA((stem + ".PIM").c_str()) != INVALID_FILE_ATTRIBUTES;
}

void OnAddFile(Manager& m) {
    char file[MAX_PATH] = {};
    std::string startFolder = AddStartFolder(m);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m.window;
    ofn.lpstrFilter = "Plant files (*.plt)\0*.plt\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    ofn.lpstrTitle = "Add plant file";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn)) return;
    std::string source = file;
    RememberAddFolder(m, source);
    std::string name = FileNameOf(source);
    Plant p;
    std::string reason;
    int32_t r = LoadPlantQuietly(source, p, reason);
    if (r != kLoadOk) {
        ShowError(m.window, LoadRefusalSentence(r) + "\n\n" + name + " was not added." +
                                (reason.empty() ? std::string() : "\n\nDetails: " + reason));
        return;
    }
    std::string target = m.folder + "\\" + name;
    if (SameName(target, source)) {
        m.wanted = target;
        RefreshList(m);
        return;
    }
    if (FileNameTaken(&m.folder, name)) {
        std::string free = FreePlantFileName(name, FileNameTaken, &m.folder);
        if (free.empty()) {
            ShowError(m.window, "There are already too many plant files named like \"" + name +
                                    "\" in your plant folder. Rename the file you want to add, then add it again.");
            return;
        }
        std::string question = "There is already a plant file named \"" + name +
                               "\" in your plant folder.\n\nAdd this plant as \"" + free + "\"?";
        if (MessageBoxA(m.window, question.c_str(), "Add plant file", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        name = free;
        target = m.folder + "\\" + name;
    }
    std::string error;
    if (!CopyPlantFile(source, target, error)) {
        ShowError(m.window, error);
        return;
    }
    m.wanted = target;
    RefreshList(m);
    Say(m, "Added " + name + ".");
}

// The plant's state now, not as of the last refresh: a host that answered
// then may have stopped answering since.
HostStatus StateNow(const Entry& e) {
    bool answered = false;
    if (e.host && IsWindow(e.host)) {
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutA(e.host, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
    }
    return HostStatusOf(answered, PlantOwnerState(e.path));
}

// Shows why the command cannot act on the plant now; true then.
bool Refused(Manager& m, const Entry& e, HostStatus now, PlantAction a) {
    std::string why = ActionRefusal(now, a, e.shown);
    if (why.empty()) return false;
    ShowError(m.window, why);
    RefreshList(m);
    return true;
}

void OnStart(Manager& m) {
    const Entry* sel = Selected(m);
    if (!sel || !sel->row.loads) return;
    Entry e = *sel;
    HostStatus now = StateNow(e);
    if (Refused(m, e, now, PlantAction::start) || now == HostStatus::running) return;
    StartPlant(m, e.path);
}

// Ends the plant's host when it runs; true when none runs it afterwards.
bool StopEntry(Manager& m, const Entry& e, HostStatus now) {
    if (now == HostStatus::notRunning) return true;
    if (!e.host) return false;
    BusyScope busy(m);
    if (!StopHost(e.host, kStopTimeoutMs)) {
        ShowError(m.window, e.shown + " did not stop.");
        return false;
    }
    return true;
}

void OnStop(Manager& m) {
    const Entry* sel = Selected(m);
    if (!sel) return;
    Entry e = *sel;  // the list may change while the host ends
    HostStatus now = StateNow(e);
    if (!Refused(m, e, now, PlantAction::stop)) StopEntry(m, e, now);
    RefreshList(m);
}

// The autostart entry and the plant's own "Auto start" option go together,
// so that the care dialog's Options page shows the same.  A running plant
// keeps its options in memory and writes them back, so it is stopped for
// the change and started again.
void OnAutostart(Manager& m) {
    const Entry* sel = Selected(m);
    if (!sel) return;
    Entry e = *sel;
    HostStatus now = StateNow(e);
    if (Refused(m, e, now, PlantAction::autostart) || !e.row.loads) return;
    bool on = !e.autostart;
    bool wasRunning = now == HostStatus::running;
    if (wasRunning && !StopEntry(m, e, now)) return;
    std::string error;
    auto setFlag = [](void* context, Plant& p) {
        uint32_t flags = Get(p, plant_rec::flags);
        Put(p, plant_rec::flags, *static_cast<bool*>(context) ? (flags | plantflag::autoStart) : (flags & ~plantflag::autoStart));
        return true;
    };
    if (!EditStoppedPlant(e.path, setFlag, &on, error))
        ShowError(m.window, error);
    else if (!SetAutostartEntry(e.path, on, error))
        ShowError(m.window, error);
    if (wasRunning) StartPlant(m, e.path);
    RefreshList(m);
}

void OnRemove(Manager& m) {
    const Entry* sel = Selected(m);
    if (!sel) return;
    Entry e = *sel;
    if (Refused(m, e, StateNow(e), PlantAction::recycle)) return;
    std::string question = "Move the plant \"" + e.shown +
                           "\" to the Recycle Bin?\n\nIts plant file and everything Verdalux keeps beside it go "
                           "there, and it leaves the desktop. You can restore them from the Recycle Bin.";
    if (MessageBoxA(m.window, question.c_str(), "Move to Recycle Bin", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return;
    // The answer took a while: ask again.
    HostStatus now = StateNow(e);
    if (Refused(m, e, now, PlantAction::recycle) || !StopEntry(m, e, now)) return;
    std::string error;
    if (!RecyclePlant(e.path, m.window, error)) {
        ShowError(m.window, error);
        RefreshList(m);
        return;
    }
    if (e.autostart && !SetAutostartEntry(e.path, false, error)) ShowError(m.window, error);
    RefreshList(m);
    Say(m, "Moved " + e.shown + " to the Recycle Bin.");
}

// A plant folder with no plants (as after unpacking a zip): offers to put
// the plants that come with the program there.
void OnOfferBundled(Manager& m) {
    if (m.folder.empty() || !m.entries.empty() || m.species.empty()) return;
    WIN32_FIND_DATAA fd;
    HANDLE h = gSys.FindFirstFileA((m.folder + "\\*.plt").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        gSys.FindClose(h);
        return;
    }
    std::string names;
    for (std::size_t i = 0; i < m.species.size(); ++i)
        names += (i == 0 ? "" : i + 1 == m.species.size() ? " and " : ", ") + m.species[i].name;
    std::string question = "Your plant folder is empty.\n\nPut the " + std::to_string(m.species.size()) +
                           " plants that come with Verdalux there (" + names +
                           ")? You can then start them from this window.";
    if (MessageBoxA(m.window, question.c_str(), kWindowTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    int added = 0;
    std::string failures;
    for (const Species& s : m.species) {
        // Named as the installer names them: after the plant ("Boston fern.plt").
        std::string file = PlantFileNameFor(s.name, nullptr, nullptr);
        if (file.empty()) file = FileNameOf(s.path);
        std::string name = FreePlantFileName(file, FileNameTaken, &m.folder);
        std::string error;
        if (!name.empty() && CopyPlantFile(s.path, m.folder + "\\" + name, error))
            ++added;
        else
            failures += "\n" + FileNameOf(s.path) + ": " + (name.empty() ? "no free file name" : error);
    }
    RefreshList(m);
    if (!failures.empty()) ShowError(m.window, "Some plants could not be put into your plant folder:" + failures);
    Say(m, "Put " + std::to_string(added) + " plants into your plant folder.");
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
    } columns[kColumnCount] = {{"Plant", 160}, {"Species", 100}, {"Age", 120}, {"Condition", 80},
                               {"Running", 100}, {"Starts with Windows", 130}};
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
            if (e && e->state == HostStatus::running) OnStop(m); else OnStart(m);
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
        case kOfferBundledMessage:
            OnOfferBundled(*m);
            return 0;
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
    PostMessageA(hwnd, kOfferBundledMessage, 0, 0);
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
