// Freezing a process for the tests, as a debugger, a stuck driver call or a
// frozen process leaves it: every thread suspended.  A window of a frozen
// process answers no message; SendMessageTimeoutA with SMTO_ABORTIFHUNG to
// it returns after its time-out, a plain SendMessageA never.
#pragma once

#include <windows.h>

namespace wintest {

// Suspends every thread of process `pid` once; the number of threads
// suspended, or -1 when the process's threads could not be listed or one of
// them could not be suspended (those already suspended are resumed then).
int FreezeProcess(DWORD pid);
// Resumes every thread of `pid` once (undoes one FreezeProcess); the number
// of threads resumed, -1 on a failure.
int ThawProcess(DWORD pid);

// Freezes a process for as long as it lives, and thaws it at the end of a
// scope (also when a check failed and the test goes on).
class FrozenProcess {
public:
    // Pid 0 freezes nothing.
    explicit FrozenProcess(DWORD pid) : pid_(pid), threads_(pid ? FreezeProcess(pid) : 0) {}
    FrozenProcess(const FrozenProcess&) = delete;
    FrozenProcess& operator=(const FrozenProcess&) = delete;
    ~FrozenProcess() { Thaw(); }
    // Threads suspended; below 1 when the freeze failed.
    int Threads() const { return threads_; }
    // Thaws it now: the number of threads resumed, 0 when nothing was
    // frozen, -1 on a failure.
    int Thaw() {
        const int resumed = threads_ > 0 ? ThawProcess(pid_) : 0;
        threads_ = 0;
        return resumed;
    }

private:
    DWORD pid_;
    int threads_;
};

}  // namespace wintest
