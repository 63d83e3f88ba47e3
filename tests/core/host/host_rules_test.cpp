// The host's platform-free arithmetic: catch-up, step pacing, rectangles,
// moves, size limits, placard geometry and the settings texts.
#include <doctest.h>

#include <string>

#include "core/plant/plant_record.h"
#include "core/host/host_rules.h"

using namespace plantflag;

TEST_CASE("catch-up: due steps and the clock rule") {
    const int32_t period = 60, now = 1'700'000'000;
    const int32_t saved = now - 10 * period - period / 2;  // 10.5 periods ago
    struct Case {
        uint32_t flags;
        int32_t clock;
        int32_t wantClock;
        int32_t wantDue;
    } cases[] = {
        {growWhileOff | cleanShutdown, saved, saved, 10},
        {growWhileOff, saved, now, 0},                       // after a crash or kill
        {cleanShutdown, saved, now, 0},                      // user does not grow while off
        {0, saved, now, 0},
        {growWhileOff | cleanShutdown, now + 5000, now + 5000, 0},  // clock in the future stays
        {growWhileOff | cleanShutdown, now, now, 0},
        {growWhileOff | cleanShutdown, now - period, now - period, 1},
    };
    for (const Case& c : cases) {
        CAPTURE(c.flags);
        CAPTURE(c.clock);
        CatchUp r = ComputeCatchUp(c.clock, c.flags | welcomeShown, period, now);
        CHECK(r.clock == c.wantClock);
        CHECK(r.dueSteps == c.wantDue);
        CHECK((r.flags & cleanShutdown) == 0);
        CHECK((r.flags & welcomeShown) != 0);  // other flags are left alone
        CHECK((r.flags & growWhileOff) == (c.flags & growWhileOff));
    }
}

TEST_CASE("catch-up: the division is unsigned and a zero period gives nothing") {
    // A clock far in the past (signed difference overflows) still counts.
    CatchUp r = ComputeCatchUp(INT32_MIN + 10, growWhileOff | cleanShutdown, 1 << 20, INT32_MAX - 10);
    CHECK(r.dueSteps == static_cast<int32_t>((static_cast<uint32_t>(INT32_MAX - 10) - static_cast<uint32_t>(INT32_MIN + 10)) >> 20));
    CHECK(ComputeCatchUp(0, growWhileOff | cleanShutdown, 0, 1000).dueSteps == 0);
    // A period of 1 over a huge span never gives a negative backlog.
    CHECK(ComputeCatchUp(INT32_MIN, growWhileOff | cleanShutdown, 1, INT32_MAX).dueSteps == INT32_MAX);
}

TEST_CASE("step pacing by counted ticks") {
    TickPacer p;
    int fired = 0, first = 0;
    for (int t = 1; t <= 3 * 3600; ++t) {
        if (TickDue(p, 3600)) {
            if (!fired) first = t;
            ++fired;
        }
    }
    CHECK(first == 3600);
    CHECK(fired == 3);
    TickPacer q;
    CHECK(TickDue(q, 1));
    CHECK(TickDue(q, 1));
}

TEST_CASE("rectangle from fractions truncates") {
    HostRect r = RectFromFractions(0.5, 0.25, 0.75, 0.999, 1023, 767);
    CHECK(r.left == 511);
    CHECK(r.top == 191);
    CHECK(r.right == 767);
    CHECK(r.bottom == 766);
    // Absurd fractions from a file do not overflow.
    HostRect bad = RectFromFractions(1e300, -1e300, 0.0 / 0.0 * 0.0, 0.0, 1024, 768);
    CHECK(bad.left == INT32_MIN);
}

