// The settings store in the registry (Wine's under test), read back with
// the system's own "reg query" as well as through the store.
#include <windows.h>

#include <doctest.h>

#include <cstring>
#include <string>

#include "host/shell/host.h"
#include "platform/win/sys_calls.h"

namespace {
// Checks the settings functions against the real registry: values go in through the store or
// through reg.exe and are read back by the other side, so a mistake shared by reading and writing
// does not cancel out. Reg starts reg.exe and collects its output, Query cuts one value's data out
// of that, and the cases compare it with the store's answer. The cases share the user's registry,
// so they clear or overwrite the values they depend on. The last case swaps entries of gSys for
// refusing functions; reg.exe is a separate process and stays unaffected by that.
const char* kKey = "Software\\Tarnwick\\Verdalux";
const char* kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Output of "reg.exe <args>", or "" when it fails.
std::string Reg(const std::string& args, DWORD* exitCode = nullptr) {
    // The handles are created inheritable so that the child can use the write end as its output;
    // the next step takes the flag off the read end again, which the child has no use for.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE rd, wr;
    if (!CreatePipe(&rd, &wr, &sa, 0)) return "";
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = wr;
    si.hStdError = wr;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::string cmd = "reg.exe " + args;
    BOOL ok = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The parent's copy of the write end has to go before the read loop. While it is open the pipe
    // still has a writer, so ReadFile would block after reg.exe has ended instead of failing and
    // ending the loop.
    CloseHandle(wr);
    std::string out;
    if (ok) {
        char buf[4096];
        DWORD n;
        while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
        // The wait comes after the output has been drained. In the other order a child with more
        // output than the pipe holds would block on its write while this side waited for it to
        // end.
        WaitForSingleObject(pi.hProcess, 20000);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        if (exitCode) *exitCode = code;
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(rd);
    return out;
}

// The data column of "reg query KEY /v NAME" for a value of type `type`,
// or "(missing)".
std::string Query(const char* key, const std::string& name, const char* type) {
    // Starts as a failure, because Reg leaves it untouched when the process or the pipe cannot be
    // created; Query then answers "(missing)".
    DWORD code = 1;
    std::string out = Reg("query \"HKCU\\" + std::string(key) + "\" /v \"" + name + "\"", &code);
    std::size_t at = out.find(type);
    if (code != 0 || at == std::string::npos) return "(missing)";
    // A line such as "    TempUnit    REG_DWORD    0x1" gives "0x1": skip the type, skip the
    // blanks, stop at the line end. With empty data the first character that is not a blank is the
    // line end itself, so the result is "".
    std::size_t start = out.find_first_not_of(' ', at + std::strlen(type));
    std::size_t end = out.find_first_of("\r\n", start);
    return out.substr(start, end - start);
}

// A null value deletes the entry, while "" stores an empty string; the wallpaper cases need both
// states.
void SetWallpaper(const char* value) {
    HKEY k;
    REQUIRE(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            nullptr) == ERROR_SUCCESS);
    if (value)
        RegSetValueExA(k, "Wallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value) + 1));
    else
        RegDeleteValueA(k, "Wallpaper");
    RegCloseKey(k);
}
}  // namespace

TEST_CASE("settings key: created empty at the first read; defaults for missing values") {
    // The result is ignored because on a first run there is no key to delete.
    RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    DWORD code = 0;
    Reg(std::string("query \"HKCU\\") + kKey + "\"", &code);
    CHECK(code != 0);  // no key yet
    CHECK(ReadSettingDword("ActiveDesktopWarning", 1) == 1);
    CHECK(ReadSettingDword("ColorWarning", 1) == 1);
    CHECK(ReadSettingDword("TempUnit", 0) == 0);
    char app[256] = "unchanged";
    CHECK_FALSE(ReadSettingText("ApplicationPath", app, sizeof app));
    CHECK(std::string(app) == "unchanged");
    Reg(std::string("query \"HKCU\\") + kKey + "\"", &code);
    CHECK(code == 0);  // the key exists now
    // Reading creates the key but does not write the defaults into it.
    CHECK(Query(kKey, "TempUnit", "REG_DWORD") == "(missing)");
}

TEST_CASE("numbers and texts round trip; reg query sees what was written") {
    WriteSettingDword("ColorWarning", 0);
    WriteSettingDword("TempUnit", 1);
    CHECK(Query(kKey, "ColorWarning", "REG_DWORD") == "0x0");
    CHECK(Query(kKey, "TempUnit", "REG_DWORD") == "0x1");
    CHECK(ReadSettingDword("ColorWarning", 1) == 0);
    CHECK(ReadSettingDword("TempUnit", 0) == 1);

    // An application path that does not fit the 256-byte buffer cannot be
    // read and keeps the default; the buffer is left alone.
    std::string longPath = "C:\\" + std::string(300, 'p');
    // 3 + 300 characters and the terminator need 304 bytes, more than the 256 offered.
    Reg(std::string("add \"HKCU\\") + kKey + "\" /v ApplicationPath /t REG_SZ /d \"" + longPath + "\" /f");
    CHECK(Query(kKey, "ApplicationPath", "REG_SZ") == longPath);
    char app[256] = "default";
    CHECK_FALSE(ReadSettingText("ApplicationPath", app, sizeof app));
    CHECK(std::string(app) == "default");
    // 255 characters and the terminator fit.
    std::string fits = "C:\\" + std::string(252, 'f');
    Reg(std::string("add \"HKCU\\") + kKey + "\" /v ApplicationPath /t REG_SZ /d \"" + fits + "\" /f");
    CHECK(ReadSettingText("ApplicationPath", app, sizeof app));
    CHECK(std::string(app) == fits);
    Reg(std::string("add \"HKCU\\") + kKey + "\" /v ApplicationPath /t REG_SZ /d \"C:\\Verdalux\" /f");
    CHECK(ReadSettingText("ApplicationPath", app, sizeof app));
    CHECK(std::string(app) == "C:\\Verdalux");
    // The type is not looked at: four bytes of text read as a number; a
    // value of another size keeps the default.
    Reg(std::string("add \"HKCU\\") + kKey + "\" /v CompatibilityMode /t REG_SZ /d yes /f");
    // "yes" with its terminator is the bytes 79 65 73 00, which read as a little-endian number
    // give 0x00736579. "yesno" takes six bytes and so does not pass for a DWORD.
    CHECK(ReadSettingDword("CompatibilityMode", 0) == 0x00736579u);
    Reg(std::string("add \"HKCU\\") + kKey + "\" /v CompatibilityMode /t REG_SZ /d yesno /f");
    CHECK(ReadSettingDword("CompatibilityMode", 7) == 7);
}

TEST_CASE("autostart entry: written at full length, removed, shared by equal file names") {
    std::string app = "C:\\" + std::string(252, 'a');             // 255 characters
    std::string plant = "C:\\Plants\\" + std::string(241, 'r') + ".plt";  // 255 characters
    std::string name = "Verdalux: " + std::string(241, 'r') + ".plt";
    UpdateAutostart(true, plant.c_str(), app.c_str());
    // 1 + 255 + 13 + 1 for the quoted program path, a blank and 255 for the plant make 526
    // characters.
    std::string want = "\"" + app + "\\Moxhaven.exe\" " + plant;
    CHECK(want.size() == 526);
    CHECK(Query(kRun, name, "REG_SZ") == want);

    UpdateAutostart(false, plant.c_str(), app.c_str());
    CHECK(Query(kRun, name, "REG_SZ") == "(missing)");
    UpdateAutostart(false, plant.c_str(), app.c_str());  // a missing entry is no error
    CHECK(Query(kRun, name, "REG_SZ") == "(missing)");

    UpdateAutostart(true, "C:\\One\\fern.plt", "C:\\Verdalux");
    // The entry is named after the file without its folder, so the second fern.plt replaces the
    // first one's command instead of adding an entry.
    UpdateAutostart(true, "D:\\Two\\fern.plt", "C:\\Verdalux");
    CHECK(Query(kRun, "Verdalux: fern.plt", "REG_SZ") == "\"C:\\Verdalux\\Moxhaven.exe\" D:\\Two\\fern.plt");
    UpdateAutostart(false, "D:\\Two\\fern.plt", "C:\\Verdalux");
    CHECK(Query(kRun, "Verdalux: fern.plt", "REG_SZ") == "(missing)");
}

TEST_CASE("wallpaper fix") {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"(None)", "Verdalux"},
        {"", "Verdalux"},
        {nullptr, "Verdalux"},
        {"C:\\Windows\\forest.bmp", "C:\\Windows\\forest.bmp"},
        {"Verdalux", "Verdalux"},
    };
    for (const Case& c : cases) {
        INFO(std::string(c.before ? c.before : "(missing)"));
        SetWallpaper(c.before);
        FixWallpaper();
        CHECK(Query("Control Panel\\Desktop", "Wallpaper", "REG_SZ") == c.after);
    }
}

