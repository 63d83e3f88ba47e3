// Platform-free arithmetic of the plant host (see host_rules.h).
#include "core/host/host_rules.h"

#include "core/plant/plant_record.h"

// With both flags set, clock 1000, now 1100 and stepPeriod 30 give 100 / 30 = 3 due steps. The
// remainder of 10 is dropped and the clock comes back as 1000, not moved on by the steps. When
// either flag is missing the clock becomes now, the difference is 0 and no step is due.
CatchUp ComputeCatchUp(int32_t clock, uint32_t flags, int32_t stepPeriod, int32_t now) {
    CatchUp c{clock, flags, 0};
    if (!(flags & plantflag::cleanShutdown) || !(flags & plantflag::growWhileOff)) c.clock = now;
    // Cleared on every path, but only after the test above has read the caller's value. Once this
    // result is stored, the next start sets the clock to now unless something has set the flag
    // again.
    c.flags &= ~plantflag::cleanShutdown;
    if (c.clock > now || stepPeriod == 0) return c;
    // Subtracted as unsigned because the signed difference can overflow: clock -2000000000 and now
    // 2000000000 lie 4000000000 apart, which fits only the unsigned word. The check above has
    // ruled out clock > now, so this is the true distance.
    uint32_t diff = static_cast<uint32_t>(now) - static_cast<uint32_t>(c.clock);
    uint32_t due = diff / static_cast<uint32_t>(stepPeriod);
    // gHost.dueSteps is a signed word; an absurd count (a negative period read as
    // unsigned) is capped so that the worker never sees a negative backlog.
    c.dueSteps = due > 0x7fffffffu ? 0x7fffffff : static_cast<int32_t>(due);
    return c;
}

// From a fresh pacer with a stepPeriod of 3, ticks 3, 6 and 9 are due. The unsigned difference
// stays right when the tick counter wraps, and a stepPeriod of 0 makes every tick due.
bool TickDue(TickPacer& p, uint32_t stepPeriod) {
    ++p.ticks;
    if (p.ticks - p.lastStepTick >= stepPeriod) {
        // Counting restarts at this tick, so ticks beyond the period are not carried over. If the
        // period drops from 10 to 3 after 8 idle ticks, the next tick is due once, not three
        // times.
        p.lastStepTick = p.ticks;
        return true;
    }
    return false;
}

// Each edge is truncated on its own, so the width is the difference of two whole edges. Fractions
// 0.25 and 0.5 of 1366 pixels give 341 and 683, a width of 342.
HostRect RectFromFractions(double left, double top, double right, double bottom,
                           int32_t screenWidth, int32_t screenHeight) {
    return HostRect{TruncToInt32OrMin(left * screenWidth), TruncToInt32OrMin(top * screenHeight),
                    TruncToInt32OrMin(right * screenWidth), TruncToInt32OrMin(bottom * screenHeight)};
}

// A view that begins at screen x -1920 has the primary monitor at view x 1920. Both results stay
// within -INT32_MAX to INT32_MAX, and ViewToScreen relies on that when it negates them again.
HostOrigin PrimaryOriginInView(int32_t viewClientLeft, int32_t viewClientTop) {
    // Computed in 64 bits: the negation of INT32_MIN does not fit.
    auto neg = [](int32_t v) {
        const int64_t n = -static_cast<int64_t>(v);
        return static_cast<int32_t>(n > INT32_MAX ? INT32_MAX : n);
    };
    return HostOrigin{neg(viewClientLeft), neg(viewClientTop)};
}

namespace {
// Saturates at the 32-bit limits instead of overflowing. An edge that was clamped does not come
// back to its old value, so ScreenToView and ViewToScreen undo each other only while no edge
// reaches a limit.
int32_t AddClamped(int32_t a, int32_t b) {
    const int64_t s = static_cast<int64_t>(a) + b;
    return static_cast<int32_t>(s > INT32_MAX ? INT32_MAX : s < INT32_MIN ? INT32_MIN : s);
}
}  // namespace

HostRect ScreenToView(const HostRect& r, const HostOrigin& o) {
    return HostRect{AddClamped(r.left, o.x), AddClamped(r.top, o.y), AddClamped(r.right, o.x),
                    AddClamped(r.bottom, o.y)};
}

