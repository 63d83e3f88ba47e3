// Platform-free arithmetic of the plant host: the clock catch-up at start-up,
// the step pacing of the timer, the rectangle and anchor arithmetic of a
// move or resize, and the texts of the settings store.  Built into the host
// and, natively, straight into the shell's tests.
#pragma once

#include <cstdint>
#include <string>

#include "core/plant/pixel_rect.h"
#include "core/plant/left_save.h"
#include "core/plant/plant_file.h"

using HostRect = PixelRect;

// The clock rule of the start-up.  `flags` are the plant's flags; the clock
// is set to `now` unless both growWhileOff and cleanShutdown are set, then
// cleanShutdown is cleared.  dueSteps is (now - clock) / stepPeriod as an
// unsigned 32-bit division, 0 when the clock lies in the future (signed
// comparison) or stepPeriod is 0.
struct CatchUp {
    int32_t clock;
    uint32_t flags;
    int32_t dueSteps;
};
CatchUp ComputeCatchUp(int32_t clock, uint32_t flags, int32_t stepPeriod, int32_t now);

// Step pacing by counted timer ticks.  The step timer ticks once a second,
// so a plant's stepPeriod, in seconds, counts ticks.
constexpr uint32_t kStepTickMs = 1000;
// Returns true when a step falls due at this tick (and records it).
struct TickPacer {
    uint32_t ticks = 0;
    uint32_t lastStepTick = 0;
};
bool TickDue(TickPacer& p, uint32_t stepPeriod);

// The plant rectangle from the four stored fractions (truncated).
HostRect RectFromFractions(double left, double top, double right, double bottom,
                           int32_t screenWidth, int32_t screenHeight);

// Placement on the desktop.  The plant belongs on the primary monitor, as
// on a single screen: its stored fractions, its anchor and the size limits
// count in screen coordinates, where the primary monitor's top-left is
// (0, 0).  The desktop icon view covers the whole virtual screen, so its
// client origin is the virtual screen's top-left, which lies left of or
// above (0, 0) when a monitor stands there.  gHost.plantRect, activeRect,
// the paint and the hit test are in the view's client coordinates.
//
//     virtual screen / the view's client area
//     +--------------------+------------------+
//     | (0, 0) of the view |                  |
//     |   left monitor     |  primary monitor |
//     |                    |  (0, 0) screen   |
//     +--------------------+------------------+
//                          ^ gHost.desktopOrigin: the primary's top-left in
//                            view coordinates, here (left monitor's width, 0)
struct HostOrigin {
    int32_t x = 0, y = 0;
};
// The primary monitor's top-left in view coordinates, from the screen point
// where the view's client area begins (ClientToScreen of its (0, 0)).
HostOrigin PrimaryOriginInView(int32_t viewClientLeft, int32_t viewClientTop);
// Screen rectangle to view rectangle and back.
HostRect ScreenToView(const HostRect& r, const HostOrigin& o);
HostRect ViewToScreen(const HostRect& r, const HostOrigin& o);

// A display change: the plant keeps its fractions of the primary monitor.
// `oldView` is gHost.plantRect before; the fractions are those of its
// screen rectangle (0 when the old size is 0), and `rect` is the new
// gHost.plantRect.
struct DisplayChangePlacement {
    double left, top, right, bottom;  // rectLeft .. rectBottom
    HostRect rect;
};
DisplayChangePlacement ComputeDisplayChange(const HostRect& oldView, const HostOrigin& oldOrigin, int32_t oldWidth,
                                            int32_t oldHeight, const HostOrigin& newOrigin, int32_t newWidth,
                                            int32_t newHeight);

// Whether a rectangle from outside (the plant file's fractions, the shared
// block's activeRect) is one the host can hold: not inverted, at most 16384
// pixels on a side, and within 16 screen sizes of the screen.  Computed in
// 64 bits, so that no extreme value overflows.
bool SaneRect(const HostRect& r, int32_t screenWidth, int32_t screenHeight);

// A move or resize on the desktop: new scale and anchor so that the anchor
// keeps its place relative to the rectangle.
struct MoveResult {
    double plantScale;
    double anchorX;
    double anchorY;
    bool heightChanged;
};
MoveResult ComputeMove(const HostRect& oldRect, const HostRect& newRect, double plantScale,
                       double anchorX, double anchorY, int32_t screenWidth, int32_t screenHeight);

