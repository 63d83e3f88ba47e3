// The user's words for a Windows error code (see win_error_text.h).
#include "platform/win/win_error_text.h"

std::string WinErrorText(DWORD error) {
    std::string system;
    char* text = nullptr;
    // 0 is left out because Windows has a message for it too, one that reports success.
    if (error != 0 &&
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr) != 0 &&
        text) {
        system = text;
        // Windows allocated this buffer itself, so it is freed here once its text is copied.
        LocalFree(text);
        while (!system.empty() && (system.back() == '\n' || system.back() == '\r' || system.back() == ' '))
            system.pop_back();
    }
    return system;
}
