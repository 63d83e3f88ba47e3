// One plant file, one host.  A running host holds a named mutex made from
// its plant's full path, compared without letter case, for as long as it
// runs; Windows lets go of it when the process ends, however it ends.  A
// second start of the same plant, and the plant manager, find it at once
// without asking the host anything, so a host that has stopped answering
// still counts as running.
#pragma once

#include <windows.h>

#include <string>

// "Local\VerdaluxPlant_" and 16 hexadecimal digits: a 64-bit FNV-1a hash of
// the path made full (GetFullPathNameA), long (GetLongPathNameA, when the
// file exists) and upper case (CharUpperBuffA).  Empty when the path cannot
// be made full.
std::string PlantOwnerName(const char* plantPath);

enum class PlantOwner {
    free,     // no host runs this plant
    taken,    // a host runs it
    unknown,  // the object could not be asked (the error is in GetLastError)
};

// Takes the plant for this process.  On `PlantOwner::free` the handle in
// `*held` owns the mutex; the caller keeps it open until it has saved the
// plant for the last time and closes it (or leaves that to the end of the
// process).  `taken`: another host holds it.  Waits up to `waitMs` for a
// holder that only looks (QueryPlantOwner holds it for a moment).
PlantOwner ClaimPlant(const char* plantPath, HANDLE* held, DWORD waitMs = 2000);

// Whether a host holds the plant, without taking it for longer than a
// moment and without talking to the host.
PlantOwner QueryPlantOwner(const char* plantPath);
