// Plant file access through the Windows file functions.
#include <windows.h>

#include <new>
#include <string>

#include "../plant/plant_file.h"

namespace {

// Twenty attempts with a pause before each one but the first make 19 pauses of 500 ms, so
// LoadPlantFromPath can block its caller for about 9.5 seconds.
constexpr int kOpenAttempts = 20;
constexpr DWORD kRetryMilliseconds = 500;
// ReadFile and WriteFile take a 32-bit length while size_t may be wider. Pieces of at most 1 MiB
// keep the conversion to DWORD exact.
constexpr std::size_t kChunk = 1u << 20;

// Owns one file handle and closes it on every way out of a function. Copying is disabled because
// two owners would close the same handle twice.
struct FileHandle {
    HANDLE h = INVALID_HANDLE_VALUE;
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }
    // Clears the handle, so a second call, or the destructor after an explicit call, does nothing
    // and reports success.
    bool Close() {
        bool ok = true;
        if (h != INVALID_HANDLE_VALUE) ok = CloseHandle(h) != 0;
        h = INVALID_HANDLE_VALUE;
        return ok;
    }
    bool Valid() const { return h != INVALID_HANDLE_VALUE; }
};

// Succeeds only when all n bytes have arrived. A read that returns 0 bytes means the file ended
// early and counts as a failure, with dst perhaps partly filled. ctx must point to a HANDLE that
// stays alive during the call.
bool ReadHandle(void* ctx, uint8_t* dst, std::size_t n) {
    const HANDLE h = *static_cast<HANDLE*>(ctx);
    while (n > 0) {
        const DWORD want = static_cast<DWORD>(n < kChunk ? n : kChunk);
        DWORD got = 0;
        if (!ReadFile(h, dst, want, &got, nullptr) || got == 0) return false;
        dst += got;
        n -= got;
    }
    return true;
}

bool WriteHandle(HANDLE h, const uint8_t* src, std::size_t n) {
    while (n > 0) {
        const DWORD want = static_cast<DWORD>(n < kChunk ? n : kChunk);
        DWORD put = 0;
        if (!WriteFile(h, src, want, &put, nullptr) || put == 0) return false;
        src += put;
        n -= put;
    }
    return true;
}

bool FileSize(HANDLE h, uint64_t& size) {
    LARGE_INTEGER li;
    if (!GetFileSizeEx(h, &li) || li.QuadPart < 0) return false;
    size = static_cast<uint64_t>(li.QuadPart);
    return true;
}

}  // namespace

// Writes the pieces to "<path>.new", flushes it and moves it over `path`.
// The plant file itself is only replaced once everything is on disk.
int32_t WritePiecesReplacing(const std::string& path, std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const std::string temp = path + ".new";
    FileHandle f(CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return kSaveCannotCreate;
    bool ok = WriteHandle(f.h, a.data(), a.size());
    // The call stands before "&& ok", so it runs even after an earlier failure, while the result
    // stays false once any step has failed.
    ok = WriteHandle(f.h, b.data(), b.size()) && ok;
    ok = FlushFileBuffers(f.h) != 0 && ok;
    // The handle has to be closed before the move: it was opened without delete sharing, so
    // Windows would refuse to rename the file.
    ok = f.Close() && ok;
    if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        DeleteFileA(temp.c_str());
        return kSaveWriteFailed;
    }
    return kSaveOk;
}

int32_t LoadPlantFromPath(const std::string& path, Plant& out, std::string* reason) {
    // Tested first so that a missing file is reported at once instead of after all the retries.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (reason) *reason = "the file does not exist";
        return kLoadMissing;
    }
    FileHandle f;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0) Sleep(kRetryMilliseconds);
        // Assigned straight to the member, which leaks nothing, because the loop goes on only
        // while the handle is invalid.
        f.h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
        if (f.Valid()) break;
    }
    if (!f.Valid()) {
        if (reason) *reason = "the file could not be opened";
        return kLoadMissing;
    }
    uint64_t size = 0;
    if (!FileSize(f.h, size)) {
        if (reason) *reason = "the file size cannot be read";
        return kLoadShortFixed;
    }
    // ReadHandle receives the address of this copy; f stays the owner and closes the handle on
    // return.
    HANDLE h = f.h;
    PlantFileSource src{size, &ReadHandle, &h};
    return LoadPlantFromSource(src, out, reason);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    FileHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return false;
    uint64_t size = 0;
    // The comparison matters where size_t has 32 bits: a larger size would be shortened by the
    // cast below.
    if (!FileSize(f.h, size) || size > static_cast<uint64_t>(SIZE_MAX)) return false;
    try {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
        HANDLE h = f.h;
        if (!ReadHandle(&h, bytes.data(), bytes.size())) return false;
        // The caller's vector changes only after a complete read; on failure it keeps its old
        // content. An empty file succeeds and gives an empty vector.
        out.swap(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
