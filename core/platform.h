// The platform interface: everything the core needs of the system, and
// nothing else.  The core declares it here and calls it; the platform layer
// defines it, platform/win for the Windows builds and platform/posix for the
// native one.  Programs link vdx_platform, the core with this build's
// platform library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Plant;

// Files ----------------------------------------------------------------------
// Which call of a file operation failed, and the system's own error code for
// it (GetLastError on Windows, errno elsewhere), so that a caller can tell
// the user what went wrong and a test can check it.
enum class FileCall : uint8_t {
    none = 0,
    open,    // opening an existing file for reading
    size,    // asking its size
    read,
    create,  // creating the new file beside the target
    write,
    flush,   // forcing the written bytes to disk
    close,
    move,    // replacing the target with the new file
    remove,  // deleting a file
};
struct FileFailure {
    FileCall call = FileCall::none;
    uint32_t systemError = 0;
};

// Loads the plant file at `path` (20 attempts 500 ms apart when it cannot be
// opened).  Returns a PlantLoadResult (core/plant/plant_file.h); `failure`
// (if given) names the call that failed when the file could not be opened
// or read.
int32_t LoadPlantFromPath(const std::string& path, Plant& out, std::string* reason = nullptr,
                          FileFailure* failure = nullptr);

// Reads a whole file; false when it cannot be opened or read, or when it is
// larger than `maxSize` bytes (reported as a failed size call with no
// system error).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, FileFailure* failure = nullptr,
                   uint64_t maxSize = UINT64_MAX);

// Writes `a` then `b` to "<path>.new", flushes it to disk and moves it over
// `path`.  On a failure before the move the new file is deleted and `path`
// is untouched.  When the move fails, the new file is deleted too, unless
// `keepUnmoved` is set: then the complete new file stays for
// RecoverInterruptedSave.  Returns 0, kSaveCannotCreate or kSaveWriteFailed.
int32_t WritePiecesReplacing(const std::string& path, std::span<const uint8_t> a, std::span<const uint8_t> b,
                             FileFailure* failure = nullptr, bool keepUnmoved = false);

// The last time `path` was written, in the platform's own ticks (only
// compared with another such time); false when it does not exist.
bool FileWriteTime(const std::string& path, uint64_t& ticks);
// Moves `from` over `to` (replacing it) and makes the move durable.
bool MoveReplacing(const std::string& from, const std::string& to, FileFailure* failure = nullptr);
// Deletes `path`; a file that does not exist counts as deleted.
bool RemoveFile(const std::string& path, FileFailure* failure = nullptr);

// Moves `from` to `to` only when `to` does not exist, and makes the move
// durable.
enum class FreeMove : uint8_t { moved, exists, failed };
FreeMove MoveIfFree(const std::string& from, const std::string& to, FileFailure* failure = nullptr);

// Local time -----------------------------------------------------------------
// The local-time conversion: day of the year 0..365 and the calendar year.
// False when there is no result for t.
bool LocalYearDay(int64_t t, int32_t* yearDay, int32_t* year);

// Today's local date as "YYYY-MM-DD".
std::string TodayLocalDate();
