// The plant host as the dialogs see it: what they read (instance, icon,
// title font, paths, the plant under its lock, settings), what they apply
// (the plant record, settings, the autostart entry) and the few values that
// must outlive a dialog (the open care dialog, the colour chooser's custom
// colours).  The host implements it (shell/ui_host.cpp); the dialog tests
// link the same implementation over a host they set up themselves.
//
// Everything here is called on the host's user-interface thread, except
// CareDialog(), which the growth worker reads to send its refresh notice.
#pragma once

#include <windows.h>

#include <cstdint>

struct Plant;
struct SharedBlock;

namespace uihost {

HINSTANCE Instance();
HICON PlantIcon();         // the icon the plant file carries; may be nullptr
HFONT TitleFont();         // the bold title font of notices and pages; may be nullptr
const char* PlantPath();   // the plant file path as given on the command line
const char* ApplicationPath();
SharedBlock* SharedMemory();  // the desktop library's shared block, or nullptr

// The plant record is shared with the growth worker: touch it only between
// LockPlant and UnlockPlant (recursive), best through WithPlant below.
void LockPlant();
void UnlockPlant();
Plant& PlantUnderLock();

// Settings store.  A missing or unreadable value reads as `def`.
uint32_t ReadSetting(const char* name, uint32_t def);
void WriteSetting(const char* name, uint32_t value);
// Writes this plant's autostart entry when `on`, deletes it otherwise.
void UpdateAutostart(bool on);

// The open care dialog, or nullptr.  At most one exists per host.
HWND CareDialog();
void SetCareDialog(HWND dlg);

// The colour chooser's 16 custom colours, kept while the host runs.
COLORREF* CustomColours();

}  // namespace uihost

// Runs fn(plant) under the plant lock, so that a group of values is read or
// written together and never half-way through a growth step or a save.
template <class Fn>
decltype(auto) WithPlant(Fn&& fn) {
    struct Unlock {
        ~Unlock() { uihost::UnlockPlant(); }
    };
    uihost::LockPlant();
    Unlock unlock;
    return fn(uihost::PlantUnderLock());
}

// Posted by the care dialog to its owner, the plant window, after OK when
// the plant image must change; wParam is the change level (1 default
// placement, 2 brightness, 3 colours).
constexpr UINT kMsgCareOptionsApplied = WM_USER + 1;
