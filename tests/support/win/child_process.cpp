#include "tests/support/win/child_process.h"

#include "tests/support/win/wait.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace wintest {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Kill();
        process_ = std::exchange(other.process_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const std::string& commandLine, const std::string& program) {
    Kill();
    std::string cmd = commandLine;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(program.empty() ? nullptr : program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot start %s (error %lu)\n", commandLine.c_str(),
                     static_cast<unsigned long>(GetLastError()));
        return false;
    }
    // A Unix program started under Wine comes back without a process handle
    // and with no valid thread handle: nothing of it may be closed.
    if (!pi.hProcess) return true;
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    id_ = pi.dwProcessId;
    return true;
}

bool ChildProcess::Running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

long ChildProcess::Wait(DWORD ms) {
    if (!process_ || WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code)) return -1;
    return static_cast<long>(code);
}

void ChildProcess::Kill() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 9);
        WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
    process_ = nullptr;
    id_ = 0;
}

std::string WinePathOf(const std::string& unixPath) {
    std::string out = "Z:" + unixPath;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

namespace {

// One argument of a Windows command line, quoted as CommandLineToArgvW
// reads it back: backslashes before a quote doubled, the quote escaped.
std::string QuoteArgument(const std::string& arg) {
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') out.append(slashes * 2 + 1, '\\');
        else out.append(slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

// The exit code a finished Unix program left in `path`, or -1 while it is
// not there.
long ReadExitCode(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return -1;
    char text[32] = {};
    DWORD got = 0;
    const BOOL ok = ReadFile(f, text, sizeof text - 1, &got, nullptr);
    CloseHandle(f);
    if (!ok || got == 0) return -1;
    return std::strtol(text, nullptr, 10);
}

}  // namespace

bool RunUnixProgram(const std::string& path, const std::string& args, DWORD ms) {
    // Wine starts a Unix program but hands back no handle of it: the process
    // information it fills holds no process handle and no valid thread
    // handle (closing that one may close a handle of this process, such as
    // its standard output).  So the program runs under /bin/sh, which writes
    // its exit code into a file once it ends, and the handles are dropped
    // unread.
    static LONG runs = 0;
    const std::string name = "/tmp/vdx-unix-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(InterlockedIncrement(&runs));
    const std::string done = WinePathOf(name);
    DeleteFileA(done.c_str());
    const std::string script = path + " " + args + "; echo $? > " + name + ".part && mv " + name + ".part " + name;
    std::string cmd = "/bin/sh -c " + QuoteArgument(script);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(WinePathOf("/bin/sh").c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "cannot run %s (error %lu)\n", script.c_str(), static_cast<unsigned long>(GetLastError()));
        return false;
    }
    // Messages for this thread's windows go on meanwhile: another process
    // may be waiting on one of them (a report, a paint) before it takes the
    // input this program gives.
    long code = -1;
    for (DWORD waited = 0; (code = ReadExitCode(done)) < 0 && waited < ms; waited += 10) PumpFor(10);
    DeleteFileA(done.c_str());
    if (code < 0) std::fprintf(stderr, "%s did not end within %lu ms\n", script.c_str(), static_cast<unsigned long>(ms));
    return code == 0;
}

namespace {

bool RemoveTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = fd.cFileName;
            if (name == "." || name == "..") continue;
            const std::string full = dir + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full);
            } else {
                SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return RemoveDirectoryA(dir.c_str()) != 0;
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) {
    char base[MAX_PATH];
    const DWORD n = GetTempPathA(MAX_PATH, base);
    if (n == 0 || n >= MAX_PATH) return;
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string dir = std::string(base) + prefix + std::to_string(GetCurrentProcessId()) + "_" +
                                std::to_string(InterlockedIncrement(&counter));
        if (CreateDirectoryA(dir.c_str(), nullptr)) {
            path_ = dir;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty()) RemoveTree(path_);
}

std::string TempFolder::File(const std::string& name) const { return path_ + "\\" + name; }

std::string ProgramFolder() {
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "";
    std::string s(buf, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

}  // namespace wintest
