// Plant file access through the Windows file functions.  Every call goes
// through the host's table of system calls (sys_calls.h), so that tests can
// fail any one of them.
#include <windows.h>

#include <cstdio>
#include <new>
#include <string>

#include "core/platform.h"
#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"
#include "platform/win/new_file_win.h"
#include "platform/win/sys_calls.h"

namespace {

constexpr int kOpenAttempts = 20;
constexpr DWORD kRetryMilliseconds = 500;
constexpr std::size_t kChunk = 1u << 20;

// Notes the call that failed and the error code it left.
bool Failed(FileFailure* failure, FileCall call) {
    if (failure) *failure = FileFailure{call, static_cast<uint32_t>(GetLastError())};
    return false;
}

struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }
    bool Close() {
        bool ok = true;
        if (h != INVALID_HANDLE_VALUE) ok = gSys.CloseHandle(h) != 0;
        h = INVALID_HANDLE_VALUE;
        return ok;
    }
    bool Valid() const { return h != INVALID_HANDLE_VALUE; }
};

// A handle being read, with the place to note a failure.
struct ReadTarget {
    HANDLE h;
    FileFailure* failure;
};

bool ReadHandle(void* ctx, uint8_t* dst, std::size_t n) {
    const ReadTarget& t = *static_cast<ReadTarget*>(ctx);
    while (n > 0) {
        const DWORD want = static_cast<DWORD>(n < kChunk ? n : kChunk);
        DWORD got = 0;
        if (!gSys.ReadFile(t.h, dst, want, &got, nullptr)) return Failed(t.failure, FileCall::read);
        if (got == 0) {  // the file ended early: no system error
            if (t.failure) *t.failure = FileFailure{FileCall::read, 0};
            return false;
        }
        dst += got;
        n -= got;
    }
    return true;
}

bool WriteHandle(HANDLE h, const uint8_t* src, std::size_t n, FileFailure* failure) {
    while (n > 0) {
        const DWORD want = static_cast<DWORD>(n < kChunk ? n : kChunk);
        DWORD put = 0;
        if (!gSys.WriteFile(h, src, want, &put, nullptr)) return Failed(failure, FileCall::write);
        if (put == 0) {
            if (failure) *failure = FileFailure{FileCall::write, ERROR_WRITE_FAULT};
            return false;
        }
        src += put;
        n -= put;
    }
    return true;
}

bool FileSize(HANDLE h, uint64_t& size, FileFailure* failure) {
    LARGE_INTEGER li;
    if (!gSys.GetFileSizeEx(h, &li)) return Failed(failure, FileCall::size);
    if (li.QuadPart < 0) {
        if (failure) *failure = FileFailure{FileCall::size, 0};
        return false;
    }
    size = static_cast<uint64_t>(li.QuadPart);
    return true;
}

HANDLE OpenForReading(const std::string& path) {
    return gSys.CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Writes `a` then `b` to `temp`, flushes and closes it and moves it to
// `target`: over it when `replace`, else only when the name is free
// (`taken` is set when it was not).  The target is only touched once
// everything is on disk.  The first failure is the one reported; the
// clean-up after it may fail too.  On a failure the temporary file is
// deleted, unless it is complete and only the move failed and
// `keepUnmoved` is set.
int32_t WriteThenMove(const std::string& temp, const std::string& target, std::span<const uint8_t> a,
                      std::span<const uint8_t> b, bool replace, bool keepUnmoved, FileFailure* failure, bool* taken) {
    FileFailure first;
    FileHandle f(gSys.CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) {
        Failed(failure, FileCall::create);
        return kSaveCannotCreate;
    }
    bool ok = WriteHandle(f.h, a.data(), a.size(), &first) && WriteHandle(f.h, b.data(), b.size(), &first);
    if (ok && !gSys.FlushFileBuffers(f.h)) ok = Failed(&first, FileCall::flush);
    if (!f.Close() && ok) ok = Failed(&first, FileCall::close);
    bool written = ok;
    if (ok && replace) {
        ok = MoveReplacing(temp, target, &first);
    } else if (ok) {
        switch (MoveIfFree(temp, target, &first)) {
        case FreeMove::moved:
            break;
        case FreeMove::exists:
            ok = Failed(&first, FileCall::move);
            if (taken) *taken = true;
            break;
        case FreeMove::failed:
            ok = false;
            break;
        }
    }
    if (!ok) {
        if (!(written && keepUnmoved)) gSys.DeleteFileA(temp.c_str());
        if (failure) *failure = first;
        return kSaveWriteFailed;
    }
    return kSaveOk;
}

}  // namespace

