// The user's words for a Windows error code (GetLastError, or the LSTATUS a
// registry function returns): the system's own message for it, without the
// line break it ends in.  Empty for 0 and for a code the system has no
// words for.  The host and the plant manager show these words in brackets
// behind their own sentence.
#pragma once

#include <windows.h>

#include <string>

std::string WinErrorText(DWORD error);
