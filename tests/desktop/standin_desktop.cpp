// The stand-in desktop as a program of its own.
//
//   standin_desktop [--icons N] [--webview] [--size WxH] [--bg RRGGBB]
//                   [--hwnd-file PATH] [--quit-file PATH]
//
// Prints "progman=<hex> listview=<hex> webview=<hex> pid=<n> icon0=l,t,r,b"
// (icon 0's picture in list view coordinates) on one line to
// stdout and, with --hwnd-file, writes the same line to PATH (written whole
// under a temporary name and then renamed, so a reader never sees half of
// it).  Ends when its "Progman" window is closed (WM_CLOSE) or, with
// --quit-file, as soon as PATH exists.
#include "standin.h"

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
    if (!CreateStandinDesktop(o, &d)) {
        std::fprintf(stderr, "standin_desktop: cannot create the windows\n");
        return 1;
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
    if (QuitFile) SetTimer(nullptr, 0, 100, CheckQuitFile);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (IsWindow(d.progman)) DestroyWindow(d.progman);
    return 0;
}
