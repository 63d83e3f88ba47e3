// A stand-in for a host that has stopped answering: it takes the plant's
// owner object, as a running host holds it, then never handles a message
// again.  The manager test runs it on a plant and ends it itself.
//
//   hung_host.exe PLANT_PATH      exit code 2: the plant could not be taken
#include <windows.h>

#include <cstdio>

#include "platform/win/plant_owner_win.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hung_host PLANT_PATH\n");
        return 1;
    }
    HANDLE held = nullptr;
    if (ClaimPlant(argv[1], &held) != PlantOwner::free) {
        std::fprintf(stderr, "hung_host: %s is taken or cannot be asked\n", argv[1]);
        return 2;
    }
    std::printf("holding %s\n", argv[1]);
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
