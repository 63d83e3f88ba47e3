// The worker's render pass (see render_pass.h).
#include "render_pass.h"

#include <windows.h>

#include "../win/pixel_rect_win.h"
#include "../win/render_pair_win.h"
#include "../render/render_plant.h"
#include "desktop_checks.h"
#include "display.h"
#include "host.h"

namespace {
// Polled by the renderer before every element: a drag pauses the render
// here (the worker holds no lock at this point), and a restart or quit
// request abandons it.
bool StopRequested(void*) { return WorkerCheckpoint(); }

}  // namespace

void RenderPass() {
    Plant copy;
    RenderParams params;
    HostOrigin origin;
    LONG generation;
    {
        PlantGuard g;
        if (gHostPlant.record.empty()) return;
        // The generation first: a move raises it after it sets the flag.
        generation = InterlockedCompareExchange(&gPlacementGeneration, 0, 0);
        // The main thread has a move that is not in the record yet; it asks
        // for a new pass once it is.
        if (InterlockedCompareExchange(&gPlacementPending, 0, 0) != 0) return;
        copy = gHostPlant;
        params.screenWidth = gScreenWidth;
        params.screenHeight = gScreenHeight;
        params.pixelsPerUnit = gPixelsPerUnit;
        origin = gDesktopOrigin;
    }
    params.stopRequested = StopRequested;
    double scaleBefore = Get(copy, pr::plantScale);
    DisplayPair fresh;
    RenderRect rr{};
    HDC screen = GetDC(gPlantWindow);
    int32_t result = RenderPlantToPair(copy, params, screen, gCompatibilityMode != 0, fresh, rr);
    ReleaseDC(gPlantWindow, screen);
    double scaleAfter = Get(copy, pr::plantScale);
    if (scaleAfter != scaleBefore) {
        // The clamp stays, unless the main thread has set a new scale
        // meanwhile (a resize), which the next render clamps anew.
        PlantGuard g;
        if (!gHostPlant.record.empty() && Get(gHostPlant, pr::plantScale) == scaleBefore)
            Put(gHostPlant, pr::plantScale, scaleAfter);
    }
    if (result != kRenderDone) return;
    // The render places the plant on the primary monitor; gPlantRect is in
    // the desktop view's coordinates.
    FinishRender(fresh, ToRECT(ScreenToView(rr, origin)), generation);
}

void FinishRender(DisplayPair& fresh, const RECT& rect, LONG placementGeneration) {
    if (!PublishFinishedRender(gWorkerMode)) {
        // Stale already: the restart pass renders anew.
        DestroyDisplayPair(fresh);
        return;
    }
    PublishDisplayPair(fresh, rect, placementGeneration);
}
