// Harness of the care dialog's GUI tests (see ui_driver.h).
#include "tests/support/ui/ui_driver.h"

#include <doctest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "zentra/zentra.h"
#include "host/shell/host.h"
#include "host/ui/ui.h"

namespace {

constexpr UINT kRunJob = WM_APP + 1;       // lParam: std::function<void()>*
constexpr UINT kRunPosted = WM_APP + 2;    // lParam: PostedJob*

// Allocated by OnUiAsync and owned by the posted message; HelperProc deletes it after the run. The
// flag behind done belongs to the caller and must outlive the job.
struct PostedJob {
    std::function<void()> fn;
    volatile LONG* done;
};

HWND Helper = nullptr;
HWND Stub = nullptr;
HANDLE Ready = nullptr;
// Guards Log, which the window procedure fills on the UI thread while a test empties it from its
// own.
std::mutex LogLock;
std::vector<LoggedMessage> Log;

void Record(UINT msg, WPARAM wParam) {
    std::lock_guard<std::mutex> g(LogLock);
    Log.push_back({msg, wParam});
}

LRESULT CALLBACK HelperProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kRunJob) {
        (*reinterpret_cast<std::function<void()>*>(lParam))();
        return 0;
    }
    if (msg == kRunPosted) {
        PostedJob* job = reinterpret_cast<PostedJob*>(lParam);
        job->fn();
        // Set only after the job has returned, so a test that sees 1 can rely on the job's
        // effects.
        if (job->done) InterlockedExchange(job->done, 1);
        delete job;
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

// The plant window as the care dialog sees it: it only notes what it gets.
LRESULT CALLBACK StubProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The message number comes from shared memory and is known only at run time, hence the fixed
    // kLogZentra in the log. An id still at 0 must not match, because message 0 is WM_NULL.
    if (Zentra_SharedMem && msg == Zentra_SharedMem->messageId && msg != 0) {
        Record(kLogZentra, wParam);
        return 0;
    }
    switch (msg) {
        case WM_USER + 1:   // options applied
        case WM_DESTROY:    // Remove confirmed
            Record(msg, wParam);
            return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

DWORD WINAPI UiThreadMain(void*) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HelperProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "UiTestHelper";
    RegisterClassA(&wc);
    // A message-only window: it is invisible, and broadcasts do not reach it.
    Helper = CreateWindowExA(0, "UiTestHelper", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    WNDCLASSA sc{};
    sc.lpfnWndProc = StubProc;
    sc.hInstance = wc.hInstance;
    sc.lpszClassName = "UiTestPlantWindow";
    RegisterClassA(&sc);
    Stub = CreateWindowExA(0, "UiTestPlantWindow", "Verdalux", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    // Signalled after both creation calls, so StartUiThread does not return before Helper and Stub
    // have been assigned.
    SetEvent(Ready);
    // The host's message loop, with the dialogs' keyboard.
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        // A key the dialogs have used must not be dispatched again.
        if (TranslateDialogMessage(&m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return 0;
}

}  // namespace

void StartUiThread() {
    // Helper doubles as the mark that the thread is already running.
    if (Helper) return;
    Ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, UiThreadMain, nullptr, 0, nullptr);
    WaitForSingleObject(Ready, INFINITE);
}

void SetUpHost(const HostSetup& setup) {
    static bool done = false;
    // Only the first call's setup takes effect; later calls return without looking at theirs.
    if (done) return;
    done = true;
    gHost.instance = GetModuleHandleA(nullptr);
    gHost.plantIcon = LoadIconA(nullptr, IDI_INFORMATION);
    gHost.titleFont = CreateTitleFont();
    std::strcpy(gHost.plantPath, setup.plantPath);
    std::strcpy(gHost.applicationPath, "C:\\Verdalux-not-installed");
    if (setup.onDesktop) {
        gHost.screenWidth = GetSystemMetrics(SM_CXSCREEN);
        gHost.screenHeight = GetSystemMetrics(SM_CYSCREEN);
        REQUIRE(Zentra_SharedMem != nullptr);
        HWND progman = FindWindowA("Progman", nullptr);
        REQUIRE(progman != nullptr);
        // FindWindowExA searches direct children only, so this needs the layout in which the list
        // view sits right under "Progman".
        Zentra_SharedMem->listView = FindWindowExA(progman, nullptr, "SysListView32", nullptr);
        REQUIRE(Zentra_SharedMem->listView != nullptr);
    }
    // Runs before the UI thread is started here, while started runs once its windows exist and may
    // use OnUi.
    if (setup.prepare) setup.prepare();
    StartUiThread();
    if (setup.started) setup.started();
}

void OnUi(const std::function<void()>& fn) {
    std::function<void()> copy = fn;
    // SendMessageA returns only after the job has run on the UI thread, which is why the address
    // of a local copy is enough.
    SendMessageA(Helper, kRunJob, 0, reinterpret_cast<LPARAM>(&copy));
}

void OnUiAsync(std::function<void()> fn, volatile LONG* done) {
    // Cleared before posting: the job may finish at once, and clearing afterwards would wipe out
    // its 1.
    if (done) InterlockedExchange(done, 0);
    PostMessageA(Helper, kRunPosted, 0, reinterpret_cast<LPARAM>(new PostedJob{std::move(fn), done}));
}

HWND StubPlantWindow() { return Stub; }

std::vector<LoggedMessage> TakeLog() {
    std::lock_guard<std::mutex> g(LogLock);
    std::vector<LoggedMessage> out;
    // The swap hands over the entries and empties the log under one lock, so no message is lost or
    // reported twice.
    out.swap(Log);
    return out;
}

