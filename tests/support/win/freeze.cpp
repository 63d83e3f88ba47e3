#include "tests/support/win/freeze.h"

#include <tlhelp32.h>

#include <vector>

namespace wintest {

namespace {

// The ids of the threads of `pid`; false when they cannot be listed.
bool ThreadsOf(DWORD pid, std::vector<DWORD>* out) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return false;
    THREADENTRY32 te = {};
    te.dwSize = sizeof te;
    for (BOOL more = Thread32First(snap, &te); more; more = Thread32Next(snap, &te)) {
        if (te.th32OwnerProcessID == pid) out->push_back(te.th32ThreadID);
        te.dwSize = sizeof te;
    }
    CloseHandle(snap);
    return !out->empty();
}

// Suspends (or resumes) each thread; the number done, -1 on the first
// failure, after undoing what was done.
int ForEachThread(DWORD pid, bool suspend) {
    std::vector<DWORD> ids;
    if (!ThreadsOf(pid, &ids)) return -1;
    std::vector<HANDLE> done;
    bool failed = false;
    for (DWORD id : ids) {
        HANDLE t = OpenThread(THREAD_SUSPEND_RESUME, FALSE, id);
        if (!t) {
            failed = true;
            break;
        }
        const DWORD r = suspend ? SuspendThread(t) : ResumeThread(t);
        if (r == static_cast<DWORD>(-1)) {
            CloseHandle(t);
            failed = true;
            break;
        }
        done.push_back(t);
    }
    for (HANDLE t : done) {
        if (failed) suspend ? ResumeThread(t) : SuspendThread(t);
        CloseHandle(t);
    }
    return failed ? -1 : static_cast<int>(done.size());
}

}  // namespace

int FreezeProcess(DWORD pid) { return ForEachThread(pid, true); }
int ThawProcess(DWORD pid) { return ForEachThread(pid, false); }

}  // namespace wintest
