// What the library's test hosts and the test driver agree on.
#pragma once

#include <windows.h>

// dwData of the WM_COPYDATA reports (one line of text each).
constexpr ULONG_PTR TestReportMagic = 0x5A454E54;

// Commands posted to a test host's window.
constexpr UINT TestHostUnregister = WM_APP + 1;
constexpr UINT TestHostLeave = WM_APP + 2;
constexpr UINT TestHostCloseCare = WM_APP + 3;
constexpr UINT TestHostUpdate = WM_APP + 4;
