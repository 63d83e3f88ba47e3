// Child processes and temporary folders of the Windows tests.
#pragma once

#include <windows.h>

#include <string>

namespace wintest {

// A process the test started.  Ended (killed) when the holder goes, so a
// failing test leaves nothing running behind it.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ~ChildProcess();

    // Starts `commandLine` (the program, quoted where needed, and its
    // arguments); `program` may name the executable separately (a Unix
    // program under Wine, say), else it is taken from the command line.
    // False, with the process left unstarted, when CreateProcess fails.  A
    // Unix program gives no handle to wait on or end: use RunUnixProgram.
    bool Start(const std::string& commandLine, const std::string& program = "");
    bool Running() const;
    // Waits up to `ms` for the end; its exit code, or -1 when it still runs
    // or was never started.
    long Wait(DWORD ms);
    // Ends it at once (exit code 9) and waits for that.
    void Kill();
    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// Runs a Unix program of the X side (xdotool, import) from inside Wine and
// waits up to `ms` for its end; true when it ran and ended with exit code 0.
// `args` is read by /bin/sh: quote paths with double quotes.  Messages for
// this thread's windows are dispatched while it waits.
bool RunUnixProgram(const std::string& path, const std::string& args, DWORD ms = 30000);
// "Z:\usr\bin\x" for "/usr/bin/x": the Wine path of a Unix path.
std::string WinePathOf(const std::string& unixPath);

// A new empty folder under the temporary folder, removed with everything
// in it when the holder goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "vdx");
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();
    const std::string& Path() const { return path_; }
    // Path() + "\\" + name.
    std::string File(const std::string& name) const;
    bool Valid() const { return !path_.empty(); }

private:
    std::string path_;
};

// The folder of this test program (with a trailing backslash): the other
// programs of the build sit beside it.
std::string ProgramFolder();

}  // namespace wintest
