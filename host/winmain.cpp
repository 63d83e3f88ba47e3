// Moxhaven.exe: one plant host per plant file; the whole command line is the
// plant file path.
#include <windows.h>

#include "host/shell/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    return RunHost(instance, commandLine ? commandLine : "");
}