namespace {
// These match the signatures of the registry calls they replace in gSys and fail without touching
// their output parameters.
LONG WINAPI DeniedCreateKey(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD) {
    return ERROR_ACCESS_DENIED;
}
LONG WINAPI DeniedQuery(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_ACCESS_DENIED; }
LONG WINAPI DeniedSet(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) { return ERROR_ACCESS_DENIED; }
}  // namespace

TEST_CASE("a registry that refuses: reads keep their defaults, a refused write changes nothing") {
    WriteSettingDword("TempUnit", 1);
    Reg(std::string("add \"HKCU\\") + kKey + "\" /v ApplicationPath /t REG_SZ /d \"C:\\Verdalux\" /f");
    struct Case {
        const char* what;
        void (*fail)();
    } cases[] = {
        {"open", [] { gSys.RegCreateKeyExA = DeniedCreateKey; }},
        {"query", [] { gSys.RegQueryValueExA = DeniedQuery; }},
    };
    for (const Case& c : cases) {
        INFO(c.what);
        c.fail();
        CHECK(ReadSettingDword("TempUnit", 0) == 0);
        char app[256] = "unchanged";
        CHECK_FALSE(ReadSettingText("ApplicationPath", app, sizeof app));
        CHECK(std::string(app) == "unchanged");
        // The real calls have to be back before the next read, which shows that the refusal left
        // the stored 1 in place, and before the next case installs its own failure.
        ResetSysCalls();
        CHECK(ReadSettingDword("TempUnit", 0) == 1);
    }
    gSys.RegSetValueExA = DeniedSet;
    WriteSettingDword("TempUnit", 0);
    UpdateAutostart(true, "C:\\Refused\\ivy.plt", "C:\\Verdalux");
    ResetSysCalls();
    CHECK(ReadSettingDword("TempUnit", 0) == 1);
    CHECK(Query(kRun, "Verdalux: ivy.plt", "REG_SZ") == "(missing)");
    WriteSettingDword("TempUnit", 0);
}
