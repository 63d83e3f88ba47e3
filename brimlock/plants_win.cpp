// The plant folder, the bundled species and the plant files in the folder.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "brimlock/brimlock.h"
#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"
#include "core/render/image_cache.h"
#include "platform/win/new_file_win.h"
#include "platform/win/plant_owner_win.h"
#include "platform/win/sys_calls.h"
#include "platform/win/win_error_text.h"
#include "verdalux_version.h"

// Puts the system's words in brackets on a second line, or returns the sentence alone when there
// are none.
std::string WithErrorWords(const std::string& sentence, DWORD error) {
    const std::string words = WinErrorText(error);
    return words.empty() ? sentence : sentence + "\n(" + words + ")";
}

std::string ProgramFolder() {
    char path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut off. That case, like a failure, falls back to
    // the current directory.
    if (n == 0 || n >= MAX_PATH) return ".";
    std::string s(path, n);
    std::size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

std::string DocumentsFolder() {
    char docs[MAX_PATH] = {};
    // The create flag makes Windows set up a missing documents folder instead of failing.
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, docs)))
        return std::string();
    return docs;
}

std::string PlantFolder() {
    std::string docs = DocumentsFolder();
    if (docs.empty()) return std::string();
    std::string folder = docs + "\\" VDX_PLANT_FOLDER_NAME;
    // A folder left from an earlier run is the normal case, so ERROR_ALREADY_EXISTS counts as
    // success; other errors give an empty text, which callers must test for.
    if (!gSys.CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return std::string();
    return folder;
}

// Shows no message itself: the result code and `reason` tell the caller what happened. A file that
// cannot be read, whatever the cause, is reported as kLoadMissing.
int32_t LoadPlantQuietly(const std::string& path, Plant& out, std::string& reason) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        reason = "The file cannot be read.";
        return kLoadMissing;
    }
    reason.clear();
    return LoadPlantBytes(bytes, out, &reason);
}

namespace {
std::vector<std::string> PlantFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    WIN32_FIND_DATAA fd;
    HANDLE h = gSys.FindFirstFileA((folder + "\\*.plt").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + "\\" + fd.cFileName);
    } while (gSys.FindNextFileA(h, &fd));
    gSys.FindClose(h);
    // The search returns files in the order of the file system; sorting gives the species a stable
    // order.
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

std::vector<Species> LoadBundledSpecies() {
    std::string dir = ProgramFolder();
    std::vector<std::string> files = PlantFilesIn(dir + "\\Species");
    // The folders are alternatives, not a merged list: a later one is searched only when the
    // earlier held no plant files at all, even if none of the files found there loads.
    if (files.empty()) files = PlantFilesIn(dir + "\\plants");
    if (files.empty()) files = PlantFilesIn(dir);  // a build folder keeps them beside the programs
    std::vector<Species> out;
    for (const std::string& f : files) {
        Species s;
        std::string reason;
        // A bundled file that does not load, or has no plant name, is left out without a message,
        // since its name is what the user would choose it by.
        if (LoadPlantQuietly(f, s.plant, reason) != kLoadOk) continue;
        s.path = f;
        s.name = PlantNameOf(s.plant);
        if (s.name.empty()) continue;
        out.push_back(std::move(s));
    }
    return out;
}