// Writes the pieces to "<path>.new", flushes it and moves it over `path`.
// The plant file itself is only replaced once everything is on disk.  A
// complete new file that could not replace the plant file is the newest
// state: it stays when the caller wants it kept.
int32_t WritePiecesReplacing(const std::string& path, std::span<const uint8_t> a, std::span<const uint8_t> b,
                             FileFailure* failure, bool keepUnmoved) {
    return WriteThenMove(NewFilePath(path), path, a, b, true, keepUnmoved, failure, nullptr);
}

FreeMove WriteNewFile(const std::string& path, std::span<const uint8_t> bytes, FileFailure* failure) {
    bool taken = false;
    if (WriteThenMove(path + ".part", path, bytes, {}, false, false, failure, &taken) == kSaveOk)
        return FreeMove::moved;
    return taken ? FreeMove::exists : FreeMove::failed;
}

int32_t LoadPlantFromPath(const std::string& path, Plant& out, std::string* reason, FileFailure* failure) {
    if (gSys.GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Failed(failure, FileCall::open);
        if (reason) *reason = "the file does not exist";
        return kLoadMissing;
    }
    FileHandle f;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0) gSys.Sleep(kRetryMilliseconds);
        f.h = OpenForReading(path);
        if (f.Valid()) break;
        Failed(failure, FileCall::open);
    }
    if (!f.Valid()) {
        if (reason) *reason = "the file could not be opened";
        return kLoadMissing;
    }
    if (failure) *failure = FileFailure{};  // an attempt before may have failed
    uint64_t size = 0;
    if (!FileSize(f.h, size, failure)) {
        if (reason) *reason = "the file size cannot be read";
        return kLoadShortFixed;
    }
    ReadTarget target{f.h, failure};
    PlantFileSource src{size, &ReadHandle, &target};
    return LoadPlantFromSource(src, out, reason);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, FileFailure* failure, uint64_t maxSize) {
    FileHandle f(OpenForReading(path));
    if (!f.Valid()) return Failed(failure, FileCall::open);
    uint64_t size = 0;
    if (!FileSize(f.h, size, failure)) return false;
    if (size > maxSize || size > static_cast<uint64_t>(SIZE_MAX)) {
        if (failure) *failure = FileFailure{FileCall::size, 0};
        return false;
    }
    try {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
        ReadTarget target{f.h, failure};
        if (!ReadHandle(&target, bytes.data(), bytes.size())) return false;
        out.swap(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        if (failure) *failure = FileFailure{FileCall::read, ERROR_NOT_ENOUGH_MEMORY};
        return false;
    }
}

bool FileWriteTime(const std::string& path, uint64_t& ticks) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!gSys.GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool MoveReplacing(const std::string& from, const std::string& to, FileFailure* failure) {
    if (gSys.MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    return Failed(failure, FileCall::move);
}

bool RemoveFile(const std::string& path, FileFailure* failure) {
    if (gSys.DeleteFileA(path.c_str())) return true;
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return true;
    return Failed(failure, FileCall::remove);
}

FreeMove MoveIfFree(const std::string& from, const std::string& to, FileFailure* failure) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
    if (gSys.MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return FreeMove::moved;
    const DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS) return FreeMove::exists;
    Failed(failure, FileCall::move);
    return FreeMove::failed;
}

std::string TodayLocalDate() {
    SYSTEMTIME t = {};
    GetLocalTime(&t);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(t.wYear), static_cast<unsigned>(t.wMonth),
                  static_cast<unsigned>(t.wDay));
    return text;
}
