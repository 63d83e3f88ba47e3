// The file and registry calls of the host and the plant manager, through
// one table of function pointers.  Everything of the Windows layer, the
// shell and the manager that opens, lists, reads, writes, moves or deletes
// a file or folder, or reads or writes the registry, calls the entry here
// instead of the Windows function, so that a test can replace any one entry
// with a stand-in that fails (and sets the error code a real failure would)
// and watch what the caller makes of it.
//
// The entries have the Windows functions' own types and names, so a call
// reads as the Windows call it is: gSys.CreateFileA(...).  The table starts
// out holding the Windows functions; ResetSysCalls puts them all back.
//
// Replace entries only while no other thread of the process does file or
// registry work, or accept that a call already under way uses the old one.
#pragma once

#include <windows.h>
#include <shellapi.h>

// X(name): every function the table holds.
#define VDX_SYS_CALLS(X)   \
    X(CreateFileA)         \
    X(ReadFile)            \
    X(WriteFile)           \
    X(FlushFileBuffers)    \
    X(CloseHandle)         \
    X(GetFileSizeEx)       \
    X(GetFileAttributesA)  \
    X(GetFileAttributesExA) \
    X(MoveFileExA)         \
    X(DeleteFileA)         \
    X(CreateDirectoryA)    \
    X(FindFirstFileA)      \
    X(FindNextFileA)       \
    X(FindClose)           \
    X(SHFileOperationA)    \
    X(Sleep)               \
    X(RegCreateKeyExA)     \
    X(RegOpenKeyExA)       \
    X(RegQueryValueExA)    \
    X(RegSetValueExA)      \
    X(RegDeleteValueA)     \
    X(RegCloseKey)

struct SysCalls {
#define VDX_SYS_CALL_ENTRY(name) decltype(&::name) name;
    VDX_SYS_CALLS(VDX_SYS_CALL_ENTRY)
#undef VDX_SYS_CALL_ENTRY
};

// The process's table (one per process: the calls it stands for are
// process-wide too).
extern SysCalls gSys;

// Puts every entry back to the Windows function.
void ResetSysCalls();
