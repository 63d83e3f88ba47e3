// A plant's autostart entry ("start with Windows"): a value of the user's
// Run key that starts the host on the plant.  Its name and its command are
// the host's rules (AutostartValueName and AutostartCommand of
// core/host/host_rules.h); the host, the plant manager and the setup helper
// read and write the entry here, through the system-call table
// (sys_calls.h).
#pragma once

#include <windows.h>

#include <string>

// The user's Run key, under HKEY_CURRENT_USER.
constexpr char kAutostartRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes the entry `name` with the command `command` when `on`; deletes it
// otherwise (an entry that is not there counts as deleted).  ERROR_SUCCESS,
// or the status of the call that failed; `keyOpened` (if given) tells
// whether the Run key could be opened.
LSTATUS WriteAutostartEntry(const std::string& name, const std::string& command, bool on,
                            bool* keyOpened = nullptr);

// ERROR_SUCCESS when the entry `name` is there, ERROR_FILE_NOT_FOUND when it
// is not, else the status of the call that failed.
LSTATUS ReadAutostartEntry(const std::string& name);
