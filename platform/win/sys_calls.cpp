// The table of the host's file and registry calls (see sys_calls.h).
#include "platform/win/sys_calls.h"

namespace {
// The addresses of imported functions are known only once the program is
// loaded, so the table is filled at start-up, before main runs.
SysCalls WindowsCalls() {
    return SysCalls{
#define VDX_SYS_CALL_DEFAULT(name) &::name,
        VDX_SYS_CALLS(VDX_SYS_CALL_DEFAULT)
#undef VDX_SYS_CALL_DEFAULT
    };
}
}  // namespace

SysCalls gSys = WindowsCalls();

void ResetSysCalls() { gSys = WindowsCalls(); }
