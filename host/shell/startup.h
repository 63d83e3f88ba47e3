// The host program's run: start-up, message loop and shutdown.
#pragma once

#include <windows.h>

// Runs the host on the plant file named by `commandLine` (taken whole) and
// returns the process exit code.
int RunHost(HINSTANCE instance, const char* commandLine);