HostRect ViewToScreen(const HostRect& r, const HostOrigin& o) {
    const HostOrigin back{-o.x, -o.y};  // |o| is at most INT32_MAX (PrimaryOriginInView)
    return ScreenToView(r, back);
}

// Goes from view to screen with the old origin, to fractions of the old size, to pixels of the new
// size, and back to the view with the new origin. A left edge at 960 on a 1920 wide screen with
// origin 0 is 0.5; on a 1280 wide screen with origin 1280 it becomes 640 and then 1920.
DisplayChangePlacement ComputeDisplayChange(const HostRect& oldView, const HostOrigin& oldOrigin, int32_t oldWidth,
                                            int32_t oldHeight, const HostOrigin& newOrigin, int32_t newWidth,
                                            int32_t newHeight) {
    const HostRect old = ViewToScreen(oldView, oldOrigin);
    DisplayChangePlacement d{0, 0, 0, 0, {}};
    // With an old size of 0 in either direction all four fractions stay 0, and the new rectangle
    // is an empty one at newOrigin.
    if (oldWidth != 0 && oldHeight != 0) {
        d.left = static_cast<double>(old.left) / oldWidth;
        d.top = static_cast<double>(old.top) / oldHeight;
        d.right = static_cast<double>(old.right) / oldWidth;
        d.bottom = static_cast<double>(old.bottom) / oldHeight;
    }
    d.rect = ScreenToView(RectFromFractions(d.left, d.top, d.right, d.bottom, newWidth, newHeight), newOrigin);
    return d;
}

bool SaneRect(const HostRect& r, int32_t screenWidth, int32_t screenHeight) {
    const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
    if (w < 0 || h < 0 || w > 16384 || h > 16384) return false;
    // A screen size of 0 or less counts as 1, which leaves a reach of 16 pixels; a width of 1920
    // gives 30720. Testing one outer edge per side is enough, since the rectangle is known not to
    // be inverted here.
    const int64_t reachX = 16 * static_cast<int64_t>(screenWidth > 0 ? screenWidth : 1);
    const int64_t reachY = 16 * static_cast<int64_t>(screenHeight > 0 ? screenHeight : 1);
    return r.left >= -reachX && r.right <= reachX && r.top >= -reachY && r.bottom <= reachY;
}

// The scale follows the height alone. Take a screen height of 1000, anchorY 0.3, an old rectangle
// with top 100 and height 200, and a new one with top 50 and height 400: the anchor lies 200 below
// the old top, so 400 below the new one, at 450. anchorY becomes 0.45 and the scale doubles.
MoveResult ComputeMove(const HostRect& oldRect, const HostRect& newRect, double plantScale,
                       double anchorX, double anchorY, int32_t screenWidth, int32_t screenHeight) {
    double newH = static_cast<double>(newRect.bottom - newRect.top);
    double oldH = static_cast<double>(oldRect.bottom - oldRect.top);
    // heightChanged is settled before the early return, so a rectangle that grows from height 0
    // still reports the change although scale and anchor stay.
    MoveResult m{plantScale, anchorX, anchorY, newH != oldH};
    if (oldH == 0.0 || screenWidth == 0 || screenHeight == 0) {
        // No height to scale from: keep scale and anchor (a new render
        // computes the rectangle afresh).
        return m;
    }
    m.plantScale = plantScale * newH / oldH;
    // The horizontal distance is scaled by the height ratio as well, because one plantScale serves
    // both directions; a ratio of the widths would move the anchor against the drawn plant.
    m.anchorX = (newRect.left + (anchorX * screenWidth - oldRect.left) * newH / oldH) / screenWidth;
    m.anchorY = (newRect.top + (anchorY * screenHeight - oldRect.top) * newH / oldH) / screenHeight;
    return m;
}

