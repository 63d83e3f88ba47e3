// The plant manager, Brimlock.exe: lists the plants in the user's plant
// folder and makes, adds, starts, stops and removes them.  This header
// joins its files: the plant folder and the plants in it (plants_win.cpp),
// the running hosts and the autostart entries (hosts_win.cpp), the New
// plant dialog (new_plant_win.cpp) and the main window (main_win.cpp).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/manager/manager_rules.h"

// ---------------------------------------------------------------------------
// Folders.

// The user's plant folder (Documents\Verdalux), created when missing.
// Empty when Windows names no Documents folder.
std::string PlantFolder();
// The user's Documents folder; empty when Windows names none.
std::string DocumentsFolder();
// The folder that holds Brimlock.exe (and Moxhaven.exe beside it).
std::string ProgramFolder();

// ---------------------------------------------------------------------------
// Bundled species: the plant files that ship with the program, in the
// program's "Species" folder, else its "plants" folder (in a build folder:
// beside the program).
struct Species {
    std::string path;
    std::string name;  // the plant name the file carries
    Plant plant;
};
std::vector<Species> LoadBundledSpecies();

// ---------------------------------------------------------------------------
// Plant files.

// Loads a plant file without the host's retries; 0 or the loader's code,
// `reason` set on failure.
int32_t LoadPlantQuietly(const std::string& path, Plant& out, std::string& reason);

// Writes the plant to `path`, which must not exist yet; false with
// `error` set when it exists or the file cannot be written.  Nothing is left
// behind on failure.
bool WriteNewPlantFile(const std::string& path, const Plant& p, std::string& error);

// Loads the plant's newest state: the complete "<path>.new" beside it that
// a host would take over (InspectLeftSave), else the plant file.
int32_t LoadNewestState(const std::string& path, Plant& out, std::string& reason);

// Copies the plant file `source` into the plant folder as `target`, which
// must not exist yet.  The copy gets the current file time (a copy that
// kept an old one would count as older than anything left beside it).
// Nothing is left behind on failure.
bool CopyPlantFile(const std::string& source, const std::string& target, std::string& error);

// Whether a host holds the plant (QueryPlantOwner): 0 free, 1 taken, 2 the
// manager cannot ask.
int PlantOwnerState(const std::string& path);

// Changes the plant file of a plant that no host runs.  Holds the plant's
// owner object meanwhile, so that no host starts on it halfway; settles a
// save that a host left beside it first (its newest state is taken over,
// as the host's own start does) and writes through the plant file's own
// safe writer.  False with `error` set when the plant runs, its newest
// state cannot be read, `edit` refuses or the file cannot be written:
// then nothing was changed.
bool EditStoppedPlant(const std::string& path, bool (*edit)(void* context, Plant& p), void* context,
                      std::string& error);

// Moves the plant file, a save left beside it ("<path>.new") and its
// image cache to the Recycle Bin.
bool RecyclePlant(const std::string& path, HWND owner, std::string& error);

// ---------------------------------------------------------------------------
// Hosts and autostart.

// The registered hosts, each with the plant path it runs (as far as a
// plant of `paths` matched it).  Holds the window handles it saw between
// calls, so that a host is asked for its plant once.
struct HostEntry {
    HWND window;
    DWORD process;
    std::string path;  // empty when none of the plants asked about is its plant
    bool answered;     // false: the host did not answer every question (busy starting up, or hung)
    DWORD askedAt = 0; // when it was last asked (a host that did not answer is asked again later)
};
struct HostTable {
    std::vector<HostEntry> hosts;
    std::vector<std::string> asked;  // the plant paths the hosts were asked about
};
// Reads the shared block's registrations and asks each new host which of
// `paths` it runs.  False when the registrations cannot be read now (no
// host has ever run, or the registration lock stayed busy); the table then
// keeps its previous contents where the windows still exist.
bool RefreshHosts(HostTable& table, const std::vector<std::string>& paths);
// The host window running `path`, or nullptr.
HWND HostOf(const HostTable& table, const std::string& path);

// Starts Moxhaven.exe on the plant; false with `error` set when it cannot.
bool StartHost(const std::string& path, std::string& error);
// Ends the host (WM_CLOSE, which saves the plant) and waits up to
// `timeoutMs` for its process to end, handling messages meanwhile.
bool StopHost(HWND host, DWORD timeoutMs);

// The plant's autostart entry under HKCU\...\Run.
bool AutostartEntryExists(const std::string& path);
bool SetAutostartEntry(const std::string& path, bool on, std::string& error);

// ---------------------------------------------------------------------------
// The New plant dialog.  Returns the path of the plant it made, or an empty
// text when the user cancelled.
std::string RunNewPlantDialog(HWND owner, const std::vector<Species>& species, const std::string& folder);

// `sentence` followed by the user's words for the Windows error `error`
// (WinErrorText) on a line of their own, in brackets, as the host shows
// them; the sentence alone when Windows has no words for it.
std::string WithErrorWords(const std::string& sentence, DWORD error);

// Shows `text` in a message box of the manager.
void ShowError(HWND owner, const std::string& text);

extern HINSTANCE ManagerInstance;
