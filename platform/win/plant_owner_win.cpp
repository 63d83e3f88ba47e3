#include "platform/win/plant_owner_win.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {
// The path as Windows resolves it, in one spelling for every start.
bool CanonicalPath(const char* plantPath, std::string* out) {
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(plantPath, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return false;
    std::string path(full, n);
    // 8.3 names and long names of one file are one plant.  A file that does
    // not exist keeps its full path.
    char longName[MAX_PATH * 2];
    DWORD m = GetLongPathNameA(path.c_str(), longName, sizeof longName);
    if (m != 0 && m < sizeof longName) path.assign(longName, m);
    std::vector<char> upper(path.begin(), path.end());
    if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    out->assign(upper.begin(), upper.end());
    return true;
}
}  // namespace

std::string PlantOwnerName(const char* plantPath) {
    std::string path;
    if (!plantPath || !CanonicalPath(plantPath, &path)) return {};
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[64];
    std::snprintf(name, sizeof name, "Local\\VerdaluxPlant_%016llX", static_cast<unsigned long long>(h));
    return name;
}

PlantOwner ClaimPlant(const char* plantPath, HANDLE* held, DWORD waitMs) {
    *held = nullptr;
    const std::string name = PlantOwnerName(plantPath);
    if (name.empty()) return PlantOwner::unknown;
    HANDLE m = CreateMutexA(nullptr, TRUE, name.c_str());
    if (!m) return PlantOwner::unknown;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Someone has the object open: a host that runs this plant (it owns
        // the mutex and never lets go), or a look that ends at once.
        DWORD w = WaitForSingleObject(m, waitMs);
        if (w == WAIT_TIMEOUT) {
            CloseHandle(m);
            return PlantOwner::taken;
        }
        if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) {
            DWORD e = GetLastError();
            CloseHandle(m);
            SetLastError(e);
            return PlantOwner::unknown;
        }
    }
    *held = m;
    return PlantOwner::free;
}

PlantOwner QueryPlantOwner(const char* plantPath) {
    const std::string name = PlantOwnerName(plantPath);
    if (name.empty()) return PlantOwner::unknown;
    HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    if (!m) {
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND) return PlantOwner::free;
        SetLastError(e);
        return PlantOwner::unknown;
    }
    PlantOwner result;
    switch (WaitForSingleObject(m, 0)) {
    case WAIT_TIMEOUT:
        result = PlantOwner::taken;
        break;
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:
        // Nobody holds it: a host that ended (or one between its creation
        // and its claim, which then waits for this look to end).
        ReleaseMutex(m);
        result = PlantOwner::free;
        break;
    default:
        result = PlantOwner::unknown;
        break;
    }
    CloseHandle(m);
    return result;
}
