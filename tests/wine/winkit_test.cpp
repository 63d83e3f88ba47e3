// The Windows test kit itself (tests/support/win): what the other tests
// lean on when they wait, start processes, keep files and start the
// stand-in desktop.
#include <doctest.h>

#include <windows.h>

#include <string>

#include "tests/support/win/desktop.h"
#include "tests/support/win/wait.h"
#include "tests/support/win/window_find.h"

using namespace wintest;

namespace {

// Attributes can be read for folders as well as files, so one check serves both.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteFile(const std::string& path) {
    // The file stays empty. Its handle is closed at once, because an open one that does not share
    // deletion would block removing the folder.
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(f != INVALID_HANDLE_VALUE);
    CloseHandle(f);
}

LRESULT CALLBACK CountingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The user data must point to a live int before the first WM_APP arrives; messages sent during
    // creation do not touch it.
    if (m == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

TEST_CASE("waiting: true as soon as the condition holds, false after the time; pumping dispatches") {
    int looks = 0;
    // The first two looks give false and the third true, so a count of exactly 3 shows that
    // looking stopped there.
    CHECK(WaitUntil([&] { return ++looks == 3; }, 5000));
    CHECK(looks == 3);
    const DWORD start = GetTickCount();
    CHECK_FALSE(WaitUntil([] { return false; }, 200));
    // Unsigned subtraction gives the right span even if the tick counter wraps in between.
    CHECK(GetTickCount() - start >= 200);

    // A window of this thread gets its posted messages only while the
    // waiting thread pumps.
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WinkitCounting";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    REQUIRE(w != nullptr);
    int seen = 0;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
    PostMessageA(w, WM_APP, 0, 0);
    // This wait must leave the message in the queue, as the next one relies on that same message
    // to raise seen to 1.
    CHECK_FALSE(WaitUntil([&] { return seen == 1; }, 200));
    CHECK(WaitUntil([&] { return seen == 1; }, 5000, PumpFor));
    DestroyWindow(w);
}

TEST_CASE("a temporary folder is removed with what it holds") {
    // Declared outside the block so that the path can still be checked after the TempFolder is
    // gone.
    std::string path;
    {
        TempFolder t("kit");
        REQUIRE(t.Valid());
        path = t.Path();
        CHECK(Exists(path));
        // A file inside a subfolder makes the removal go deeper than one level; Windows refuses to
        // remove a folder that is not empty.
        REQUIRE(CreateDirectoryA(t.File("inner").c_str(), nullptr));
        WriteFile(t.File("inner\\a.plt"));
        WriteFile(t.File("b.txt"));
        // Made while the first folder still exists, so the same name has to yield a second path.
        TempFolder other("kit");
        CHECK(other.Path() != path);
    }
    CHECK_FALSE(Exists(path));
}

TEST_CASE("the stand-in desktop: started, its windows read back, stopped; a child process ends with its holder") {
    DWORD pid = 0;
    {
        StandinProcess desk;
        REQUIRE(desk.Start("--icons 2"));
        CHECK(IsWindow(desk.listView));
        CHECK(ClassOf(desk.listView) == "SysListView32");
        DWORD owner = 0;
        GetWindowThreadProcessId(desk.listView, &owner);
        CHECK(owner == desk.pid);
        CHECK(desk.icon0.right > desk.icon0.left);
        pid = desk.pid;
        desk.Stop();
        CHECK_FALSE(desk.Running());
        CHECK_FALSE(IsWindow(desk.listView));
    }
    {
        ChildProcess p;
        // The quotes keep a program path with spaces together as one argument.
        REQUIRE(p.Start("\"" + ProgramFolder() + "standin_desktop.exe\" --icons 1"));
        CHECK(WaitForTopWindow({"Progman", nullptr, p.Id()}, 30000) != nullptr);
        // A wait of 0 only polls, and -1 is the answer expected while the child runs.
        CHECK(p.Wait(0) == -1);
        pid = p.Id();
    }
    // No handle means the process id is already gone, which passes. A process object can outlive
    // its process while handles to it remain, so an opened one must be signalled.
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (h) {
        CHECK(WaitForSingleObject(h, 0) == WAIT_OBJECT_0);
        CloseHandle(h);
    }
}