// The limits are fractions of the screen size, so a minWidth of 0.25 on 1920 pixels gives 480. A
// `which` outside 1 to 4 gives 0.
int32_t SizeLimit(int32_t which, int32_t screenWidth, int32_t screenHeight, double minWidth,
                  double maxWidth, double minHeight, double maxHeight) {
    switch (which) {
    case 1: return TruncToInt32OrMin(screenWidth * minWidth);
    case 2: return TruncToInt32OrMin(screenWidth * maxWidth);
    case 3: return TruncToInt32OrMin(screenHeight * minHeight);
    case 4: return TruncToInt32OrMin(screenHeight * maxHeight);
    default: return 0;
    }
}

// The image takes the larger size in each direction separately. A rectangle from 300 to 400 with a
// placard 151 wide grows by 51: the old image goes to x 25, the rectangle becomes 274 to 425, and
// the placard starts at 0. A direction that does not grow has a difference of 0 and keeps its
// edges.
PlacardLayout ComputePlacard(const HostRect& r, int32_t bw, int32_t bh) {
    PlacardLayout l{};
    int32_t cw = r.right - r.left, ch = r.bottom - r.top;
    l.newWidth = cw > bw ? cw : bw;
    l.newHeight = ch > bh ? ch : bh;
    l.rect = r;
    l.grow = l.newWidth > cw || l.newHeight > ch;
    if (l.grow) {
        double dx = static_cast<double>(l.newWidth - cw), dy = static_cast<double>(l.newHeight - ch);
        l.oldX = TruncToInt32OrMin(dx * 0.5);
        l.oldY = TruncToInt32OrMin(dy * 0.5);
        l.rect = HostRect{TruncToInt32OrMin(r.left - dx * 0.5), TruncToInt32OrMin(r.top - dy * 0.5),
                          TruncToInt32OrMin(r.right + dx * 0.5), TruncToInt32OrMin(r.bottom + dy * 0.5)};
    }
    // Centred in the size afterwards, so the same formula serves a grown image and an unchanged
    // one: 300 pixels with a placard of 100 put it at 100.
    l.placardX = TruncToInt32OrMin((l.newWidth - bw) * 0.5);
    l.placardY = TruncToInt32OrMin((l.newHeight - bh) * 0.5);
    return l;
}

