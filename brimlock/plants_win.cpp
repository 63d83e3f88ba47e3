// The plant folder, the bundled species and the plant files in the folder.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "brimlock.h"
#include "moxhaven/plant/plant_file.h"
#include "moxhaven/render/image_cache.h"
#include "verdalux_version.h"

std::string ProgramFolder() {
    char path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ".";
    std::string s(path, n);
    std::size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? "." : s.substr(0, slash);
}

std::string PlantFolder() {
    char docs[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, docs)))
        return std::string();
    std::string folder = std::string(docs) + "\\" VDX_PLANT_FOLDER_NAME;
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return std::string();
    return folder;
}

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
    HANDLE h = FindFirstFileA((folder + "\\*.plt").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + "\\" + fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(files.begin(), files.end());
    return files;
}
}  // namespace

std::vector<Species> LoadBundledSpecies() {
    std::string dir = ProgramFolder();
    std::vector<std::string> files = PlantFilesIn(dir + "\\Species");
    if (files.empty()) files = PlantFilesIn(dir);  // a build folder keeps them beside the programs
    std::vector<Species> out;
    for (const std::string& f : files) {
        Species s;
        std::string reason;
        if (LoadPlantQuietly(f, s.plant, reason) != kLoadOk) continue;
        s.path = f;
        s.name = PlantNameOf(s.plant);
        if (s.name.empty()) continue;
        out.push_back(std::move(s));
    }
    return out;
}

bool WriteNewPlantFile(const std::string& path, const Plant& p, std::string& error) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = "There is already a plant file named \"" + path.substr(path.find_last_of('\\') + 1) +
                "\" in your plant folder. Please choose another name.";
        return false;
    }
    // Written completely under a temporary name first; the move does not
    // replace a file that appeared meanwhile.
    std::string tmp = path + ".part";
    std::vector<uint8_t> bytes = SerializePlant(p);
    if (WriteFileReplacing(tmp, bytes) != kSaveOk) {
        DeleteFileA(tmp.c_str());
        error = "The plant file cannot be written to your plant folder (" + path + ").";
        return false;
    }
    if (!MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DWORD e = GetLastError();
        DeleteFileA(tmp.c_str());
        error = e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS
                    ? "There is already a plant file with that name in your plant folder. Please choose another name."
                    : "The plant file cannot be written to your plant folder (" + path + ").";
        return false;
    }
    return true;
}

bool RecyclePlant(const std::string& path, HWND owner, std::string& error) {
    // SHFileOperation takes a list of paths, each ended by a zero, and one
    // more zero at the end.
    std::string list = path + '\0';
    if (auto cache = ImageCachePath(path); cache && GetFileAttributesA(cache->c_str()) != INVALID_FILE_ATTRIBUTES)
        list += *cache + '\0';
    list += '\0';
    SHFILEOPSTRUCTA op = {};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    int r = SHFileOperationA(&op);
    if (r != 0 || op.fAnyOperationsAborted || GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = "The plant file could not be moved to the Recycle Bin (error " + std::to_string(r) + ").";
        return false;
    }
    return true;
}
