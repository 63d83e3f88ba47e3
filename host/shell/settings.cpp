// Settings store: the per-user values under HKCU\Software\Tarnwick\Verdalux,
// the plant's autostart entry and the wallpaper fix.  Registry errors are
// not reported: a value that cannot be read keeps its default, one that
// cannot be written is not written.
#include <windows.h>

#include <string>

#include "platform/win/autostart_win.h"
#include "platform/win/sys_calls.h"
#include "host/shell/host.h"

namespace {
constexpr const char* kSettingsKey = "Software\\Tarnwick\\Verdalux";

HKEY OpenCreated(const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (gSys.RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, const_cast<char*>("Verdalux"), 0, KEY_ALL_ACCESS,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}
}  // namespace

uint32_t ReadSettingDword(const char* name, uint32_t def) {
    HKEY key = OpenCreated(kSettingsKey);
    if (!key) return def;
    // The type is not looked at; only a value of exactly four bytes is taken.
    DWORD value = 0, size = sizeof value;
    LONG r = gSys.RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    gSys.RegCloseKey(key);
    return r == ERROR_SUCCESS && size == sizeof value ? value : def;
}

void WriteSettingDword(const char* name, uint32_t value) {
    HKEY key = OpenCreated(kSettingsKey);
    if (!key) return;
    DWORD v = value;
    gSys.RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    gSys.RegCloseKey(key);
}

bool ReadSettingText(const char* name, char* buf, uint32_t size) {
    if (size == 0) return false;
    HKEY key = OpenCreated(kSettingsKey);
    if (!key) return false;
    // Read into a private buffer, so that a value stored without its
    // terminator still ends in a zero within `size` bytes.
    std::string tmp(size, '\0');
    DWORD got = size;
    LONG r = gSys.RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(tmp.data()), &got);
    gSys.RegCloseKey(key);
    if (r != ERROR_SUCCESS) return false;
    if (got > size) got = size;
    std::size_t n = 0;
    while (n < got && n + 1 < size && tmp[n] != '\0') ++n;
    memcpy(buf, tmp.data(), n);
    buf[n] = '\0';
    return true;
}

void UpdateAutostart(bool on, const char* plantPath, const char* applicationPath) {
    WriteAutostartEntry(AutostartValueName(plantPath), AutostartCommand(applicationPath, plantPath), on);
}

void FixWallpaper() {
    HKEY key = nullptr;
    if (gSys.RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    char data[10] = {};
    DWORD size = sizeof data;
    LONG r = gSys.RegQueryValueExA(key, "Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    // ERROR_MORE_DATA: a longer text; its first bytes are all we need.
    bool present = r == ERROR_SUCCESS || r == ERROR_MORE_DATA;
    if (r == ERROR_MORE_DATA) {
        size = sizeof data;
        std::string big;
        DWORD full = 0;
        if (gSys.RegQueryValueExA(key, "Wallpaper", nullptr, nullptr, nullptr, &full) == ERROR_SUCCESS && full > 0) {
            big.resize(full);
            if (gSys.RegQueryValueExA(key, "Wallpaper", nullptr, nullptr, reinterpret_cast<BYTE*>(big.data()), &full) ==
                ERROR_SUCCESS)
                memcpy(data, big.data(), full < sizeof data ? full : sizeof data);
        }
    }
    if (size > sizeof data) size = sizeof data;
    if (!WallpaperNeedsFix(present, data, size)) {
        gSys.RegCloseKey(key);
        return;
    }
    static const char kValue[] = "Verdalux";
    gSys.RegSetValueExA(key, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(kValue), sizeof kValue);
    gSys.RegCloseKey(key);
    static const char kWhat[] = "HKEY_CURRENT_USER\\Control Panel\\Desktop\\Wallpaper";
    SendMessageA(HWND_BROADCAST, WM_WININICHANGE, SPI_SETDESKWALLPAPER, reinterpret_cast<LPARAM>(kWhat));
}
