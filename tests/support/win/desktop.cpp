#include "tests/support/win/desktop.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/win/wait.h"

namespace wintest {

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Reads the text as hexadecimal, with or without "0x"; an absent value arrives as "" and gives a
// null handle.
HWND HandleValue(const std::string& text) {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(text.c_str(), nullptr, 16)));
}

}  // namespace

// The whole key must stand before the '='. In "icon0=1,2,33,34" the key "icon0" gives "1,2,33,34",
// while "icon" finds '0' where '=' should be and is passed over. Words end at white space, so a
// value cannot contain any.
std::string StandinProcess::Value(const std::string& key) const {
    std::istringstream in(line_);
    std::string word;
    while (in >> word) {
        if (word.size() > key.size() && word.compare(0, key.size(), key) == 0 && word[key.size()] == '=')
            return word.substr(key.size() + 1);
    }
    return "";
}

bool StandinProcess::Start(const std::string& args, DWORD ms, const std::string& exe) {
    Stop();
    if (!folder_.Valid()) return false;
    const std::string handles = folder_.File("handles");
    const std::string quit = folder_.File("quit");
    // A leftover handle file would end the wait below at once with the windows of an earlier run.
    DeleteFileA(handles.c_str());
    DeleteFileA(quit.c_str());
    const std::string program = exe.empty() ? ProgramFolder() + "standin_desktop.exe" : exe;
    const std::string cmd = "\"" + program + "\" --hwnd-file \"" + handles + "\" --quit-file \"" + quit + "\"" +
                            (args.empty() ? "" : " " + args);
    if (!process_.Start(cmd)) return false;
    // The desktop writes the file whole under another name and renames it.
    if (!WaitUntil([&] { return Exists(handles) || !process_.Running(); }, ms, SleepFor, 50) || !Exists(handles)) {
        std::fprintf(stderr, "the stand-in desktop did not start\n");
        process_.Kill();
        return false;
    }
    std::ifstream f(handles);
    std::getline(f, line_);
    progman = HandleValue(Value("progman"));
    listView = HandleValue(Value("listview"));
    pid = static_cast<DWORD>(std::strtoul(Value("pid").c_str(), nullptr, 10));
    const std::string icon = Value("icon0");
    long l = 0, t = 0, r = 0, b = 0;
    // icon0 changes only when all four numbers were read.
    if (std::sscanf(icon.c_str(), "%ld,%ld,%ld,%ld", &l, &t, &r, &b) == 4) icon0 = RECT{l, t, r, b};
    return true;
}

void StandinProcess::Stop(DWORD ms) {
    if (process_.Running()) {
        HANDLE f = CreateFileA(folder_.File("quit").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
        process_.Wait(ms);
    }
    // Needed after a voluntary end too, since Kill also closes the process handle.
    process_.Kill();
    progman = listView = nullptr;
    pid = 0;
}

}  // namespace wintest
