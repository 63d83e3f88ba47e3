// Plant file access on POSIX systems (tools, tests and the native build).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "../plant/plant_file.h"

namespace {

// The pause comes before every attempt except the first, so a file that exists but cannot be
// opened blocks the caller for 19 pauses of 500 ms, about 9.5 seconds.
constexpr int kOpenAttempts = 20;
constexpr unsigned kRetryMicroseconds = 500000;

// read may deliver fewer bytes than asked, so the loop continues until n is used up. A return of 0
// means the file ended early and counts as failure; an interrupted call is simply repeated.
bool ReadFd(void* ctx, uint8_t* dst, std::size_t n) {
    const int fd = *static_cast<int*>(ctx);
    while (n > 0) {
        const ssize_t got = ::read(fd, dst, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        dst += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteFd(int fd, const uint8_t* src, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(fd, src, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        src += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// "a/b.x" gives "a", "/b.x" gives "/" and "b.x" gives ".", so the result can always be opened as a
// directory.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

// Writes the pieces to "<path>.new", syncs it and renames it over `path`.
int32_t WritePiecesReplacing(const std::string& path, std::span<const uint8_t> a, std::span<const uint8_t> b) {
    const std::string temp = path + ".new";
    mode_t mode = 0644;
    struct stat st;
    // The rename puts a different file in place of the target, so the target's permission bits are
    // carried over here; the umask still applies to them.
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return kSaveCannotCreate;
    bool ok = WriteFd(fd, a.data(), a.size());
    // Each call stands left of && so that it runs even after an earlier failure. Otherwise a
    // failed write would skip close and leak the descriptor.
    ok = WriteFd(fd, b.data(), b.size()) && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // The new file lies in the same directory, so the rename stays on one file system and swaps
    // the target in a single step.
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return kSaveWriteFailed;
    }
    // Syncing the directory makes the rename itself durable. Its outcome is ignored because the
    // target has already been replaced.
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return kSaveOk;
}

int32_t LoadPlantFromPath(const std::string& path, Plant& out, std::string* reason) {
    struct stat st;
    // A missing path returns at once; only failures to open are retried.
    if (::stat(path.c_str(), &st) != 0) {
        if (reason) *reason = "the file does not exist";
        return kLoadMissing;
    }
    int fd = -1;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0) ::usleep(kRetryMicroseconds);
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) break;
    }
    if (fd < 0) {
        if (reason) *reason = "the file could not be opened";
        return kLoadMissing;
    }
    int32_t result;
    // Asking the open descriptor, not the path, ties the size to the file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (reason) *reason = "the file is not a regular file";
        result = kLoadShortFixed;
    } else {
        PlantFileSource src{static_cast<uint64_t>(st.st_size), &ReadFd, &fd};
        result = LoadPlantFromSource(src, out, reason);
    }
    ::close(fd);
    return result;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        try {
            // Reading into a local vector leaves `out` unchanged when the read or the allocation
            // fails.
            std::vector<uint8_t> bytes(static_cast<std::size_t>(st.st_size));
            int fdCopy = fd;
            ok = ReadFd(&fdCopy, bytes.data(), bytes.size());
            if (ok) out.swap(bytes);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}
