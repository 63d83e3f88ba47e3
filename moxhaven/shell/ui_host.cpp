// The host's side of the dialogs' interface (ui/ui_host.h).
#include "../ui/ui_host.h"

#include <atomic>

#include "../../zentra/zentra.h"
#include "host.h"

static_assert(kMsgCareOptionsApplied == kMsgOptionsApplied, "the plant window handles the dialog's message");

namespace {
// Process-wide values that outlive a dialog window.
std::atomic<HWND> OpenCareDialog{nullptr};
COLORREF ColourChooserCustom[16] = {};
}  // namespace

namespace uihost {

HINSTANCE Instance() { return gAppInstance; }
HICON PlantIcon() { return ::gPlantIcon; }
HFONT TitleFont() { return ::gTitleFont; }
const char* PlantPath() { return ::gPlantPath; }
const char* ApplicationPath() { return ::gApplicationPath; }
SharedBlock* SharedMemory() { return Zentra_SharedMem; }

void LockPlant() { ::LockPlant(); }
void UnlockPlant() { ::UnlockPlant(); }
Plant& PlantUnderLock() { return gHostPlant; }

uint32_t ReadSetting(const char* name, uint32_t def) { return ReadSettingDword(name, def); }
void WriteSetting(const char* name, uint32_t value) { WriteSettingDword(name, value); }
void UpdateAutostart(bool on) { ::UpdateAutostart(on, ::gPlantPath, ::gApplicationPath); }

HWND CareDialog() { return OpenCareDialog.load(); }
void SetCareDialog(HWND dlg) { OpenCareDialog.store(dlg); }

COLORREF* CustomColours() { return ColourChooserCustom; }

}  // namespace uihost