// Refuses to replace anything: the plant file itself and a save left under NewFilePath both block
// the name. Without the second check, LoadNewestState could take the old plant's save for the new
// plant's state.
bool WriteNewPlantFile(const std::string& path, const Plant& p, std::string& error) {
    if (gSys.GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = "There is already a plant file named \"" + path.substr(path.find_last_of('\\') + 1) +
                "\" in your plant folder. Please choose another name.";
        return false;
    }
    if (gSys.GetFileAttributesA(NewFilePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = "A plant that had this name left a file in your plant folder (" +
                NewFilePath(path).substr(path.find_last_of('\\') + 1) + "). Please choose another name.";
        return false;
    }
    // Written completely under a temporary name first; the move does not
    // replace a file that appeared meanwhile.
    switch (WriteNewFile(path, SerializePlant(p))) {
    case FreeMove::moved:
        return true;
    case FreeMove::exists:
        error = "There is already a plant file with that name in your plant folder. Please choose another name.";
        return false;
    case FreeMove::failed:
        break;
    }
    error = "The plant file cannot be written to your plant folder (" + path + ").";
    return false;
}

// Reads without changing either file. When the left save is not newer or does not load, the plant
// file decides the result, and `reason` then describes that second load.
int32_t LoadNewestState(const std::string& path, Plant& out, std::string& reason) {
    if (InspectLeftSave(path) == LeftSave::newer && LoadPlantQuietly(NewFilePath(path), out, reason) == kLoadOk)
        return kLoadOk;
    return LoadPlantQuietly(path, out, reason);
}

bool CopyPlantFile(const std::string& source, const std::string& target, std::string& error) {
    std::vector<uint8_t> bytes;
    FileFailure f;
    if (!ReadWholeFile(source, bytes, &f)) {
        error = WithErrorWords("The plant file " + source + " cannot be read.", f.systemError);
        return false;
    }
    // Written anew, so the copy's file time is now; moved into place
    // without replacing a file that appeared meanwhile.
    switch (WriteNewFile(target, bytes, &f)) {
    case FreeMove::moved:
        return true;
    case FreeMove::exists:
        error = "A plant file named \"" + target.substr(target.find_last_of('\\') + 1) +
                "\" appeared in your plant folder meanwhile; nothing was added.";
        return false;
    case FreeMove::failed:
        break;
    }
    // f.call tells whether writing the bytes or the final move failed, so the message can name the
    // step.
    error = WithErrorWords(f.call == FileCall::move ? "The plant file cannot be moved into your plant folder."
                                                    : "The plant file cannot be written to your plant folder.",
                           f.systemError);
    return false;
}

// Gives 0 for a free plant, 1 for a running one and 2 when that cannot be found out; callers
// should not treat 2 as free.
int PlantOwnerState(const std::string& path) {
    switch (QueryPlantOwner(path.c_str())) {
        case PlantOwner::free: return 0;
        case PlantOwner::taken: return 1;
        case PlantOwner::unknown: break;
    }
    return 2;
}

namespace {
// The plant's owner object while the manager edits the plant file.
struct HeldPlant {
    HANDLE mutex = nullptr;
    HeldPlant() = default;
    HeldPlant(const HeldPlant&) = delete;
    HeldPlant& operator=(const HeldPlant&) = delete;
    // Runs on every return path, so a claim lasts until the function holding it ends. Closing the
    // handle alone would not give up ownership, hence the release first, which must happen on the
    // claiming thread. Copying is disabled because a second copy would release the mutex twice.
    ~HeldPlant() {
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
};

// Without a backslash, npos + 1 wraps to 0 and the whole text is returned.
std::string FileNamePart(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// The Windows error code in a result of SHFileOperation, 0 when it is one of
// the operation's own codes (which are no Windows error codes, though their
// numbers are) or none.
DWORD RecycleError(int r) {
    // For example, 0x20 (sharing violation) passes through, while 0x7C gives 0, because there it
    // is the operation's own code and not Windows error 124.
    if (r <= 0 || (r >= 0x71 && r <= 0x88) || r == 0xB7 || r >= 0x400) return 0;
    return static_cast<DWORD>(r);
}
}  // namespace

// Claims the plant, settles a left save, loads, lets `edit` change the plant in memory and saves
// it. The order matters: the claim keeps a host from starting in between, and settling first makes
// sure the edit is applied to the newest state. When false is returned, `error` holds a message
// for the user.
bool EditStoppedPlant(const std::string& path, bool (*edit)(void* context, Plant& p), void* context,
                      std::string& error) {
    const std::string file = FileNamePart(path);
    HeldPlant held;
    switch (ClaimPlant(path.c_str(), &held.mutex, 2000)) {
        case PlantOwner::free: break;
        case PlantOwner::taken:
            error = file + " is running, so it was not changed. Stop it first.";
            return false;
        case PlantOwner::unknown: {
            // Read before the message is built, as later calls may overwrite the thread's last
            // error.
            const DWORD e = GetLastError();
            error = WithErrorWords("Verdalux Plants cannot find out whether " + file + " is running, so it was not "
                                   "changed.",
                                   e);
            return false;
        }
    }
    // The newest state first: a complete save that a host left beside the
    // plant file is taken over as a host's start takes it over.
    const std::string fresh = NewFilePath(path);
    LeftSave found = InspectLeftSave(path);
    if (found != LeftSave::none) {
        FileFailure f;
        SaveRecovery r = SettleLeftSave(path, found, &f);
        // In both cases the newest state is still outside the plant file, so editing that file
        // would build on an older state.
        if (r == SaveRecovery::failed || r == SaveRecovery::useNewFile) {
            error = "The newest state of " + file + " (" + FileNamePart(fresh) +
                    ") cannot be taken over now, so the plant was not changed. Another program may have one of "
                    "the files open; close it and try again.";
            return false;
        }
    }
    // The plant file's writer goes through "<path>.new": it must not write
    // over one that is still there.
    if (gSys.GetFileAttributesA(fresh.c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = FileNamePart(fresh) + " lies beside " + file + ", so the plant was not changed.";
        return false;
    }
    Plant p;
    std::string reason;
    // Loaded after the settling, which may have replaced the file's contents.
    int32_t loaded = LoadPlantQuietly(path, p, reason);
    if (loaded != kLoadOk) {
        error = file + " cannot be loaded, so it was not changed: " + LoadFailureText(loaded, reason);
        return false;
    }
    // `edit` has touched only the copy in memory, so refusing here needs no undoing.
    if (!edit(context, p)) {
        error = file + " was not changed.";
        return false;
    }
    FileFailure f;
    if (SavePlantToPath(path, p, &f) != kSaveOk) {
        // No file call recorded means the save failed before touching the disk, so there is no
        // system error to show.
        error = f.call == FileCall::none
                    ? "The changed plant would not load again, so " + file + " was not changed."
                    : WithErrorWords("The plant file " + path + " cannot be written.", f.systemError);
        return false;
    }
    return true;
}

bool RecyclePlant(const std::string& path, HWND owner, std::string& error) {
    // Only a plant that no host runs: a host would write it back.
    HeldPlant held;
    if (ClaimPlant(path.c_str(), &held.mutex, 2000) != PlantOwner::free) {
        error = FileNamePart(path) + " is running, or Verdalux Plants cannot find out whether it is, so it was not "
                                     "moved to the Recycle Bin.";
        return false;
    }
    // SHFileOperation takes a list of paths, each ended by a zero, and one
    // more zero at the end.
    std::string list = path + '\0';
    // The left save goes along with the plant; if it stayed, WriteNewPlantFile would keep refusing
    // the name.
    if (std::string fresh = NewFilePath(path); gSys.GetFileAttributesA(fresh.c_str()) != INVALID_FILE_ATTRIBUTES)
        list += fresh + '\0';
    if (auto cache = ImageCachePath(path);
        cache && gSys.GetFileAttributesA(cache->c_str()) != INVALID_FILE_ATTRIBUTES)
        list += *cache + '\0';
    list += '\0';
    SHFILEOPSTRUCTA op = {};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    // FOF_ALLOWUNDO is what sends the files to the Recycle Bin instead of deleting them outright.
    // The other flags suppress Windows' own dialogs, so `error` has to carry the failure to the
    // user.
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    int r = gSys.SHFileOperationA(&op);
    // A zero result alone is not enough, so the abort flag and the absence of both plant files are
    // checked too. An image cache that stays behind does not count as a failure.
    if (r != 0 || op.fAnyOperationsAborted || gSys.GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES ||
        gSys.GetFileAttributesA(NewFilePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = WithErrorWords("The plant file could not be moved to the Recycle Bin.", RecycleError(r));
        return false;
    }
    return true;
}
