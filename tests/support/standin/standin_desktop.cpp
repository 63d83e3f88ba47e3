// The stand-in desktop as a program of its own.
//
//   standin_desktop [--icons N] [--webview] [--size WxH] [--bg RRGGBB]
//                   [--layout progman|defview|workerw] [--hidden-icons]
//                   [--late SECONDS] [--origin X,Y]
//                   [--hwnd-file PATH] [--quit-file PATH]
//
// --layout picks the window tree of the icon view (standin.h), --hidden-icons
// starts with the icons hidden ("Show desktop icons" off), --late brings the
// frame up at once and the icon view SECONDS later (a desktop that is still
// starting), --origin puts the top-left of the view at screen point X,Y
// (negative: monitors left of or above the primary one; the view still
// reaches the primary screen's right and bottom edges).
//
// Prints "progman=<hex> listview=<hex> webview=<hex> pid=<n> icon0=l,t,r,b"
// (icon 0's picture in list view coordinates) on one line to
// stdout and, with --hwnd-file, writes the same line to PATH (written whole
// under a temporary name and then renamed, so a reader never sees half of
// it) once the icon view exists.  Ends when its "Progman" window is closed (WM_CLOSE) or, with
// --quit-file, as soon as PATH exists.
#include "tests/support/standin/standin.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* QuitFile = nullptr;

void CALLBACK CheckQuitFile(HWND, UINT, UINT_PTR, DWORD) {
    if (QuitFile && GetFileAttributesA(QuitFile) != INVALID_FILE_ATTRIBUTES) PostQuitMessage(0);
}

void WriteHandles(const char* path, const char* line) {
    char temp[MAX_PATH + 8];
    std::snprintf(temp, sizeof temp, "%s.tmp", path);
    FILE* f = std::fopen(temp, "wb");
    if (!f) return;
    std::fputs(line, f);
    std::fclose(f);
    MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int main(int argc, char** argv) {
    StandinOptions o;
    const char* handleFile = nullptr;
    double lateSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!std::strcmp(a, "--webview")) {
            o.webView = true;
        } else if (!std::strcmp(a, "--icons") && v) {
            o.icons = std::atoi(v), ++i;
        } else if (!std::strcmp(a, "--size") && v) {
            std::sscanf(v, "%dx%d", &o.width, &o.height), ++i;
        } else if (!std::strcmp(a, "--bg") && v) {
            unsigned rgb = std::strtoul(v, nullptr, 16);
            o.background = RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255), ++i;
        } else if (!std::strcmp(a, "--layout") && v) {
            if (!std::strcmp(v, "progman")) {
                o.layout = StandinLayout::Progman;
            } else if (!std::strcmp(v, "defview")) {
                o.layout = StandinLayout::DefView;
            } else if (!std::strcmp(v, "workerw")) {
                o.layout = StandinLayout::WorkerW;
            } else {
                std::fprintf(stderr, "standin_desktop: unknown layout %s\n", v);
                return 2;
            }
            ++i;
        } else if (!std::strcmp(a, "--hidden-icons")) {
            o.hiddenIcons = true;
        } else if (!std::strcmp(a, "--late") && v) {
            lateSeconds = std::atof(v), ++i;
        } else if (!std::strcmp(a, "--origin") && v) {
            std::sscanf(v, "%d,%d", &o.originX, &o.originY), ++i;
        } else if (!std::strcmp(a, "--hwnd-file") && v) {
            handleFile = v, ++i;
        } else if (!std::strcmp(a, "--quit-file") && v) {
            QuitFile = v, ++i;
        } else {
            std::fprintf(stderr, "standin_desktop: unknown argument %s\n", a);
            return 2;
        }
    }
    StandinDesktop d = {};
    o.lateView = lateSeconds > 0;
    if (!CreateStandinDesktop(o, &d)) {
        std::fprintf(stderr, "standin_desktop: cannot create the windows\n");
        return 1;
    }
    if (o.lateView) {
        if (QuitFile) SetTimer(nullptr, 0, 100, CheckQuitFile);
        const DWORD start = GetTickCount();
        const DWORD lateMs = static_cast<DWORD>(lateSeconds * 1000);
        MSG msg;
        while (GetTickCount() - start < lateMs) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) return 0;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        if (!CreateStandinListView(o, &d)) {
            std::fprintf(stderr, "standin_desktop: cannot create the icon view\n");
            return 1;
        }
    }
    RECT icon = {};
    icon.left = LVIR_ICON;
    SendMessageA(d.listView, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    char line[200];
    std::snprintf(line, sizeof line, "progman=%p listview=%p webview=%p pid=%lu icon0=%ld,%ld,%ld,%ld\n",
                  static_cast<void*>(d.progman), static_cast<void*>(d.listView), static_cast<void*>(d.webView),
                  static_cast<unsigned long>(GetCurrentProcessId()), icon.left, icon.top, icon.right, icon.bottom);
    std::fputs(line, stdout);
    std::fflush(stdout);
    if (handleFile) WriteHandles(handleFile, line);
    if (QuitFile && !o.lateView) SetTimer(nullptr, 0, 100, CheckQuitFile);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (IsWindow(d.progman)) DestroyWindow(d.progman);
    return 0;
}
