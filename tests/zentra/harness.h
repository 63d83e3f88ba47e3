// The test driver's side of the cross-process tests: starts the stand-in
// desktop and test hosts as processes of their own, collects the hosts'
// reports in the order they were made, and reads the shared block through a
// copy of the library loaded into the driver.
#pragma once

#include "tests/support/standin/standin.h"
#include "tests/support/win/wait.h"  // PumpFor
#include "tests/zentra/test_protocol.h"
#include "zentra/zentra.h"

#include <string>
#include <vector>

struct TestProcess {
    HANDLE process = nullptr;
    DWORD pid = 0;
};

struct TestHost {
    std::string tag;
    TestProcess proc;
    HWND window = nullptr;
    bool registered = false;
};

struct Harness {
    std::string dir;            // private folder for the handle and quit files
    std::string binDir;         // folder of the test programs and Zentra.dll
    TestProcess desktop;
    HWND progman = nullptr;
    HWND listView = nullptr;
    HWND reportWindow = nullptr;
    HMODULE zentra = nullptr;
    SharedBlock* block = nullptr;
    std::vector<std::string> events;
    std::vector<TestHost> hosts;
    int desktopRuns = 0;
    RECT icon0 = {};            // icon 0 of the desktop, list view coordinates
};

// The one harness of the driver process (a window procedure needs it).
Harness& TheHarness();

// Sets up the report window and folders; ends everything left from before.
void ResetHarness();
// Ends hosts, desktop and the driver's copy of the library.
void EndHarness();

// Waits until an event containing every one of `parts` arrives at or after
// index `from`; its index, or -1 after `timeoutMs`.
int WaitEvent(const std::vector<std::string>& parts, size_t from = 0, DWORD timeoutMs = 10000);
// Events of one host (without the tag), from index `from`.
std::vector<std::string> EventsOf(const std::string& tag, size_t from = 0);
bool HasEvent(const std::vector<std::string>& parts, size_t from = 0);

bool StartDesktop(const std::string& extraArgs = "");
// Ends the desktop process through its quit file (or kills it).
void StopDesktop();

// Starts a host and waits for its "ready" report; check .registered.  With
// wait false it returns at once (the host may block in its registration).
TestHost StartHost(const std::string& tag, const std::string& plant, const std::string& extraArgs = "",
                   bool wait = true);
TestHost* FindHost(const std::string& tag);
void KillProcess(TestProcess& p);
bool WaitProcessEnd(TestProcess& p, DWORD ms);

// Sends a code of "Zentra_Message" (as the library would) and returns the answer.
LRESULT SendCode(HWND to, WPARAM code, LPARAM lParam = 0);
// The stand-in desktop's answer to a StandinQuery* question.
LRESULT QueryDesktop(WPARAM question);

// The driver's own calls of the library's exports.
BOOL DriverUpdate(const RECT* rect);
void DriverUnregister(HWND window);

