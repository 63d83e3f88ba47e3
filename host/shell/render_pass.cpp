// The worker's render pass (see render_pass.h).
#include "host/shell/render_pass.h"

#include <windows.h>

#include "platform/win/pixel_rect_win.h"
#include "platform/win/render_pair_win.h"
#include "core/render/render_plant.h"
#include "host/shell/display.h"
#include "host/shell/host.h"
#include "host/shell/worker.h"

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
        if (gHost.plant.record.empty()) return;
        // The generation first: a move raises it after it sets the flag.
        generation = InterlockedCompareExchange(&gHost.placementGeneration, 0, 0);
        // The UI thread has a move that is not in the record yet; it asks
        // for a new pass once it is.
        if (InterlockedCompareExchange(&gHost.placementPending, 0, 0) != 0) return;
        copy = gHost.plant;
        params.screenWidth = gHost.screenWidth;
        params.screenHeight = gHost.screenHeight;
        params.pixelsPerUnit = gHost.pixelsPerUnit;
        origin = gHost.desktopOrigin;
    }
    params.stopRequested = StopRequested;
    double scaleBefore = Get(copy, plant_rec::plantScale);
    DisplayPair fresh;
    RenderRect rr{};
    HDC screen = GetDC(gHost.plantWindow);
    int32_t result = RenderPlantToPair(copy, params, screen, gHost.compatibilityMode != 0, fresh, rr);
    ReleaseDC(gHost.plantWindow, screen);
    double scaleAfter = Get(copy, plant_rec::plantScale);
    if (scaleAfter != scaleBefore) {
        // The clamp stays, unless the UI thread has set a new scale
        // meanwhile (a resize), which the next render clamps anew.
        PlantGuard g;
        if (!gHost.plant.record.empty() && Get(gHost.plant, plant_rec::plantScale) == scaleBefore)
            Put(gHost.plant, plant_rec::plantScale, scaleAfter);
    }
    if (result != kRenderDone) return;
    // The render places the plant on the primary monitor; gHost.plantRect is
    // in the desktop view's coordinates.
    FinishRender(fresh, ToRECT(ScreenToView(rr, origin)), generation);
}

void FinishRender(DisplayPair& fresh, const RECT& rect, LONG placementGeneration) {
    if (!PublishFinishedRender(gHost.workerMode)) {
        // Stale already: the restart pass renders anew.
        DestroyDisplayPair(fresh);
        return;
    }
    PublishDisplayPair(fresh, rect, placementGeneration);
}
