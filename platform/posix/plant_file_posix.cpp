// Plant file access on POSIX systems (tools, tests and the native build).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "core/platform.h"
#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"

namespace {

constexpr int kOpenAttempts = 20;
// With 20 attempts there are 19 pauses of half a second, about 9.5 seconds at worst. Keep the
// value below 1000000, the limit POSIX sets for usleep.
constexpr unsigned kRetryMicroseconds = 500000;

// Must be called directly after the failing system call, before anything else can change errno. It
// returns false so that callers can record the failure and return in one statement.
bool Failed(FileFailure* failure, FileCall call) {
    if (failure) *failure = FileFailure{call, static_cast<uint32_t>(errno)};
    return false;
}

// Passed to ReadFd through the untyped context pointer. It only borrows the descriptor and the
// failure record, which may be null.
struct ReadTarget {
    int fd;
    FileFailure* failure;
};

bool ReadFd(void* ctx, uint8_t* dst, std::size_t n) {
    const ReadTarget& t = *static_cast<ReadTarget*>(ctx);
    while (n > 0) {
        const ssize_t got = ::read(t.fd, dst, n);
        // A signal can interrupt the call before any byte is transferred; that is no error, and
        // the same request is made again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failed(t.failure, FileCall::read);
        if (got == 0) {  // the file ended early
            // An early end sets no errno, so code 0 is stored, which tells it apart from a real
            // read error.
            if (t.failure) *t.failure = FileFailure{FileCall::read, 0};
            return false;
        }
        dst += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteFd(int fd, const uint8_t* src, std::size_t n, FileFailure* failure) {
    while (n > 0) {
        // write may accept fewer bytes than asked, so the loop goes on with the rest: of 100 bytes
        // with 60 taken, the next call offers 40.
        const ssize_t put = ::write(fd, src, n);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return Failed(failure, FileCall::write);
        if (put == 0) {
            // A write of 0 bytes sets no errno, so EIO is stored in its place; repeating it could
            // loop for ever.
            if (failure) *failure = FileFailure{FileCall::write, EIO};
            return false;
        }
        src += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// "/a/plant" gives "/a", "/plant" gives "/" and "plant" gives ".". The root needs its own case, as
// cutting at slash 0 would leave nothing.
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Syncing the directory makes a rename in it durable, which syncing the file alone does not.
// Failures are ignored, because the rename has already taken effect by then.
void SyncDirectoryOf(const std::string& path) {
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

// Writes the pieces to "<path>.new", syncs it and renames it over `path`.
int32_t WritePiecesReplacing(const std::string& path, std::span<const uint8_t> a, std::span<const uint8_t> b,
                             FileFailure* failure, bool keepUnmoved) {
    const std::string temp = NewFilePath(path);
    mode_t mode = 0644;
    struct stat st;
    // The new file replaces the old one, so it is created with the old file's permission bits;
    // 0644 serves when there is none. The umask can still take bits away.
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        Failed(failure, FileCall::create);
        return kSaveCannotCreate;
    }
    // Keeps the first failure only. It is copied to the caller at the end, so the clean-up cannot
    // overwrite the cause.
    FileFailure first;
    bool ok = WriteFd(fd, a.data(), a.size(), &first) && WriteFd(fd, b.data(), b.size(), &first);
    // The data must be on disk before the rename; otherwise a crash could leave the plant's name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0) ok = Failed(&first, FileCall::flush);
    // close runs in every case, so the descriptor is released, but its error counts only if
    // nothing failed earlier.
    if (::close(fd) != 0 && ok) ok = Failed(&first, FileCall::close);
    const bool written = ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = Failed(&first, FileCall::move);
    if (!ok) {
        // When only the rename failed, the new file is complete, and keepUnmoved leaves it in
        // place for the caller. After any earlier failure it is incomplete and is removed.
        if (!(written && keepUnmoved)) ::unlink(temp.c_str());
        if (failure) *failure = first;
        return kSaveWriteFailed;
    }
    SyncDirectoryOf(path);
    return kSaveOk;
}

int32_t LoadPlantFromPath(const std::string& path, Plant& out, std::string* reason, FileFailure* failure) {
    struct stat st;
    // Checked before the loop, so that a missing file does not cost the whole retry time.
    if (::stat(path.c_str(), &st) != 0) {
        Failed(failure, FileCall::open);
        if (reason) *reason = "the file does not exist";
        return kLoadMissing;
    }
    int fd = -1;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (attempt > 0) ::usleep(kRetryMicroseconds);
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) break;
        Failed(failure, FileCall::open);
    }
    if (fd < 0) {
        if (reason) *reason = "the file could not be opened";
        return kLoadMissing;
    }
    // Clears what failed attempts have recorded, since the file is open now.
    if (failure) *failure = FileFailure{};
    int32_t result;
    // A directory can also be opened read-only, so the type is checked before st_size is used as
    // the length. This fstat describes the opened file, even if the path has been replaced since
    // the stat above.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Failed(failure, FileCall::size);
        if (reason) *reason = "the file is not a regular file";
        result = kLoadShortFixed;
    } else {
        ReadTarget target{fd, failure};
        PlantFileSource src{static_cast<uint64_t>(st.st_size), &ReadFd, &target};
        result = LoadPlantFromSource(src, out, reason);
    }
    ::close(fd);
    return result;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, FileFailure* failure, uint64_t maxSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed(failure, FileCall::open);
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        Failed(failure, FileCall::size);
    } else if (static_cast<uint64_t>(st.st_size) > maxSize) {
        if (failure) *failure = FileFailure{FileCall::size, 0};
        ok = false;
    } else {
        try {
            std::vector<uint8_t> bytes(static_cast<std::size_t>(st.st_size));
            ReadTarget target{fd, failure};
            ok = ReadFd(&target, bytes.data(), bytes.size());
            // out is exchanged only after a full read; on any failure it keeps its previous
            // content.
            if (ok) out.swap(bytes);
        } catch (const std::bad_alloc&) {
            if (failure) *failure = FileFailure{FileCall::read, ENOMEM};
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

bool FileWriteTime(const std::string& path, uint64_t& ticks) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    // Nanoseconds since 1970: 1 second and 5 nanoseconds give 1000000005. The seconds are widened
    // to 64 bits before the multiplication.
    ticks = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    return true;
}

bool MoveReplacing(const std::string& from, const std::string& to, FileFailure* failure) {
    if (::rename(from.c_str(), to.c_str()) != 0) return Failed(failure, FileCall::move);
    SyncDirectoryOf(to);
    return true;
}

bool RemoveFile(const std::string& path, FileFailure* failure) {
    // A file that is already gone counts as removed, so calling it twice succeeds both times.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    return Failed(failure, FileCall::remove);
}

FreeMove MoveIfFree(const std::string& from, const std::string& to, FileFailure* failure) {
    // renameat2 with RENAME_NOREPLACE refuses a name that is taken, in one step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        SyncDirectoryOf(to);
        return FreeMove::moved;
    }
    // A taken name is an expected answer with its own result, so failure is left untouched; other
    // errors are recorded.
    if (errno == EEXIST) return FreeMove::exists;
    Failed(failure, FileCall::move);
    return FreeMove::failed;
}

std::string TodayLocalDate() {
    const time_t now = ::time(nullptr);
    struct tm local = {};
    // This text is returned as it stands when the local time cannot be found. A date such as
    // 2001-02-03 takes 10 characters and the terminator, which fits in 16.
    char text[16] = "0000-00-00";
    if (::localtime_r(&now, &local)) ::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}
