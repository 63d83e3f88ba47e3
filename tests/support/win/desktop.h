// The stand-in desktop (tests/support/standin) as a process of its own: started with
// a handle file and a quit file in a private folder, its windows read back
// from the handle file.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/win/child_process.h"

namespace wintest {

class StandinProcess {
public:
    StandinProcess() = default;
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;
    ~StandinProcess() { Stop(); }

    // Starts `exe` (default: standin_desktop.exe beside this program) with
    // `args` and waits up to `ms` for its windows.
    bool Start(const std::string& args = "", DWORD ms = 30000, const std::string& exe = "");
    // Asks it to end through its quit file; kills it after `ms`.
    void Stop(DWORD ms = 10000);
    bool Running() const { return process_.Running(); }

    // From the handle file ("progman=... listview=... pid=... icon0=l,t,r,b").
    HWND progman = nullptr;
    HWND listView = nullptr;
    DWORD pid = 0;
    RECT icon0 = {};
    // Any other value of the line by its key ("" when absent).
    std::string Value(const std::string& key) const;

private:
    ChildProcess process_;
    TempFolder folder_{"vdxdesk"};
    std::string line_;
};

}  // namespace wintest