namespace {
bool SameRect(const HostRect& a, const HostRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

TEST_CASE("placement on the primary monitor when the virtual screen starts left of and above it") {
    // A 1280 x 1024 monitor left of a 1024 x 768 primary and 200 pixels
    // higher: the view's client area starts at screen point (-1280, -200).
    const HostOrigin o = PrimaryOriginInView(-1280, -200);
    CHECK(o.x == 1280);
    CHECK(o.y == 200);
    // The stored fractions place the plant on the primary monitor.
    const HostRect screen = RectFromFractions(0.4, 0.5, 0.6, 0.8, 1024, 768);
    const HostRect view = ScreenToView(screen, o);
    CHECK(SameRect(screen, HostRect{409, 384, 614, 614}));
    CHECK(SameRect(view, HostRect{1689, 584, 1894, 814}));
    CHECK(SameRect(ViewToScreen(view, o), screen));
    // A single screen: view and screen coordinates are the same.
    const HostOrigin none = PrimaryOriginInView(0, 0);
    CHECK(SameRect(ScreenToView(screen, none), screen));
    // Extreme values clamp instead of overflowing.
    const HostOrigin far = PrimaryOriginInView(INT32_MIN, INT32_MIN);
    CHECK(far.x == INT32_MAX);
    CHECK(SameRect(ScreenToView(HostRect{INT32_MAX, 0, INT32_MAX, 0}, far),
                   HostRect{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}));

    // A move on the desktop: the anchor and scale follow from screen
    // rectangles, so the view's offset does not leak into the fractions.
    const HostRect movedView = ScreenToView(HostRect{100, 100, 305, 330}, o);
    const MoveResult m = ComputeMove(ViewToScreen(view, o), ViewToScreen(movedView, o), 1.0, 0.5, 0.8, 1024, 768);
    CHECK(m.heightChanged == false);
    CHECK(m.anchorX == doctest::Approx((100 + (0.5 * 1024 - 409)) / 1024.0));
    CHECK(m.anchorY == doctest::Approx((100 + (0.8 * 768 - 384)) / 768.0));
}

TEST_CASE("a display change keeps the plant at its fractions of the primary monitor") {
    struct Case {
        const char* what;
        HostOrigin oldOrigin, newOrigin;
        int32_t oldW, oldH, newW, newH;
        HostRect oldView, want;
    } cases[] = {
        {"single screen, 800 x 600 to 1024 x 768", {0, 0}, {0, 0}, 800, 600, 1024, 768,
         {320, 300, 480, 480}, {409, 384, 614, 614}},
        {"the left monitor is unplugged", {1280, 200}, {0, 0}, 1024, 768, 1024, 768,
         {1689, 584, 1894, 814}, {409, 384, 614, 614}},
        {"a monitor is added left of and above the primary", {0, 0}, {1920, 300}, 1024, 768, 1024, 768,
         {409, 384, 614, 614}, {2329, 684, 2534, 914}},
        {"the primary changes its size with a monitor to its left", {1280, 0}, {1280, 0}, 1024, 768, 2048, 1536,
         {1689, 384, 1894, 614}, {1280 + 818, 768, 1280 + 1228, 1228}},
        {"an old size of 0 gives the fractions 0", {0, 0}, {50, 60}, 0, 0, 1024, 768,
         {10, 10, 20, 20}, {50, 60, 50, 60}},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        const DisplayChangePlacement d =
            ComputeDisplayChange(c.oldView, c.oldOrigin, c.oldW, c.oldH, c.newOrigin, c.newW, c.newH);
        CHECK(d.rect.left == c.want.left);
        CHECK(d.rect.top == c.want.top);
        CHECK(d.rect.right == c.want.right);
        CHECK(d.rect.bottom == c.want.bottom);
        // The fractions stored are those of the primary monitor.
        const HostRect back = RectFromFractions(d.left, d.top, d.right, d.bottom, c.newW, c.newH);
        CHECK(SameRect(ScreenToView(back, c.newOrigin), d.rect));
    }
}

TEST_CASE("a resize from height 200 to 300 scales by 1.5 and keeps the anchor's place") {
    HostRect oldR{100, 100, 300, 300}, newR{50, 40, 350, 340};
    // Anchor at x = 200 px, y = 280 px on an 800 x 600 screen.
    MoveResult m = ComputeMove(oldR, newR, 2.0, 200.0 / 800, 280.0 / 600, 800, 600);
    CHECK(m.heightChanged);
    CHECK(m.plantScale == doctest::Approx(3.0));
    // Relative place (0.5, 0.9) of the old rectangle = the same in the new one.
    CHECK(m.anchorX * 800 == doctest::Approx(50 + 0.5 * 300));
    CHECK(m.anchorY * 600 == doctest::Approx(40 + 0.9 * 300));
    // A pure move keeps the scale and moves the anchor along.
    MoveResult mv = ComputeMove(oldR, HostRect{110, 90, 310, 290}, 2.0, 0.25, 0.5, 800, 600);
    CHECK_FALSE(mv.heightChanged);
    CHECK(mv.plantScale == 2.0);
    CHECK(mv.anchorX * 800 == doctest::Approx(210));
    CHECK(mv.anchorY * 600 == doctest::Approx(290));
    // An old height of 0 cannot scale: everything stays.
    MoveResult z = ComputeMove(HostRect{5, 5, 5, 5}, newR, 2.0, 0.25, 0.5, 800, 600);
    CHECK(z.plantScale == 2.0);
    CHECK(z.anchorX == 0.25);
}

TEST_CASE("size limits") {
    CHECK(SizeLimit(1, 1024, 768, 0.05, 0.5, 0.1, 0.8) == 51);
    CHECK(SizeLimit(2, 1024, 768, 0.05, 0.5, 0.1, 0.8) == 512);
    CHECK(SizeLimit(3, 1024, 768, 0.05, 0.5, 0.1, 0.8) == 76);
    CHECK(SizeLimit(4, 1024, 768, 0.05, 0.5, 0.1, 0.8) == 614);
    CHECK(SizeLimit(0, 1024, 768, 0.05, 0.5, 0.1, 0.8) == 0);
    CHECK(SizeLimit(5, 1024, 768, 0.05, 0.5, 0.1, 0.8) == 0);
}

TEST_CASE("placard geometry") {
    SUBCASE("300 x 200 at (100, 100): placard at (94, 84), rectangle unchanged") {
        PlacardLayout l = ComputePlacard(HostRect{100, 100, 400, 300}, 112, 32);
        CHECK_FALSE(l.grow);
        CHECK(l.placardX == 94);
        CHECK(l.placardY == 84);
        CHECK(l.rect.left == 100);
        CHECK(l.rect.right == 400);
        CHECK(l.newWidth == 300);
        CHECK(l.newHeight == 200);
    }
    SUBCASE("an empty rectangle at (512, 384) becomes the placard alone") {
        PlacardLayout l = ComputePlacard(HostRect{512, 384, 512, 384}, 112, 32);
        CHECK(l.grow);
        CHECK(l.rect.left == 456);
        CHECK(l.rect.top == 368);
        CHECK(l.rect.right == 568);
        CHECK(l.rect.bottom == 400);
        CHECK(l.placardX == 0);
        CHECK(l.placardY == 0);
    }
    SUBCASE("100 wide and 300 high grows by 6 on each side") {
        PlacardLayout l = ComputePlacard(HostRect{200, 100, 300, 400}, 112, 32);
        CHECK(l.grow);
        CHECK(l.rect.left == 194);
        CHECK(l.rect.right == 306);
        CHECK(l.rect.top == 100);
        CHECK(l.rect.bottom == 400);
        CHECK(l.oldX == 6);
        CHECK(l.oldY == 0);
        CHECK(l.placardX == 0);
        CHECK(l.placardY == 134);
    }
    SUBCASE("an odd difference truncates toward zero on both sides") {
        PlacardLayout l = ComputePlacard(HostRect{-11, 0, 0, 40}, 112, 32);  // 11 wide
        CHECK(l.rect.left == TruncToInt32OrMin(-11 - 101 * 0.5));  // -61
        CHECK(l.rect.right == TruncToInt32OrMin(0 + 101 * 0.5));   // 50
        CHECK(l.oldX == 50);
    }
}

TEST_CASE("file-name tail, event name and autostart texts") {
    CHECK(FileNameTail("C:\\Plants\\rose.plt") == "rose.plt");
    CHECK(FileNameTail("rose.plt") == "rose.plt");
    CHECK(FileNameTail("C:\\Plants\\") == "");
    CHECK(WorkerEventName("C:\\a\\b\\Fern.PLT") == "VerdaluxEvent_Fern.PLT");
    CHECK(WorkerEventName("fern") == "VerdaluxEvent_fern");
    CHECK(AutostartValueName("C:\\Plants\\rose.plt") == "Verdalux: rose.plt");
    CHECK(AutostartCommand("C:\\Program Files\\Verdalux", "C:\\Plants\\rose.plt") ==
          "\"C:\\Program Files\\Verdalux\\Moxhaven.exe\" C:\\Plants\\rose.plt");
    // Full length whatever the lengths of the two paths.
    std::string app(255, 'a'), plant = "C:\\" + std::string(252, 'p');
    std::string cmd = AutostartCommand(app, plant);
    CHECK(cmd.size() == 1 + 255 + 13 + 1 + 1 + plant.size());
    CHECK(cmd.substr(cmd.size() - plant.size()) == plant);
}

TEST_CASE("wallpaper fix rule") {
    CHECK(WallpaperNeedsFix(false, nullptr, 0));
    CHECK(WallpaperNeedsFix(true, "", 1));
    CHECK(WallpaperNeedsFix(true, "(None)", 7));
    CHECK(WallpaperNeedsFix(true, "x", 0));
    CHECK_FALSE(WallpaperNeedsFix(true, "C:\\w.bmp", 9));
    CHECK_FALSE(WallpaperNeedsFix(true, "Verdalux", 9));
}

TEST_CASE("rectangles from outside that the host refuses") {
    CHECK(SaneRect(HostRect{409, 384, 614, 614}, 1024, 768));
    CHECK(SaneRect(HostRect{512, 384, 512, 384}, 1024, 768));   // empty is fine
    CHECK(SaneRect(HostRect{-100, -50, 20, 30}, 1024, 768));    // partly off screen
    CHECK_FALSE(SaneRect(HostRect{10, 10, 5, 20}, 1024, 768));  // inverted
    CHECK_FALSE(SaneRect(HostRect{0, 0, 20000, 10}, 1024, 768));
    CHECK_FALSE(SaneRect(HostRect{INT32_MIN, 0, INT32_MAX, 10}, 1024, 768));  // would overflow
    CHECK_FALSE(SaneRect(HostRect{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, 1024, 768));
    CHECK_FALSE(SaneRect(HostRect{1 << 20, 0, (1 << 20) + 10, 10}, 1024, 768));  // far away
}

TEST_CASE("a finished render is published unless a restart made it stale") {
    CHECK(PublishFinishedRender(kWorkerRun));
    CHECK(PublishFinishedRender(kWorkerQuit));  // no render follows a quit
    CHECK_FALSE(PublishFinishedRender(kWorkerRestart));
}

TEST_CASE("save retries: growing pauses, the user told once after a minute, a success starts afresh") {
    const SaveRetryPolicy policy;  // 1 s doubling to 30 s, tell after 60 s
    SaveRetry r;
    struct Attempt {
        uint32_t at;     // ms
        bool saved;
        uint32_t pause;  // the pause before the next attempt
        bool tell;
    } attempts[] = {
        {4000000000u, false, 1000, false},  // near the wrap of the tick count
        {4000001000u, false, 2000, false},
        {4000003000u, false, 4000, false},
        {4000007000u, false, 8000, false},
        {4000015000u, false, 16000, false},
        {4000031000u, false, 30000, false},
        {4000061000u, false, 30000, true},   // a minute after the first failure
        {4000091000u, false, 30000, false},  // told once only
        {4000121000u, true, 0, false},
        {4000500000u, false, 1000, false},  // a new run of failures
        {4000560000u, false, 2000, true},   // is told again after its own minute
    };
    for (const Attempt& a : attempts) {
        CAPTURE(a.at);
        SaveRetryStep s = NoteSaveResult(r, policy, a.saved, a.at);
        CHECK(s.retryInMs == a.pause);
        CHECK(s.tellUser == a.tell);
    }
}

TEST_CASE("the save-failure notice says which file, why and what to do") {
    const std::string path = "C:\\Plants\\rose.plt";
    std::string held = SaveFailureText(path, FileFailure{FileCall::move, 32}, "The file is in use.");
    CHECK(held.find(path) != std::string::npos);
    CHECK(held.find("in use by another program") != std::string::npos);
    CHECK(held.find("(The file is in use.)") != std::string::npos);
    CHECK(held.find("virus scanner") != std::string::npos);
    CHECK(held.find("\"rose.plt.new\"") != std::string::npos);
    std::string full = SaveFailureText(path, FileFailure{FileCall::write, 112}, "");
    CHECK(full.find("Writing") != std::string::npos);
    CHECK(full.find("()") == std::string::npos);
    CHECK(full.find(".new") == std::string::npos);  // nothing complete was kept
    CHECK(SaveFailureText(path, FileFailure{FileCall::create, 5}, "").find("could not be created") !=
          std::string::npos);
    // No file call failed: the plant itself could not be saved.  Other
    // programs, the disk and the folder have nothing to do with it.
    std::string damaged = SaveFailureText(path, FileFailure{}, "");
    CHECK(damaged.find("cannot be repaired") != std::string::npos);
    CHECK(damaged.find("virus scanner") == std::string::npos);
    CHECK(damaged.find("disk") == std::string::npos);
    CHECK(damaged.find("last good plant file") != std::string::npos);
}

TEST_CASE("the plant path of the command line loses one pair of quotes around the whole") {
    struct Case {
        const char* line;
        const char* path;
    } cases[] = {
        {"C:\\a b\\x.plt", "C:\\a b\\x.plt"},
        {"\"C:\\a b\\x.plt\"", "C:\\a b\\x.plt"},
        {"\"\"C:\\x.plt\"\"", "\"C:\\x.plt\""},  // one pair only
        {"\"C:\\x.plt", "\"C:\\x.plt"},          // not a pair
        {"\"", "\""},
        {"\"\"", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        CAPTURE(c.line);
        CHECK(PlantPathFromCommandLine(c.line) == c.path);
    }
    CHECK(PlantPathFromCommandLine(nullptr).empty());
}
