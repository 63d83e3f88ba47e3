// A plant's autostart entry under the user's Run key (see autostart_win.h).
#include "platform/win/autostart_win.h"

#include "platform/win/sys_calls.h"

namespace {
// The Run key, made when missing; its status on failure.
LSTATUS OpenRunKey(HKEY& key) {
    key = nullptr;
    DWORD disposition = 0;
    // Opens the key or creates it, so even a read can create it. Full access lets the one handle
    // set, delete and query values.
    return gSys.RegCreateKeyExA(HKEY_CURRENT_USER, kAutostartRunKey, 0, const_cast<char*>("Verdalux"), 0,
                                KEY_ALL_ACCESS, nullptr, &key, &disposition);
}
}  // namespace

LSTATUS WriteAutostartEntry(const std::string& name, const std::string& command, bool on, bool* keyOpened) {
    HKEY key = nullptr;
    LSTATUS r = OpenRunKey(key);
    if (keyOpened) *keyOpened = r == ERROR_SUCCESS;
    if (r != ERROR_SUCCESS) return r;
    if (on) {
        // The size counts the terminating null, as REG_SZ requires: a command of 10 characters is
        // stored as 11 bytes.
        r = gSys.RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>(command.size() + 1));
    } else {
        r = gSys.RegDeleteValueA(key, name.c_str());
        if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
    }
    const LSTATUS closed = gSys.RegCloseKey(key);
    return r != ERROR_SUCCESS ? r : closed;
}

LSTATUS ReadAutostartEntry(const std::string& name) {
    HKEY key = nullptr;
    LSTATUS r = OpenRunKey(key);
    if (r != ERROR_SUCCESS) return r;
    // With no buffers passed, this asks only whether the value exists; its command is not
    // compared.
    r = gSys.RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr);
    const LSTATUS closed = gSys.RegCloseKey(key);
    // Not found is an answer rather than a failure, so a failed close outranks it, while a real
    // query error outranks the close.
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
    return closed != ERROR_SUCCESS ? closed : r;
}
