// winprobe: looks at and pokes the windows of other programs, for GUI tests
// run under Wine (see gui-lib.sh for the shell side).  A console program of
// the Windows build (target `winprobe`); run it through wine-run.sh.
//
// Windows are named by handle, printed and accepted in hex ("0x1a2b"), or by
// a selector that is looked up once: "class=NAME", "title=TEXT",
// "class=NAME,title=TEXT" (top-level windows only; TEXT matches the whole
// title).  Controls are named by their id within a window.
//
//   winprobe list                        top-level windows: hwnd pid visible class title rect
//   winprobe wait  SEL [TIMEOUT_S]       wait for a visible top-level window; prints its hwnd
//   winprobe gone  WIN [TIMEOUT_S]       wait until the window no longer exists
//   winprobe rect  WIN [ID]              "left top right bottom" in screen pixels
//   winprobe text  WIN [ID]              the window's (or control's) text, \n escaped
//   winprobe msgtext WIN                 the texts of a dialog's static controls (a
//                                        message box's message), \n escaped
//   winprobe children WIN                every descendant: id hwnd class visible enabled text rect
//   winprobe state WIN ID                one control: class, text, style, enabled, visible,
//                                        check state; position and range of a trackbar
//                                        or up-down; selection of a tab, combo or list box
//   winprobe click WIN ID                BM_CLICK on the button with that id (posted)
//   winprobe command WIN ID              WM_COMMAND(ID, BN_CLICKED) posted to WIN
//   winprobe key   WIN VK [ID]           WM_KEYDOWN/WM_KEYUP of virtual key VK (decimal or
//                                        0x hex, or RETURN ESCAPE TAB SPACE LEFT RIGHT UP DOWN)
//                                        posted to the control (or to the window's focus)
//   winprobe settext WIN ID TEXT         WM_SETTEXT on a control
//   winprobe send  WIN MSG WPARAM LPARAM SendMessage (numbers; a MSG that is not a number
//                                        names a registered message); prints the result
//   winprobe post  WIN MSG WPARAM LPARAM PostMessage (the same)
//   winprobe close WIN                   WM_CLOSE posted
//   winprobe foreground WIN              SetForegroundWindow
//
// Exit codes: 0 done, 1 not found or timed out, 2 bad usage.  Texts are
// printed with \\ \n \r \t escaped so that one line is one value.
#include <windows.h>
#include <commctrl.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

// WM_GETTEXT with a timeout, so that a hung target does not hang the probe.
// GetWindowText would not ask a control of another process for its text.
std::string WindowText(HWND w) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &len)) return {};
    std::vector<char> buf(static_cast<size_t>(len) + 2, '\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                             SMTO_ABORTIFHUNG, 5000, &got))
        return {};
    buf.back() = '\0';
    return std::string(buf.data());
}

std::string ClassOf(HWND w) {
    char name[256] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
}

bool ParseNumber(const char* s, long long& out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    out = std::strtoll(s, &end, 0);
    return end && *end == '\0';
}

std::string HandleText(HWND w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(w)));
    return buf;
}

struct Selector {
    bool anyClass = true, anyTitle = true;
    std::string cls, title;
};

