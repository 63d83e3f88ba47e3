// A plant's autostart entry ("start with Windows"): a value of the user's
// Run key named by AutostartValueName that starts the host on the plant
// (AutostartCommand).  The host, the plant manager and the setup helper
// read and write it here, through the system-call table (sys_calls.h).
#pragma once

#include <windows.h>

#include <string>

// The user's Run key, under HKEY_CURRENT_USER.
constexpr char kAutostartRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes the plant's entry, starting the host from `applicationPath` (the
// host's folder), when `on`; deletes it otherwise (an entry that is not
// there counts as deleted).  ERROR_SUCCESS, or the status of the call that
// failed; `keyOpened` (if given) tells whether the Run key could be opened.
LSTATUS WriteAutostartEntry(const std::string& plantPath, const std::string& applicationPath, bool on,
                            bool* keyOpened = nullptr);

// ERROR_SUCCESS when the plant has an entry, ERROR_FILE_NOT_FOUND when it
// has none, else the status of the call that failed.
LSTATUS ReadAutostartEntry(const std::string& plantPath);
