// Harness of the care dialog's GUI tests (see ui_driver.h).
#include "ui_driver.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "../../zentra/zentra.h"

namespace {

// Keeps two unseen windows on a thread of their own and lets the test thread run functions there,
// while pointer and key input comes from outside through xdotool. OnUi and OnUiAsync turn a
// function into a message to Helper, whose window procedure calls it. Stub notes selected messages
// in Log, which both threads reach under LogLock and which TakeLog hands to the tests.
// StartUiThread has to come first, since it creates the windows the other calls use.
constexpr UINT kRunJob = WM_APP + 1;       // lParam: std::function<void()>*
constexpr UINT kRunPosted = WM_APP + 2;    // lParam: PostedJob*

// Made by OnUiAsync and deleted by HelperProc after the call, because the posting thread does not
// wait for it. done may be null; otherwise the variable must outlive the job.
struct PostedJob {
    std::function<void()> fn;
    volatile LONG* done;
};

HWND Helper = nullptr;
HWND Stub = nullptr;
HANDLE Ready = nullptr;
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
        // Set after fn has returned, so a test that reads 1 knows that a modal dialog run by fn is
        // over.
        if (job->done) InterlockedExchange(job->done, 1);
        delete job;
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

// The plant window as the care dialog sees it: it only notes what it gets.
LRESULT CALLBACK StubProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The message id is known only at run time and so cannot be a case label. Testing for 0 keeps
    // an id that is not set yet from matching WM_NULL. The log gets the fixed kLogZentra in its
    // place, so tests need not know the id.
    if (Zentra_SharedMem && msg == Zentra_SharedMem->messageId && msg != 0) {
        Record(kLogZentra, wParam);
        return 0;
    }
    switch (msg) {
        case WM_USER + 1:   // options applied
        case WM_DESTROY:    // Remove confirmed
            // Nothing here posts a quit message, so the loop goes on after a WM_DESTROY. One that
            // is merely sent does not destroy the window either, and the stub can serve further
            // tests.
            Record(msg, wParam);
            return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

// A window's messages are dispatched on the thread that created it, so both windows have to be
// made here and not in StartUiThread.
DWORD WINAPI UiThreadMain(void*) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HelperProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "UiTestHelper";
    RegisterClassA(&wc);
    // A message-only window: it takes sent and posted messages but is never shown, and EnumWindows
    // does not list it.
    Helper = CreateWindowExA(0, "UiTestHelper", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    WNDCLASSA sc{};
    sc.lpfnWndProc = StubProc;
    sc.hInstance = wc.hInstance;
    sc.lpszClassName = "UiTestPlantWindow";
    RegisterClassA(&sc);
    // Without WS_VISIBLE the window stays hidden, and FindOwn passes over it.
    Stub = CreateWindowExA(0, "UiTestPlantWindow", "Verdalux", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    // Signalled after both handles are stored, because the test thread reads them as soon as its
    // wait ends.
    SetEvent(Ready);
    // The host's message loop: no dialog-message filtering.
    MSG m;
    // GetMessage gives 0 for WM_QUIT and -1 for an error; either ends the loop.
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return 0;
}

std::string UnixToWine(const std::string& path) {
    std::string out = "Z:" + path;
    for (char& c : out)
        if (c == '/') c = '\\';
    return out;
}

const char* FindProgram(const char* const* candidates) {
    for (const char* const* c = candidates; *c; ++c)
        if (GetFileAttributesA(UnixToWine(*c).c_str()) != INVALID_FILE_ATTRIBUTES) return *c;
    return nullptr;
}

// Runs a program of the X side (a Unix executable) and waits for it.
bool RunUnix(const char* program, const std::string& args) {
    if (!program) return false;
    std::string app = UnixToWine(program);
    std::string cmd = std::string(program) + " " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The file is found by its Wine path, while the program sees its Unix path as its first word.
    // CreateProcess takes a writable buffer for the command line, hence cmd.data().
    if (!CreateProcessA(app.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::fprintf(stderr, "cannot run %s\n", cmd.c_str());
        return false;
    }
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

const char* Xdotool() {
    static const char* const candidates[] = {"/usr/bin/xdotool", "/usr/local/bin/xdotool", nullptr};
    // Looked up on the first call only. A null result is kept as well, and RunUnix then returns
    // false without starting anything.
    static const char* found = FindProgram(candidates);
    return found;
}

const char* Import() {
    static const char* const candidates[] = {"/usr/bin/import", "/usr/local/bin/import", nullptr};
    static const char* found = FindProgram(candidates);
    return found;
}

struct FindData {
    const char* cls;
    const char* title;
    HWND found;
};

// Returning TRUE makes EnumWindows go on, so each mismatch returns TRUE and the first match stops
// the search. A null cls or title matches anything; the class is compared without regard to case,
// the title exactly.
BOOL CALLBACK FindOwn(HWND w, LPARAM lParam) {
    FindData* d = reinterpret_cast<FindData*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) return TRUE;
    char cls[128] = {}, title[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, title, sizeof title);
    if (d->cls && lstrcmpiA(cls, d->cls) != 0) return TRUE;
    if (d->title && std::string(title) != d->title) return TRUE;
    d->found = w;
    return FALSE;
}

}  // namespace

void StartUiThread() {
    // Helper doubles as the sign that the thread is already running.
    if (Helper) return;
    Ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CreateThread(nullptr, 0, UiThreadMain, nullptr, 0, nullptr);
    WaitForSingleObject(Ready, INFINITE);
}

void OnUi(const std::function<void()>& fn) {
    // SendMessage returns only after HelperProc has run the function, so the address of this local
    // stays valid throughout.
    std::function<void()> copy = fn;
    SendMessageA(Helper, kRunJob, 0, reinterpret_cast<LPARAM>(&copy));
}

void OnUiAsync(std::function<void()> fn, volatile LONG* done) {
    // Cleared before posting: the other way round could wipe out the 1 of a job that finished at
    // once.
    if (done) InterlockedExchange(done, 0);
    PostMessageA(Helper, kRunPosted, 0, reinterpret_cast<LPARAM>(new PostedJob{std::move(fn), done}));
}

HWND StubPlantWindow() { return Stub; }

std::vector<LoggedMessage> TakeLog() {
    std::lock_guard<std::mutex> g(LogLock);
    std::vector<LoggedMessage> out;
    // Taking and emptying the log under one lock hands each message out once and loses none that
    // arrives meanwhile.
    out.swap(Log);
    return out;
}

void MouseMove(int x, int y) {
    RunUnix(Xdotool(), "mousemove " + std::to_string(x) + " " + std::to_string(y));
    // The move travels through the X display and nothing reports when the dialog has handled it,
    // hence a fixed pause.
    Settle(150);
}

void MouseClick(int x, int y) {
    RunUnix(Xdotool(), "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    Settle(200);
}

void MouseDoubleClick(int x, int y) {
    RunUnix(Xdotool(), "mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat 2 --delay 60 1");
    Settle(200);
}

void MouseDown() { RunUnix(Xdotool(), "mousedown 1"); }
void MouseUp() {
    RunUnix(Xdotool(), "mouseup 1");
    Settle(150);
}

void KeyPress(const char* keys) {
    RunUnix(Xdotool(), std::string("key --delay 40 ") + keys);
    Settle(150);
}

void TypeText(const std::string& text, const char* before) {
    // One key at a time: xdotool's own typing is too quick for Wine.  Keys
    // to press first go in the same run (a new run may lose its first key).
    std::string keys = before ? std::string(" ") + before : std::string();
    // Each character is passed as an X key name. That works for letters and digits, but a dash has
    // to be spelt out: "-5" with before "Tab" becomes "Tab minus 5".
    for (char c : text) {
        if (c == '-')
            keys += " minus";
        else
            keys += std::string(" ") + c;
    }
    if (!keys.empty()) RunUnix(Xdotool(), "key --delay 150" + keys);
    Settle(150);
}

void Screenshot(const char* name) {
    const char* folder = std::getenv("VDX_UI_SHOTS");
    // Without VDX_UI_SHOTS or the import program this does nothing, so tests may call it anywhere.
    if (!folder || !*folder || !Import()) return;
    Settle(250);
    RunUnix(Import(), std::string("-window root \"") + folder + "/" + name + ".png\"");
}

void Settle(int ms) { Sleep(static_cast<DWORD>(ms)); }

POINT CentreOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND WaitForWindow(const char* cls, const char* title, int ms) {
    // Looks at once and then every 50 ms, the limit included: ms = 200 gives five looks, and ms =
    // 0 still gives one.
    for (int waited = 0; waited <= ms; waited += 50) {
        FindData d{cls, title, nullptr};
        EnumWindows(FindOwn, reinterpret_cast<LPARAM>(&d));
        if (d.found) return d.found;
        Sleep(50);
    }
    return nullptr;
}

std::string TextOf(HWND w) {
    char buf[1024] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}