bool ParseSelector(const std::string& s, Selector& sel) {
    size_t pos = 0;
    bool any = false;
    while (pos < s.size()) {
        size_t comma = s.find(',', pos);
        // A title may itself hold commas: "title=" takes the rest.
        std::string part = s.substr(pos, s.compare(pos, 6, "title=") == 0 ? std::string::npos
                                                                            : comma - pos);
        if (part.rfind("class=", 0) == 0) {
            sel.anyClass = false;
            sel.cls = part.substr(6);
        } else if (part.rfind("title=", 0) == 0) {
            sel.anyTitle = false;
            sel.title = part.substr(6);
            any = true;
            break;
        } else {
            return false;
        }
        any = true;
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return any;
}

struct FindCtx {
    const Selector* sel;
    HWND found;
};

BOOL CALLBACK FindProc(HWND w, LPARAM lp) {
    auto* ctx = reinterpret_cast<FindCtx*>(lp);
    if (!IsWindowVisible(w)) return TRUE;
    if (!ctx->sel->anyClass && ClassOf(w) != ctx->sel->cls) return TRUE;
    if (!ctx->sel->anyTitle && WindowText(w) != ctx->sel->title) return TRUE;
    ctx->found = w;
    return FALSE;
}

HWND FindTop(const Selector& sel) {
    FindCtx ctx{&sel, nullptr};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// A window argument: a handle, or a selector looked up once.
HWND ResolveWindow(const char* arg) {
    long long n = 0;
    if (ParseNumber(arg, n)) {
        HWND w = reinterpret_cast<HWND>(static_cast<uintptr_t>(n));
        return IsWindow(w) ? w : nullptr;
    }
    Selector sel;
    if (!ParseSelector(arg, sel)) return nullptr;
    return FindTop(sel);
}

HWND ResolveControl(HWND w, const char* idArg) {
    long long id = 0;
    if (!ParseNumber(idArg, id)) return nullptr;
    return GetDlgItem(w, static_cast<int>(id));
}

std::string RectText(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
    return buf;
}

BOOL CALLBACK ListProc(HWND w, LPARAM) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    std::printf("%s\t%lu\t%d\t%s\t%s\t%s\n", HandleText(w).c_str(), pid, IsWindowVisible(w) ? 1 : 0,
                ClassOf(w).c_str(), Escape(WindowText(w)).c_str(), RectText(w).c_str());
    return TRUE;
}

BOOL CALLBACK ChildProc(HWND w, LPARAM) {
    std::printf("%ld\t%s\t%s\t%d\t%d\t%s\t%s\n", static_cast<long>(GetDlgCtrlID(w)),
                HandleText(w).c_str(), ClassOf(w).c_str(), IsWindowVisible(w) ? 1 : 0,
                IsWindowEnabled(w) ? 1 : 0, Escape(WindowText(w)).c_str(), RectText(w).c_str());
    return TRUE;
}

struct StaticCtx {
    std::string text;
};

BOOL CALLBACK StaticProc(HWND w, LPARAM lp) {
    auto* ctx = reinterpret_cast<StaticCtx*>(lp);
    if (_stricmp(ClassOf(w).c_str(), "Static") != 0) return TRUE;
    LONG style = GetWindowLongA(w, GWL_STYLE);
    LONG kind = style & SS_TYPEMASK;
    if (kind == SS_ICON || kind == SS_BITMAP || kind == SS_ENHMETAFILE) return TRUE;
    std::string t = WindowText(w);
    if (t.empty()) return TRUE;
    if (!ctx->text.empty()) ctx->text += "\n";
    ctx->text += t;
    return TRUE;
}

int KeyCode(const char* s) {
    struct Named { const char* name; int vk; };
    static const Named names[] = {
        {"RETURN", VK_RETURN}, {"ENTER", VK_RETURN}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
        {"TAB", VK_TAB},       {"SPACE", VK_SPACE},  {"LEFT", VK_LEFT},     {"RIGHT", VK_RIGHT},
        {"UP", VK_UP},         {"DOWN", VK_DOWN},    {"HOME", VK_HOME},     {"END", VK_END},
        {"PRIOR", VK_PRIOR},   {"NEXT", VK_NEXT},    {"DELETE", VK_DELETE}, {"BACK", VK_BACK},
    };
    for (const Named& n : names)
        if (_stricmp(s, n.name) == 0) return n.vk;
    long long v = 0;
    if (ParseNumber(s, v) && v > 0 && v < 256) return static_cast<int>(v);
    if (std::strlen(s) == 1) return VkKeyScanA(s[0]) & 0xff;
    return -1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: winprobe list | wait SEL [T] | gone WIN [T] | rect WIN [ID] | text WIN [ID]\n"
                 "       | msgtext WIN | children WIN | state WIN ID | click WIN ID | command WIN ID\n"
                 "       | key WIN VK [ID] | settext WIN ID TEXT | send|post WIN MSG WP LP\n"
                 "       | close WIN | foreground WIN\n"
                 "SEL: class=NAME[,title=TEXT] or title=TEXT;  WIN: 0xHANDLE or SEL\n");
    return 2;
}

