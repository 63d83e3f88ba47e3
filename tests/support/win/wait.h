// Waiting in the Windows tests: poll a condition until it holds or the time
// is up.  Never a bare sleep as synchronisation: under load on a shared
// machine anything may take longer than it does on a quiet one.
#pragma once

#include <windows.h>

#include <functional>

namespace wintest {

// What the waiting thread does between two looks at the condition.
using Idle = std::function<void(DWORD ms)>;

// Sleeps, and dispatches whatever messages arrived for this thread's
// windows meanwhile, so that a test which owns windows keeps them alive.
void PumpFor(DWORD ms);
inline void SleepFor(DWORD ms) { Sleep(ms); }

// Looks at `done` every `pollMs` until it is true (returns true) or `ms`
// have passed (returns the last look).  `idle` runs between looks.
bool WaitUntil(const std::function<bool()>& done, DWORD ms, const Idle& idle = SleepFor, DWORD pollMs = 20);

}  // namespace wintest