// Size limit of ZentraCodeLimit: `which` is its lParam, ZentraLimitMinWidth,
// ZentraLimitMaxWidth, ZentraLimitMinHeight or ZentraLimitMaxHeight (1 to 4).
int32_t SizeLimit(int32_t which, int32_t screenWidth, int32_t screenHeight, double minWidth,
                  double maxWidth, double minHeight, double maxHeight);

// The drawing placard's geometry: where the placard goes inside the (maybe
// grown) image and the rectangle afterwards.
struct PlacardLayout {
    int32_t newWidth, newHeight;   // the image size afterwards
    bool grow;                     // the image must grow
    int32_t oldX, oldY;            // where the old image goes in the grown one
    HostRect rect;                 // gHost.plantRect afterwards
    int32_t placardX, placardY;    // where the placard goes
};
PlacardLayout ComputePlacard(const HostRect& r, int32_t placardWidth, int32_t placardHeight);

// The part of a path behind its last backslash (all of it when none).
std::string FileNameTail(const std::string& path);

// Name and data of the autostart entry of a plant ("Verdalux: rose.plt",
// "\"<appPath>\\Moxhaven.exe\" <plantPath>"), built at full length.
std::string AutostartValueName(const std::string& plantPath);
std::string AutostartCommand(const std::string& applicationPath, const std::string& plantPath);

// Whether a "Wallpaper" value (bytes as read, `size` counting the
// terminating zero) needs the fix: missing, empty or starting with "(".
bool WallpaperNeedsFix(bool present, const char* data, uint32_t size);

// The plant path of the host's command line: all of it, without one pair
// of double quotes around the whole (a Windows path cannot hold '"', so
// both `Moxhaven.exe C:\a b\x.plt` and `Moxhaven.exe "C:\a b\x.plt"` work).
std::string PlantPathFromCommandLine(const char* commandLine);

// The name of the desktop event of a plant: "VerdaluxEvent_<file name>".
std::string WorkerEventName(const std::string& plantPath);

// The worker's mode word: what the worker is to do with the pass under way.
enum WorkerModeValue : int32_t {
    kWorkerRun = 0,       // after the growth steps, render, then wait
    kWorkerRestart = 1,   // stale work: stop a render, run a new pass at once
    kWorkerQuit = 2,      // stop a render, save, end
};

// Whether a render that has drawn every element is published, given the
// mode at its end.  A restart makes it stale (the next pass renders anew);
// a quit does not (no render follows, and the image cache at shutdown
// should get this picture, not an older one).
bool PublishFinishedRender(int32_t workerMode);

// Saving the plant when the file cannot be written (another program holds
// it open, the disk is full): the worker tries again after growing pauses,
// and tells the user once when saving has failed for `tellAfterMs`.
struct SaveRetryPolicy {
    uint32_t firstPauseMs = 1000;
    uint32_t longestPauseMs = 30000;
    uint32_t tellAfterMs = 60000;
};
struct SaveRetry {
    bool failing = false;     // the last save failed
    bool told = false;        // the user has been told about this run of failures
    uint32_t firstFailureMs = 0;
    uint32_t pauseMs = 0;     // the pause before the next attempt
};
struct SaveRetryStep {
    uint32_t retryInMs;  // 0: no attempt pending (the last save worked)
    bool tellUser;       // tell the user now (once per run of failures)
};
// Notes the outcome of a save at `nowMs` (a millisecond tick count that may
// wrap) and says when to try again and whether to tell the user.
SaveRetryStep NoteSaveResult(SaveRetry& r, const SaveRetryPolicy& policy, bool saved, uint32_t nowMs);

// The words of the save-failure notice: which file, why (`failure`, with
// the system's own text for its error code), and what the user can do.
std::string SaveFailureText(const std::string& plantPath, const FileFailure& failure, const std::string& systemText);

// The words of the notice after a new file found beside the plant file was
// set aside (`found` says why, `keptPath` where it is now), and of the
// message of a second start whose plant runs in a host that does not
// answer.  `plantFile` is the plant file's name without its folder.
std::string LeftSaveKeptText(const std::string& plantFile, LeftSave found, const std::string& keptPath);
std::string NotRespondingText(const std::string& plantFile);
// The start-up cannot put a new file beside the plant file out of the way.
std::string LeftSaveStuckText(const std::string& plantPath, const std::string& systemText);
