// The host's side of the dialogs' interface (ui/ui_host.h).
#include "host/ui/ui_host.h"

#include "zentra/zentra.h"
#include "host/shell/host.h"

static_assert(kMsgCareOptionsApplied == kMsgOptionsApplied, "the plant window handles the dialog's message");

namespace uihost {

HINSTANCE Instance() { return gHost.instance; }
HICON PlantIcon() { return gHost.plantIcon; }
HFONT TitleFont() { return gHost.titleFont; }
const char* PlantPath() { return gHost.plantPath; }
const char* ApplicationPath() { return gHost.applicationPath; }
SharedBlock* SharedMemory() { return Zentra_SharedMem; }

void LockPlant() { ::LockPlant(); }
void UnlockPlant() { ::UnlockPlant(); }
Plant& PlantUnderLock() { return gHost.plant; }

uint32_t ReadSetting(const char* name, uint32_t def) { return ReadSettingDword(name, def); }
void WriteSetting(const char* name, uint32_t value) { WriteSettingDword(name, value); }
void UpdateAutostart(bool on) { ::UpdateAutostart(on, gHost.plantPath, gHost.applicationPath); }

HWND CareDialog() { return gHost.careDialog.load(); }
void SetCareDialog(HWND dlg) { gHost.careDialog.store(dlg); }

COLORREF* CustomColours() { return gHost.customColours; }

}  // namespace uihost