int NotFound(const char* what) {
    std::fprintf(stderr, "winprobe: no window %s\n", what);
    return 1;
}

double TimeoutArg(int argc, char** argv, int i, double def) {
    if (i >= argc) return def;
    double v = std::atof(argv[i]);
    return v > 0 ? v : def;
}

}  // namespace

int main(int argc, char** argv) {
    // Byte-exact output: no CR before LF when a test reads it through a pipe.
    _setmode(_fileno(stdout), _O_BINARY);
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];

    if (cmd == "list") {
        EnumWindows(ListProc, 0);
        return 0;
    }
    if (cmd == "wait") {
        if (argc < 3) return Usage();
        Selector sel;
        if (!ParseSelector(argv[2], sel)) return Usage();
        const DWORD limit = static_cast<DWORD>(TimeoutArg(argc, argv, 3, 30) * 1000);
        const DWORD start = GetTickCount();
        for (;;) {
            if (HWND w = FindTop(sel)) {
                std::printf("%s\n", HandleText(w).c_str());
                return 0;
            }
            if (GetTickCount() - start >= limit) return NotFound(argv[2]);
            Sleep(100);
        }
    }
    if (argc < 3) return Usage();
    HWND win = ResolveWindow(argv[2]);

    if (cmd == "gone") {
        const DWORD limit = static_cast<DWORD>(TimeoutArg(argc, argv, 3, 30) * 1000);
        const DWORD start = GetTickCount();
        while (win && IsWindow(win)) {
            if (GetTickCount() - start >= limit) {
                std::fprintf(stderr, "winprobe: %s still there\n", argv[2]);
                return 1;
            }
            Sleep(100);
        }
        return 0;
    }
    if (!win) return NotFound(argv[2]);

    HWND target = win;
    if ((cmd == "rect" || cmd == "text") && argc >= 4) {
        target = ResolveControl(win, argv[3]);
        if (!target) return NotFound(argv[3]);
    }
    if (cmd == "rect") {
        std::printf("%s\n", RectText(target).c_str());
        return 0;
    }
    if (cmd == "text") {
        std::printf("%s\n", Escape(WindowText(target)).c_str());
        return 0;
    }
    if (cmd == "msgtext") {
        StaticCtx ctx;
        EnumChildWindows(win, StaticProc, reinterpret_cast<LPARAM>(&ctx));
        std::printf("%s\n", Escape(ctx.text).c_str());
        return 0;
    }
    if (cmd == "children") {
        EnumChildWindows(win, ChildProc, 0);
        return 0;
    }
    if (cmd == "close") {
        PostMessageA(win, WM_CLOSE, 0, 0);
        return 0;
    }
    if (cmd == "foreground") {
        return SetForegroundWindow(win) ? 0 : 1;
    }
    if (cmd == "send" || cmd == "post") {
        long long m = 0, wp = 0, lp = 0;
        if (argc < 6 || !ParseNumber(argv[4], wp) || !ParseNumber(argv[5], lp)) return Usage();
        // A message given by name is a registered window message.
        if (!ParseNumber(argv[3], m)) m = RegisterWindowMessageA(argv[3]);
        if (m == 0) return Usage();
        if (cmd == "post")
            return PostMessageA(win, static_cast<UINT>(m), static_cast<WPARAM>(wp), static_cast<LPARAM>(lp)) ? 0 : 1;
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(win, static_cast<UINT>(m), static_cast<WPARAM>(wp), static_cast<LPARAM>(lp),
                                 SMTO_ABORTIFHUNG, 10000, &result))
            return 1;
        std::printf("%lld\n", static_cast<long long>(result));
        return 0;
    }
    if (cmd == "key") {
        if (argc < 4) return Usage();
        int vk = KeyCode(argv[3]);
        if (vk < 0) return Usage();
        HWND to = nullptr;
        if (argc >= 5) {
            to = ResolveControl(win, argv[4]);
            if (!to) return NotFound(argv[4]);
        } else {
            // The window's keyboard focus, as its thread sees it.
            GUITHREADINFO gi{};
            gi.cbSize = sizeof gi;
            if (GetGUIThreadInfo(GetWindowThreadProcessId(win, nullptr), &gi) && gi.hwndFocus) to = gi.hwndFocus;
            if (!to) to = win;
        }
        const UINT scan = MapVirtualKeyA(static_cast<UINT>(vk), 0);
        PostMessageA(to, WM_KEYDOWN, static_cast<WPARAM>(vk), static_cast<LPARAM>(1 | (scan << 16)));
        PostMessageA(to, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(1 | (scan << 16) | (3u << 30)));
        return 0;
    }

    if (argc < 4) return Usage();
    long long id = 0;
    if (!ParseNumber(argv[3], id)) return Usage();
    HWND ctl = GetDlgItem(win, static_cast<int>(id));

    if (cmd == "command") {
        return PostMessageA(win, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                            reinterpret_cast<LPARAM>(ctl)) ? 0 : 1;
    }
    if (!ctl) return NotFound(argv[3]);
    if (cmd == "click") {
        return PostMessageA(ctl, BM_CLICK, 0, 0) ? 0 : 1;
    }
    if (cmd == "settext") {
        if (argc < 5) return Usage();
        DWORD_PTR r = 0;
        return SendMessageTimeoutA(ctl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]), SMTO_ABORTIFHUNG, 5000, &r)
                   ? 0 : 1;
    }
    if (cmd == "state") {
        const std::string cls = ClassOf(ctl);
        const LONG style = GetWindowLongA(ctl, GWL_STYLE);
        std::printf("class=%s\ntext=%s\nstyle=0x%lx\nenabled=%d\nvisible=%d\n", cls.c_str(),
                    Escape(WindowText(ctl)).c_str(), static_cast<unsigned long>(style),
                    IsWindowEnabled(ctl) ? 1 : 0, IsWindowVisible(ctl) ? 1 : 0);
        auto ask = [&](UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
            DWORD_PTR r = 0;
            SendMessageTimeoutA(ctl, msg, wp, lp, SMTO_ABORTIFHUNG, 5000, &r);
            return static_cast<long long>(static_cast<LONG_PTR>(r));
        };
        if (_stricmp(cls.c_str(), "Button") == 0) {
            std::printf("check=%lld\n", ask(BM_GETCHECK));
        } else if (_stricmp(cls.c_str(), TRACKBAR_CLASSA) == 0) {
            std::printf("pos=%lld\nmin=%lld\nmax=%lld\n", ask(TBM_GETPOS), ask(TBM_GETRANGEMIN),
                        ask(TBM_GETRANGEMAX));
        } else if (_stricmp(cls.c_str(), UPDOWN_CLASSA) == 0) {
            const long long range = ask(UDM_GETRANGE);
            std::printf("pos=%lld\nmin=%d\nmax=%d\n", static_cast<long long>(static_cast<short>(ask(UDM_GETPOS))),
                        static_cast<short>(HIWORD(range)), static_cast<short>(LOWORD(range)));
        } else if (_stricmp(cls.c_str(), WC_TABCONTROLA) == 0) {
            std::printf("sel=%lld\ncount=%lld\n", ask(TCM_GETCURSEL), ask(TCM_GETITEMCOUNT));
        } else if (_stricmp(cls.c_str(), "ComboBox") == 0) {
            std::printf("sel=%lld\ncount=%lld\n", ask(CB_GETCURSEL), ask(CB_GETCOUNT));
        } else if (_stricmp(cls.c_str(), "ListBox") == 0) {
            std::printf("sel=%lld\ncount=%lld\n", ask(LB_GETCURSEL), ask(LB_GETCOUNT));
        }
        return 0;
    }
    return Usage();
}