// Only a backslash separates; a forward slash stays part of the name. A path that ends in a
// backslash gives an empty string.
std::string FileNameTail(const std::string& path) {
    std::size_t p = path.rfind('\\');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string AutostartValueName(const std::string& plantPath) {
    return "Verdalux: " + FileNameTail(plantPath);
}

// Only the program is quoted. The plant path stands last and bare, and PlantPathFromCommandLine
// takes the whole rest as one path, so spaces in it do no harm.
std::string AutostartCommand(const std::string& applicationPath, const std::string& plantPath) {
    return "\"" + applicationPath + "\\Moxhaven.exe\" " + plantPath;
}

bool WallpaperNeedsFix(bool present, const char* data, uint32_t size) {
    // A size below 2 is at most the terminating zero, so it counts as empty. The size and null
    // tests must come before data[0] is read.
    if (!present || size < 2 || data == nullptr || data[0] == '\0') return true;
    return data[0] == '(';
}

// Uses the tail because a backslash in a Windows event name is reserved for the namespace prefix,
// so a full path could not serve as the name.
std::string WorkerEventName(const std::string& plantPath) {
    return "VerdaluxEvent_" + FileNameTail(plantPath);
}

bool PublishFinishedRender(int32_t workerMode) { return workerMode != kWorkerRestart; }

// With the default policy the pauses run 1000, 2000, 4000, 8000, 16000 and then 30000 ms. If the
// attempts themselves take no time, the failures fall at 0, 1, 3, 7, 15, 31 and 61 seconds, and
// the last of these is the first past tellAfterMs. A success resets everything, so the next run of
// failures can tell the user again.
SaveRetryStep NoteSaveResult(SaveRetry& r, const SaveRetryPolicy& policy, bool saved, uint32_t nowMs) {
    if (saved) {
        r = SaveRetry{};
        return SaveRetryStep{0, false};
    }
    if (!r.failing) {
        r.failing = true;
        r.firstFailureMs = nowMs;
        r.pauseMs = policy.firstPauseMs;
    } else {
        // Comparing with half the limit before doubling keeps the product from overflowing and
        // from passing longestPauseMs.
        r.pauseMs = r.pauseMs > policy.longestPauseMs / 2 ? policy.longestPauseMs : r.pauseMs * 2;
    }
    // A retryInMs of 0 means that no attempt is pending, so a failure must return at least 1 even
    // under a policy whose pauses are 0.
    if (r.pauseMs == 0) r.pauseMs = 1;
    // The unsigned difference holds across a wrap of the tick count: a first failure at 4294967000
    // and a nowMs of 704 are 1000 ms apart.
    bool tell = !r.told && nowMs - r.firstFailureMs >= policy.tellAfterMs;
    if (tell) r.told = true;
    return SaveRetryStep{r.pauseMs, tell};
}

std::string SaveFailureText(const std::string& plantPath, const FileFailure& failure, const std::string& systemText) {
    std::string why;
    switch (failure.call) {
    case FileCall::move:
        why = "The plant file is in use by another program, so it could not be replaced.";
        break;
    case FileCall::create:
        why = "A new copy of the plant file could not be created next to it.";
        break;
    case FileCall::none:
        why = "The plant's data in memory is damaged and cannot be repaired, so it was not written over the "
              "last good plant file.";
        break;
    default:
        why = "Writing the new copy of the plant file failed.";
        break;
    }
    std::string text = "Your plant could not be saved to its file:\n" + plantPath + "\n\n" + why;
    if (!systemText.empty()) text += "\n(" + systemText + ")";
    // Only a file call that failed has to do with other programs, the disk
    // or the folder.
    if (failure.call == FileCall::none) {
        text +=
            "\n\nYour plant goes on growing and Verdalux keeps trying to save it. If this notice comes back, "
            "close the plant and start it again: it goes on from its last good plant file.";
        return text;
    }
    text +=
        "\n\nYour plant goes on growing and Verdalux keeps trying to save it. Please close any program that "
        "may be using this file (for example a backup program or a virus scanner), and make sure that the "
        "disk is not full and the folder is not write-protected.";
    // This advice belongs to a failed move alone, where the new copy has been written and only
    // putting it in place failed.
    if (failure.call == FileCall::move)
        text += " If Verdalux is closed meanwhile, it keeps the newest state in \"" + FileNameTail(plantPath) +
                ".new\" beside the plant file and takes it over at the next start.";
    return text;
}

std::string PlantPathFromCommandLine(const char* commandLine) {
    std::string path = commandLine ? commandLine : "";
    // Needs two characters, since a lone quote would be both front and back and size() - 2 would
    // wrap. A quote at one end only is kept, and a null command line gives an empty path.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    return path;
}

// The text says that the file was kept at keptPath, so it is to be shown only after the move there
// has succeeded. A `found` value without a case of its own reads as an incomplete file.
std::string LeftSaveKeptText(const std::string& plantFile, LeftSave found, const std::string& keptPath) {
    std::string what;
    switch (found) {
    case LeftSave::stranger:
        what = "a saved file of a different plant";
        break;
    case LeftSave::older:
        what = "an older saved state of this plant";
        break;
    case LeftSave::unreadable:
        what = "a saved file that could not be read";
        break;
    default:
        what = "an incomplete saved file";
        break;
    }
    return "Next to the plant file " + plantFile + " there was " + what +
           ". Your plant goes on from its own plant file, and nothing was deleted: the other file was kept as\n\n" +
           keptPath + "\n\nYou may delete that file if you do not need it.";
}

std::string NotRespondingText(const std::string& plantFile) {
    return "The plant " + plantFile +
           " is already running, but it is not responding.\n\nWait a moment and start it again. If it still does "
           "not respond, end its program (Moxhaven.exe) in the Task Manager and then start the plant again.";
}

std::string LeftSaveStuckText(const std::string& plantPath, const std::string& systemText) {
    std::string text = "Your plant cannot start: next to its plant file\n" + plantPath +
                       "\nthere is a file \"" + FileNameTail(plantPath) +
                       ".new\" that could not be moved out of the way.";
    // The system's text is added only when there is one, so the notice has no empty brackets.
    if (!systemText.empty()) text += "\n(" + systemText + ")";
    return text +
           "\n\nPlease close any program that may be using that file (for example a backup program or a virus "
           "scanner) and start the plant again.";
}
