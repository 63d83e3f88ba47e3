// Stand-ins for entries of the system-call table (gSys) that fail every
// call with `InjectedError`, counting the calls in `FailedCalls`.  A test
// sets InjectedError, puts a stand-in into gSys, acts, and restores the
// table with ResetSysCalls.  The close stand-in closes the handle for real
// first (a failed close still ends the handle on Windows); the registry
// stand-ins return their status, as the registry functions do, instead of
// setting the thread's error.
#pragma once

#include <windows.h>

namespace wintest {

inline DWORD InjectedError = 0;
inline int FailedCalls = 0;

template <class R>
R Fail(R result) {
    ++FailedCalls;
    SetLastError(InjectedError);
    return result;
}
inline LSTATUS FailStatus() {
    ++FailedCalls;
    return static_cast<LSTATUS>(InjectedError);
}

inline HANDLE WINAPI FailCreate(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    return Fail(INVALID_HANDLE_VALUE);
}
inline BOOL WINAPI FailWrite(HANDLE, LPCVOID, DWORD, LPDWORD put, LPOVERLAPPED) {
    if (put) *put = 0;
    return Fail(FALSE);
}
inline BOOL WINAPI FailRead(HANDLE, LPVOID, DWORD, LPDWORD got, LPOVERLAPPED) {
    if (got) *got = 0;
    return Fail(FALSE);
}
inline BOOL WINAPI FailFlush(HANDLE) { return Fail(FALSE); }
inline BOOL WINAPI FailClose(HANDLE h) {
    CloseHandle(h);
    return Fail(FALSE);
}
inline BOOL WINAPI FailSize(HANDLE, PLARGE_INTEGER) { return Fail(FALSE); }
inline DWORD WINAPI FailAttributes(LPCSTR) { return Fail(INVALID_FILE_ATTRIBUTES); }
inline BOOL WINAPI FailMove(LPCSTR, LPCSTR, DWORD) { return Fail(FALSE); }

inline LSTATUS WINAPI FailCreateKey(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY key,
                                    LPDWORD) {
    if (key) *key = nullptr;
    return FailStatus();
}
inline LSTATUS WINAPI FailSetValue(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return FailStatus(); }
inline LSTATUS WINAPI FailDeleteValue(HKEY, LPCSTR) { return FailStatus(); }
inline LSTATUS WINAPI FailQueryValue(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return FailStatus(); }

}  // namespace wintest
